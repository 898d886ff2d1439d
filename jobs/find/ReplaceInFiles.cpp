#include "jobs/find/ReplaceInFiles.h"

#include "jobs/find/FileText.h"
#include "jobs/find/TextReplacer.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"

#include <cerrno>

namespace
{
WString Number(uint64_t n)
{
    const std::string s = std::to_string(n);
    return WString(s.begin(), s.end());
}

WString FaultText(const RewriteFault& fault, const ReplaceInFilesOptions& options)
{
    switch (fault.kind)
    {
    case RewriteFaultKind::None:
        return {};
    case RewriteFaultKind::Vanished:
        return u"it no longer exists";
    case RewriteFaultKind::Link:
        return u"a symbolic link, not followed";
    case RewriteFaultKind::NotRegular:
        return u"not a regular file";
    case RewriteFaultKind::NotChangeable:
        return u"inside an archive or not a local file: cannot be changed";
    case RewriteFaultKind::ReadOnlyFs:
        return u"on a read-only file system";
    case RewriteFaultKind::Access:
        return u"permission denied";
    case RewriteFaultKind::TooLarge:
        return u"larger than " + Number(options.maxFileBytes >> 20) + u" MB";
    case RewriteFaultKind::HardLinks:
        return u"it has other hard links";
    case RewriteFaultKind::OwnerNotKept:
        return u"its owner could not be kept";
    case RewriteFaultKind::Changed:
        return u"changed by another program meanwhile";
    case RewriteFaultKind::Io:
        break;
    }
    return Utf8ToWide(GetErrnoText(fault.error)) + u"; the file is unchanged";
}

FileReplaceResult Skipped(const std::string& path, WString reason)
{
    FileReplaceResult r;
    r.path = path;
    r.outcome = FileReplaceOutcome::Skipped;
    r.reason = std::move(reason);
    return r;
}

// A copy of a user's file: readable by the user alone.
bool WriteCopy(const std::string& name, std::string_view bytes)
{
    FileHandle fd(OpenFileForWrite(name, OpenMode::CreateNew, 0600));
    if (!fd.IsValid())
        return false;
    const bool ok =
        bytes.empty() || WriteAt(fd.Get(), bytes.data(), bytes.size(), 0) == int64_t(bytes.size());
    if (!ok)
        RemoveFile(name);
    return ok;
}

bool ReadCopy(const std::string& name, std::string& bytes)
{
    RewriteSnapshot s;
    RewriteFault fault;
    return ReadForRewrite(name, UINT64_MAX, s, bytes, fault);
}
} // namespace

// ------------------------------------------------------------- undo

ReplaceUndo::ReplaceUndo(std::string folder, uint64_t capBytes)
    : m_folder(std::move(folder)), m_cap(capBytes), m_available(!m_folder.empty())
{
    if (m_available && !MakeFolder(m_folder, 0700))
        m_available = false;
}

ReplaceUndo::~ReplaceUndo()
{
    for (const Entry& e : m_entries)
        RemoveFile(e.copy);
    if (!m_folder.empty())
        RemoveFolder(m_folder);
}

bool ReplaceUndo::Keep(const std::string& path, std::string_view previous)
{
    if (!m_available)
        return false;
    if (m_used + previous.size() > m_cap)
    {
        m_available = false;
        return false;
    }
    Entry e;
    e.path = path;
    e.copy = m_folder + "/" + std::to_string(m_entries.size());
    if (!WriteCopy(e.copy, previous))
    {
        m_available = false;
        return false;
    }
    m_used += previous.size();
    m_entries.push_back(std::move(e));
    return true;
}

void ReplaceUndo::Replaced(const RewriteSnapshot& after)
{
    if (!m_entries.empty())
        m_entries.back().after = after;
}

void ReplaceUndo::Dropped()
{
    if (m_entries.empty())
        return;
    RemoveFile(m_entries.back().copy);
    m_entries.pop_back();
}

size_t ReplaceUndo::UndoAll(std::vector<FileReplaceResult>& notRestored)
{
    size_t restored = 0;
    if (!m_available)
        return 0;
    for (Entry& e : m_entries)
    {
        if (e.done)
            continue;
        e.done = true;
        std::string previous;
        RewriteFault fault;
        if (!ReadCopy(e.copy, previous))
            notRestored.push_back(Skipped(e.path, u"its previous text could not be read back"));
        else if (!WriteRewrite(e.path, e.after, previous, fault))
            notRestored.push_back(Skipped(
                e.path, fault.kind == RewriteFaultKind::Changed
                            ? WString(u"changed since the replace")
                            : FaultText(fault, ReplaceInFilesOptions())));
        else
            ++restored;
        RemoveFile(e.copy);
    }
    m_available = false;
    return restored;
}

