// CopyDataI's folders and the end of a job: target folders opened or made
// (with their source folders as templates), folders refused because they
// would be copied into themselves, a move's removals, and the times and
// rights of the folders made, set once everything is written.
#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/copy/CopyDataParts.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/XattrStreams.h"

#include <cerrno>
#include <chrono>

using namespace CopyParts;

bool CopyParts::RelativeBelow(const WString& path, const WString& base, WString& rel)
{
    if (base.empty())
        return false;
    if (base == u"/")
    {
        if (path.size() < 2 || path[0] != u'/')
            return false;
        rel = path;
        return true;
    }
    if (path.size() <= base.size() + 1 || path[base.size()] != u'/' ||
        path.compare(0, base.size(), base) != 0)
        return false;
    rel = path.substr(base.size());
    return true;
}

WString CopyParts::JoinPath(const WString& base, const WString& rel)
{
    return base == u"/" ? rel : base + rel;
}

WString CopyParts::ParentPath(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    if (slash == WString::npos)
        return u".";
    return slash == 0 ? WString(u"/") : path.substr(0, slash);
}

bool CopyParts::IsCleanRelative(const WString& rel)
{
    size_t pos = 0;
    while (pos < rel.size())
    {
        if (rel[pos] != u'/')
            return false;
        size_t end = rel.find(u'/', pos + 1);
        if (end == WString::npos)
            end = rel.size();
        const WStringView part(rel.data() + pos + 1, end - pos - 1);
        if (part.empty() || part == u"." || part == u".." || part.find(u'\0') != WString::npos)
            return false;
        pos = end;
    }
    return true;
}

bool CopyDataI::EnsureTargetFolder(const WString& sourceFolder, const WString& targetFolder)
{
    // "/" is a whole base here; only a base that is not set is a breach.
    if (m_strFolderFrom.empty() && !sourceFolder.empty())
        ReportAssertion(u"folderFrom.size() >= 2", u"CopyDataI", __LINE__);
    if (m_strFolderTo.empty())
        ReportAssertion(u"folderTo.size() >= 2", u"CopyDataI", __LINE__);
    return OpenFolderChain(sourceFolder, targetFolder) == Outcome::Done;
}

bool CopyDataI::IsRefusedSource(const WString& path) const
{
    WString rel;
    for (const WString& refused : m_vecRefused)
        if (path == refused || RelativeBelow(path, refused, rel))
            return true;
    return false;
}

// A folder copied into itself or below itself would be walked again and
// again as it grows: it is refused with everything in it.
bool CopyDataI::RefuseFolderIntoItself(const WString& sourceFolder, const WString& targetFolder)
{
    FileStatus source;
    if (!GetFileStatus(Native(sourceFolder), source, true))
        return false;
    for (WString folder = targetFolder;; folder = ParentPath(folder))
    {
        FileStatus st;
        if (GetFileStatus(Native(folder), st, true) && SameItem(st, source))
        {
            OnError(u"CreateDirectoryEx", targetFolder, EINVAL, kBoxOk);
            m_vecRefused.push_back(sourceFolder);
            return true;
        }
        if (folder == u"/" || folder == u".")
            return false;
    }
}

