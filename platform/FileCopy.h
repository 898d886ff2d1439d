// The calls a copy makes beyond opening and writing: new files that never
// replace anything (a temporary name in the target folder, or the final name
// created exclusively), the rename that puts a finished copy into place, and
// what is carried from the source onto the open copy (streams, owner, access
// rights, times). Every call that names an item works relative to an open
// folder and never follows a final symlink, so that a name in the target
// folder cannot send a write somewhere else.
//
// Each answers false or -1 with errno set on failure and passes the
// fault-injection seam first.
#pragma once

#include "platform/FileStatus.h"
#include "platform/PathRef.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Creates a new empty file with a fresh hidden name derived from `baseName`
// in the open folder: "." + the name (cut to fit) + "." + six lower-case
// letters or digits + ".tmp". An existing item of that name, a link
// included, is never opened. Answers its descriptor (read and write) and
// the name given to it. The file is the run's recorded temporary from the
// moment it has its name, locked for as long as it stays open
// (CreateRecordedTemporary, StaleTemporaries.h). Every file the program
// writes in place of another is made here.
int CreateTempFileInFolder(int folderFd, const std::string& baseName, uint32_t permissions,
                           std::string& tempName);

// A new file that takes a name no one holds only once it is whole is best
// made without a name: should the process die before LinkUnnamedFile, the
// system frees it and nothing is left behind. -1 with errno; where
// UnnamedFilesUnsupported(errno) the file system makes no unnamed files and
// the caller makes a temporary with CreateTempFileInFolder instead. `name`
// is the file's final name, for the fault seam.
int CreateUnnamedFileInFolder(int folderFd, const std::string& name, uint32_t permissions);
bool UnnamedFilesUnsupported(int error);
// Gives the unnamed open file `fd` its name in the open folder, never over
// an existing item (EEXIST).
bool LinkUnnamedFile(int fd, int folderFd, const std::string& name);

// A new file that is to take the free name `name` once whole: unnamed where
// the file system allows it (`tempName` empty; made with `permissions`, as
// nobody can open it before it has a name), else a temporary for its owner
// alone (CreateTempFileInFolder, its name in `tempName`). PlaceNewFile gives
// it its name, never over an existing item (EEXIST); a file given up is
// only closed, or its temporary removed.
int CreateNewFileInFolder(int folderFd, const std::string& name, uint32_t permissions,
                          std::string& tempName);
bool PlaceNewFile(int fd, int folderFd, const std::string& tempName, const std::string& name);

// Creates a new folder with a fresh hidden name derived from `baseName` in
// the open folder, for the owner only (mode 0700; mkdir never takes an item
// that is already there, a link included). Answers the name given to it.
bool CreatePrivateFolderInFolder(int folderFd, const std::string& baseName,
                                 std::string& folderName);

// Opens a regular file for reading and writing without following a final
// link; anything but a regular file is refused (EINVAL; a folder EISDIR).
// With `create` a missing file is made with the permissions given.
int OpenRegularFileForUpdate(const PathRef& file, bool create, uint32_t permissions = 0600);

// Renames `from` to `to`, both in the open folder. Without `replace` an
// existing `to` is kept and the call fails with EEXIST.
bool RenameInFolder(int folderFd, const std::string& from, const std::string& to, bool replace);
// The same across two open folders (on one file system): without `replace`
// an existing `to` in the target folder is kept and the call fails with
// EEXIST.
bool RenameBetweenFolders(int fromFolderFd, const std::string& from, int toFolderFd,
                          const std::string& to, bool replace);

// Replaces the file `name` of the open folder by one holding `bytes`, with
// the permission bits given: written under a temporary name, flushed to the
// disk and renamed over the old one, then the folder is flushed. Stale
// temporaries of the name are removed first. On failure the old file is
// left as it was and the temporary file is removed (errno tells the first
// failure).
bool ReplaceFileInFolder(int folderFd, const std::string& name, uint32_t permissions,
                         const std::string& bytes);
// The file a save that replaces `path` writes: a symlink's final target (so
// the link stays a link), else the path itself; `path` is changed to it.
// Answers 0, or the errno that refuses the target: a folder, a device or
// FIFO, or a loop of links.
int FindReplaceTarget(std::string& path);

