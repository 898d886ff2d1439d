// The program's own temporary folders, and the record of the temporary
// files it puts beside the files it writes.
//
// Several users may run the program on one machine, and a user keeps
// folders of any name in /tmp: nothing there is removed for its name. Each
// user's runs keep their folders in one parent the program makes for the
// user alone ("$XDG_RUNTIME_DIR/varkel/" when that folder is private, else
// "/tmp/varkel-UID/"), checked to be a folder of the user's own that nobody
// else may enter. Each run makes its folder "run-XXXXXX" there (mkdtemp)
// with a lock file the run holds locked (flock) while it lives and which
// carries the program's mark. At start a run removes the folders of runs
// that ended (killed ones too): only those in the parent whose lock file is
// a regular file with the mark that nobody holds. Anything else stays.
//
// Every temporary file a run makes beside a target (CreateRecordedTemporary)
// is written in its folder's record before it has its name: its path and
// identity (device, inode, birth time). The clean-up of an ended run removes
// only the files its record names that are still those very files, and
// nobody holds.
//
//   const StaleRunsSweep swept = RemoveStalePrivateTempFolders();  // at start
//   const std::string folder = GetPrivateTempFolder();  // "…/run-ab12cd/"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parent of the run folders, checked now: `folder` ends in '/', or it
// is empty and `refusal` says why no parent of the user's own could be had
// (the folder is a link, another user's, open to others, no folder, or
// cannot be made).
struct PrivateTempParent
{
    std::string folder;
    std::string refusal;
};
PrivateTempParent CheckPrivateTempParent();
// The folder of CheckPrivateTempParent(), or empty.
std::string GetPrivateTempParent();

// The process's folder: made by the first call, the same path afterwards
// (made again if it was removed). Made in the checked parent with its lock
// held; when there is no such parent, a fresh "varkel-XXXXXX" folder in the
// system temporary folder that no later run ever removes (it cannot be told
// from a user's folder). Ends in '/'; empty when no folder can be made.
std::string GetPrivateTempFolder();
// Removes the process's folder and everything in it (links inside are
// removed, never followed). The next GetPrivateTempFolder makes a new one.
void RemovePrivateTempFolder();

// What the clean-up of the ended runs did, and what it left and why.
struct StaleRunsSweep
{
    size_t folders = 0;
    size_t temporaries = 0;
    std::vector<std::string> notes;
};
// Removes the folders of this user's runs that ended, looking only inside
// the checked parent, and first the temporary files their records name.
StaleRunsSweep RemoveStalePrivateTempFolders();

// What the process noted about its folders since the last call (a parent
// refused, a record that could not be written), for the log.
std::vector<std::string> TakePrivateTempNotes();

// A line for the next run to say (a settings file that could not be
// written at the end of this one, on a disk that may still be full or read
// only): kept in the checked parent, on another file system than the
// settings as a rule. False when it could not be kept.
bool LeaveNoteForNextRun(const std::string& line);
// The lines earlier runs left, taken away (at most 64 KiB of them).
std::vector<std::string> TakeNotesOfEarlierRuns();

// Makes the temporary file `name` in the open folder, with the permissions
// given, locked (flock) for its writer while it stays open: never over an
// existing item (EEXIST), never through a link. There is no moment at which
// the file is there and the run's record does not name it: it is made
// unnamed, recorded with its identity and then linked under its name; where
// the file system makes no unnamed files, its name is recorded first and
// the file then created exclusively. A record that cannot be written is
// said once (TakePrivateTempNotes) and the file is made all the same.
// The descriptor (read and write), or -1 with errno.
int CreateRecordedTemporary(int folderFd, const std::string& name, uint32_t permissions);

// Tells the record that the temporary `temporary` of the open folder now
// stands there as `placed`: where its entry cannot tell the file from
// another one that later takes its inode (no birth time, or recorded by its
// name alone) the entry is taken back. Costs nothing otherwise.
void TemporaryPlaced(int folderFd, const std::string& temporary, const std::string& placed);

// Whose record names the file (as found by fstat/lstat, named `name` in
// its folder) as a temporary the program made.
enum class TemporaryOwner
{
    None,
    ThisRun,
    LivingRun,
    EndedRun,
};
TemporaryOwner FindTemporaryRecord(int fd, const std::string& name);
