// Where the running program lives, and where it keeps its settings.
#pragma once

#include "platform/WinTypes.h"

// The folder of the running program file, without a trailing '/'.
WString GetProgramDir();
// The full path of the running program file.
WString GetProgramPath();

// Whether the program in `programDir` is an installed one: its helper
// programs lie in the installed layout ("<prefix>/libexec/varkel" beside
// "<prefix>/bin"), not beside it as in the build tree.
bool IsInstalledProgramDir(const WString& programDir);

// The folder of the helper programs (the filter host, the console host and
// its hook library), without a trailing '/': the installed layout's for an
// installed program, else the program's own folder.
WString GetHelperDir();
WString GetHelperDirFor(const WString& programDir);

// The folder of the settings, bookmarks and log files, without a trailing
// '/': the program's folder when the program may write there, it does not
// lie under /usr and it is not an installed program, else "$XDG_CONFIG_HOME/Varkel" ("~/.config/Varkel"
// when that variable is unset or not absolute), created for the owner only
// (0700) when missing. Files of a program installed for every user thus go
// to the user's own folder.
WString GetSettingsFolder();
// The same for a program in `programDir`.
WString GetSettingsFolderFor(const WString& programDir);