// Opens the target folder, making what is missing. Below folderTo every
// component is opened without following a link; folderTo and the folders
// above it are the owner's own path and are taken as they are. The folders
// opened on the way stay open: a walk moves between neighbouring folders,
// and only what lies below the folder two targets share is opened again.
CopyDataI::Outcome CopyDataI::OpenFolderChain(const WString& sourceFolder,
                                              const WString& targetFolder)
{
    if (m_folderFd.IsValid() && targetFolder == m_strOpenFolder)
        return Outcome::Done;
    if (m_folderFd.IsValid() && !m_strOpenChainPath.empty())
        m_openChain.emplace_back(std::move(m_strOpenChainPath), std::move(m_folderFd));
    m_folderFd.Reset();
    m_strOpenChainPath.clear();
    m_sharedFolder.reset();
    m_strOpenFolder.clear();
    WString rel;
    std::vector<WString> parts;
    WString base = targetFolder;
    if (RelativeBelow(targetFolder, m_strFolderTo, rel))
    {
        if (!IsCleanRelative(rel))
        {
            OnError(u"CreateDirectoryEx", targetFolder, EINVAL, kBoxOk);
            return Outcome::GaveUp;
        }
        base = m_strFolderTo;
        for (size_t pos = 0; pos < rel.size();)
        {
            const size_t end = std::min(rel.find(u'/', pos + 1), rel.size());
            parts.push_back(rel.substr(0, end));
            pos = end;
        }
    }
    // Each target folder is made after the source folder as many levels up.
    std::vector<WString> templates(parts.size());
    WString source = sourceFolder;
    for (size_t i = parts.size(); i-- > 0;)
    {
        templates[i] = source;
        source = ParentPath(source);
    }
    // The chain's entry i + 1 is parts[i]; what no longer lies on the way
    // is closed.
    size_t kept = 0;
    if (!m_openChain.empty() && m_openChain.front().first == base)
    {
        kept = 1;
        while (kept < m_openChain.size() && kept <= parts.size() &&
               m_openChain[kept].first == JoinPath(base, parts[kept - 1]))
            ++kept;
    }
    m_openChain.resize(kept);
    Outcome outcome = Outcome::Done;
    if (m_openChain.empty())
    {
        FileHandle fd;
        outcome = OpenTrustedFolder(source, base, fd);
        if (outcome == Outcome::Done)
            m_openChain.emplace_back(base, std::move(fd));
    }
    for (size_t i = m_openChain.size() - 1; outcome == Outcome::Done && i < parts.size(); ++i)
    {
        FileHandle next;
        WString folder = JoinPath(base, parts[i]);
        outcome = OpenOrMakeFolder(m_openChain.back().second.Get(), folder, templates[i], next);
        if (outcome == Outcome::Done)
            m_openChain.emplace_back(std::move(folder), std::move(next));
    }
    if (outcome != Outcome::Done)
        return outcome;
    m_strOpenChainPath = std::move(m_openChain.back().first);
    m_folderFd = std::move(m_openChain.back().second);
    m_openChain.pop_back();
    m_strOpenFolder = targetFolder;
    m_sharedFolder.reset();
    m_bStaleRead = false;
    m_mapStale.clear();
    return Outcome::Done;
}

CopyDataI::Outcome CopyDataI::OpenTrustedFolder(const WString& sourceFolder, const WString& folder,
                                                FileHandle& out)
{
    const std::string native = Native(folder);
    out.Reset(OpenFolder(native, true));
    if (out.IsValid())
        return Outcome::Done;
    if (errno == ENOENT && folder != u"/" && folder != u".")
    {
        FileHandle parent;
        const Outcome outcome =
            OpenTrustedFolder(ParentPath(sourceFolder), ParentPath(folder), parent);
        if (outcome != Outcome::Done)
            return outcome;
        return OpenOrMakeFolder(parent.Get(), folder, sourceFolder, out);
    }
    return Attempt(u"CreateDirectoryEx", folder, kBoxAbortRetryIgnore,
                   [&]
                   {
                       out.Reset(OpenFolder(native, true));
                       return out.IsValid();
                   });
}

