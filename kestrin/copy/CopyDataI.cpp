#include "kestrin/copy/CopyDataI.h"

#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/copy/CopyDataParts.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FolderListing.h"
#include "platform/HandleCalls.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>

using namespace CopyParts;

namespace
{
// The base of a copy as the owner gives it: surrounding blanks go unless
// they belong to an existing name, trailing separators go ("/" stays).
WString CleanBase(const WString& path)
{
    WString clean = path;
    Trim(clean);
    if (clean != path && PathFileExistsLong(path))
        clean = path;
    while (clean.size() > 1 && clean.back() == u'/')
        clean.pop_back();
    return clean;
}

bool IsStreamName(const WString& stream)
{
    const std::string native = Native(stream);
    return !native.empty() && native.find('\0') == std::string::npos && native.size() + 5 <= 255;
}

uint32_t FallbackPermissions(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}
} // namespace

CopyDataI::CopyDataI() = default;

CopyDataI::~CopyDataI()
{
    CompleteFolders();
}

void CopyDataI::GetName(WString& name) const
{
    name = kParamNameCopyData;
}

bool CopyDataI::AskOverwrite()
{
    if (!m_bForAll || m_nToDoTask == ToDoUndecided)
        m_nToDoTask = ToDoOverwrite;
    return true;
}

void CopyDataI::AddBytes(uint64_t count)
{
    m_nCopiedBytes += count;
}

void CopyDataI::FileDone()
{
    ++m_nCopiedFiles;
}

void CopyDataI::ShowCurrentFiles() {}

void CopyDataI::ShowCurrentItems(const WString&, const WString&) {}

int CopyDataI::OnError(const WString& api, const WString& path, int code, UINT type)
{
    const int answer = ShowApiErrorBox(api, code, path, m_hParent, type);
    // Anything but a retry leaves the item undone.
    if (answer != IDRETRY)
        CountFailure(FormatApiErrorText(api, code, path), false);
    return answer;
}

void CopyDataI::CountFailure(const WString& text, bool log)
{
    ++m_nFailures;
    if (log)
        LogLine(text, LOG_ERROR);
    if (m_vecFailures.size() < kKeptFailures)
        m_vecFailures.push_back(text);
}

void CopyDataI::SourceGone(const WString& path)
{
    CountFailure((m_bKeepSource ? u"Not copied: " : u"Not moved: ") + path + u": " +
                     GetSystemErrorText(ENOENT),
                 true);
}

bool CopyDataI::ConnectFtp()
{
    return false;
}

bool CopyDataI::CreateFtpFolders(const WString&, const WString&)
{
    return false;
}

bool CopyDataI::OpenFtpFile()
{
    return false;
}

// An owner whose writes land at once has nothing left to finish.
bool CopyDataI::CloseFtp(bool complete)
{
    return complete;
}

bool CopyDataI::WriteFtp(uint32_t& size, const BYTE*)
{
    size = 0;
    return false;
}

bool CopyDataI::RemoveUrlSource(const WString& address, bool, uint64_t)
{
    LogLine(u"Moved " + address + u" is not a local item and stays where it is", LOG_INFO);
    return true;
}

bool CopyDataI::AskSmbLogin(const WString&)
{
    return false;
}

void CopyDataI::SetFolderFrom(const WString& path)
{
    m_strFolderFrom = CleanBase(path);
    FileStatus status;
    m_dwBaseCopyFrom = 0;
    if (GetFileStatus(Native(m_strFolderFrom), status, true))
        m_dwBaseCopyFrom = GetWindowsAttributes(status, Native(ExtractFileName(m_strFolderFrom)));
}

