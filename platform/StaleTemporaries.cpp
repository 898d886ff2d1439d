/*
 * Decides whether a leftover temporary file may be deleted, and deletes it. RemoveStaleTemporary
 * does the work on an open folder; the path and base name variants only find the folder or the
 * candidates for it. A file must pass every test in turn: regular and owned by this user, not
 * locked by a writer, still under the same name, and recorded by this run or an ended one.
 * IsProgramTemporary only asks whether a record exists, and takes no lock.
 */
#include "platform/StaleTemporaries.h"

#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"
#include "platform/PrivateTemp.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kSuffixLength = 6;
// "." + base + "." + six characters + ".tmp"
constexpr size_t kTempExtra = 1 + 1 + kSuffixLength + 4;

bool IsSuffixChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

// The lock belongs to the open file, so on success it lasts until the descriptor is closed; only
// an interrupted call is repeated.
bool TryWriterLock(int fd)
{
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool IsTempNameFor(const std::string& entry, const std::string& baseName)
{
    // Leaves room for the 12 added characters, so with a NAME_MAX of 255 a base is cut to 243
    // bytes.
    const std::string base = baseName.substr(0, NAME_MAX - kTempExtra);
    if (entry.size() != base.size() + kTempExtra || entry[0] != '.' ||
        entry.compare(1, base.size(), base) != 0 || entry[1 + base.size()] != '.' ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    // For "a.txt" a match has 5 + 12 = 17 characters, and the suffix fills positions 7 to 12.
    for (size_t i = 2 + base.size(); i < entry.size() - 4; ++i)
        if (!IsSuffixChar(entry[i]))
            return false;
    return true;
}

bool RemoveStaleTemporary(int folderFd, const std::string& name)
{
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO from stalling the open before the
    // type check. The handle stays open to the end, so the lock is held during the removal.
    FileHandle fd(::openat(folderFd, name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsValid())
        return errno == ENOENT;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A writer that is alive holds the lock; one that died does not.
    if (!TryWriterLock(fd.Get()))
        return false;
    // The name must still be the file that was found unlocked.
    struct stat now;
    // The name may have been renamed away or reused since the open; device and inode numbers tell
    // whether it still means the locked file.
    if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return false;
    // A name alone proves nothing: a user's file may bear it. Only one this
    // run or an ended run recorded as its temporary is removed.
    const TemporaryOwner owner = FindTemporaryRecord(fd.Get(), name);
    if (owner != TemporaryOwner::ThisRun && owner != TemporaryOwner::EndedRun)
    {
        errno = EEXIST;
        return false;
    }
    return RemoveFile(PathRef(folderFd, name)) || errno == ENOENT;
}

bool RemoveStaleTemporaryAt(const std::string& path)
{
    const size_t slash = path.rfind('/');
    FileHandle folder(OpenFolder(slash == std::string::npos ? std::string(".")
                                 : slash == 0              ? std::string("/")
                                                           : path.substr(0, slash)));
    // With no slash, npos + 1 wraps to 0 and the whole path is the name.
    return folder.IsValid() && RemoveStaleTemporary(folder.Get(), path.substr(slash + 1));
}

void RemoveStaleTemporariesOf(int folderFd, const std::string& baseName)
{
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(folderFd, entries))
        return;
    // A file that cannot be removed is skipped, and the rest are still tried.
    for (const FolderEntry& entry : entries)
        if (IsTempNameFor(entry.name, baseName))
            RemoveStaleTemporary(folderFd, entry.name);
}

bool IsProgramTemporary(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the names the program gives its temporaries are looked up:
    // ".NAME.xxxxxx.tmp" (CreateTempFileInFolder).
    const bool mayBe = name.size() > kTempExtra && name[0] == '.' &&
                       IsTempNameFor(name, name.substr(1, name.size() - kTempExtra));
    // The base is recovered from the name itself by dropping the 12 added characters; the length
    // test keeps that subtraction from wrapping.
    if (!mayBe)
        return false;
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    return fd.IsValid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           FindTemporaryRecord(fd.Get(), name) != TemporaryOwner::None;
}
