// CopyDataI's copy of plain local items on several threads (TreeCopy), and
// the files that replace existing targets: kept under their temporary names
// until a batch of them is flushed to the disk, then renamed into place.
#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/copy/CopyDataParts.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

using namespace CopyParts;

bool CopyDataI::TopTarget(const WString& source, bool folder, WString& target)
{
    if (!folder)
    {
        m_cur = std::make_unique<Target>();
        const bool clean = ComputeTarget(source, ExtractFileName(source), false);
        target = m_cur->file;
        const bool plain = m_cur->stream.empty();
        m_cur.reset();
        return clean && plain;
    }
    // As BeginFolder places a folder.
    WString rel;
    if (m_nLayout == LayoutSingleFile || !RelativeBelow(source, m_strFolderFrom, rel))
        return false;
    if (m_nLayout == LayoutMirrorContents)
    {
        const size_t slash = rel.find(u'/', 1);
        rel = slash == WString::npos ? WString() : rel.substr(slash);
    }
    if (!IsCleanRelative(rel))
        return false;
    target = rel.empty() ? m_strFolderTo : JoinPath(m_strFolderTo, rel);
    return true;
}

void CopyDataI::CopyLocalTrees(std::vector<WString>& sources, uint32_t threads,
                               TreeCopy::Existing existing)
{
    if (m_bStreamBase || m_strFolderTo.empty() || IsUrlPath(m_strFolderTo) ||
        IsSmbPath(m_strFolderTo) || m_nSecurityMode == SecurityBaseTarget || m_tree)
        return;
    TreeCopyOwner& owner = *this;
    m_tree = std::make_unique<TreeCopy>(owner, m_pStopEnum);
    m_tree->m_existing = existing;
    m_tree->m_bMove = !m_bKeepSource;
    m_tree->m_bCopyAcl = m_nSecurityMode == SecuritySource;
    m_tree->m_nThreads = std::max(1u, threads);
    std::vector<WString> rest;
    for (const WString& chosen : sources)
    {
        if (m_bStopped || IsStopRequested(m_pStopEnum))
            break;
        // Folders are chosen with a trailing separator.
        WString source = chosen;
        while (source.size() > 1 && source.back() == u'/')
            source.pop_back();
        FileStatus status;
        WString rel, target;
        const bool plain = !source.empty() && source[0] == u'/' &&
                           RelativeBelow(source, m_strFolderFrom, rel) &&
                           GetFileStatus(Native(source), status, false) &&
                           (status.IsFolder() || status.IsRegular() || status.IsLink()) &&
                           TopTarget(source, status.IsFolder(), target);
        if (!plain)
        {
            rest.push_back(chosen);
            continue;
        }
        // The target folder is made (or found) here, with the questions and
        // boxes of the walk's own folders; one given up is skipped whole.
        if (status.IsFolder())
        {
            if (RefuseFolderIntoItself(source, target) || !EnsureTargetFolder(source, target))
                continue;
            // A folder whose contents go straight into folderTo is not
            // moved itself.
            m_tree->AddFolder(Native(source), Native(target), target != m_strFolderTo);
        }
        else
        {
            if (!EnsureTargetFolder(ParentPath(source), ParentPath(target)))
                continue;
            m_tree->AddFile(Native(source), Native(target), status.IsLink());
        }
    }
    CloseOpenFolders();
    m_tree->Run();
    // What vanished after it was listed is nothing the walk could copy: it
    // is counted here, where it is known to be gone.
    for (const std::string& left : m_tree->TakeLeftOver())
    {
        FileStatus status;
        if (!GetFileStatus(left, status, false) && errno == ENOENT)
            SourceGone(Utf8ToWide(left));
        else
            rest.push_back(Utf8ToWide(left));
    }
    sources = std::move(rest);
}

void CopyDataI::TreeProgress(const std::string& source, const std::string& target, uint64_t bytes)
{
    ShowCurrentItems(Utf8ToWide(source), Utf8ToWide(target));
    if (bytes > 0)
        AddBytes(bytes);
}