// -------------------------------------------------------- one file

FileReplaceResult ReplaceInFile(const std::string& path, TextReplacer& replacer,
                                const ReplaceInFilesOptions& options, ReplaceUndo* undo)
{
    FileReplaceResult result;
    result.path = path;
    RewriteSnapshot before;
    RewriteFault fault;
    std::string bytes;
    if (!ReadForRewrite(path, options.maxFileBytes, before, bytes, fault))
        return Skipped(path, FaultText(fault, options));

    FileText text;
    switch (DecodeFileText(bytes, options.codePage, options.includeBinary, text))
    {
    case FileTextStatus::Ok:
        break;
    case FileTextStatus::Binary:
        return Skipped(path, u"a binary file");
    case FileTextStatus::Undecodable:
        return Skipped(path, u"its bytes are not valid " +
                                 FileTextEncodingName(text.encoding, text.codePage));
    case FileTextStatus::Unsupported:
        return Skipped(path, u"its encoding is not supported");
    }

    WString replaced;
    // Each UTF-16 unit takes at least one byte.
    const uint64_t count = replacer.Replace(text.text, replaced, size_t(options.maxFileBytes));
    if (replacer.Overflowed())
        return Skipped(path, u"the result would be larger than " +
                                 Number(options.maxFileBytes >> 20) + u" MB");
    if (count == 0)
        return result;
    text.text.clear();
    text.text.shrink_to_fit();
    std::string encoded;
    if (!EncodeFileText(text.encoding, text.codePage, replaced, encoded))
        return Skipped(path, u"the replacement cannot be written in " +
                                 FileTextEncodingName(text.encoding, text.codePage));
    if (encoded.size() > options.maxFileBytes)
        return Skipped(path, u"the result would be larger than " +
                                 Number(options.maxFileBytes >> 20) + u" MB");
    const bool kept = undo && undo->Keep(path, bytes);
    RewriteSnapshot after;
    if (!WriteRewrite(path, before, encoded, fault, &after))
    {
        if (kept)
            undo->Dropped();
        return Skipped(path, FaultText(fault, options));
    }
    if (kept)
        undo->Replaced(after);
    result.outcome = FileReplaceOutcome::Replaced;
    result.matches = count;
    return result;
}

// ------------------------------------------------------- all files

ReplaceAllSummary ReplaceInFiles(const std::vector<std::string>& paths,
                                 const ReplaceInFilesOptions& options, ReplaceUndo* undo,
                                 const std::atomic<bool>& stop, const ReplaceProgress& progress)
{
    ReplaceAllSummary summary;
    summary.filesTotal = paths.size();
    TextReplacer replacer;
    if (!replacer.Prepare(options.request))
    {
        summary.badPattern = true;
        return summary;
    }
    for (const std::string& path : paths)
    {
        if (stop.load())
        {
            summary.stopped = true;
            break;
        }
        FileReplaceResult r = ReplaceInFile(path, replacer, options, undo);
        ++summary.filesDone;
        if (r.outcome == FileReplaceOutcome::Replaced)
        {
            summary.matches += r.matches;
            summary.changed.push_back(path);
        }
        else if (r.outcome == FileReplaceOutcome::Skipped)
            summary.skipped.push_back(std::move(r));
        if (progress)
            progress(summary.filesDone, summary.matches, path);
    }
    return summary;
}

WString FormatReplaceSummary(const ReplaceAllSummary& s, size_t maxLines)
{
    if (s.badPattern)
        return u"The text to find is empty or not a valid expression: nothing was replaced.";
    WString text = Number(s.matches) + (s.matches == 1 ? u" match" : u" matches") +
                   u" replaced in " + Number(s.changed.size()) +
                   (s.changed.size() == 1 ? u" file" : u" files");
    if (!s.skipped.empty())
    {
        text += u"; " + Number(s.skipped.size()) +
                (s.skipped.size() == 1 ? u" file skipped:" : u" files skipped:");
        size_t shown = 0;
        for (const FileReplaceResult& r : s.skipped)
        {
            if (shown++ == maxLines)
            {
                text += u"\n… and " + Number(s.skipped.size() - maxLines) + u" more";
                break;
            }
            text += u"\n" + Utf8ToWide(r.path) + u": " + r.reason;
        }
    }
    else
        text += u".";
    if (s.stopped)
        text += u"\nStopped after " + Number(s.filesDone) + u" of " + Number(s.filesTotal) +
                u" files; the files after it were not looked at.";
    return text;
}
