/*
 * Reads folders as raw getdents64 records and builds listings, a prefix search and an emptiness
 * test on them. Fill loads a buffer with one successful system call and Next walks it record by
 * record, refilling once it is used up. Next returns false both at the end and on failure, and
 * Error() tells the two apart. Functions that open a folder themselves keep its descriptor in a
 * FileHandle while the reader uses it.
 */
#include "platform/FolderListing.h"

#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kBufferSize = 32 * 1024;
// The fixed head of a linux_dirent64 record: d_ino, d_off, d_reclen, d_type.
constexpr size_t kHeadSize = 8 + 8 + 2 + 1;
} // namespace

// Some file systems report no type, so a true answer for DT_UNKNOWN still has to be settled by
// reading the entry's status.
bool FolderEntry::MayBeFolder() const { return type == DT_DIR || type == DT_UNKNOWN; }

// Left uninitialised: the kernel fills what it reads, and a walk makes one
// reader for every folder.
FolderReader::FolderReader(int folderFd) : m_fd(folderFd), m_buffer(new char[kBufferSize]) {}

bool FolderReader::Fill()
{
    for (;;)
    {
        const long n = ::syscall(SYS_getdents64, m_fd, m_buffer.get(), kBufferSize);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        m_pos = 0;
        m_len = size_t(n);
        if (n == 0)
            m_end = true;
        return n > 0;
    }
}

bool FolderReader::Next(FolderEntry& entry)
{
    // Once the end or an error is recorded, further calls return false without another system
    // call.
    while (!m_end && m_error == 0)
    {
        if (m_pos >= m_len && !Fill())
            return false;
        const char* rec = m_buffer.get() + m_pos;
        const size_t left = m_len - m_pos;
        uint16_t reclen = 0;
        // d_reclen sits at byte 16, after two 8-byte fields. With less than a full head left,
        // reclen stays 0 and fails the next check.
        if (left >= kHeadSize)
            std::memcpy(&reclen, rec + 16, sizeof(reclen));
        // This check ensures that m_pos advances and that the name is read only from bytes the
        // kernel delivered.
        if (reclen <= kHeadSize || reclen > left)
        {
            m_error = EIO; // a record the kernel would never give
            return false;
        }
        m_pos += reclen;
        const char* name = rec + kHeadSize;
        // Records are padded for alignment, so the name can end before the record does; strnlen
        // stops at its terminator or at the record's end.
        const size_t nameLen = strnlen(name, reclen - kHeadSize);
        if ((nameLen == 1 && name[0] == '.') || (nameLen == 2 && name[0] == '.' && name[1] == '.'))
            continue;
        std::memcpy(&entry.inode, rec, sizeof(entry.inode));
        entry.type = static_cast<uint8_t>(rec[18]);
        entry.name.assign(name, nameLen);
        return true;
    }
    return false;
}

bool ListFolder(const PathRef& folder, std::vector<FolderEntry>& entries, bool followLink)
{
    entries.clear();
    FileHandle fd(OpenFolder(folder, followLink));
    if (!fd.IsValid())
        return false;
    if (CheckFileFault(FileOp::ListFolder, folder.NameText()) != 0)
        return false;
    FolderReader reader(fd.Get());
    FolderEntry entry;
    while (reader.Next(entry))
        entries.push_back(entry);
    // After a failure part way, the entries read so far stay in the vector; only the result shows
    // that the list is not whole.
    if (reader.Error() != 0)
    {
        errno = reader.Error();
        return false;
    }
    return true;
}

NameListing ListNamesStartingWith(const std::string& path, std::string_view prefix,
                                  bool foldersOnly, size_t max)
{
    NameListing listing;
    if (path.empty() || path[0] != '/' || CheckFileFault(FileOp::ListFolder, path) != 0)
        return listing;
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsValid())
        return listing;
    FolderReader reader(fd.Get());
    FolderEntry entry;
    while (reader.Next(entry))
    {
        // compare clips to the name's length, so a name shorter than the prefix simply does not
        // match. The comparison is by bytes and case-sensitive.
        if (entry.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (foldersOnly)
        {
            bool folder = entry.type == DT_DIR;
            // Only an unknown type costs a status call. Links are not followed, so a link to a
            // folder is left out, and so is an entry whose status cannot be read.
            if (entry.type == DT_UNKNOWN)
            {
                struct stat st = {};
                folder = ::fstatat(fd.Get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISDIR(st.st_mode);
            }
            if (!folder)
                continue;
        }
        // Tested only with a further match in hand, so exactly max matches leave complete alone,
        // while a third match with max 2 clears it. The names kept are the first in the folder's
        // own order, since sorting comes afterwards.
        if (listing.names.size() == max)
        {
            listing.complete = false;
            break;
        }
        listing.names.push_back(entry.name);
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

bool FolderIsEmpty(const PathRef& folder)
{
    FileHandle fd(OpenFolder(folder, false));
    if (!fd.IsValid())
        return false;
    FolderReader reader(fd.Get());
    FolderEntry entry;
    // One entry is enough to decide. A read error also answers false, so false does not prove that
    // the folder holds something.
    return !reader.Next(entry) && reader.Error() == 0;
}

bool ReadFolderEntries(int folderFd, std::vector<FolderEntry>& entries, std::string_view name)
{
    entries.clear();
    if (CheckFileFault(FileOp::ListFolder, name) != 0)
        return false;
    // getdents64 continues from the descriptor's current position; rewinding gives the full list
    // even if the descriptor was read before.
    if (::lseek(folderFd, 0, SEEK_SET) < 0)
        return false;
    FolderReader reader(folderFd);
    FolderEntry entry;
    while (reader.Next(entry))
        entries.push_back(entry);
    if (reader.Error() != 0)
    {
        errno = reader.Error();
        return false;
    }
    return true;
}

bool GetEntryStatus(int folderFd, const std::string& name, FileStatus& status)
{
    // Without following links, an entry that is a symlink is described as the link itself.
    return GetFileStatus(PathRef(folderFd, name), status, false);
}

bool GetEntryFindData(int folderFd, const std::string& name, WIN32_FIND_DATAW& data)
{
    FileStatus status;
    if (!GetEntryStatus(folderFd, name, status))
        return false;
    FillFindData(status, name, data);
    return true;
}
