#include "app/shell/StartupSteps.h"

#include "platform/Utf8.h"

#include <strings.h>

bool IsHiddenStartRequested(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (::strcasecmp(args[i].c_str(), "-auto") == 0 ||
            ::strcasecmp(args[i].c_str(), "/auto") == 0)
            return true;
    }
    return false;
}

namespace
{
// Switches begin with '-'. A leading '/' starts a path on Linux; the one
// slash switch the program knows, "/auto", is the exception.
bool IsSwitch(const std::string& arg)
{
    return (arg.size() > 1 && arg[0] == '-') || ::strcasecmp(arg.c_str(), "/auto") == 0;
}
} // namespace

WString GetCommandLineFile(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (!IsSwitch(args[i]))
            return Utf8ToWide(args[i]);
    }
    return WString();
}

ScanRange GetStartupScanRange(uint32_t hostAddress)
{
    ScanRange range;
    range.first = hostAddress & ~uint32_t(0xFF);
    range.end = (hostAddress | 0xFF) + 1;
    return range;
}