void CopyDataI::SetFolderTo(const WString& path)
{
    m_strFolderTo = CleanBase(path);
    m_bStreamBase = false;
    // "X:" sends the data into the streams of X, unless an item is really
    // called "X:".
    if (m_strFolderTo.size() > 1 && m_strFolderTo.back() == u':' && !IsUrlPath(m_strFolderTo) &&
        !IsSmbPath(m_strFolderTo) && !PathFileExistsLong(m_strFolderTo))
    {
        m_strFolderTo.pop_back();
        m_bStreamBase = true;
    }
    // The item itself (a link taken to what it names: the owner chose the
    // path), never a "file:stream" resolved from its text.
    FileStatus status;
    m_dwBaseCopyTo = 0;
    if (IsSmbPath(m_strFolderTo))
    {
        // A share file as the base is the target itself: shares keep no
        // streams to send data into.
        // A share that wants a login is asked for it now: what the base is
        // decides where every file goes.
        SmbEntry item;
        if (WithSmbLogin(m_strFolderTo, [&] { return GetSmbItem(Native(m_strFolderTo), item); }))
            m_dwBaseCopyTo = item.kind == SmbEntryKind::Folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
        return;
    }
    if (!IsUrlPath(m_strFolderTo) && GetFileStatus(Native(m_strFolderTo), status, true))
        m_dwBaseCopyTo = GetWindowsAttributes(status, Native(ExtractFileName(m_strFolderTo)));
    // An address names a folder on its server (made there when missing): a
    // single file goes into it, never onto its name.
    if (IsUrlPath(m_strFolderTo))
        m_dwBaseCopyTo = FILE_ATTRIBUTE_DIRECTORY;
    if (m_dwBaseCopyTo & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        ReportAssertion(u"( m_dwBaseCopyTo & FILE_ATTRIBUTE_STREAM ) != FILE_ATTRIBUTE_STREAM",
                        u"CopyDataI", __LINE__);
        m_dwBaseCopyTo &= ~FILE_ATTRIBUTE_STREAM_ITEM;
    }
    // An existing file as the base: its streams receive the data.
    if (m_dwBaseCopyTo != 0 && !(m_dwBaseCopyTo & FILE_ATTRIBUTE_DIRECTORY))
        m_bStreamBase = true;
}

void CopyDataI::Abort()
{
    m_bStopped = true;
    if (m_pStopEnum)
        m_pStopEnum->RequestStop();
}

bool CopyDataI::TargetExists() const
{
    return m_cur && m_cur->targetExists;
}

// Where the current item goes: the target file and, for data that goes into
// a named stream, the stream. False when a name would leave folderTo.
bool CopyDataI::ComputeTarget(const WString& fullName, const WString& name, bool streamItem)
{
    Target& t = *m_cur;
    // A stream item goes where its file goes; the stream follows it there.
    WString item = fullName;
    if (streamItem)
    {
        const WString suffix = u":" + name;
        if (fullName.size() > suffix.size() &&
            fullName.compare(fullName.size() - suffix.size(), suffix.size(), suffix) == 0)
            item.resize(fullName.size() - suffix.size());
        else if (const size_t colon = fullName.rfind(u':'); colon != WString::npos)
            item.resize(colon);
        t.sourceStream = name;
    }
    t.sourceFile = item;
    // The unnamed stream of a file opened as a start path has no name of its own.
    const WString itemName = streamItem || name.empty() ? ExtractFileName(item) : name;
    const WString& root = m_strFolderTo;
    WString rel;
    const bool below = RelativeBelow(item, m_strFolderFrom, rel);

    if (m_bStreamBase)
    {
        t.file = root;
        if (m_nLayout != LayoutSingleFile && below)
        {
            // The whole relative path names the stream; ':' has no place in it.
            t.stream = rel.substr(1);
            for (WChar& c : t.stream)
                if (c == u':')
                    c = u'$';
        }
        else
            t.stream = itemName;
        if (streamItem)
            t.stream += u"$" + name;
    }
    else
    {
        switch (m_nLayout)
        {
        case LayoutSingleFile:
            t.file = root;
            break;
        case LayoutMirrorContents:
            if (const size_t slash = below ? rel.find(u'/', 1) : WString::npos;
                slash != WString::npos)
                t.file = JoinPath(root, rel.substr(slash));
            else
                t.file = JoinPath(root, u"/" + itemName);
            break;
        default:
            // A single file chosen in folderFrom, to a name that does not
            // exist yet: a copy under that new name.
            if (below && m_dwBaseCopyTo == 0 && m_nSourceItems == 1 &&
                rel.find(u'/', 1) == WString::npos)
                t.file = root;
            else
                t.file = JoinPath(root, below ? rel : u"/" + itemName);
            break;
        }
        if (streamItem)
            t.stream = name;
    }
    t.folder = ParentPath(t.file);
    t.name = Native(ExtractFileName(t.file));
    if (t.file != root)
    {
        WString inside;
        if (!RelativeBelow(t.file, root, inside) || !IsCleanRelative(inside))
            return false;
    }
    else if (t.name.empty())
        return false;
    return t.stream.empty() || IsStreamName(t.stream);
}

