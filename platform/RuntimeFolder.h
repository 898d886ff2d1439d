// The user's private runtime folder, where the program keeps the named
// objects that are files (the FIFOs that stand for named events):
// "$XDG_RUNTIME_DIR/varkel" when that variable names an absolute folder,
// else "varkel-<uid>" in the system's temporary folder. It is made for the
// owner alone (0700) when missing, and refused when it is a symlink, not a
// folder, not the user's own, or open to anyone else: another user who
// could put names there could stand in for our objects.
#pragma once

#include <string>

// The folder without a trailing '/', or empty (errno set) when it is
// refused or cannot be made.
std::string GetPrivateRuntimeFolder();