// Opens the folder `folder` inside the open parent without following a
// link, making it when it is missing. A folder that mirrors a source folder
// takes that folder's owner and streams now, and its rights and times once
// the job is done (until then it stays open to this job alone).
CopyDataI::Outcome CopyDataI::OpenOrMakeFolder(int parentFd, const WString& folder,
                                               const WString& templateFolder, FileHandle& out)
{
    const std::string name = Native(ExtractFileName(folder));
    FileStatus templ;
    WString rel;
    const bool mirrored = (templateFolder == m_strFolderFrom ||
                           RelativeBelow(templateFolder, m_strFolderFrom, rel)) &&
                          GetFileStatus(Native(templateFolder), templ, true) && templ.IsFolder();
    bool made = false;
    const Outcome outcome =
        Attempt(u"CreateDirectoryEx", folder, kBoxAbortRetryIgnore,
                [&]
                {
                    out.Reset(OpenFolder(PathRef(parentFd, name), false));
                    if (out.IsValid())
                        return true;
                    if (errno != ENOENT)
                        return false;
                    if (MakeFolder(PathRef(parentFd, name), mirrored ? 0700 : 0777))
                        made = true;
                    else if (errno != EEXIST)
                        return false;
                    out.Reset(OpenFolder(PathRef(parentFd, name), false));
                    return out.IsValid();
                });
    if (outcome != Outcome::Done)
        return outcome;
    if (folder == m_strFolderTo)
        m_dwBaseCopyTo = FILE_ATTRIBUTE_DIRECTORY;
    if (!made || !mirrored)
        return outcome;

    FolderDone done;
    done.path = Native(folder);
    done.permissions = templ.mode & 07777;
    done.accessTime = templ.accessTime;
    done.writeTime = templ.writeTime;
    done.exact = GetExactTimes(Native(templateFolder), templ.accessTime, templ.writeTime,
                               done.exactAccess, done.exactWrite);
    ItemExtras extras;
    std::string failed;
    if (!ReadItemExtras(Native(templateFolder), extras) ||
        !WriteStreamsToOpenItem(out.Get(), extras, failed))
        LogLine(u"The streams of " + templateFolder + u" were not all copied to " + folder,
                LOG_ERROR);
    if (m_nSecurityMode != SecurityBaseTarget)
    {
        FileStatus now;
        if (GetOpenFileStatus(out.Get(), now) && (now.uid != templ.uid || now.gid != templ.gid) &&
            !SetOpenItemOwner(out.Get(), templ.uid, templ.gid))
            done.permissions &= 0777 | 01000;
    }
    if (m_nSecurityMode == SecuritySource)
        done.acl = extras.acl;
    else if (m_nSecurityMode == SecurityBaseTarget)
    {
        Security security;
        if (LoadSecurity(m_strFolderTo, security) && security.present)
        {
            done.permissions = security.permissions;
            done.acl = security.acl;
        }
    }
    m_vecFoldersMade.push_back(std::move(done));
    return outcome;
}

void CopyDataI::QueueSourceRemoval()
{
    Target& t = *m_cur;
    if (!t.sourceKnown && !t.smbSource && !IsUrlPath(t.sourceFile))
    {
        LogLine(u"Moved " + t.sourceFile + u" is not a local file and stays where it is", LOG_INFO);
        return;
    }
    // A share's server holds what it confirmed at the close: there is no
    // local file system to flush.
    QueueRemoval(Removal{t.sourceFile, t.sourceStream, t.source, t.expected}, t.written.device,
                 t.ftp || t.smb ? -1 : m_folderFd.Get());
}

void CopyDataI::QueueRemoval(Removal&& removal, uint64_t device, int folderFd)
{
    if (folderFd >= 0)
    {
        bool known = false;
        for (const auto& entry : m_vecFlushFolders)
            known = known || entry.first == device;
        if (!known)
        {
            FileHandle folder(OpenFolder(PathRef(folderFd, ".")));
            if (!folder.IsValid())
            {
                CountFailure(u"Moved " + removal.file +
                                 u" stays where it is: its copy cannot be flushed",
                             true);
                return;
            }
            m_vecFlushFolders.emplace_back(device, std::move(folder));
        }
    }
    m_nRemovalBytes += removal.size;
    m_vecRemovals.push_back(std::move(removal));
    if (m_vecRemovals.size() >= kRemovalBatchFiles || m_nRemovalBytes >= kRemovalBatchBytes)
        FlushRemovals();
}

