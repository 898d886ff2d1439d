// What the file-system layer knows of one item, read with statx, and the
// Windows shape the engine's records keep: attribute bits and find data.
//
// Attribute mapping: folder from the mode; read-only when the owner has no
// write bit; hidden when the name starts with '.'; reparse point for a
// symlink (never the folder bit, so nothing that descends into folders
// descends through a link); device for FIFOs, sockets and device nodes;
// compressed and encrypted where statx says so; normal when no other bit is
// set, so that 0 never describes an existing item. Folders and links report
// size 0, as Windows find data does.
#pragma once

#include "platform/PathRef.h"
#include "platform/WinTypes.h"

#include <string>
#include <string_view>

struct FileStatus
{
    uint32_t mode = 0;
    uint64_t device = 0; // the file system's device number (makedev form)
    uint64_t inode = 0;
    uint64_t size = 0;
    uint64_t allocated = 0; // bytes in allocated blocks
    uint32_t links = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    // Windows file times. Without a birth time from the file system the
    // creation time is the earlier of the write and change times.
    uint64_t creationTime = 0;
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    uint64_t changeTime = 0;
    bool hasCreationTime = false;
    uint64_t statxAttributes = 0; // STATX_ATTR_* bits

    bool IsFolder() const;
    bool IsLink() const;
    bool IsRegular() const;
};

// The permission bits of a mode as four octal digits ("0755"), for messages.
std::string ModeText(uint32_t mode);

// Never follows a final symlink unless asked to.
bool GetFileStatus(const PathRef& item, FileStatus& status, bool followLink = false);
bool GetOpenFileStatus(int fd, FileStatus& status);

// The Windows attribute bits of an item called `name` (its last component).
DWORD GetWindowsAttributes(const FileStatus& status, std::string_view name);

// Fills the whole record; the name goes in as UTF-16 (lossless for any bytes).
void FillFindData(const FileStatus& status, std::string_view name, WIN32_FIND_DATAW& data);
void SetFindDataName(WIN32_FIND_DATAW& data, std::string_view name);

// The reparse tag Windows gives symlinks, kept in dwReserved0 of find data.
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;
