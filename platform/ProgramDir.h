// Where the running program lives, and where it keeps its settings.
#pragma once

#include "platform/WinTypes.h"

// The folder of the running program file, without a trailing '/'.
WString GetProgramDir();
// The full path of the running program file.
WString GetProgramPath();

// The folder of the settings, bookmarks and log files, without a trailing
// '/': the program's folder when the program may write there and it does
// not lie under /usr, else "$XDG_CONFIG_HOME/Varkel" ("~/.config/Varkel"
// when that variable is unset or not absolute), created for the owner only
// (0700) when missing. Files of a program installed for every user thus go
// to the user's own folder.
WString GetSettingsFolder();
// The same for a program in `programDir`.
WString GetSettingsFolderFor(const WString& programDir);