bool CopyDataI::BeginFolder(const WString& sourceFolder)
{
    CloseTargetFile();
    m_strFilePathFrom = sourceFolder;
    if (m_bStopped || IsStopRequested(m_pStopEnum) || IsRefusedSource(sourceFolder))
        return false;
    // Folders have no place in a single target file or in its streams.
    if (m_nLayout == LayoutSingleFile || m_bStreamBase)
        return true;
    if (m_strFolderTo.empty())
    {
        ReportAssertion(u"m_strFilePathTo.length() > 0", u"CopyDataI", __LINE__);
        return false;
    }
    WString source = sourceFolder;
    while (source.size() > 1 && source.back() == u'/')
        source.pop_back();
    WString rel;
    if (RelativeBelow(source, m_strFolderFrom, rel))
    {
        // Layout 2: a first-level folder is folderTo itself.
        if (m_nLayout == LayoutMirrorContents)
        {
            const size_t slash = rel.find(u'/', 1);
            rel = slash == WString::npos ? WString() : rel.substr(slash);
        }
        if (!IsCleanRelative(rel))
        {
            OnError(u"CreateDirectoryEx", JoinPath(m_strFolderTo, rel), EINVAL, kBoxOk);
            m_vecRefused.push_back(source);
            return false;
        }
    }
    m_strFilePathTo = rel.empty() ? m_strFolderTo : JoinPath(m_strFolderTo, rel);
    if (IsUrlPath(m_strFilePathTo))
    {
        ConnectFtp();
        return CreateFtpFolders(source, m_strFilePathTo);
    }
    if (IsSmbPath(m_strFilePathTo))
        return BeginSmbFolder(source, m_strFilePathTo, !m_bKeepSource && !rel.empty());
    if (RefuseFolderIntoItself(source, m_strFilePathTo))
        return false;
    const Outcome made = OpenFolderChain(source, m_strFilePathTo);
    // A folder given up is skipped with everything in it, without asking
    // again for each item.
    if (made == Outcome::GaveUp)
        m_vecRefused.push_back(source);
    if (made != Outcome::Done)
        return false;
    // A folder whose contents go straight into folderTo is not moved itself.
    if (!m_bKeepSource && !rel.empty())
        m_vecSourceFolders.push_back(source);
    return true;
}

bool CopyDataI::CreateTargetFile(const WString& fullName, const WString& name,
                                 const WIN32_FIND_DATAW& findData, int sourceFd)
{
    CloseTargetFile();
    m_findData = findData;
    m_strFilePathFrom = fullName;
    if (m_bStopped || IsStopRequested(m_pStopEnum))
        return false;
    if (IsRefusedSource(fullName))
        return true;
    if (m_strFolderTo.empty())
    {
        ReportAssertion(u"m_strFilePathTo.length() > 0", u"CopyDataI", __LINE__);
        return true;
    }
    const bool streamItem = (findData.dwFileAttributes & FILE_ATTRIBUTE_STREAM_ITEM) != 0;
    m_cur = std::make_unique<Target>();
    Target& t = *m_cur;
    t.expected = FindDataSize(findData);
    const bool clean = ComputeTarget(fullName, name, streamItem);
    m_strFilePathTo = t.stream.empty() ? t.file : t.file + u":" + t.stream;
    if (!clean)
    {
        OnError(u"CreateFile", m_strFilePathTo, EINVAL, kBoxOk);
        m_cur.reset();
        return true;
    }
    // The streams of a file this job copied went with it.
    if (streamItem && m_setCopiedWithStreams.count(t.sourceFile))
    {
        m_cur.reset();
        return true;
    }
    // One look at the source serves every later need: its identity, rights
    // and owner, and its times to the nanosecond. The file the walk opened is
    // the one whose bytes are copied, and is asked without a lookup; only
    // another source needs its path.
    if (sourceFd < 0)
        t.nativeSource = Native(t.sourceFile);
    CopiedItemStatus sourceStatus;
    t.sourceKnown = sourceFd >= 0 ? GetOpenItemCopyStatus(sourceFd, sourceStatus)
                                  : GetEntryCopyStatus(AT_FDCWD, t.nativeSource, sourceStatus);
    if (t.sourceKnown)
    {
        t.source = ToFileStatus(sourceStatus);
        t.sourceAccess = sourceStatus.accessTime;
        t.sourceWrite = sourceStatus.writeTime;
        if (sourceFd >= 0 && t.sourceStream.empty() &&
            !ReadOpenItemExtras(sourceFd, t.sourceExtras.emplace()))
            t.sourceExtras.reset();
    }
    if (!t.sourceKnown && IsSmbPath(t.sourceFile))
        LookAtSmbSource();
    t.ftp = IsUrlPath(t.file);
    t.smb = IsSmbPath(t.file);
    if (t.ftp)
        ConnectFtp();
    else if (t.smb)
    {
        LookAtSmbTarget();
        if (!RefuseSmbTarget())
        {
            m_cur.reset();
            return true;
        }
    }
    else
    {
        LookAtTarget();
        if (!RefuseTarget())
        {
            m_cur.reset();
            return true;
        }
    }

    ShowCurrentFiles();
    const bool exists = AskOverwrite();
    if (m_nToDoTask == ToDoCancel)
    {
        m_cur.reset();
        Abort();
        return false;
    }
    if (m_nToDoTask == ToDoSkip && (!m_bForAll || exists))
    {
        m_cur.reset();
        return true;
    }
    if (m_nToDoTask != ToDoOverwrite && m_nToDoTask != ToDoAppend && m_nToDoTask != ToDoSkip)
    {
        ReportAssertion(u"m_nToDoTask == 1 || m_nToDoTask == 3 || ( m_nToDoTask == 2 && m_bForAll "
                        u"&& !bFileExist )",
                        u"CopyDataI", __LINE__);
        m_cur.reset();
        return true;
    }
    // Skip for all, and the owner saw no target: a target that is there all
    // the same is kept.
    t.mayReplace = m_nToDoTask != ToDoSkip;
    t.append = m_nToDoTask == ToDoAppend;

    if (t.ftp)
    {
        if (!CreateFtpFolders(ParentPath(t.sourceFile), t.folder))
        {
            m_cur.reset();
            Abort();
            return false;
        }
        if (OpenFtpFile())
            t.kind = Target::Kind::Ftp;
        return true;
    }
    if (t.smb)
    {
        Outcome opened = MakeSmbFolders(t.folder);
        if (opened == Outcome::Done)
            opened = OpenSmbTarget();
        if (opened != Outcome::Done)
            m_cur.reset();
        return opened != Outcome::Aborted;
    }
    // The base target's rights are the same for every file: read once.
    if (m_nSecurityMode == SecurityBaseTarget && !m_bBaseSecurityKnown)
    {
        if (!LoadSecurity(m_strFolderTo, m_baseSecurity))
        {
            m_cur.reset();
            return false;
        }
        m_bBaseSecurityKnown = true;
    }
    Outcome opened = OpenFolderChain(ParentPath(t.sourceFile), t.folder);
    if (opened == Outcome::Done)
        opened = OpenTarget();
    // Given up: the file stays uncopied and the walk goes on.
    if (opened != Outcome::Done)
        m_cur.reset();
    return opened != Outcome::Aborted;
}