// What an item carries besides its data and mode: its streams (user
// attributes) and its POSIX access list. Read with one listing, so an item
// without any costs one call.
struct ItemExtras
{
    std::vector<std::pair<std::string, std::string>> streams; // name, value
    std::string acl; // "system.posix_acl_access", empty when none
};
// A file system without attributes answers an empty set.
bool ReadItemExtras(const PathRef& item, ItemExtras& extras);
// Writes every stream onto the open item; on failure `failed` names the
// stream that could not be written.
bool WriteStreamsToOpenItem(int fd, const ItemExtras& extras, std::string& failed);
// Whether the item has at least one stream.
bool ItemHasStreams(const PathRef& item);
// One stream of an open item: read (false with ENODATA when missing) and
// write (created or replaced as a whole).
bool ReadStreamOfOpenItem(int fd, const std::string& stream, std::string& data);
bool WriteStreamOfOpenItem(int fd, const std::string& stream, const std::string& data);
// The largest stream a file system takes in one piece.
constexpr size_t kMaxStreamSize = 65536;

// Metadata of an open item. Permissions are the mode bits 07777; `acl` is
// the item's POSIX access list ("system.posix_acl_access"), left alone when
// empty. Times are Windows file times; 0 leaves a time unchanged.
bool SetOpenItemOwner(int fd, uint32_t uid, uint32_t gid);
bool SetOpenItemPermissions(int fd, uint32_t permissions, const std::string& acl);
bool SetOpenItemTimes(int fd, uint64_t accessTime, uint64_t writeTime);

// Flushes every written block of the file system the open item lies on.
bool FlushFileSystem(int fd);
// Flushes an open folder's own entries (a rename in it) to the disk.
bool SyncFolder(int folderFd);
// Closes a descriptor and reports what the close says (a late write error
// of a network file system shows here).
bool CloseFileChecked(int fd);

// What a copy of a whole tree carries over from each item, with times exact
// to the nanosecond (the copy's times equal the source's, as cp -a keeps
// them). Never through a final link.
struct CopiedItemStatus
{
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    timespec accessTime{};
    timespec writeTime{};
    timespec changeTime{};
};
bool GetOpenItemCopyStatus(int fd, CopiedItemStatus& status);
// The same status as GetFileStatus gives it (Windows file times).
FileStatus ToFileStatus(const CopiedItemStatus& status);
// Tells the kernel that the open file is about to be read from its start to
// its end, so that it reads ahead further (as cp does before a copy).
void AdviseSequentialRead(int fd);
// Opens the entry `name` of an open folder for reading (never through a
// link, never blocking on a FIFO) and reads its status through the open
// file: -1 (errno) unless it is a regular file. The fault seam is asked with
// the whole path (`path` is called only when a hook is installed).
int OpenEntryForCopy(int folderFd, const std::string& name,
                     const std::function<std::string()>& path, CopiedItemStatus& status);
bool GetEntryCopyStatus(int folderFd, const std::string& name, CopiedItemStatus& status);
// Times and owner of an open item, or of the entry `name` of an open folder
// itself (a link keeps its own times and owner).
bool SetOpenItemExactTimes(int fd, const timespec& accessTime, const timespec& writeTime);
bool SetEntryExactTimes(int folderFd, const std::string& name, const timespec& accessTime,
                        const timespec& writeTime);
bool SetEntryOwner(int folderFd, const std::string& name, uint32_t uid, uint32_t gid);
// Makes the symlink `name` in the open folder pointing to `target` (never
// over an existing item).
bool MakeLinkInFolder(int folderFd, const std::string& name, const std::string& target);
// Makes the FIFO `name` in the open folder as `like` describes it (never
// over an existing item): its mode bits exactly, whatever the umask, and its
// times; its owner too where the user may give it (as cp -a does). The mode,
// owner and times are set through the FIFO made, never through a name that
// could have been swapped for a link. False (errno) when it was not made;
// made but not all of it carried over leaves it, with `whole` false.
bool MakeFifoInFolder(int folderFd, const std::string& name, const CopiedItemStatus& like,
                      bool& whole);
// ReadItemExtras for an open item.
bool ReadOpenItemExtras(int fd, ItemExtras& extras);
