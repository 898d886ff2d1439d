// The program's own temporary folder. Several users may run the program on
// one machine: a folder shared by all of them would let one user plant
// files or links where another's program writes, and refuse the second
// user's files outright. Each process therefore makes a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The parent the private folders are made in: $XDG_RUNTIME_DIR when it is
// an absolute path naming a folder of this user that nobody else may write,
// else the system temporary folder ($TMPDIR or "/tmp"). Ends in '/'.
std::string GetPrivateTempParent();
// Makes a new folder with a fresh name ("varkel-XXXXXX", by mkdtemp: mode
// 0700, never an item already there) in GetPrivateTempParent(). Answers its
// path ending in '/', or empty with errno on failure.
std::string MakePrivateTempFolder();
// The process's folder: made by the first call, the same path afterwards
// (made again if it was removed). Empty when it cannot be made. The process
// holds it locked (shared) until it removes it.
std::string GetPrivateTempFolder();
// Removes the process's folder and everything in it (links inside are
// removed, never followed). The next GetPrivateTempFolder makes a new one.
void RemovePrivateTempFolder();
// Removes the folders a process of this user that died left behind in
// GetPrivateTempParent(): "varkel-XXXXXX" folders of this user, last
// changed before `startedBefore` (seconds since the epoch), that no living
// process holds locked. Answers how many went.
size_t RemoveStalePrivateTempFolders(int64_t startedBefore);