// Whether the target exists, and what it is.
void CopyDataI::LookAtTarget()
{
    Target& t = *m_cur;
    // Files mostly go into the folder the one before went into.
    const bool inOpenFolder = m_folderFd.IsValid() && t.folder == m_strOpenFolder;
    const PathRef target =
        inOpenFolder ? PathRef(m_folderFd.Get(), t.name) : PathRef(Native(t.file));
    t.targetExists = GetFileStatus(target, t.targetStatus);
    if (t.targetExists && !t.stream.empty())
    {
        uint64_t size = 0;
        t.targetExists = GetStreamSize(target, Native(t.stream), size);
    }
}

// False when the target must not be written: it is the source itself, or
// this job already wrote another source there.
bool CopyDataI::RefuseTarget()
{
    Target& t = *m_cur;
    if (!t.targetExists)
        return true;
    if (t.sourceKnown && SameItem(t.source, t.targetStatus) && t.stream == t.sourceStream)
    {
        OnError(u"CreateFile", m_strFilePathTo, EINVAL, kBoxOk);
        return false;
    }
    if (t.stream.empty() &&
        (m_setWritten.count(ItemKey(t.targetStatus)) || m_setReplaced.count(t.file)))
    {
        OnError(u"CreateFile", m_strFilePathTo, EEXIST, kBoxOk);
        return false;
    }
    return true;
}

void CopyDataI::RemoveStaleTemporariesFor(const std::string& name)
{
    if (!m_bStaleRead)
    {
        m_bStaleRead = true;
        m_mapStale.clear();
        std::vector<FolderEntry> entries;
        if (ReadFolderEntries(m_folderFd.Get(), entries))
            for (const FolderEntry& entry : entries)
            {
                // "." NAME "." six characters ".tmp"
                const std::string& item = entry.name;
                if (item.size() <= 12 || item[0] != '.' || !item.ends_with(".tmp"))
                    continue;
                const std::string base = item.substr(1, item.size() - 12);
                if (IsTempNameFor(item, base))
                    m_mapStale[base].push_back(item);
            }
    }
    const auto found = m_mapStale.find(name.substr(0, NAME_MAX - 12));
    if (found == m_mapStale.end())
        return;
    for (const std::string& temp : found->second)
        RemoveStaleTemporary(m_folderFd.Get(), temp);
    m_mapStale.erase(found);
}

