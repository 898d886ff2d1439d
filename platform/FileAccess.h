// The file functions the rest of the system reads and changes the disk with:
// opening by path or relative to an open folder, positioned reads and writes,
// folders, removal, the read-only bit and times. Each answers false or -1 with
// errno set on failure (the errno is what the error boxes show), and each
// passes the fault-injection seam first.
//
// Removal, attribute and time changes act on the item itself and never
// follow a final symlink.
#pragma once

#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/PathRef.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class OpenMode
{
    OpenExisting, // fails when missing
    CreateNew,    // fails when present
    CreateAlways, // created or truncated
    OpenAlways,   // created when missing, kept when present
};

// The extended attribute that holds an item's access control list.
constexpr const char* kAclAttribute = "system.posix_acl_access";

// Opens a regular file for reading. FIFOs, sockets and devices are refused
// with EINVAL without blocking on them; a folder gives EISDIR.
int OpenFileForRead(const PathRef& file, bool followLink = true);
// The same for the entry `name` of an open folder, never through a link.
// The fault seam is asked with the file's whole path (`path` is called only
// when a hook is installed), as for an open by path.
int OpenFolderEntryForRead(int folderFd, const std::string& name,
                           const std::function<std::string()>& path);
// Opens the entry `name` of an open folder for reading as
// OpenFolderEntryForRead does, and reads its status through the descriptor:
// one call where a status by name and the open's own check take two. -1
// (errno) when it cannot be opened or is not a regular file. No fault seam:
// callers fall back to the status by name and the open by
// OpenFolderEntryForRead, where faults are injected.
int OpenFolderEntryWithStatus(int folderFd, const std::string& name, FileStatus& status);
// Opens the entry `name` of an open folder for reading, never through a
// link, without blocking on a FIFO, and with no status read: for an entry
// the listing calls a regular file, whose reader learns its size from the
// reads themselves. -1 (errno) when it cannot be opened. No fault seam, as
// above.
int OpenListedFile(int folderFd, const std::string& name);
// Opens a file for writing (read and write access), mode bits for new files.
int OpenFileForWrite(const PathRef& file, OpenMode mode, uint32_t permissions = 0666);
// Opens a folder for listing or as the base of *at calls.
int OpenFolder(const PathRef& folder, bool followLink = true);
// A descriptor of the item itself (O_PATH; a final link is the item unless
// asked to follow): proves the item is there and pins it for *at calls.
int OpenItem(const PathRef& item, bool followLink = false);

// Positioned reads and writes, repeated until done, the end, or an error.
// Answer the bytes moved, or -1 with errno.
int64_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset);
// One positioned read (repeated only when a signal cut it off before any
// byte): the bytes read, 0 at the end, or -1 with errno.
int64_t ReadOnceAt(int fd, void* buffer, size_t size, uint64_t offset);
// Whether a read of a regular file on the file system of the open `fd`
// gives less than asked only at the file's end, so that a reader may take a
// short read for the end: the local disk and memory file systems. Not so
// for network and FUSE file systems, which may answer a read in parts.
// Asked of the system each time: a device number freed by one file system
// may be given to another.
bool ShortReadsOnlyAtEnd(int fd);
int64_t WriteAt(int fd, const void* buffer, size_t size, uint64_t offset);

// Opens a regular file for writing at its end only: every write lands after
// what is there at that moment, whoever else writes the file (a second
// process that empties it leaves no hole before the next write). With
// `truncate` the file is emptied first; a missing file is made. A final
// symlink is not followed.
int OpenFileForAppend(const PathRef& file, bool truncate, uint32_t permissions = 0666);
// Writes the bytes at the end with as few calls as the system allows (one,
// unless it takes a part only); answers the bytes written or -1.
int64_t AppendToFile(int fd, const void* buffer, size_t size);
// Writes every byte at the descriptor's position, again after a short write
// or a signal, without asking the fault seam (the caller asks it with the
// name it writes): whether all were written; errno says why not.
bool WriteWhole(int fd, std::string_view bytes);

// Cuts or extends an open file to `size` bytes.
bool TruncateFile(int fd, uint64_t size);

// Forces what was written to an open file onto the disk.
bool SyncFileData(int fd);

bool MakeFolder(const PathRef& folder, uint32_t permissions = 0777);
bool RemoveFile(const PathRef& file);
bool RemoveFolder(const PathRef& folder);

// Applies Windows attribute bits: only read-only has a Linux form (every
// write bit cleared; cleared again gives the owner the write bit). A symlink
// is left as it is, and the other bits are ignored.
bool ApplyWindowsAttributes(const PathRef& item, DWORD attributes);
// The same for an item whose status was just read: when its bits already
// agree (or it is a link) nothing more is asked of the system.
bool ApplyWindowsAttributes(const PathRef& item, DWORD attributes, const FileStatus& known);

// Sets the access and last-write times (Windows file times; 0 leaves a time
// unchanged) on the item itself, a symlink included.
bool SetItemTimes(const PathRef& item, uint64_t accessTime, uint64_t writeTime);

// The attribute that holds an item's POSIX access list.
constexpr char kAclAccessAttribute[] = "system.posix_acl_access";

// The access rights of an item: its permission bits (0777) and its POSIX
// access list (kAclAccessAttribute, empty when it has none). Setting them
// never changes the owner or the set-id bits.
bool GetItemPermissions(const PathRef& item, uint32_t& permissions, std::string& acl);
bool SetItemPermissions(const PathRef& item, uint32_t permissions, const std::string& acl);

// The bytes of a symlink's target.
bool ReadLinkTarget(const PathRef& link, std::string& target);
