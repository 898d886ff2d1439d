// The autostart entry: a desktop entry in the user's autostart folder that
// starts the program hidden ("-auto") at login, written when the setting
// "AUTOSTART" is confirmed on and removed when it is confirmed off.
//
// Both calls answer 1 once they could look for the folder, also when the
// entry could not be written or removed; such a failure is logged.
#pragma once

#include <string>

// The entry's file name in "$XDG_CONFIG_HOME/autostart".
extern const char* const kAutostartFileName;

int CreateAutostartShortcut();
int DeleteAutostartShortcut();

// The same for a program at `programPath`; the entry goes to `configFolder`
// + "/autostart". Both also take away the entry an earlier version wrote
// under a name with blanks, when it is still exactly what they would write
// for that program.
int CreateAutostartShortcutFor(const std::string& configFolder, const std::string& programPath);
int DeleteAutostartShortcutIn(const std::string& configFolder,
                              const std::string& programPath = std::string());

// The text of the entry for a program at `programPath`; empty when the path
// cannot be written into one (a line break, or no path).
std::string ComposeAutostartEntry(const std::string& programPath);