// Opens the target in the open target folder: a stream's file, an append
// onto the existing file, or a temporary file beside the target (which
// replaces an existing one, or takes a new name, once it is complete).
CopyDataI::Outcome CopyDataI::OpenTarget()
{
    Target& t = *m_cur;
    const int folder = m_folderFd.Get();
    if (!t.stream.empty())
    {
        const Outcome opened =
            Attempt(u"CreateFile", m_strFilePathTo, kBoxAbortRetryIgnore,
                    [&]
                    {
                        t.fd.Reset(OpenRegularFileForUpdate(PathRef(folder, t.name), true, 0666));
                        return t.fd.IsValid();
                    });
        if (opened != Outcome::Done)
            return opened;
        if (t.append && !ReadStreamOfOpenItem(t.fd.Get(), Native(t.stream), t.data))
            t.data.clear();
        t.start = t.data.size();
        m_nWritten = t.start;
        t.kind = Target::Kind::Stream;
        return Outcome::Done;
    }
    if (t.targetExists && !t.mayReplace)
        return Outcome::GaveUp;
    if (!(t.targetExists && t.append))
        RemoveStaleTemporariesFor(t.name);
    const Outcome opened = Attempt(
        u"CreateFile", m_strFilePathTo, kBoxAbortRetryIgnore,
        [&]
        {
            if (t.targetExists && t.append)
            {
                t.fd.Reset(OpenRegularFileForUpdate(PathRef(folder, t.name), false));
                t.kind = Target::Kind::Append;
            }
            else if (t.targetExists)
            {
                // A folder of that name is reported now, not after the copy.
                if (t.targetStatus.IsFolder())
                {
                    LookAtTarget();
                    if (t.targetExists && t.targetStatus.IsFolder())
                    {
                        errno = EISDIR;
                        return false;
                    }
                }
                t.fd.Reset(CreateTempFileInFolder(folder, t.name, 0600, t.tempName));
                t.kind = Target::Kind::TempFile;
            }
            else
            {
                // Nothing under the final name until the copy is whole: made
                // without a name where the file system allows it, so that a
                // copy killed midway leaves nothing behind.
                // Made with the source's rights where they are known: the
                // copy then needs no change of them.
                t.fd.Reset(CreateNewFileInFolder(
                    folder, t.name, t.sourceKnown ? (t.source.mode & 0777) : 0600, t.tempName));
                t.kind = Target::Kind::NewFile;
            }
            return t.fd.IsValid();
        });
    if (opened != Outcome::Done)
    {
        t.kind = Target::Kind::None;
        return opened;
    }
    if (GetOpenFileStatus(t.fd.Get(), t.written))
        t.start = t.kind == Target::Kind::Append ? t.written.size : 0;
    m_nWritten = t.start;
    return Outcome::Done;
}

bool CopyDataI::WriteData(uint32_t& size, const BYTE* bytes)
{
    if (!m_cur)
        return true;
    Target& t = *m_cur;
    switch (t.kind)
    {
    case Target::Kind::None:
        size = 0;
        return true;
    case Target::Kind::Ftp:
        if (!t.failed && WriteFtp(size, bytes))
        {
            m_nWritten += size;
            AddBytes(size);
        }
        else
            t.failed = true;
        return true;
    case Target::Kind::SmbNew:
    case Target::Kind::SmbTemp:
    case Target::Kind::SmbAppend:
        return WriteSmb(size, bytes);
    case Target::Kind::Stream:
        if (t.failed)
        {
            size = 0;
            return true;
        }
        if (t.data.size() + size > kMaxStreamSize)
        {
            t.failed = true;
            size = 0;
            if (OnError(u"WriteFile", m_strFilePathTo, E2BIG, kBoxAbortRetryIgnore) == IDABORT)
            {
                Abort();
                return false;
            }
            return true;
        }
        t.data.append(reinterpret_cast<const char*>(bytes), size);
        m_nWritten += size;
        AddBytes(size);
        return true;
    default:
        break;
    }
    if (t.failed)
    {
        size = 0;
        return true;
    }
    return WriteInPortions(size, bytes,
                           [&](const BYTE* part, uint32_t length, uint64_t offset)
                           { return WriteAt(t.fd.Get(), part, length, offset) == int64_t(length); });
}

