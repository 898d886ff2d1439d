// The folders the system names for the user and the process.
#pragma once

#include <string>

// $HOME, else the account's home from the password database; empty when
// neither is known.
std::string GetHomeFolder();
// $TMPDIR when it is an absolute path, else "/tmp"; always with a trailing
// '/'.
std::string GetSystemTempFolder();
// $XDG_CACHE_HOME when it is an absolute path, else "~/.cache"; without a
// trailing '/'. Empty when no home folder is known either.
std::string GetUserCacheFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else "~/.config"; without a
// trailing '/'. Empty when no home folder is known either.
std::string GetUserConfigFolder();
// $XDG_DATA_HOME when it is an absolute path, else "~/.local/share"; without
// a trailing '/'. Empty when no home folder is known either.
std::string GetUserDataFolder();
// The desktop folder of the XDG user folders: $XDG_DESKTOP_DIR when it is an
// absolute path, else the XDG_DESKTOP_DIR line of the user-dirs.dirs file in
// the configuration folder ("$HOME/..." or absolute), else "~/Desktop".
// Empty when no home folder is known.
std::string GetUserDesktopFolder();
// The current folder (any length); empty with errno on failure.
std::string GetWorkingFolder();
// Makes the folder the current one; false with errno on failure.
bool SetWorkingFolder(const std::string& folder);
