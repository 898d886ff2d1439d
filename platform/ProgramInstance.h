// One running program per user, and the channel a later start hands its
// path over on: the lock the first program holds while it lives, and the
// check that the other end of a local socket is a process of this user.
//
// The lock file and the channel lie in the private runtime folder
// (RuntimeFolder.h), which nobody else may write; the peer check still
// stands between the two processes, so a channel that somehow reached
// another user's process is refused from both ends.
#pragma once

#include <string>

// Locks `path` (made 0600 when missing, never through a link) for this
// process alone: the descriptor that holds the lock while it is open, or -1
// with errno EWOULDBLOCK when another process holds it (another errno when
// the file cannot be used).
int TakeProgramLock(const std::string& path);
// Lets the lock go (closes its descriptor; -1 does nothing).
void ReleaseProgramLock(int lock);

// Whether the process at the other end of the connected local socket runs
// as this process's user.
bool IsPeerOfThisUser(int socketFd);