bool CopyDataI::WriteInPortions(uint32_t& size, const BYTE* bytes, const PortionWriter& write)
{
    Target& t = *m_cur;
    const uint32_t length = size;
    const Outcome wrote =
        Attempt(u"WriteFile", m_strFilePathTo, kBoxAbortRetryIgnore,
                [&]
                {
                    for (uint32_t done = 0; done < length;)
                    {
                        const uint32_t portion = std::min(length - done, kWritePortion);
                        if (!write(bytes + done, portion, m_nWritten + done))
                            return false;
                        done += portion;
                    }
                    return true;
                });
    if (wrote != Outcome::Done)
    {
        // Writing on after a lost block would shift everything behind it
        // (a retry after a part of it would write that part twice): the
        // copy of this file is given up, its source stays.
        t.failed = true;
        size = 0;
        return wrote != Outcome::Aborted;
    }
    m_nWritten += length;
    AddBytes(length);
    return true;
}

int64_t CopyDataI::CopyFromFile(int sourceFd, uint64_t offset, uint64_t length)
{
    if (!m_cur)
        return -1;
    Target& t = *m_cur;
    switch (t.kind)
    {
    case Target::Kind::NewFile:
    case Target::Kind::TempFile:
    case Target::Kind::Append:
        break;
    case Target::Kind::None:
        // Nothing is written: the bytes need not be read either.
        return int64_t(length);
    default:
        return -1;
    }
    if (t.failed)
        return int64_t(length);
    // Any failure, a refusal or a real error of either side, sends the rest
    // through reads and writes, whose errors say which side failed and are
    // asked about as usual.
    const int64_t n = CopyFileRangeAt(sourceFd, offset, t.fd.Get(), m_nWritten, length);
    if (n <= 0)
        return -1;
    m_nWritten += uint64_t(n);
    AddBytes(uint64_t(n));
    return n;
}

void* CopyDataI::WriteSectorsAsync(uint32_t& size, const BYTE* bytes)
{
    WriteData(size, bytes);
    return nullptr;
}

void CopyDataI::SourceNotRead(const WString& fullName, int error)
{
    if (m_bStopped || IsStopRequested(m_pStopEnum))
        return;
    OnError(u"CreateFile", fullName, error, kBoxOk);
}

bool CopyDataI::CloseTargetFile()
{
    bool result = true;
    if (m_cur)
    {
        result = FinishFile();
        m_cur.reset();
    }
    m_strFilePathFrom.clear();
    m_strFilePathTo.clear();
    m_nWritten = 0;
    return result;
}

