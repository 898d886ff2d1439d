// Starting a program that outlives us: in a session of its own, in a folder
// of its choosing, holding none of our descriptors beyond 0-2 (the log,
// index files and sockets stay ours). A thread of ours reaps it when it
// ends; nothing here waits for it.
#pragma once

#include <string>
#include <vector>

struct DetachedStart
{
    // A path, or a bare name looked up in $PATH.
    std::string program;
    // argv[1..]; each entry is one argument, never parsed by a shell.
    std::vector<std::string> args;
    // The child's working folder; empty keeps ours. The caller's own
    // working folder never changes.
    std::string folder;
    // When the folder cannot be entered: true fails the start, false
    // starts the program in our working folder instead.
    bool requireFolder = true;
    // stdin from /dev/null instead of ours.
    bool nullStdin = false;
};

// The full path exec would run for `program`: the program itself when it
// names a path (holds a '/'), else the first executable regular file of
// that name in $PATH (a default path when unset); empty when none.
std::string ResolveProgram(const std::string& program);

// Starts it; false when it could not be started (program missing or
// refused, the folder missing when required). Only the exec's outcome is
// awaited, never the program.
bool StartDetached(const DetachedStart& start);