void CopyDataI::TreeBytesDropped(uint64_t bytes)
{
    m_nCopiedBytes -= bytes;
}

void CopyDataI::TreeFileDone()
{
    FileDone();
}

void CopyDataI::TreeFinished(TreeCopyFinished&& finished)
{
    Removal removal{Utf8ToWide(finished.sourcePath), WString(), finished.source, finished.size};
    if (finished.tempName.empty())
    {
        QueueRemoval(std::move(removal), finished.device, finished.folder->Get());
        return;
    }
    Replacement replacement;
    replacement.folder = std::move(finished.folder);
    replacement.tempName = std::move(finished.tempName);
    replacement.name = std::move(finished.name);
    replacement.shown = Utf8ToWide(finished.targetPath);
    replacement.device = finished.device;
    replacement.size = finished.size;
    replacement.removeSource = !m_bKeepSource;
    replacement.removal = std::move(removal);
    QueueReplacement(std::move(replacement));
}

void CopyDataI::QueueReplacement(Replacement&& replacement)
{
    m_setReplaced.insert(replacement.shown);
    m_setReplacementFolders.insert(replacement.folder.get());
    m_nReplacementBytes += replacement.size;
    m_vecReplacements.push_back(std::move(replacement));
    if (m_vecReplacements.size() >= kRemovalBatchFiles ||
        m_nReplacementBytes >= kRemovalBatchBytes ||
        m_setReplacementFolders.size() >= kReplacementBatchFolders)
        FlushRemovals();
}

void CopyDataI::CommitReplacements()
{
    if (m_vecReplacements.empty())
        return;
    std::vector<Replacement> batch;
    batch.swap(m_vecReplacements);
    m_setReplacementFolders.clear();
    m_nReplacementBytes = 0;
    auto start = std::chrono::steady_clock::now();
    const auto countFlush = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        m_nFlushMicros += uint64_t(
            std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
        start = now;
    };
    // One flush of each file system puts every new file of the batch on the
    // disk before any of them takes an old file's place.
    std::vector<const Replacement*> flushed;
    bool onDisk = true;
    for (const Replacement& r : batch)
    {
        if (std::any_of(flushed.begin(), flushed.end(),
                        [&](const Replacement* f) { return f->device == r.device; }))
            continue;
        flushed.push_back(&r);
        onDisk = Attempt(u"FlushFileBuffers", r.shown, kBoxAbortRetryIgnore,
                         [&] { return FlushFileSystem(r.folder->Get()); }) == Outcome::Done;
        if (!onDisk)
            break;
    }
    countFlush();
    // Copies completed before a stop still count; an abort given here drops
    // the rest of the batch.
    bool aborted = !onDisk;
    if (!onDisk)
    {
        LogLine(u"The copies could not be flushed; the files they were to replace were kept",
                LOG_ERROR);
        for (const Replacement& r : batch)
            CountFailure(u"Not copied: " + r.shown +
                             u": the copy could not be flushed, the file there was kept",
                         false);
    }
    for (Replacement& r : batch)
    {
        m_setReplaced.erase(r.shown);
        Outcome outcome = Outcome::Aborted;
        if (!aborted)
            outcome =
                Attempt(u"MoveFileEx", r.shown, kBoxAbortRetryIgnore,
                        [&] { return RenameInFolder(r.folder->Get(), r.tempName, r.name, true); });
        if (outcome != Outcome::Done)
        {
            RemoveFile(PathRef(r.folder->Get(), r.tempName));
            m_nCopiedBytes -= std::min<uint64_t>(r.size, m_nCopiedBytes);
            aborted = aborted || outcome == Outcome::Aborted;
            continue;
        }
        FileDone();
        if (r.removeSource)
            QueueRemoval(std::move(r.removal), r.device, r.folder->Get());
    }
    // The renames themselves reach the disk too.
    if (onDisk)
    {
        for (const Replacement* r : flushed)
            if (!FlushFileSystem(r->folder->Get()))
                LogLine(u"The folder of " + r->shown + u" could not be flushed", LOG_ERROR);
        countFlush();
    }
}
