// Where the running program lives, and where it keeps its settings.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

// The folder of the running program file, without a trailing '/'.
WString GetProgramDir();
// The full path of the running program file.
WString GetProgramPath();

// Whether the program in `programDir` is an installed one: its helper
// programs lie in the installed layout ("<prefix>/libexec/varkel" beside
// "<prefix>/bin"), not beside it as in the build tree, and every folder
// from the prefix down to the helpers' is no link, owned by root or the
// user and writable by nobody else. A copy of the program in a folder
// others may write (anywhere under /tmp) is no installed one: anybody could
// plant the helpers' folder beside it.
bool IsInstalledProgramDir(const WString& programDir);

// The folder of the helper programs (the filter host, the console host and
// its hook library), without a trailing '/': the installed layout's for an
// installed program, else the program's own folder.
WString GetHelperDir();
WString GetHelperDirFor(const WString& programDir);

// Why the program file or library at `path` must not be run or loaded:
// the file or a folder from its own up to `top` is a link, another user's
// (not root's) or writable by others. Empty when it may.
std::string GetCodeFileRefusal(const std::string& path, const std::string& top);

// A helper program or library found for running: `path` when one may be
// run, else empty and `refusal` says why none may. `note` says why one the
// user might expect was passed over.
struct HelperFile
{
    std::string path;
    std::string refusal;
    std::string note;
};
// The helper `name` of the installed layout when it is trusted, else the
// one beside the program when that is.
HelperFile FindHelperFileFor(const WString& programDir, const std::string& name);
HelperFile FindHelperFile(const std::string& name);

// The folder of the settings, bookmarks and log files, without a trailing
// '/': the program's folder when the program may write there, it does not
// lie under /usr, it is not an installed program, it is the user's own and nobody else may write it; else
// "$XDG_CONFIG_HOME/Varkel" ("~/.config/Varkel" when that variable is
// unset or not absolute), created for the owner only (0700) when missing.
// Files of a program installed for every user thus go to the user's own
// folder, and a folder shared with others (a tools folder open to all)
// never gives the program settings somebody else put there. A config
// folder that is not the user's own, or that others may write (also
// through a link), is not used either: the settings of the run then live
// in the process's private temporary folder, read from nowhere and kept
// nowhere.
WString GetSettingsFolder();
// The same for a program in `programDir`.
WString GetSettingsFolderFor(const WString& programDir);

// The choice with what the user should be told about it: why a folder the
// user might expect was passed over (empty when nothing needs saying).
struct SettingsFolderChoice
{
    WString folder;
    WString note;
};
SettingsFolderChoice ChooseSettingsFolder(const WString& programDir);

// Why the settings folder cannot take a new settings file now (read only,
// not writable by this user, or its file system full), or empty. The
// program says it at the start: what a run changes would not be kept.
std::string GetSettingsFolderWriteFault(const WString& folder);

// Why a settings file open for reading (fd) must not be read: it is no
// regular file, not the user's own, others may write it, or it is larger
// than `maxBytes`. Empty when it may be read.
std::string GetSettingsFileRefusal(int fd, uint64_t maxBytes);
