// varkel-conhost: the hidden console the program runs a shell in.
//
//   varkel-conhost --control FD [--rows N] [--columns N] [--buffer-rows N]
//                  [--buffer-columns N] [--folder DIR] [--type TEXT]
//                  -- SHELL [ARGS...]
//
// See ConsoleHost.h for the control messages.
#include "console/host/ConsoleHost.h"
#include "platform/Privileges.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool ParseNumber(const char* text, int& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

int Usage(FILE* to = stderr)
{
    std::fprintf(to, "usage: varkel-conhost --control FD [--rows N] [--columns N] "
                     "[--buffer-rows N] [--buffer-columns N] [--folder DIR] [--type TEXT] "
                     "-- SHELL [ARGS...]\n");
    return to == stderr ? 2 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    // What the user types at the console passes through here: no other
    // process of the user may attach to this one or read its memory.
    KeepOtherProcessesOut();
    ConsoleHost::Options options;
    int i = 1;
    for (; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Usage(stdout);
        if (arg == "--")
        {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--control")
            ok = ParseNumber(value, options.controlFd);
        else if (arg == "--rows")
            ok = ParseNumber(value, options.rows);
        else if (arg == "--columns")
            ok = ParseNumber(value, options.columns);
        else if (arg == "--buffer-rows")
            ok = ParseNumber(value, options.bufferRows);
        else if (arg == "--buffer-columns")
            ok = ParseNumber(value, options.bufferColumns);
        else if (arg == "--folder")
            options.folder = value;
        else if (arg == "--type")
            options.typeFirst = value;
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    for (; i < argc; ++i)
        options.shell.push_back(argv[i]);
    if (options.controlFd < 0 || options.shell.empty())
        return Usage();
    // Writes to a terminal or socket whose other side went report an error
    // instead of ending the host; the shell gets the default back.
    std::signal(SIGPIPE, SIG_IGN);
    ConsoleHost host(std::move(options));
    return host.Run();
}
