// The user's private runtime folder, where the program keeps the named
// objects that are files (the FIFOs that stand for named events).
//
// It is the folder set for the process (SetPrivateRuntimeFolder: a console
// host gets the program's) while it is there, else "$XDG_RUNTIME_DIR/varkel" when that
// variable names an absolute folder of the user's own that nobody else may
// write, made for the owner alone (0700) when missing, else the process's
// private temporary folder (PrivateTemp.h: a fresh name made by mkdtemp).
// A "varkel" that is a symlink, not a folder, not the user's own or open to
// anyone else is never used: another user who could put names there could
// stand in for our objects, and one who made the name first could keep the
// program from making its own.
#pragma once

#include <string>

// The folder without a trailing '/', or empty (errno set) when none can be
// made.
std::string GetPrivateRuntimeFolder();
// Makes `folder` the process's runtime folder when it is a folder (not a
// link) of the user's own that nobody else may use; false, and nothing
// changed, when it is not.
bool SetPrivateRuntimeFolder(const std::string& folder);