// Keeps a complete copy (carrying the source's streams, owner, access
// rights and times, then putting it into place) or discards an incomplete
// one; a move then queues the source for removal.
bool CopyDataI::FinishFile()
{
    Target& t = *m_cur;
    if (t.kind == Target::Kind::None)
        return true;
    const uint64_t got = m_nWritten - t.start;
    if (t.failed || got != t.expected)
    {
        if (!t.failed && !IsStopRequested(m_pStopEnum) && !m_bStopped)
        {
            CountFailure(u"Copy of " + m_strFilePathFrom + u" is incomplete (" + UInt64ToStr(got) +
                             u" of " + UInt64ToStr(t.expected) +
                             u" bytes); the target was not kept",
                         true);
        }
        DiscardTarget();
        return false;
    }
    if (t.smb)
        return FinishSmbFile();
    if (t.kind == Target::Kind::Ftp)
    {
        // The source of a move goes only once the server confirmed the file.
        t.kind = Target::Kind::None;
        if (!CloseFtp(true))
            return false;
        FileDone();
        if (!m_bKeepSource)
            QueueSourceRemoval();
        return true;
    }
    bool kept = true;
    switch (t.kind)
    {
    case Target::Kind::Stream:
        kept = Attempt(u"WriteFile", m_strFilePathTo, kBoxAbortRetryIgnore,
                       [&] {
                           return WriteStreamOfOpenItem(t.fd.Get(), Native(t.stream), t.data);
                       }) == Outcome::Done;
        break;
    case Target::Kind::Append:
        kept = SetTimes();
        break;
    default:
        kept = ApplySourceMetadata();
        break;
    }
    if (!kept)
    {
        DiscardTarget();
        return false;
    }
    // An unnamed file is given its name while it is still open.
    const bool unnamed = t.kind == Target::Kind::NewFile && t.tempName.empty();
    if (unnamed && !PlaceNewTarget())
        return false;
    const int fd = t.fd.Release();
    if (!CloseFileChecked(fd))
    {
        OnError(u"CloseHandle", m_strFilePathTo, errno, kBoxOk);
        if (unnamed)
            RemoveFile(PathRef(m_folderFd.Get(), t.name));
        DiscardTarget();
        return false;
    }
    if (t.kind == Target::Kind::TempFile)
    {
        // The old file goes only once the new bytes are on the disk: the
        // rename waits for the flush of its batch.
        Replacement replacement;
        if (!m_sharedFolder)
            m_sharedFolder = std::make_shared<FileHandle>(OpenFolder(PathRef(m_folderFd.Get(), ".")));
        if (m_sharedFolder->IsValid())
        {
            replacement.folder = m_sharedFolder;
            replacement.tempName = t.tempName;
            replacement.name = t.name;
            replacement.shown = m_strFilePathTo;
            replacement.device = t.written.device;
            replacement.size = got;
            replacement.removeSource = !m_bKeepSource && !t.errorLeft &&
                                       (t.sourceKnown || t.smbSource || IsUrlPath(t.sourceFile));
            if (!m_bKeepSource && !t.errorLeft && !replacement.removeSource)
                LogLine(u"Moved " + t.sourceFile + u" is not a local file and stays where it is",
                        LOG_INFO);
            if (replacement.removeSource)
                replacement.removal = Removal{t.sourceFile, t.sourceStream, t.source, t.expected};
            m_setWritten.insert(ItemKey(t.written));
            if (t.streamsCopied)
                m_setCopiedWithStreams.insert(t.sourceFile);
            t.kind = Target::Kind::None;
            QueueReplacement(std::move(replacement));
            return true;
        }
        OnError(u"MoveFileEx", m_strFilePathTo, errno, kBoxOk);
        DiscardTarget();
        return false;
    }
    if (t.kind == Target::Kind::NewFile && !unnamed && !PlaceNewTarget())
        return false;
    if (t.kind != Target::Kind::Stream)
        m_setWritten.insert(ItemKey(t.written));
    FileDone();
    if (t.streamsCopied)
        m_setCopiedWithStreams.insert(t.sourceFile);
    if (!m_bKeepSource && !t.errorLeft)
        QueueSourceRemoval();
    return true;
}

// Gives a whole new copy its final name. Nothing there is ever replaced:
// one made meanwhile by someone else was not asked about and is kept.
bool CopyDataI::PlaceNewTarget()
{
    Target& t = *m_cur;
    bool appeared = false;
    const Outcome placed =
        Attempt(u"MoveFileEx", m_strFilePathTo, kBoxAbortRetryIgnore,
                [&]
                {
                    if (PlaceNewFile(t.fd.Get(), m_folderFd.Get(), t.tempName, t.name))
                        return true;
                    appeared = errno == EEXIST;
                    if (appeared)
                        errno = 0;
                    return false;
                });
    if (appeared)
        CountFailure(m_strFilePathTo + u" appeared while it was copied to and was kept", true);
    if (appeared || placed != Outcome::Done)
    {
        DiscardTarget();
        return false;
    }
    return true;
}

// The source file's streams and access list: as read through the file the
// walk opened, else (and on a retry) by its path.
bool CopyDataI::TakeSourceExtras(ItemExtras& extras)
{
    Target& t = *m_cur;
    if (!t.sourceExtras)
        return ReadItemExtras(Native(t.sourceFile), extras);
    extras = std::move(*t.sourceExtras);
    t.sourceExtras.reset();
    return true;
}

