/*
 * Saves a file by writing a temporary neighbour and renaming it into place. Open finds the real
 * target, keeps its folder open and calls the base Open, which comes back through OpenHandle to
 * get the temporary file's descriptor. Close commits the result and Abort discards it; both end in
 * Forget. A non-empty m_strMirrorName is the mark that a mirror is pending.
 */
#include "mainframe/config/MirrorFileRedef.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"

#include <cerrno>

CMirrorFileRedef::~CMirrorFileRedef()
{
    Abort();
}

bool CMirrorFileRedef::OpenLong(const WString& fileName, uint32_t openFlags, CFileException* error)
{
    // A mirror still pending from an earlier Open is dropped here, not committed.
    Abort();
    return CStdioFileEx::Open(fileName, openFlags, error);
}

bool CMirrorFileRedef::Open(const WString& fileName, uint32_t openFlags, CFileException* error)
{
    // The lowest two bits hold the access mode. modeCreate with modeWrite takes the mirror path;
    // adding modeNoTruncate, or asking for modeRead, opens the file itself.
    const bool replaces =
        (openFlags & modeCreate) && !(openFlags & modeNoTruncate) && (openFlags & 3) != modeRead;
    if (!replaces)
        return OpenLong(fileName, openFlags, error);
    Abort();
    std::string target = NativePath(fileName);
    int failure = FindReplaceTarget(target);
    if (failure == 0)
    {
        const size_t slash = target.rfind('/');
        // "/a/b.txt" gives folder "/a" and name "b.txt", "/b.txt" gives "/", and a bare "b.txt"
        // gives "."; "/a/" leaves an empty name and fails with EISDIR.
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : target.substr(0, slash);
        m_strName = target.substr(slash == std::string::npos ? 0 : slash + 1);
        if (m_strName.empty())
            failure = EISDIR;
        else
        {
            // The folder stays open until Forget, so creating, renaming and removing all act on
            // the same folder even if its path changes meanwhile.
            m_folder.Reset(OpenFolder(folder));
            failure = m_folder.IsValid() ? 0 : errno;
        }
    }
    if (failure != 0)
    {
        Forget();
        if (error)
            *error = CFileException{failure, fileName};
        return false;
    }
    m_bCreating = true;
    const bool opened = CStdioFileEx::Open(fileName, openFlags, error);
    m_bCreating = false;
    // The base Open may fail after OpenHandle made the mirror, so it is removed here; Abort keeps
    // errno for the caller.
    if (!opened)
        Abort();
    return opened;
}

int CMirrorFileRedef::OpenHandle(StdioFileHandle& file, const WString& fileName,
                                 StdioFileHandle::Access access, bool create, bool truncate)
{
    if (!m_bCreating)
        return CStdioFileEx::OpenHandle(file, fileName, access, create, truncate);
    const PathRef real(m_folder.Get(), m_strName);
    FileStatus old;
    // Links are not followed, and only a regular file passes on its owner and rights.
    const bool exists = GetFileStatus(real, old, false) && old.IsRegular();
    FileHandle mirror(CreateMirror(m_folder.Get(), m_strName, m_strMirrorName));
    // Zero would mean success to the caller, so a failure without a reason becomes EIO.
    if (!mirror.IsValid())
        return errno != 0 ? errno : EIO;
    if (exists)
    {
        // The new file takes the old one's place: it is given the old one's
        // owner and rights (where the system lets this user give them).
        uint32_t permissions = old.mode & 0777;
        std::string acl;
        GetItemPermissions(real, permissions, acl);
        if (m_bPrivate)
        {
            // For example 0644 becomes 0600: group and others lose their rights.
            permissions &= 0700;
            acl.clear();
        }
        if (!SetOpenItemOwner(mirror.Get(), old.uid, old.gid))
            LogLine(u"The owner of " + fileName + u" could not be given to its new copy",
                    LOG_ERROR);
        if (!SetOpenItemPermissions(mirror.Get(), permissions, acl))
            LogLine(u"The access rights of " + fileName + u" could not be given to its new copy",
                    LOG_ERROR);
    }
    file.Attach(mirror.Release());
    return 0;
}

int CMirrorFileRedef::CreateMirror(int folderFd, const std::string& name, std::string& mirrorName)
{
    // What a save that died left beside the file goes first.
    RemoveStaleTemporariesOf(folderFd, name);
    return CreateTempFileInFolder(folderFd, name, m_bPrivate ? 0600 : 0666, mirrorName);
}

bool CMirrorFileRedef::Close()
{
    if (m_strMirrorName.empty())
        return CStdioFileEx::Close();
    int error = 0;
    // Flush comes first so that an error in writing the buffered rest is seen before anything is
    // renamed.
    bool done = Flush() && !HasWriteFailed();
    if (!done)
        error = GetLastError();
    // The data must be on the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (done && !SyncFileData(GetDescriptor()))
    {
        done = false;
        error = errno;
    }
    // The base Close stands first in the condition so that it runs even after a failure; `done`
    // keeps the first error from being overwritten.
    if (!CStdioFileEx::Close() && done)
    {
        done = false;
        error = GetLastError();
    }
    if (done && !RenameInFolder(m_folder.Get(), m_strMirrorName, m_strName, true))
    {
        done = false;
        error = errno;
    }
    // The new name reaches the disk as well as the bytes behind it.
    if (done && !SyncFolder(m_folder.Get()))
        LogLine(u"The folder of " + Utf8ToWide(m_strName) + u" could not be flushed", LOG_ERROR);
    if (!done)
        RemoveFile(PathRef(m_folder.Get(), m_strMirrorName));
    // Forget closes the folder, so it has to follow the rename and removal; errno is set only
    // after it.
    Forget();
    // The caller says why with the first failure's reason.
    if (!done)
        errno = error != 0 ? error : EIO;
    return done;
}

void CMirrorFileRedef::Abort()
{
    const int error = errno;
    // The base Close is named explicitly, because this class's Close would put the mirror in place
    // of the real file.
    CStdioFileEx::Close();
    if (!m_strMirrorName.empty())
        RemoveFile(PathRef(m_folder.Get(), m_strMirrorName));
    Forget();
    errno = error;
}

void CMirrorFileRedef::Forget()
{
    m_strMirrorName.clear();
    m_strName.clear();
    m_folder.Reset();
}
