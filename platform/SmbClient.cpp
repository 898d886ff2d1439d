/*
 * Lists, stats, reads, writes and changes items on SMB shares by calling libsmbclient through the
 * table LoadSmbApi returns. An operation takes the current session's context, holds the library
 * lock around its library calls and passes addresses through SmbUrlForCall. Results of stat calls
 * and share listings become SmbEntry values through FillFromStat and TidyAttributes, which keeps
 * both routes consistent. SmbFile and SmbWriteFile hold a reference to their session for as long
 * as their handle is open, because the handle belongs to that session's context. Failures travel
 * in errno, so it is saved wherever cleanup could overwrite it.
 */
#include "platform/SmbClient.h"

#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/FileTimes.h"
#include "platform/SmbSession.h"

#include "platform/SmbLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace
{
// Listings load this pointer and call through it without a lock, so an installed layer has to
// outlive any listing that may already have picked it up.
std::atomic<SmbBrowseLayer*> g_browseLayer{nullptr};

constexpr size_t kSchemeLength = 6; // "smb://"

// The session and its context, or null with errno set.
SMBCCTX* ContextOf(const std::shared_ptr<SmbSession>& session)
{
    SMBCCTX* ctx = session ? session->Context() : nullptr;
    // A missing session and a session without a context are reported alike.
    if (!ctx)
        errno = ENOMEM;
    return ctx;
}

// Types without a case of their own, plain files among them, come out as File.
SmbEntryKind KindOf(unsigned type)
{
    switch (type)
    {
    case SMBC_WORKGROUP:
        return SmbEntryKind::Workgroup;
    case SMBC_SERVER:
        return SmbEntryKind::Server;
    case SMBC_FILE_SHARE:
        return SmbEntryKind::FileShare;
    case SMBC_PRINTER_SHARE:
        return SmbEntryKind::PrinterShare;
    case SMBC_COMMS_SHARE:
        return SmbEntryKind::CommsShare;
    case SMBC_IPC_SHARE:
        return SmbEntryKind::IpcShare;
    case SMBC_DIR:
        return SmbEntryKind::Folder;
    case SMBC_LINK:
        return SmbEntryKind::Link;
    default:
        return SmbEntryKind::File;
    }
}

// libsmbclient gives a stat the DOS attributes folded into the mode bits:
// owner write clear for read-only, and for files the owner, group and other
// execute bits for archive, system and hidden.
DWORD AttributesFromMode(mode_t mode)
{
    // A file with mode bits 0545 has owner and other execute set and owner write clear, which
    // gives archive, hidden and read-only. Execute bits of a folder are skipped, since there they
    // don't carry these attributes.
    DWORD attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else
    {
        if (mode & S_IXUSR)
            attributes |= FILE_ATTRIBUTE_ARCHIVE;
        if (mode & S_IXGRP)
            attributes |= FILE_ATTRIBUTE_SYSTEM;
        if (mode & S_IXOTH)
            attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    if ((mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// The attribute bits of an item: the server's own, with the folder bit as the
// item's kind says and "normal" when nothing else is set, as local items have.
DWORD TidyAttributes(DWORD attributes, bool folder)
{
    attributes &= ~(FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_STREAM_ITEM);
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else
        attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    // "Normal" is valid only on its own: archive plus normal becomes archive, and a file left with
    // no bits becomes normal in the return below.
    if (attributes != FILE_ATTRIBUTE_NORMAL)
        attributes &= ~FILE_ATTRIBUTE_NORMAL;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// Fills everything a stat can tell; attributes and name are left for the caller, which knows where
// they come from.
void FillFromStat(const struct stat& st, SmbEntry& entry)
{
    entry.kind = S_ISDIR(st.st_mode)   ? SmbEntryKind::Folder
                 : S_ISLNK(st.st_mode) ? SmbEntryKind::Link
                                       : SmbEntryKind::File;
    // Folders and links report 0, whatever length the stat carries for them.
    entry.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    entry.accessTime = TimespecToFileTime(st.st_atim);
    entry.writeTime = TimespecToFileTime(st.st_mtim);
    entry.changeTime = TimespecToFileTime(st.st_ctim);
    // A stat holds no creation time, so the earlier of the write and change times stands in for
    // it. ListShareFolder replaces it when the server sends a real one.
    entry.creationTime = std::min(entry.writeTime, entry.changeTime);
    entry.device = uint64_t(st.st_dev);
    entry.inode = uint64_t(st.st_ino);
}

std::string LastComponent(const std::string& address)
{
    size_t end = address.find_last_not_of('/');
    if (end == std::string::npos || end < kSchemeLength)
        return {};
    const size_t slash = address.rfind('/', end);
    return address.substr(slash + 1, end - slash);
}

bool IsDotName(const char* name)
{
    // The tests run left to right and stop at the terminator, so a one-character name is not read
    // past its end. "..." is an ordinary name here.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Calls ask for an address the fault seam may fail first.
bool Faulted(FileOp op, const std::string& address)
{
    return CheckFileFault(op, address) != 0;
}

// Browse levels carry just a kind, a name and perhaps a comment; sizes, times and attributes keep
// their zero defaults.
void ListBrowseLevel(SMBCCTX* ctx, SMBCFILE* dir, std::vector<SmbEntry>& entries)
{
    const smbc_readdir_fn readdir = LoadSmbApi()->smbc_getFunctionReaddir(ctx);
    while (const struct smbc_dirent* d = readdir(ctx, dir))
    {
        SmbEntry entry;
        entry.kind = KindOf(d->smbc_type);
        entry.name.assign(d->name);
        if (d->comment)
            entry.comment.assign(d->comment);
        entries.push_back(std::move(entry));
    }
}

// libsmbclient reads a listing whole when it opens it: what follows only
// walks what it holds.
void ListShareFolder(SMBCCTX* ctx, SMBCFILE* dir, std::vector<SmbEntry>& entries, SmbEntry* self)
{
    const smbc_readdirplus2_fn readdir = LoadSmbApi()->smbc_getFunctionReaddirPlus2(ctx);
    struct stat st;
    while (const struct libsmb_file_info* info = readdir(ctx, dir, &st))
    {
        SmbEntry entry;
        FillFromStat(st, entry);
        const bool folder = entry.kind == SmbEntryKind::Folder;
        // A listing brings the server's attribute bits directly, so they need not be derived from
        // the mode as GetSmbItem does.
        entry.attributes = TidyAttributes(info->attrs, folder);
        // A birth time of zero seconds and zero nanoseconds is taken as not supplied, and the
        // estimate from FillFromStat stays.
        if (info->btime_ts.tv_sec != 0 || info->btime_ts.tv_nsec != 0)
            entry.creationTime = TimespecToFileTime(info->btime_ts);
        if (IsDotName(info->name))
        {
            // A second character of 0 tells "." from "..", so the parent's entry does not end up
            // in self. The name of self stays empty.
            if (self && info->name[1] == 0)
                *self = std::move(entry);
            continue;
        }
        entry.name.assign(info->name);
        entries.push_back(std::move(entry));
    }
}
} // namespace

void FillSmbFindData(const SmbEntry& entry, WIN32_FIND_DATAW& data)
{
    // Starts from a zeroed structure so nothing of an earlier item is left in a reused buffer.
    data = WIN32_FIND_DATAW();
    data.dwFileAttributes = entry.attributes;
    data.ftCreationTime = U64ToFileTime(entry.creationTime);
    data.ftLastAccessTime = U64ToFileTime(entry.accessTime);
    data.ftLastWriteTime = U64ToFileTime(entry.writeTime);
    SetFindDataSize(data, entry.kind == SmbEntryKind::File ? entry.size : 0);
    SetFindDataName(data, entry.name);
}

std::string SmbUrlForCall(const std::string& address)
{
    std::string url;
    url.reserve(address.size() + 8);
    for (char c : address)
    {
        if (c == '%')
            url += "%25";
        else if (c == '?')
            url += "%3F";
        else
            url += c;
    }
    return url;
}

bool IsSmbShareAddress(const std::string& address)
{
    if (address.size() < kSchemeLength ||
        strncasecmp(address.c_str(), "smb://", kSchemeLength) != 0)
        return false;
    const size_t slash = address.find('/', kSchemeLength);
    return slash != std::string::npos && slash + 1 < address.size();
}

bool ListSmbFolder(const std::string& address, std::vector<SmbEntry>& entries, SmbEntry* self)
{
    entries.clear();
    if (Faulted(FileOp::ListFolder, address))
        return false;
    // The layer is asked after the fault seam and before any session is needed, so levels it
    // serves work without libsmbclient.
    if (SmbBrowseLayer* layer = g_browseLayer.load())
    {
        int error = 0;
        if (layer->List(address, entries, error))
        {
            if (error == 0)
                return true;
            // Drops whatever the layer added before it reported the error, so a failed listing
            // hands back no partial result.
            entries.clear();
            errno = error;
            return false;
        }
    }
    // The local reference keeps the session alive until the listing ends. It is declared before
    // the lock, so the lock is released first.
    const std::shared_ptr<SmbSession> session = CurrentSmbSession();
    SMBCCTX* ctx = ContextOf(session);
    if (!ctx)
        return false;
    // Held from opening to closing the directory, because the handle is walked through the shared
    // library in between.
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    SMBCFILE* dir = LoadSmbApi()->smbc_getFunctionOpendir(ctx)(ctx, SmbUrlForCall(address).c_str());
    if (!dir)
        return false;
    // The two levels need different readers: shares and servers come as plain directory entries,
    // while items inside a share come with attributes and times.
    if (IsSmbShareAddress(address))
        ListShareFolder(ctx, dir, entries, self);
    else
        ListBrowseLevel(ctx, dir, entries);
    LoadSmbApi()->smbc_getFunctionClosedir(ctx)(ctx, dir);
    return true;
}

bool GetSmbItem(const std::string& address, SmbEntry& item)
{
    if (Faulted(FileOp::Stat, address))
        return false;
    const std::shared_ptr<SmbSession> session = CurrentSmbSession();
    SMBCCTX* ctx = ContextOf(session);
    if (!ctx)
        return false;
    struct stat st;
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        if (LoadSmbApi()->smbc_getFunctionStat(ctx)(ctx, SmbUrlForCall(address).c_str(), &st) != 0)
            return false;
    }
    // The caller's item is replaced only after the stat succeeded; on a failure it keeps its old
    // contents.
    item = SmbEntry();
    FillFromStat(st, item);
    item.attributes = TidyAttributes(AttributesFromMode(st.st_mode), S_ISDIR(st.st_mode));
    item.name = LastComponent(address);
    return true;
}

bool SmbFile::Open(const std::string& address)
{
    // Reopening is allowed: a file still open is closed first, and its session is let go with it.
    Close();
    if (Faulted(FileOp::Open, address))
        return false;
    m_session = CurrentSmbSession();
    SMBCCTX* ctx = ContextOf(m_session);
    if (!ctx)
    {
        m_session.reset();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        m_file = LoadSmbApi()->smbc_getFunctionOpen(ctx)(ctx, SmbUrlForCall(address).c_str(),
                                                         O_RDONLY, 0);
    }
    if (!m_file)
    {
        // Releasing the session may run cleanup that changes errno, so the open's own code is put
        // back afterwards.
        const int error = errno;
        m_session.reset();
        errno = error;
        return false;
    }
    // Mirrors the offset libsmbclient keeps for the handle, which is 0 after an open. ReadAt
    // relies on the two staying equal.
    m_position = 0;
    m_address = address;
    return true;
}

void SmbFile::Close()
{
    if (m_file)
    {
        // An open m_file implies a held m_session, so the context is taken from there and not from
        // whatever session is current now. With nothing open this is skipped, so Close can be
        // repeated.
        SMBCCTX* ctx = m_session->Context();
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        LoadSmbApi()->smbc_getFunctionClose(ctx)(ctx, m_file);
        m_file = nullptr;
    }
    m_session.reset();
    m_position = 0;
}

// Reads until the buffer is full or the file ends, as one library read may return less than asked.
// If 100000 bytes are wanted and the first read gives 65536, the next asks for the remaining
// 34464.
int64_t SmbFile::ReadAt(void* buffer, size_t size, uint64_t offset)
{
    if (!m_file)
    {
        errno = EBADF;
        return -1;
    }
    if (Faulted(FileOp::Read, m_address))
        return -1;
    SMBCCTX* ctx = m_session->Context();
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    // Consecutive reads find the handle already in place and skip the seek. m_position changes
    // after the seek succeeds, so a failed seek leaves it matching the handle.
    if (offset != m_position)
    {
        if (LoadSmbApi()->smbc_getFunctionLseek(ctx)(ctx, m_file, off_t(offset), SEEK_SET) < 0)
            return -1;
        m_position = offset;
    }
    const smbc_read_fn read = LoadSmbApi()->smbc_getFunctionRead(ctx);
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size)
    {
        const ssize_t n = read(ctx, m_file, bytes + done, size - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Bytes read earlier in this call are not reported, but m_position has counted them,
            // so the next call still knows where the handle stands.
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
        m_position += uint64_t(n);
    }
    return int64_t(done);
}

bool SmbFile::GetItem(SmbEntry& item)
{
    if (!m_file)
    {
        errno = EBADF;
        return false;
    }
    SMBCCTX* ctx = m_session->Context();
    struct stat st;
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        // Asks the open handle and not the address, so the answer concerns the file that was
        // opened.
        if (LoadSmbApi()->smbc_getFunctionFstat(ctx)(ctx, m_file, &st) != 0)
            return false;
    }
    item = SmbEntry();
    FillFromStat(st, item);
    item.attributes = TidyAttributes(AttributesFromMode(st.st_mode), S_ISDIR(st.st_mode));
    item.name = LastComponent(m_address);
    return true;
}

namespace
{
// Runs one call on the calling thread's session under the library's lock;
// false with errno when the seam, the session or the call fails.
template <class Call>
bool CallOnSession(FileOp op, const std::string& address, Call&& call)
{
    if (Faulted(op, address))
        return false;
    const std::shared_ptr<SmbSession> session = CurrentSmbSession();
    SMBCCTX* ctx = ContextOf(session);
    if (!ctx)
        return false;
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    // Cleared so that a code found after a failure comes from this call and is not left over from
    // an earlier one. The call must return 0 for success, and it receives the address already
    // escaped.
    errno = 0;
    if (call(ctx, SmbUrlForCall(address)) == 0)
        return true;
    // A failure libsmbclient gives no code is still a failure.
    if (errno == 0)
        errno = EIO;
    return false;
}
} // namespace

bool MakeSmbFolder(const std::string& address)
{
    // Gives the new folder mode 0755; the seam, session, lock and error code are handled by
    // CallOnSession, as for the other one-step changes.
    return CallOnSession(FileOp::MakeFolder, address,
                         [](SMBCCTX* ctx, const std::string& url)
                         { return LoadSmbApi()->smbc_getFunctionMkdir(ctx)(ctx, url.c_str(), 0755); });
}

bool RemoveSmbFile(const std::string& address)
{
    return CallOnSession(FileOp::RemoveFile, address,
                         [](SMBCCTX* ctx, const std::string& url)
                         { return LoadSmbApi()->smbc_getFunctionUnlink(ctx)(ctx, url.c_str()); });
}

bool RemoveSmbFolder(const std::string& address)
{
    return CallOnSession(FileOp::RemoveFolder, address,
                         [](SMBCCTX* ctx, const std::string& url)
                         { return LoadSmbApi()->smbc_getFunctionRmdir(ctx)(ctx, url.c_str()); });
}

bool RenameSmbItem(const std::string& from, const std::string& to)
{
    // Both names pass the fault seam, the new one here and the old one in CallOnSession, so a
    // fault set on either stops the rename.
    if (Faulted(FileOp::Rename, to))
        return false;
    return CallOnSession(FileOp::Rename, from,
                         [&to](SMBCCTX* ctx, const std::string& url)
                         {
                             // CallOnSession escapes the old address alone, so the new one is
                             // escaped here. The same context is given for both sides.
                             return LoadSmbApi()->smbc_getFunctionRename(ctx)(
                                 ctx, url.c_str(), ctx, SmbUrlForCall(to).c_str());
                         });
}

bool SetSmbTimes(const std::string& address, uint64_t accessTime, uint64_t writeTime)
{
    return CallOnSession(FileOp::SetTimes, address,
                         [&](SMBCCTX* ctx, const std::string& url)
                         {
                             struct timeval times[2];
                             const timespec access = FileTimeToTimespec(accessTime);
                             const timespec write = FileTimeToTimespec(writeTime);
                             // The first element is the access time and the second the write time,
                             // as utimes expects. A timeval counts microseconds: 123456789 ns
                             // becomes 123456, the rest is cut off.
                             times[0] = {access.tv_sec, access.tv_nsec / 1000};
                             times[1] = {write.tv_sec, write.tv_nsec / 1000};
                             return LoadSmbApi()->smbc_getFunctionUtimes(ctx)(ctx, url.c_str(),
                                                                              times);
                         });
}

// The shared opening step of Create and OpenForAppend, which differ in flags. The mode 0644
// matters only when the flags include O_CREAT.
bool SmbWriteFile::OpenWith(const std::string& address, int flags)
{
    Close();
    if (Faulted(FileOp::Open, address))
        return false;
    m_session = CurrentSmbSession();
    SMBCCTX* ctx = ContextOf(m_session);
    // Without a context m_file stays null after the Close above, so the failure branch below
    // handles this case too, with the errno ContextOf set.
    if (ctx)
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        errno = 0;
        m_file =
            LoadSmbApi()->smbc_getFunctionOpen(ctx)(ctx, SmbUrlForCall(address).c_str(), flags, 0644);
        if (!m_file && errno == 0)
            errno = EIO;
    }
    if (!m_file)
    {
        const int error = errno;
        m_session.reset();
        errno = error;
        return false;
    }
    m_address = address;
    return true;
}

bool SmbWriteFile::Create(const std::string& address)
{
    return OpenWith(address, O_WRONLY | O_CREAT | O_EXCL);
}

bool SmbWriteFile::OpenForAppend(const std::string& address, uint64_t& size)
{
    size = 0;
    // The status by name: a handle opened for writing alone gives none.
    SmbEntry item;
    if (!GetSmbItem(address, item))
        return false;
    // A link is refused here just like a folder, with the same code.
    if (item.kind != SmbEntryKind::File)
    {
        errno = EISDIR;
        return false;
    }
    // No O_CREAT: a file that vanished after the status was taken makes this fail and is not made
    // anew.
    if (!OpenWith(address, O_WRONLY))
        return false;
    SMBCCTX* ctx = m_session->Context();
    off_t end = -1;
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        // Moves to the length found by name, since a fresh handle stands at 0 and writing there
        // would overwrite the start.
        end = LoadSmbApi()->smbc_getFunctionLseek(ctx)(ctx, m_file, off_t(item.size), SEEK_SET);
    }
    if (end < 0)
    {
        // Close clears and may set errno itself, so the seek's code is taken first and restored
        // after it.
        const int error = errno != 0 ? errno : EIO;
        Close();
        errno = error;
        return false;
    }
    size = uint64_t(end);
    return true;
}

// Repeats until every byte is taken; a size of 0 succeeds without a library call. After a failure
// some leading bytes may already be in the file, and their number is not reported.
bool SmbWriteFile::Write(const void* bytes, size_t size)
{
    if (!m_file)
    {
        errno = EBADF;
        return false;
    }
    if (Faulted(FileOp::Write, m_address))
        return false;
    SMBCCTX* ctx = m_session->Context();
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    const smbc_write_fn write = LoadSmbApi()->smbc_getFunctionWrite(ctx);
    const auto* data = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size)
    {
        errno = 0;
        const ssize_t n = write(ctx, m_file, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure too, as retrying it could loop forever.
        if (n <= 0)
        {
            if (errno == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool SmbWriteFile::Truncate(uint64_t size)
{
    if (!m_file)
    {
        errno = EBADF;
        return false;
    }
    SMBCCTX* ctx = m_session->Context();
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    return LoadSmbApi()->smbc_getFunctionFtruncate(ctx)(ctx, m_file, off_t(size)) == 0;
}

// Succeeds when nothing is open. The destructor drops the result, so a caller that must know
// whether the file arrived has to call this itself first.
bool SmbWriteFile::Close()
{
    bool closed = true;
    if (m_file)
    {
        SMBCCTX* ctx = m_session->Context();
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        errno = 0;
        closed = LoadSmbApi()->smbc_getFunctionClose(ctx)(ctx, m_file) == 0;
        if (!closed && errno == 0)
            errno = EIO;
        // Given up even when the close failed, so a later Close or the destructor does not hand
        // the same handle to the library again.
        m_file = nullptr;
    }
    // Keeps the close's code over the release of the session.
    const int error = errno;
    m_session.reset();
    m_address.clear();
    errno = error;
    return closed;
}

void SetSmbBrowseLayer(SmbBrowseLayer* layer)
{
    g_browseLayer.store(layer);
}