// Streams, owner, access rights and times of the source, onto a new copy.
// False when the user aborted; an error given up leaves the source in place
// in a move.
bool CopyDataI::ApplySourceMetadata()
{
    Target& t = *m_cur;
    const int fd = t.fd.Get();
    ItemExtras extras;
    if (t.sourceKnown && t.sourceStream.empty())
    {
        const Outcome read = Attempt(u"GetFileSecurity", t.sourceFile, kBoxAbortRetryIgnore,
                                     [&] { return TakeSourceExtras(extras); });
        if (read == Outcome::Aborted)
            return false;
        t.errorLeft |= read == Outcome::GaveUp;
        std::string failed;
        const Outcome streams = Attempt(u"WriteFile", m_strFilePathTo, kBoxAbortRetryIgnore,
                                        [&] { return WriteStreamsToOpenItem(fd, extras, failed); });
        if (streams == Outcome::Aborted)
            return false;
        t.errorLeft |= streams == Outcome::GaveUp;
        t.streamsCopied =
            read == Outcome::Done && streams == Outcome::Done && !extras.streams.empty();
    }
    uint32_t permissions =
        t.sourceKnown ? (t.source.mode & 07777) : FallbackPermissions(m_findData.dwFileAttributes);
    std::string acl;
    bool ownerKept = true;
    if (m_nSecurityMode == SecurityBaseTarget)
    {
        // A folder's rights on a file: without the search bits.
        if (m_baseSecurity.present)
            permissions = m_baseSecurity.permissions & 0666;
        acl = m_baseSecurity.acl;
        ownerKept = false;
    }
    else if (t.sourceKnown)
    {
        if (m_nSecurityMode == SecuritySource)
            acl = extras.acl;
        const bool sameOwner = t.source.uid == t.written.uid && t.source.gid == t.written.gid;
        ownerKept = sameOwner || SetOpenItemOwner(fd, t.source.uid, t.source.gid);
    }
    // Set-id bits only stay with the owner they were given by.
    if (!ownerKept)
        permissions &= 01777;
    const bool rightsGiven = acl.empty() && (t.written.mode & 07777) == permissions;
    const Outcome rights =
        rightsGiven ? Outcome::Done
                    : Attempt(u"SetFileAttributes", m_strFilePathTo, kBoxAbortRetryIgnore,
                              [&] { return SetOpenItemPermissions(fd, permissions, acl); });
    if (rights == Outcome::Aborted)
        return false;
    t.errorLeft |= rights == Outcome::GaveUp;
    return SetTimes();
}

bool CopyDataI::SetTimes()
{
    Target& t = *m_cur;
    const uint64_t access = FileTimeToU64(m_findData.ftLastAccessTime);
    const uint64_t write = FileTimeToU64(m_findData.ftLastWriteTime);
    // The times read with the source's status, before the copy read it.
    const timespec exactAccess = t.sourceAccess, exactWrite = t.sourceWrite;
    const bool exact = t.sourceKnown && !t.smbSource && t.sourceStream.empty() &&
                       SameInstants(exactAccess, exactWrite, access, write);
    const Outcome times =
        Attempt(u"SetFileTime", m_strFilePathTo, kBoxRetryCancel,
                [&]
                {
                    return exact ? SetOpenItemExactTimes(t.fd.Get(), exactAccess, exactWrite)
                                 : SetOpenItemTimes(t.fd.Get(), access, write);
                });
    t.errorLeft |= times != Outcome::Done;
    return times != Outcome::Aborted;
}

// Removes what an incomplete copy left: a new file or a temporary file goes,
// an append is cut back to the old size, a stream is never written.
void CopyDataI::DiscardTarget()
{
    Target& t = *m_cur;
    const int folder = m_folderFd.Get();
    switch (t.kind)
    {
    case Target::Kind::Ftp:
        CloseFtp(false);
        break;
    case Target::Kind::SmbNew:
    case Target::Kind::SmbTemp:
    case Target::Kind::SmbAppend:
        DiscardSmbTarget();
        break;
    case Target::Kind::Append:
        if (t.fd.IsValid() && !TruncateFile(t.fd.Get(), t.start))
            LogLine(u"Could not cut " + m_strFilePathTo + u" back to its old size", LOG_ERROR);
        break;
    case Target::Kind::TempFile:
    case Target::Kind::NewFile:
        t.fd.Reset();
        // An unnamed new file goes with its descriptor.
        if (!t.tempName.empty())
            RemoveFile(PathRef(folder, t.tempName));
        break;
    default:
        break;
    }
    t.fd.Reset();
    t.kind = Target::Kind::None;
    // What was counted of it was not copied after all.
    const uint64_t counted = std::min<uint64_t>(m_nWritten - t.start, m_nCopiedBytes);
    m_nCopiedBytes -= counted;
}

bool CopyDataI::LoadSecurity(const WString& path, Security& security)
{
    security = Security();
    for (;;)
    {
        uint32_t permissions = 0;
        std::string acl;
        errno = 0;
        if (GetItemPermissions(Native(path), permissions, acl))
        {
            security.present = true;
            security.permissions = permissions;
            security.acl = std::move(acl);
            return true;
        }
        const int code = errno;
        if (code == 0 || code == ENOENT || code == ENOTSUP || code == EOPNOTSUPP)
            return true;
        const int answer = OnError(u"GetFileSecurity", path, code, kBoxAbortRetryIgnore);
        if (answer == IDRETRY)
            continue;
        if (answer == IDABORT)
        {
            Abort();
            return false;
        }
        return true;
    }
}
