// Temporary files that a run which died left behind.
//
// Every writer that puts a new file in place under its final name only once
// it is complete (a copy, an archive, a saved table, index or settings file)
// first writes it under a temporary name beside the target. A run that is
// killed leaves that temporary behind. To tell such a leftover from a file a
// living run is still writing, each writer holds an exclusive lock (flock)
// on its temporary file for as long as it has it open: the kernel drops the
// lock when the process dies, so a temporary that can be locked is stale.
// A name proves nothing (a user may keep ".a.txt.backup.tmp"): each writer
// also has its temporary in the run's record before it has its name
// (CreateRecordedTemporary, PrivateTemp.h), and only a file this run or a
// run that ended recorded, and which is still that very file, is ever
// removed. The next run removes an ended run's temporaries at its start,
// and the ones it meets beside a target it writes.
//
//   FileHandle fd(CreateTempFileInFolder(folder, "a.txt", 0600, temp));  // locked, recorded
//   RemoveStaleTemporariesOf(folder, "a.txt");  // only recorded, unlocked ".a.txt.*.tmp"
#pragma once

#include <string>

// Takes the writer's lock on an open temporary file without waiting: false
// when somebody holds it or the file system takes no locks.
bool TryWriterLock(int fd);

// Whether `entry` is a name CreateTempFileInFolder gives to a temporary
// file of `baseName`: "." + the name (cut to fit) + "." + six lower-case
// letters or digits + ".tmp".
bool IsTempNameFor(const std::string& entry, const std::string& baseName);

// Removes the item `name` of the open folder when it is a temporary file
// of the program's that nobody writes any longer: a regular file of this
// user that no open descriptor holds locked (never through a link), named
// by the record of this run or of one that ended. True when it is gone,
// false (errno EEXIST when it is no recorded temporary) when it is in use,
// is something else or cannot be removed.
bool RemoveStaleTemporary(int folderFd, const std::string& name);

// The same for an item named by its path.
bool RemoveStaleTemporaryAt(const std::string& path);

// Removes every stale temporary file of `baseName` in the open folder, as
// RemoveStaleTemporary does: one listing of the folder.
void RemoveStaleTemporariesOf(int folderFd, const std::string& baseName);

// Whether the file at `path` is a temporary file of the program's (of this
// run, a living run or an ended one, as their records say): a walk that
// changes the user's files passes it over.
bool IsProgramTemporary(const std::string& path);