// The copies of the queued sources are flushed to their file systems; then
// each source that is still as it was copied is removed.
void CopyDataI::FlushRemovals()
{
    CommitReplacements();
    if (m_vecRemovals.empty())
        return;
    std::vector<Removal> batch;
    batch.swap(m_vecRemovals);
    m_nRemovalBytes = 0;
    const auto flushStart = std::chrono::steady_clock::now();
    const auto countFlush = [&]
    {
        m_nFlushMicros += uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - flushStart)
                                       .count());
    };
    for (const auto& entry : m_vecFlushFolders)
    {
        const Outcome flushed = Attempt(u"FlushFileBuffers", m_strFolderTo, kBoxAbortRetryIgnore,
                                        [&] { return FlushFileSystem(entry.second.Get()); });
        if (flushed != Outcome::Done)
        {
            countFlush();
            LogLine(u"The copies could not be flushed; their sources were kept", LOG_ERROR);
            for (const Removal& removal : batch)
                CountFailure(u"Moved " + removal.file +
                                 u" stays where it is: its copy could not be flushed",
                             false);
            return;
        }
    }
    countFlush();
    // Copies completed before a stop or an abort still count: their sources
    // go, unless the user aborts the removals themselves.
    for (const Removal& removal : batch)
        if (!RemoveSource(removal))
            return;
}

bool CopyDataI::RemoveSource(const Removal& removal)
{
    if (IsUrlPath(removal.file))
        return RemoveUrlSource(removal.file, false, removal.size);
    if (IsSmbPath(removal.file))
        return RemoveSmbSource(removal);
    const std::string file = Native(removal.file);
    const WString shown =
        removal.stream.empty() ? removal.file : removal.file + u":" + removal.stream;
    FileStatus now;
    bool same = GetFileStatus(file, now) && SameItem(now, removal.status);
    if (same && removal.stream.empty())
        same = now.size == removal.status.size && now.writeTime == removal.status.writeTime &&
               now.changeTime == removal.status.changeTime;
    uint64_t size = 0;
    if (same && !removal.stream.empty())
        same = GetStreamSize(file, Native(removal.stream), size) && size == removal.size;
    if (!same)
    {
        CountFailure(shown + u" changed while it was moved and stays where it is", true);
        return true;
    }
    return Attempt(u"DeleteFile", shown, kBoxAbortRetryIgnore,
                   [&]
                   {
                       return removal.stream.empty() ? RemoveFile(file)
                                                     : RemoveStream(file, Native(removal.stream));
                   }) != Outcome::Aborted;
}

void CopyDataI::CompleteFolders()
{
    CloseTargetFile();
    FlushRemovals();
    // The folders made on several threads lie below those made here (or
    // beside them): theirs are set first.
    if (m_tree)
        m_tree->SetFolderRightsAndTimes();
    for (auto it = m_vecFoldersMade.rbegin(); it != m_vecFoldersMade.rend(); ++it)
    {
        FileHandle fd(OpenFolder(it->path, false));
        if (!fd.IsValid() || !SetOpenItemPermissions(fd.Get(), it->permissions, it->acl) ||
            !(it->exact ? SetOpenItemExactTimes(fd.Get(), it->exactAccess, it->exactWrite)
                        : SetOpenItemTimes(fd.Get(), it->accessTime, it->writeTime)))
            LogLine(u"Could not set the rights and times of " + Utf8ToWide(it->path), LOG_ERROR);
    }
    m_vecFoldersMade.clear();
    // A move leaves no empty folders behind; anything still inside (a file
    // skipped or kept, a stream of the folder) keeps its folder.
    for (auto it = m_vecSourceFolders.rbegin(); it != m_vecSourceFolders.rend(); ++it)
    {
        if (IsUrlPath(*it))
        {
            RemoveUrlSource(*it, true, 0);
            continue;
        }
        if (IsSmbPath(*it))
        {
            RemoveSmbSourceFolder(*it);
            continue;
        }
        const std::string folder = Native(*it);
        if (!ItemHasStreams(folder))
            RemoveFolder(folder);
    }
    m_vecSourceFolders.clear();
    if (m_tree)
        m_tree->RemoveEmptiedFolders();
    m_tree.reset();
    m_vecFlushFolders.clear();
    CloseOpenFolders();
}

void CopyDataI::CloseOpenFolders()
{
    m_folderFd.Reset();
    m_strOpenChainPath.clear();
    m_openChain.clear();
    m_sharedFolder.reset();
    m_strOpenFolder.clear();
}
