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
// The current folder (any length); empty with errno on failure.
std::string GetWorkingFolder();
