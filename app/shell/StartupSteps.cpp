/*
 * Turns the program's arguments into start-up decisions without opening a window. Argument 0 is
 * taken as the program name and skipped in each scan. A path goes from the first argument that is
 * no switch, through being made absolute, to a look at the file system that picks the kind of
 * window.
 */
#include "app/shell/StartupSteps.h"

#include "base/FileQueries.h"
#include "jobs/core/ResultsPathRules.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <strings.h>
#include <sys/stat.h>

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
    // A lone "-" is too short to be a switch and counts as a path.
    return (arg.size() > 1 && arg[0] == '-') || ::strcasecmp(arg.c_str(), "/auto") == 0;
}
} // namespace

WString GetCommandLineFile(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        // The first match ends the scan: "-auto a.txt b.txt" gives "a.txt".
        if (!IsSwitch(args[i]))
            return Utf8ToWide(args[i]);
    }
    return WString();
}

CommandLineOpen ChooseCommandLineOpen(const std::vector<std::string>& args,
                                      const std::string& currentFolder)
{
    return ChoosePathOpen(WideToUtf8(GetCommandLineFile(args)), currentFolder);
}

CommandLineOpen ChoosePathOpen(const std::string& named, const std::string& currentFolder)
{
    CommandLineOpen open;
    if (named.empty())
        return open;
    open.path = MakeAbsolutePath(Utf8ToWide(named), Utf8ToWide(currentFolder));
    // The current folder is gone: a relative path names nothing.
    if (open.path.empty())
    {
        open.kind = CommandLineOpen::Kind::Unreachable;
        // The name goes back as typed, since there is no absolute one to show.
        open.path = Utf8ToWide(named);
        open.error = ENOENT;
        return open;
    }
    const std::string path = WideToUtf8(open.path);
    FileStatus status;
    // The folder test comes before the name test, so a folder called "x.rslt" opens as a folder.
    if (!GetFileStatus(path, status, true))
    {
        open.kind = CommandLineOpen::Kind::Unreachable;
        // errno is read before another call can change it.
        open.error = errno;
    }
    else if (S_ISDIR(status.mode))
        open.kind = CommandLineOpen::Kind::Folder;
    else if (IsResultsFilePath(open.path))
        open.kind = CommandLineOpen::Kind::Results;
    else
        open.kind = CommandLineOpen::Kind::File;
    return open;
}

EarlyRequest GetEarlyRequest(const std::vector<std::string>& args)
{
    // The first of them wins, as with any program: "varkel --help --version"
    // prints the usage.
    for (size_t i = 1; i < args.size(); ++i)
    {
        // Matched in exact case and anywhere among the arguments, so "a.txt --version" asks for
        // the version.
        if (args[i] == "--version")
            return EarlyRequest::Version;
        if (args[i] == "--help" || args[i] == "-h")
            return EarlyRequest::Help;
    }
    return EarlyRequest::Start;
}

std::string GetCommandLineHelp()
{
    return "Usage: varkel [-auto] [FILE|FOLDER]\n"
           "Search files, archives, volumes and servers, with a two-panel file manager.\n"
           "\n"
           "  FILE|FOLDER  the file or folder to open\n"
           "  -auto        start hidden in the tray, as the start at login does\n"
           "  -h, --help   print this text and exit\n"
           "  --version    print the version and the commit it was built from, and exit\n";
}

ScanRange GetStartupScanRange(uint32_t hostAddress)
{
    ScanRange range;
    // 0x0A000005 gives first 0x0A000000 and end 0x0A000100, one past the last address of the
    // range.
    range.first = hostAddress & ~uint32_t(0xFF);
    range.end = (hostAddress | 0xFF) + 1;
    return range;
}
