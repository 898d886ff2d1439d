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
// Every temporary file a run makes beside a target (LockTemporaryFile) is
// written in its folder's record: its path and identity (device, inode,
// birth time). The clean-up of an ended run removes only the files its
// record names that are still those very files, and nobody holds.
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

// Writes the open temporary file `fd` in the run's record. False when it
// could not be recorded: it is then never taken for the program's own.
bool RecordOwnTemporary(int fd);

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
