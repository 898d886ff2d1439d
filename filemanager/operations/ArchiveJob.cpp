/*
 * Turns marked rows and the user's options into an archive. StartArchive copies paths and options
 * into a CArchiveInfo and hands it to the job manager; ArchiveMain then runs RunArchive on it.
 * That checks format, password and volume size, resolves the target path, walks the sources into a
 * flat list and passes the list to the writer. The cheap checks come first, so a refused job ends
 * before any folder is walked. The naming and parsing functions keep no state and also serve to
 * propose and check the options beforehand.
 */
#include "filemanager/operations/ArchiveJob.h"

#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "sources/archives/CCodecs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
const WChar kArchiveCaption[] = u"Create Archive";

bool IsBlank(WChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The two steps every candidate name goes through: the parent row (or no
// name) stands for the location, then only the last name is kept.
WString ReduceToName(WString name, const WString& location)
{
    if (name.empty() || CompareNoCase(name, u"..") == 0)
        name = location;
    if (name.size() > 1)
        RemoveTrailingSeparators(name);
    // The root has no last name; the empty result lets the caller try another row or fall back to
    // "x".
    if (name == u"/")
        return WString();
    return ExtractFileName(name);
}

// The result points into the codec list and is not the caller's to free. It is null when no codecs
// are loaded, the format is unknown, or it can only be read.
const CArcInfo* FindWritableFormat(const WString& format)
{
    const CCodecs* codecs = GetCodecs();
    if (!codecs)
        return nullptr;
    for (const CArcInfo& info : codecs->Formats)
        if (info.UpdateEnabled && CompareNoCase(info.Name, format) == 0)
            return &info;
    return nullptr;
}

bool ItemExists(const WString& path)
{
    FileStatus status;
    // The last argument leaves a link unfollowed, so a link whose target is gone still counts as
    // an existing item.
    return GetFileStatus(NativePath(path), status, false);
}

// The job's end without an archive: the message box over the main window.
void ReportArchiveFailure(const WString& text)
{
    LogLine(WString(kArchiveCaption) + u": " + text, LOG_ERROR);
    ShowOperationMessage(text, kArchiveCaption, MB_OK | MB_ICONERROR);
}

// Entries of one folder, the folder itself given by its open descriptor.
struct WalkFolder
{
    WString path;
    // The path inside the archive. It is empty when the walk starts at the root, and entries then
    // get their bare names.
    WString name;
};
} // namespace

WString MakeDefaultArchiveName(const SelectedBlocks& blocks,
                               const std::function<WString(uint32_t row)>& rowPath,
                               const WString& location)
{
    WString name;
    // Block ends are exclusive, so this is exactly one marked row, which may be the parent row:
    // its ".." is replaced by the location.
    if (blocks.size() == 1 && blocks[0].nIndexEnd == blocks[0].nIndexBegin + 1)
        name = ReduceToName(rowPath(blocks[0].nIndexBegin), location);
    if (name.empty() && !blocks.empty())
    {
        bool found = true;
        uint32_t row = blocks[0].nIndexBegin;
        // Several rows take the name of the first one after row 0. Blocks 0-3 use row 1; blocks
        // 0-1 and 4-6 use row 4. A lone row 0 that gave no name above leaves nothing to try, and
        // the result is "x".
        if (row == 0)
        {
            if (blocks[0].nIndexEnd > 1)
                row = 1;
            else if (blocks.size() > 1)
                row = blocks[1].nIndexBegin;
            else
                found = false;
        }
        if (found)
            name = ReduceToName(rowPath(row), location);
    }
    return name.empty() ? WString(u"x") : name;
}

WString MakeDefaultArchiveName(const SelectedBlocks& blocks, CDataDisplay4Shell& model)
{
    const uint32_t count = model.GetItemCount();
    return MakeDefaultArchiveName(
        blocks,
        [&model, count](uint32_t row) -> WString
        {
            // The parent row is answered here and never looked up as an item; ReduceToName
            // recognises the ".." and puts the location in its place.
            if (row == 0 && model.m_nHeadRows > 0)
                return u"..";
            return row < count ? model.GetItemPath(model.GetItemIndex(row)) : WString();
        },
        model.GetResultStructure() ? GetModelLocation(model) : WString());
}

WString ProposeArchiveName(const WString& name, const WString& format)
{
    // An item that already has the format's extension gets a second one: "a.zip" with zip gives
    // "a.zip.zip", so the proposal is not the item's own name.
    if (CompareNoCase(GetFileExtension(name), format) == 0)
        return name + u"." + format;
    return ExtractFileTitle(name) + u"." + format;
}

WString SwitchArchiveName(const WString& current, const WString& format)
{
    return ExtractFileTitle(current) + u"." + format;
}

// Reads a volume size such as "700M". An empty text is valid and gives -1, meaning no volumes. On
// false, volumeSize is left untouched, while parsed, if given, holds the value read so far, or 0
// when the text was no number.
bool ParseVolumeText(const WString& text, int64_t& volumeSize, uint64_t* parsed)
{
    WString token = text;
    TrimBlanks(token);
    if (parsed)
        *parsed = 0;
    if (token.empty())
    {
        volumeSize = -1;
        return true;
    }
    const size_t blank = std::find_if(token.begin(), token.end(), IsBlank) - token.begin();
    // Whatever follows the first blank is dropped, so "700M - disc" is read as "700M".
    token.resize(blank);
    // Digits, then at most one unit letter and nothing else.
    size_t digits = 0;
    while (digits < token.size() && token[digits] >= u'0' && token[digits] <= u'9')
        ++digits;
    const WString unit = token.substr(digits);
    const bool unitOk = unit.empty() || unit == u"K" || unit == u"M" || unit == u"G" ||
                        unit == u"k" || unit == u"m" || unit == u"g";
    if (digits == 0 || !unitOk)
        return false;
    // ParseSizeWithUnit is given capital unit letters only; "700m" becomes "700M".
    WString upper = token;
    for (WChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = WChar(c - 32);
    const uint64_t value = ParseSizeWithUnit(upper);
    if (parsed)
        *parsed = value;
    // The parser saturates: anything at or past 2^63 is out of range.
    if (digits > 19 || value >= (uint64_t(1) << 63) || value < kMinArchiveVolumeSize)
        return false;
    volumeSize = int64_t(value);
    return true;
}

std::vector<WString> GetWritableArchiveFormats()
{
    std::vector<WString> names;
    const CCodecs* codecs = GetCodecs();
    if (!codecs)
        return names;
    for (const CArcInfo& info : codecs->Formats)
        if (info.UpdateEnabled)
            names.push_back(info.Name);
    // Sorted without regard to case, as the codec list's own order is not meant for display.
    std::sort(names.begin(), names.end(),
              [](const WString& a, const WString& b) { return CompareNoCase(a, b) < 0; });
    return names;
}

bool ArchiveFormatEncrypts(const WString& format)
{
    return CompareNoCase(format, u"7z") == 0 || CompareNoCase(format, u"zip") == 0;
}

bool ArchiveFormatEncryptsNames(const WString& format)
{
    return CompareNoCase(format, u"7z") == 0;
}

bool ArchiveFormatIsSingleStream(const WString& format)
{
    const CArcInfo* info = FindWritableFormat(format);
    return info && info->IsSingleStream();
}

// Returns the text of the refusal, or an empty string when path holds the full target. A relative
// name goes into the base folder or, without one, beside the first item: "a.zip" with the first
// item "/home/u/docs" gives "/home/u/a.zip".
WString ResolveArchivePath(const WString& typed, const WString& baseFolder,
                           const WString& firstItem, bool volumes, WString& path)
{
    path.clear();
    WString name = typed;
    TrimBlanks(name);
    if (name.empty())
        return u"No archive name was given.";
    if (IsUrlPath(name) || name.find(u"://") != WString::npos)
        return u"An archive can only be made on a local disk:\n" + name;
    if (name[0] == u'/')
        path = name;
    else
    {
        WString folder = baseFolder;
        if (folder.empty() && !firstItem.empty())
        {
            WString item = firstItem;
            if (item.size() > 1)
                RemoveTrailingSeparators(item);
            folder = GetPathFolder(item);
        }
        if (folder.empty() || folder[0] != u'/')
            return u"There is no folder to put the archive in:\n" + name;
        AddBackslashIfMissing(folder);
        path = folder + name;
    }
    // Done before the checks below, so they see the final path and not one with steps like "..".
    CanonicalizePath(path);
    if (path.empty() || path == u"/")
        return u"The archive name is not a file name:\n" + name;
    // The writer never overwrites: an existing file (or folder) of that
    // name ends the job before anything is read.
    const WString first = volumes ? path + u".001" : path;
    // With volumes the first file written is "name.001", but a plain "name" blocks the job too.
    // The message shows whichever of the two was found.
    if (ItemExists(first) || (volumes && ItemExists(path)))
    {
        const WString shown = ItemExists(first) ? first : path;
        path.clear();
        return u"The archive already exists:\n" + shown;
    }
    return WString();
}

// Gives the item's path inside the archive, relative to the base folder. With the base "/home/u",
// "/home/u/docs/a.txt" becomes "docs/a.txt" and the base itself becomes "u". An item outside the
// base keeps its whole path without the leading slashes, and the root gives an empty name.
WString MakeArchiveItemName(const WString& path, const WString& baseFolder)
{
    WString item = path;
    if (item.size() > 1)
        RemoveTrailingSeparators(item);
    WString base = baseFolder;
    if (base.size() > 1)
        RemoveTrailingSeparators(base);
    if (!base.empty() && item == base)
        return base == u"/" ? WString() : ExtractFileName(item);
    if (!base.empty())
    {
        WString prefix = base;
        // The separator is part of the comparison, so the base "/home/u" does not match
        // "/home/ux/a".
        AddBackslashIfMissing(prefix);
        if (item.size() > prefix.size() && item.compare(0, prefix.size(), prefix) == 0)
            return item.substr(prefix.size());
    }
    size_t lead = 0;
    while (lead < item.size() && item[lead] == u'/')
        ++lead;
    return item.substr(lead);
}

// Fills sources with a flat list in which each folder comes before its contents. It returns false
// only when stopped; unreadable items go to skipped and the walk continues. totalBytes starts from
// 0, but sources and skipped are appended to.
bool CollectArchiveSources(const std::vector<WString>& paths, const WString& baseFolder,
                           std::vector<ArchiveSource>& sources, std::vector<WString>& skipped,
                           uint64_t& totalBytes, IStopEnum* stop)
{
    totalBytes = 0;
    // What one item is: a folder to walk, a file (or a link to one), or
    // something that is never opened.
    auto classify = [&](const WString& path, const FileStatus& own, bool& walk) -> bool
    {
        walk = false;
        if (own.IsFolder())
        {
            walk = true;
            return true;
        }
        if (own.IsRegular())
        {
            totalBytes += own.size;
            return true;
        }
        // A link to a folder is listed but not walked, which also keeps a link to its own parent
        // from looping the walk. A link to a file adds the size of its target. A link to nothing,
        // or to something else, is skipped.
        if (own.IsLink())
        {
            FileStatus target;
            if (GetFileStatus(NativePath(path), target, true) &&
                (target.IsRegular() || target.IsFolder()))
            {
                if (target.IsRegular())
                    totalBytes += target.size;
                return true;
            }
        }
        skipped.push_back(path);
        return false;
    };

    std::vector<WalkFolder> pending;
    for (const WString& given : paths)
    {
        if (IsStopRequested(stop))
            return false;
        WString path = given;
        if (path.size() > 1)
            RemoveTrailingSeparators(path);
        FileStatus status;
        if (!GetFileStatus(NativePath(path), status, false))
        {
            skipped.push_back(path);
            continue;
        }
        bool walk = false;
        if (!classify(path, status, walk))
            continue;
        const WString name = MakeArchiveItemName(path, baseFolder);
        // The root has an empty name and gets no entry of its own, but it is still walked.
        if (!name.empty())
            sources.push_back({path, name});
        if (!walk)
            continue;
        pending.push_back({path, name});
        while (!pending.empty())
        {
            if (IsStopRequested(stop))
                return false;
            WalkFolder folder = std::move(pending.back());
            pending.pop_back();
            FileHandle fd(OpenFolder(NativePath(folder.path), false));
            std::vector<FolderEntry> entries;
            // The folder was already added to sources when it was found, so the archive can still
            // hold its entry without the contents.
            if (!fd.IsValid() || !ReadFolderEntries(fd.Get(), entries))
            {
                skipped.push_back(folder.path);
                continue;
            }
            // Subfolders are walked after the folder's own entries, in order.
            std::vector<WalkFolder> below;
            // The root already ends in a slash; adding another would give paths like "//etc".
            const WString prefix = folder.path == u"/" ? WString(u"/") : folder.path + u"/";
            for (const FolderEntry& entry : entries)
            {
                const WString entryName = Utf8ToWide(entry.name);
                const WString entryPath = prefix + entryName;
                FileStatus entryStatus;
                // Asked through the open folder with the raw name bytes, so the answer does not
                // depend on the conversion to wide text.
                if (!GetEntryStatus(fd.Get(), entry.name, entryStatus))
                {
                    skipped.push_back(entryPath);
                    continue;
                }
                bool walkEntry = false;
                if (!classify(entryPath, entryStatus, walkEntry))
                    continue;
                const WString inner =
                    folder.name.empty() ? entryName : folder.name + u"/" + entryName;
                sources.push_back({entryPath, inner});
                if (walkEntry)
                    below.push_back({entryPath, inner});
            }
            // The list is used as a stack, so the subfolders go on in reverse: for a and b, b is
            // pushed first and a is popped first. All of a's tree is then walked before b.
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
    }
    return true;
}

CArchiveInfo::CArchiveInfo() = default;

CArchiveInfo::~CArchiveInfo()
{
    std::fill(m_strPassword.begin(), m_strPassword.end(), WChar(0));
}

IFileOperationProgress* CArchiveInfo::CreateTaskDlg(EnumProcessStoper* stop)
{
    VARKEL_ASSERT(!m_taskDlg && "0 == m_taskDlg");
    // The window is made once and stays owned by this object; callers get a plain pointer that
    // must not outlive it.
    if (!m_taskDlg)
        m_taskDlg = CreateOperationProgress(FileOperationKind::Archive, stop, m_pOwner);
    return m_taskDlg.get();
}

namespace
{
// The job's work; false (after the message) when no archive was made.
bool RunArchive(ThreadInfo& job, CArchiveInfo& info)
{
    IFileOperationProgress* progress = info.GetTaskDlg();
    EnumProcessStoper* stop = &job.m_stopper;
    if (!FindWritableFormat(info.m_strFormat))
    {
        ReportArchiveFailure(u"The archive format is not one that can be written: " +
                             info.m_strFormat);
        return false;
    }
    if (!info.m_strPassword.empty() && !ArchiveFormatEncrypts(info.m_strFormat))
    {
        ReportArchiveFailure(u"Archives of the format " + info.m_strFormat +
                             u" cannot be protected by a password.");
        return false;
    }
    // Name encryption is quietly dropped for a format that lacks it, whereas a password the format
    // cannot use ends the job above.
    const bool encryptNames = info.m_bEncryptNames && ArchiveFormatEncryptsNames(info.m_strFormat);
    const bool volumes = info.m_nVolumeSize > 0;
    if (volumes && uint64_t(info.m_nVolumeSize) < kMinArchiveVolumeSize)
    {
        ReportArchiveFailure(u"The volume size is too small.");
        return false;
    }

    std::vector<WString> paths;
    for (const WString& path : info.m_vecPaths)
        if (!path.empty())
            paths.push_back(path);
    WString archivePath;
    const WString refused = ResolveArchivePath(info.m_strArchive, info.m_strBase,
                                               paths.empty() ? WString() : paths.front(), volumes,
                                               archivePath);
    if (!refused.empty())
    {
        ReportArchiveFailure(refused);
        return false;
    }

    if (progress)
    {
        // An empty range stands while the walk runs, as the total is not known yet.
        progress->SetRange(0, 0);
        progress->SetDone(0);
    }
    std::vector<ArchiveSource> sources;
    std::vector<WString> skipped;
    uint64_t bytes = 0;
    // The walk fails only on a stop, so the job ends here without a message.
    if (!CollectArchiveSources(paths, info.m_strBase, sources, skipped, bytes, stop))
        return false;
    if (sources.empty())
    {
        ReportArchiveFailure(u"There is nothing to put into the archive.");
        return false;
    }
    // Such a format has room for one file's data and no folder entries. Two files, or a single
    // folder, are therefore refused before the writer creates anything.
    if (ArchiveFormatIsSingleStream(info.m_strFormat) &&
        (sources.size() > 1 || IsFolder(sources.front().path)))
    {
        ReportArchiveFailure(u"An archive of the format " + info.m_strFormat +
                             u" holds one file: choose one file, or another format.");
        return false;
    }
    // The walk counted what the writer will read, so the total costs
    // nothing more; it is shown only when the settings ask for totals.
    if (progress)
    {
        const bool counted = job.m_params.m_bShowTotalProgress;
        progress->SetTotalItems(counted ? sources.size() : 0);
        progress->SetTotalSize(counted ? bytes : 0);
        progress->SetRange(0, counted ? bytes : 0);
        progress->SetDone(0);
        progress->SetDoneItems(0);
    }

    ArchiveWriteReport report;
    // Without a progress window the callbacks stay empty, so they never capture a null pointer.
    if (progress)
    {
        report.onItemStarted = [progress](const WString& path) { progress->SetText(path); };
        report.onItemFinished = [progress](uint64_t done) { progress->SetDoneItems(done); };
    }
    const bool ok = CreateArchiveFromSources(
        info.m_strFormat, info.m_strPassword, archivePath, sources, uint32_t(info.m_nLevel),
        encryptNames, volumes ? uint64_t(info.m_nVolumeSize) : 0, progress, stop, &report);
    // Judged by the file on disk and not by ok: the writer can fail on single items and still
    // leave a usable archive. Only a write failure or a missing file counts as not made.
    const bool made = !report.writeFailed &&
                      ItemExists(volumes ? archivePath + u".001" : archivePath);
    // Recorded before the stop check, so a stopped job that left a file behind still names it.
    if (made)
        info.m_strMade = volumes ? archivePath + u".001" : archivePath;
    if (job.m_stopper.IsStopSignalled())
        return false;
    if (!made)
    {
        const int code = report.error;
        ReportArchiveFailure(u"The archive could not be written:\n" + archivePath +
                             (code ? u"\n" + GetSystemErrorText(code) : WString()));
        return false;
    }
    // The archive stays on disk, but the job reports failure so that the missing items are
    // noticed. Up to 20 names come from each list, at most 40 in all.
    if (!ok || !skipped.empty())
    {
        WString text = u"The archive was made without these items, which could not be read:";
        for (const std::vector<WString>* list : {&report.failedFiles, &skipped})
            for (size_t i = 0; i < list->size() && i < 20; ++i)
                text += u"\n" + (*list)[i];
        ReportArchiveFailure(text);
        return false;
    }
    return true;
}
} // namespace

void ArchiveMain(ThreadInfo* job)
{
    if (!job)
    {
        VARKEL_ASSERT(job != nullptr && "pParam");
        return;
    }
    LogLine(u"Execute archive...", LOG_INFO);
    auto* info = dynamic_cast<CArchiveInfo*>(job->m_pThreadStartInfo);
    if (!info)
    {
        VARKEL_ASSERT(info != nullptr && "pArchiveInfo");
        // Even without usable start data the job has to be reported as finished.
        ThreadInfo::NotifyFinished(job);
        return;
    }
    // The stopper is read again to catch a stop signalled after RunArchive's own last check.
    job->m_bSuccess = RunArchive(*job, *info) && !job->m_stopper.IsStopSignalled();
    // The characters are overwritten before clear, which would leave the fill an empty range. Both
    // come before NotifyFinished, after which the job's data is not touched here.
    std::fill(info->m_strPassword.begin(), info->m_strPassword.end(), WChar(0));
    info->m_strPassword.clear();
    ThreadInfo::NotifyFinished(job);
}

uint64_t StartArchive(CThreadsManager& jobs, CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                      const ArchiveOptions& options, HWND owner)
{
    auto* info = new CArchiveInfo;
    info->m_pModel = &model;
    const uint32_t count = model.GetItemCount();
    const WString location = GetModelLocation(model);
    for (const SelectedBlock& block : blocks)
    {
        info->m_vecBlocks.emplace_back(block.nIndexBegin, block.nIndexEnd);
        // Rows become paths now, while the model still shows what the user marked; RunArchive
        // works from these paths and does not read the model. Rows past the item count are
        // ignored.
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && row < count; ++row)
        {
            const bool parentRow = row == 0 && model.m_nHeadRows > 0;
            info->m_vecPaths.push_back(parentRow ? location
                                                 : model.GetItemPath(model.GetItemIndex(row)));
        }
    }
    // The listed folder is the base; results of a search over several
    // places (or none that is a folder) have none.
    if (!location.empty() && location.find(u';') == WString::npos && IsFolder(location))
        info->m_strBase = location;
    info->m_strArchive = options.archive;
    info->m_strFormat = options.format;
    info->m_strPassword = options.password;
    info->m_nLevel = options.level;
    info->m_bEncryptNames = options.encryptNames;
    info->m_nVolumeSize = options.volumeSize;
    info->m_pOwner = owner;
    info->m_params.m_nDepth = -1;
    info->m_params.m_bShowTotalProgress = jobs.GetStartSettings().bShowTotalProgress;
    return jobs.StartJob(threadArchive, info, true,
                         [info](ThreadInfo& job)
                         {
                             info->m_nJobId = job.m_nId;
                             // The window gets the job's own stopper, the same one that the walk
                             // and the writer are given.
                             info->CreateTaskDlg(&job.m_stopper);
                         });
}
