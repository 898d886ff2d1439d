/*
 * Reads an item's metadata with statx, reshapes it into a FileStatus, and turns that into Windows
 * attribute bits and find data. Both status functions end in FromStatx, so a path and an open
 * descriptor yield the same fields, but only the path form asks the fault hook first. When either
 * fails, the caller's status is left as it was. FillFindData needs a status that has already been
 * filled.
 */
#include "platform/FileStatus.h"

#include "platform/FileFaults.h"
#include "platform/FileTimes.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
uint64_t ToFileTime(const struct statx_timestamp& t)
{
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return TimespecToFileTime(ts);
}

void FromStatx(const struct statx& sx, FileStatus& st)
{
    st.mode = sx.stx_mode;
    st.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.inode = sx.stx_ino;
    st.size = sx.stx_size;
    // stx_blocks counts 512-byte units whatever block size the file system uses, so 8 blocks are
    // 4096 bytes.
    st.allocated = sx.stx_blocks * 512;
    st.links = sx.stx_nlink;
    st.uid = sx.stx_uid;
    st.gid = sx.stx_gid;
    st.accessTime = ToFileTime(sx.stx_atime);
    st.writeTime = ToFileTime(sx.stx_mtime);
    st.changeTime = ToFileTime(sx.stx_ctime);
    // The returned mask lacks STATX_BTIME when the file system gives no birth time, so it is
    // tested before stx_btime is used.
    st.hasCreationTime = (sx.stx_mask & STATX_BTIME) != 0;
    if (st.hasCreationTime)
        st.creationTime = ToFileTime(sx.stx_btime);
    else
        st.creationTime = st.writeTime < st.changeTime ? st.writeTime : st.changeTime;
    // stx_attributes_mask tells which bits the file system supports; a bit outside it says nothing
    // and is dropped.
    st.statxAttributes = sx.stx_attributes & sx.stx_attributes_mask;
}
} // namespace

bool FileStatus::IsFolder() const
{
    return S_ISDIR(mode);
}
bool FileStatus::IsLink() const
{
    return S_ISLNK(mode);
}
bool FileStatus::IsRegular() const
{
    return S_ISREG(mode);
}

std::string ModeText(uint32_t mode)
{
    char text[8];
    // The mask drops the file type but keeps setuid, setgid and sticky: 0100644 prints as 0644 and
    // 0104755 as 4755.
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

bool GetFileStatus(const PathRef& item, FileStatus& status, bool followLink)
{
    if (item.Error() != 0)
    {
        errno = item.Error();
        return false;
    }
    if (CheckFileFault(FileOp::Stat, item.NameText()) != 0)
        return false;
    struct statx sx;
    // AT_NO_AUTOMOUNT keeps a mere look at an automount point from mounting it.
    int flags = AT_STATX_SYNC_AS_STAT | AT_NO_AUTOMOUNT;
    if (!followLink)
        flags |= AT_SYMLINK_NOFOLLOW;
    if (::statx(item.Dir(), item.Name(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    FromStatx(sx, status);
    return true;
}

bool GetOpenFileStatus(int fd, FileStatus& status)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
                &sx) != 0)
        return false;
    FromStatx(sx, status);
    return true;
}

DWORD GetWindowsAttributes(const FileStatus& st, std::string_view name)
{
    DWORD attr = 0;
    if (S_ISDIR(st.mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISLNK(st.mode))
        attr |= FILE_ATTRIBUTE_REPARSE_POINT;
    else if (!S_ISREG(st.mode))
        attr |= FILE_ATTRIBUTE_DEVICE;
    // A link's own mode is always 0777; it is never read-only.
    if (!S_ISLNK(st.mode) && (st.mode & S_IWUSR) == 0)
        attr |= FILE_ATTRIBUTE_READONLY;
    // The size test keeps "." from counting as hidden, and the last test does the same for "..".
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= FILE_ATTRIBUTE_HIDDEN;
    if (st.statxAttributes & STATX_ATTR_COMPRESSED)
        attr |= FILE_ATTRIBUTE_COMPRESSED;
    if (st.statxAttributes & STATX_ATTR_ENCRYPTED)
        attr |= FILE_ATTRIBUTE_ENCRYPTED;
    if (attr == 0)
        attr = FILE_ATTRIBUTE_NORMAL;
    return attr;
}

void SetFindDataName(WIN32_FIND_DATAW& data, std::string_view name)
{
    // Kept between calls: a walk names every entry it lists here, and most
    // names are too long for the string's own room.
    thread_local WString wide;
    Utf8ToWide(name, wide);
    // A longer name is cut so that the terminator still fits in cFileName.
    const size_t n = std::min(wide.size(), size_t(MAX_PATH - 1));
    std::memcpy(data.cFileName, wide.data(), n * sizeof(WChar));
    data.cFileName[n] = 0;
}

void FillFindData(const FileStatus& st, std::string_view name, WIN32_FIND_DATAW& data)
{
    // Resetting first matters when a caller reuses the record: otherwise an ordinary file could
    // keep the symlink tag of an earlier entry in dwReserved0.
    data = WIN32_FIND_DATAW();
    data.dwFileAttributes = GetWindowsAttributes(st, name);
    data.ftCreationTime = U64ToFileTime(st.creationTime);
    data.ftLastAccessTime = U64ToFileTime(st.accessTime);
    data.ftLastWriteTime = U64ToFileTime(st.writeTime);
    SetFindDataSize(data, S_ISREG(st.mode) ? st.size : 0);
    if (S_ISLNK(st.mode))
        data.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
    SetFindDataName(data, name);
}
