// Temporary files that a run which died left behind.
//
// Every writer that puts a new file in place under its final name only once
// it is complete (a copy, an archive, a saved table, index or settings file)
// first writes it under a temporary name beside the target. A run that is
// killed leaves that temporary behind. To tell such a leftover from a file a
// living run is still writing, each writer holds an exclusive lock (flock)
// on its temporary file for as long as it has it open: the kernel drops the
// lock when the process dies, so a temporary that can be locked is stale.
// The next run on the same target removes the stale ones it meets.
//
//   FileHandle fd(CreateTempFileInFolder(folder, "a.txt", 0600, temp));  // locked
//   RemoveStaleTemporariesOf(folder, "a.txt");  // only the unlocked ".a.txt.*.tmp"
#pragma once

#include <string>

// Locks an open temporary file for the writer (never waits). False when the
// file system takes no locks; the file is then not told apart from a stale one.
bool LockTemporaryFile(int fd);

// Whether `entry` is a name CreateTempFileInFolder gives to a temporary
// file of `baseName`: "." + the name (cut to fit) + "." + six lower-case
// letters or digits + ".tmp".
bool IsTempNameFor(const std::string& entry, const std::string& baseName);

// Removes the item `name` of the open folder when it is a temporary file
// nobody writes any longer: a regular file of this user that no open
// descriptor holds locked (never through a link). True when it is gone,
// false when it is in use, is something else or cannot be removed.
bool RemoveStaleTemporary(int folderFd, const std::string& name);

// The same for an item named by its path.
bool RemoveStaleTemporaryAt(const std::string& path);

// Removes every stale temporary file of `baseName` in the open folder, as
// RemoveStaleTemporary does: one listing of the folder.
void RemoveStaleTemporariesOf(int folderFd, const std::string& baseName);
