// varkel-ui-bench: times what the user interface does, headless, against
// what Qt itself does for the same job. Results go to standard output.
#include "bench/varkel-ui-bench/Commands.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void Usage(FILE* to)
{
    std::fprintf(to, "usage: varkel-ui-bench COMMAND [ARGS...]\ncommands:\n");
    for (const auto& c : GetUiBenchCommands())
        std::fprintf(to, "  %-10s %s\n", c.name, c.help);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        Usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        Usage(stdout);
        return 0;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : GetUiBenchCommands())
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(args);
    std::fprintf(stderr, "varkel-ui-bench: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
