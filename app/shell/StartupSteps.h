// The small decisions of start-up that need no window: which arguments ask
// for the version, the usage or a hidden start, which argument names a file to open, and the address
// range of the start-up network scan.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// True when any argument after the program name is "-auto" or "/auto" in
// any case (the autostart entry's argument).
bool IsHiddenStartRequested(const std::vector<std::string>& args);

// The file named on the command line: the first argument after the program
// name that is not a switch ("-x", or "/auto" in any case); empty when
// there is none. A path such as "/home/x" is a file, not a switch.
WString GetCommandLineFile(const std::vector<std::string>& args);

// What the path named on the command line opens: a folder in a two-panel
// window, a results file (".rslt") in a results window, another file in the
// viewer; a path that cannot be looked at opens nothing and is said (errno
// in `error`).
struct CommandLineOpen
{
    enum class Kind
    {
        Nothing,
        Folder,
        Results,
        File,
        Unreachable,
    };
    Kind kind = Kind::Nothing;
    // Absolute: a relative path is taken from the current folder, and "."
    // and ".." are resolved in the text, as the shell shows them.
    WString path;
    int error = 0;
};
CommandLineOpen ChooseCommandLineOpen(const std::vector<std::string>& args,
                                      const std::string& currentFolder);
// What one path opens, as for the command line; a relative one is taken
// from currentFolder (none: it names nothing).
CommandLineOpen ChoosePathOpen(const std::string& named, const std::string& currentFolder);

// What the command line asks for before any window: the program's version
// ("--version"), its usage ("--help", "-h"), or a start.
enum class EarlyRequest
{
    Start,
    Version,
    Help,
};
EarlyRequest GetEarlyRequest(const std::vector<std::string>& args);

// The "--help" text: usage and the options, one per line.
std::string GetCommandLineHelp();

// The /24 around the host's first address: [address & ~0xFF,
// (address | 0xFF) + 1). Without an address (0) it is [0, 256). The end of
// the last /24 of the address space wraps to 0, which the scan reads as the
// end of the space.
struct ScanRange
{
    uint32_t first = 0;
    uint32_t end = 0;
};
ScanRange GetStartupScanRange(uint32_t hostAddress);
