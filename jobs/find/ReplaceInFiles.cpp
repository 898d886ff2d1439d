/*
 * Replaces the matches of one pattern in a list of files, on several threads, and can put the old
 * bytes back afterwards. ReplaceInFiles hands out file indices to its workers, and each worker
 * runs ReplaceOneFile: read the bytes, pass over a file that cannot match, replace in the UTF-8
 * bytes or in the decoded text, rewrite. With an undo object, Keep stores the old bytes before the
 * write, Replaced or Dropped then records how the write went, and UndoAll restores only the
 * entries marked by Replaced. CheckFileForReplace makes the same kind of decision without writing.
 */
#include "jobs/find/ReplaceInFiles.h"

#include "base/Strings.h"
#include "jobs/find/FileText.h"
#include "jobs/find/TextReplacer.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/StaleTemporaries.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Gives the words shown after a file's path. The options are read only for the limit in the
// TooLarge text.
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
    // The system's reason, where it gave one.
    case RewriteFaultKind::ReadOnlyFs:
        return Utf8ToWide(GetErrnoText(EROFS)) + u"; the file is unchanged";
    case RewriteFaultKind::ReadOnlyFile:
        // EACCES would only say again that permission is missing, so it gets the short text, as
        // does an unset error. Another code, such as EPERM, adds the system's own words.
        return fault.error != 0 && fault.error != EACCES
                   ? u"a read-only file: " + Utf8ToWide(GetErrnoText(fault.error))
                   : WString(u"a read-only file");
    case RewriteFaultKind::Access:
        return Utf8ToWide(GetErrnoText(fault.error != 0 ? fault.error : EACCES)) +
               u"; the file is unchanged";
    case RewriteFaultKind::TooLarge:
        // Whole megabytes, rounded down: the default of 64 << 20 reads as 64 MB, a limit of one
        // and a half megabytes as 1 MB.
        return u"larger than " + UInt64ToStr(options.maxFileBytes >> 20) + u" MB";
    case RewriteFaultKind::HardLinks:
        return u"it has other hard links";
    case RewriteFaultKind::OwnerNotKept:
        return u"its owner could not be kept";
    case RewriteFaultKind::Changed:
        return u"changed by another program meanwhile";
    case RewriteFaultKind::Io:
        break;
    }
    // Reached by Io, and by a kind that has no case above.
    return Utf8ToWide(GetErrnoText(fault.error)) + u"; the file is unchanged";
}

// The match count stays 0, so a skipped file adds nothing to the totals in ReplaceInFiles.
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
    // An empty file needs no write, as creating the copy is enough. A short write counts as a
    // failure: a cut-off copy would later be restored as if it were the whole file.
    const bool ok =
        bytes.empty() || WriteAt(fd.Get(), bytes.data(), bytes.size(), 0) == int64_t(bytes.size());
    if (!ok)
        RemoveFile(name);
    return ok;
}

// Read without a size limit, because the undo does not know the limit the file was first read
// under. The snapshot and the fault are dropped: UndoAll gives one reason for every failure here.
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
    // A folder that was there before is not the undo's: it is neither
    // used nor removed.
    if (m_available && !MakeFolder(m_folder, 0700))
    {
        // With the folder name cleared, the destructor has nothing to remove, and with undo
        // unavailable Keep answers -1 to each call.
        m_available = false;
        m_folder.clear();
    }
}

ReplaceUndo::~ReplaceUndo()
{
    // Goes through all entries, also those whose copy is already gone after Dropped or UndoAll, so
    // a failed removal is ignored. The copies go first, to leave the folder empty for its own
    // removal.
    for (const Entry& e : m_entries)
        RemoveFile(e.copy);
    if (!m_folder.empty())
        RemoveFolder(m_folder);
}

// Works in two steps: the number, the name and the share of the cap are reserved under the lock,
// then the copy is written outside it, so that workers do not wait for each other's disk writes.
// The entry is not marked replaced yet, so UndoAll passes over it until Replaced is called.
int64_t ReplaceUndo::Keep(const std::string& path, std::string_view previous,
                          const RewriteSnapshot& before)
{
    std::string copy;
    int64_t number = -1;
    {
        std::lock_guard lock(m_lock);
        if (!m_available)
            return -1;
        // One file past the cap ends undo for the whole run, not just for that file. With a cap of
        // 100 and 60 used, a file of 50 bytes gets -1, and so does a later one of 10 bytes that
        // would still have fitted.
        if (m_used + previous.size() > m_cap)
        {
            m_available = false;
            return -1;
        }
        m_used += previous.size();
        // The number is the entry's index. Entries are not erased while the object lives, so it
        // stays valid for Replaced and Dropped while other threads add theirs.
        number = int64_t(m_entries.size());
        copy = m_folder + "/" + std::to_string(number);
        m_entries.push_back({path, copy, before, {}, false, false});
    }
    if (!WriteCopy(copy, previous))
    {
        std::lock_guard lock(m_lock);
        // The entry stays in the list, unmarked, because other threads may already hold higher
        // numbers.
        m_available = false;
        return -1;
    }
    return number;
}

void ReplaceUndo::Replaced(int64_t copy, const RewriteSnapshot& after)
{
    std::lock_guard lock(m_lock);
    if (copy >= 0 && size_t(copy) < m_entries.size())
    {
        // This snapshot is what UndoAll hands to WriteRewrite as the state the file must still be
        // in.
        m_entries[size_t(copy)].after = after;
        m_entries[size_t(copy)].replaced = true;
    }
}

// Only the copy is removed. The entry keeps its place, so the other numbers still fit, and as it
// is not marked replaced UndoAll skips it.
void ReplaceUndo::Dropped(int64_t copy)
{
    std::lock_guard lock(m_lock);
    if (copy >= 0 && size_t(copy) < m_entries.size())
        RemoveFile(m_entries[size_t(copy)].copy);
}

size_t ReplaceUndo::UndoAll(std::vector<FileReplaceResult>& notRestored,
                            const std::function<void(size_t done, size_t total)>& progress)
{
    size_t restored = 0;
    if (!m_available)
        return 0;
    // Held until the end, also while progress runs, so the callback must not call Keep, Replaced
    // or Dropped on this object: the mutex is not recursive.
    std::lock_guard lock(m_lock);
    const size_t total = size_t(std::count_if(m_entries.begin(), m_entries.end(),
                                              [](const Entry& e) { return !e.done && e.replaced; }));
    size_t through = 0;
    for (Entry& e : m_entries)
    {
        if (e.done || !e.replaced)
            continue;
        // Told before each file and once more after the loop. For three files it hears (0,3),
        // (1,3), (2,3) and at last (3,3).
        if (progress)
            progress(through++, total);
        // Set before the attempt, so an entry is tried once, whether or not its file can be put
        // back.
        e.done = true;
        std::string previous;
        RewriteFault fault;
        // The write goes through only against the state the replace left (after); a file edited
        // since then comes back as Changed and is named instead of being overwritten. The old
        // snapshot (before) goes along so that the file's times can be put back too.
        if (!ReadCopy(e.copy, previous))
            notRestored.push_back(Skipped(e.path, u"its previous text could not be read back"));
        else if (!WriteRewrite(e.path, e.after, previous, fault, nullptr, &e.before))
            notRestored.push_back(Skipped(
                e.path, fault.kind == RewriteFaultKind::Changed
                            ? WString(u"changed since the replace")
                            : FaultText(fault, ReplaceInFilesOptions())));
        else
            ++restored;
        RemoveFile(e.copy);
    }
    if (progress)
        progress(through, total);
    // The copies are gone by now, so a second call returns 0 at once.
    m_available = false;
    return restored;
}

// -------------------------------------------------------- one file

namespace
{
// UTF-16 and UTF-32 files are always decoded: their bytes do not hold an
// ASCII pattern as it is.
bool StartsWide(std::string_view bytes)
{
    // FF FE begins little-endian UTF-16 and UTF-32 alike, FE FF big-endian UTF-16, and 00 00 FE FF
    // big-endian UTF-32. The last is built with an explicit length, because a plain literal would
    // end at its first zero byte.
    return bytes.size() >= 2 &&
           ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) ||
            (bytes.size() >= 4 && bytes.compare(0, 4, std::string_view("\0\0\xFE\xFF", 4)) == 0));
}

// Files larger than this are not kept in a worker's buffer for the next.
constexpr uint64_t kKeptBufferBytes = uint64_t(1) << 24;

// One file read into buffer; wholeSize (when set) is told the size of a
// file that is read whole, before it is.
FileReplaceResult ReplaceOneFile(const std::string& path, TextReplacer& replacer,
                                 const ReplaceInFilesOptions& options, ReplaceUndo* undo,
                                 RewriteBuffer& buffer,
                                 const std::function<void(uint64_t)>& wholeSize)
{
    // The outcome starts as NoMatch, so each early return of this result means a file passed over
    // without a word, which the summary does not list.
    FileReplaceResult result;
    result.path = path;
    // A temporary file of the program's (one a killed run left, or one a
    // running replace writes) is no file of the user's.
    if (IsProgramTemporary(path))
        return result;
    // Taken with the read and handed to WriteRewrite below, so that a change by another program in
    // between can be noticed.
    RewriteSnapshot before;
    RewriteFault fault;
    // Most files of a tree cannot hold the pattern: their bytes are looked
    // through a piece at a time and they are never read whole nor decoded.
    RewritePrefilter prefilter;
    // The signature can only stand at the start of the file, so it is looked for in the first
    // piece alone.
    prefilter.take = [&replacer](std::string_view piece, bool first)
    { return (first && StartsWide(piece)) || replacer.MayMatchBytes(piece); };
    // A match may lie across the border of two pieces. One that spans 5 bytes has at most 4 of
    // them in the earlier piece, so carrying 4 over is enough to see it whole.
    prefilter.overlap = replacer.BytesAMatchSpans() - 1;
    prefilter.wholeSize = wholeSize;
    std::string_view bytes;
    bool passedOver = false;
    if (!ReadForRewrite(path, options.maxFileBytes, before, buffer, bytes, fault, &prefilter,
                        &passedOver))
    {
        // Folders and links come with the files of a walk: nothing to say.
        if (fault.kind == RewriteFaultKind::Link || fault.kind == RewriteFaultKind::NotRegular)
            return result;
        return Skipped(path, FaultText(fault, options));
    }
    if (passedOver)
        return result;

    std::string encoded;
    uint64_t count = 0;
    // UTF-8 text (most files) is replaced in its bytes where that gives
    // what the decoded text would.
    size_t mark = 0;
    // The first mark bytes are copied to the output and not searched: with mark at 3, the search
    // begins at byte 3 and the result still opens with the file's first three bytes. If either
    // call returns false, the decoded path below sets count and encoded anew.
    const bool direct =
        IsUtf8FileText(bytes, options.includeBinary, mark) &&
        replacer.ReplaceUtf8(bytes.substr(mark), encoded.assign(bytes.substr(0, mark)), count,
                             size_t(options.maxFileBytes));
    // Looked at before the count, since an overflowed result is not complete and must not be
    // written.
    if (direct && replacer.Overflowed())
        return Skipped(path, u"the result would be larger than " +
                                 UInt64ToStr(options.maxFileBytes >> 20) + u" MB");
    if (direct && count == 0)
        return result;
    if (!direct)
    {
        FileText text;
        const FileTextStatus status =
            DecodeFileText(bytes, options.codePage, options.includeBinary, text);
        // No such file is written. The decoded text serves only to decide between silence and a
        // named reason.
        if (status != FileTextStatus::Ok)
        {
            // A file that cannot be changed is named only when it holds a
            // match, looked for in the text as well as it decodes.
            WString reason = u"its encoding is not supported";
            if (status == FileTextStatus::Binary)
            {
                reason = u"a binary file";
                // Decoded again with binary files allowed, to have text to search in.
                DecodeFileText(bytes, options.codePage, true, text);
            }
            else if (status == FileTextStatus::Undecodable)
                reason = u"its bytes are not valid " +
                         FileTextEncodingName(text.encoding, text.codePage);
            size_t s = 0, e = 0;
            if (!replacer.NextMatch(text.text, 0, s, e))
                return result;
            return Skipped(path, std::move(reason));
        }

        // The limit is given in units here, which stops a runaway result early. It does not
        // replace the check of the encoded size further down.
        WString replaced;
        // Each UTF-16 unit takes at least one byte.
        count = replacer.Replace(text.text, replaced, size_t(options.maxFileBytes));
        if (replacer.Overflowed())
            return Skipped(path, u"the result would be larger than " +
                                     UInt64ToStr(options.maxFileBytes >> 20) + u" MB");
        if (count == 0)
            return result;
        // The decoded text is no longer needed. Giving its memory back before encoding avoids
        // holding it along with the replaced text and the encoded bytes; clear alone would keep
        // the allocation.
        text.text.clear();
        text.text.shrink_to_fit();
        // Encoding fails before anything is written, so one character the encoding lacks leaves
        // the whole file as it was.
        if (!EncodeFileText(text.encoding, text.codePage, replaced, encoded))
            return Skipped(path, u"the replacement cannot be written in " +
                                     FileTextEncodingName(text.encoding, text.codePage));
    }
    // Units were counted above, bytes count here: 40 million units pass a limit of 64 million, but
    // take 80 million bytes in UTF-16.
    if (encoded.size() > options.maxFileBytes)
        return Skipped(path, u"the result would be larger than " +
                                 UInt64ToStr(options.maxFileBytes >> 20) + u" MB");
    // Must come before the write, while bytes still holds the old content. A -1 does not stop the
    // replace: the file is rewritten without a way back.
    const int64_t copy = undo ? undo->Keep(path, bytes, before) : -1;
    RewriteSnapshot after;
    if (!WriteRewrite(path, before, encoded, fault, copy >= 0 ? &after : nullptr))
    {
        if (copy >= 0)
            undo->Dropped(copy);
        return Skipped(path, FaultText(fault, options));
    }
    // Marked only after the write succeeded, so UndoAll does not touch a file that was left alone.
    if (copy >= 0)
        undo->Replaced(copy, after);
    result.outcome = FileReplaceOutcome::Replaced;
    result.matches = count;
    return result;
}
} // namespace

// Runs without a memory budget, as no other file is in work, and its buffer lasts for this one
// call.
FileReplaceResult ReplaceInFile(const std::string& path, TextReplacer& replacer,
                                const ReplaceInFilesOptions& options, ReplaceUndo* undo)
{
    RewriteBuffer buffer;
    return ReplaceOneFile(path, replacer, options, undo, buffer, nullptr);
}

// Reads and decodes the whole file and stops at the first match. Whether the replacement fits the
// file's encoding is not looked at here; ReplaceStepSession::Replace tests that for each match.
FileReplaceResult CheckFileForReplace(const std::string& path, TextReplacer& replacer,
                                      const ReplaceInFilesOptions& options, bool plainWriter,
                                      FileText* encoding)
{
    FileReplaceResult result;
    result.path = path;
    RewriteSnapshot before;
    RewriteFault fault;
    std::string bytes;
    if (!ReadForRewrite(path, options.maxFileBytes, before, bytes, fault))
    {
        if (fault.kind == RewriteFaultKind::Link || fault.kind == RewriteFaultKind::NotRegular)
            return result;
        return Skipped(path, FaultText(fault, options));
    }
    FileText text;
    const FileTextStatus status = DecodeFileText(bytes, options.codePage, options.includeBinary, text);
    WString reason;
    // The reason is only noted for now. It is returned after a match was found, so a binary file
    // without one stays unmentioned.
    if (status == FileTextStatus::Binary)
    {
        reason = u"a binary file";
        DecodeFileText(bytes, options.codePage, true, text);
    }
    else if (status == FileTextStatus::Undecodable)
        reason = u"its bytes are not valid " + FileTextEncodingName(text.encoding, text.codePage);
    else if (status != FileTextStatus::Ok)
        reason = u"its encoding is not supported";
    size_t s = 0, e = 0;
    if (!replacer.NextMatch(text.text, 0, s, e))
        return result;
    if (!reason.empty())
        return Skipped(path, std::move(reason));
    if (!CheckRewritable(path, before, plainWriter, fault))
        return Skipped(path, FaultText(fault, options));
    // Hands over the whole decoded text along with the encoding, and is reached only when the
    // answer is Replaced.
    if (encoding)
        *encoding = std::move(text);
    result.outcome = FileReplaceOutcome::Replaced;
    return result;
}

// ------------------------------------------------------- all files

ReplaceAllSummary ReplaceInFiles(const std::vector<std::string>& paths,
                                 const ReplaceInFilesOptions& options, ReplaceUndo* undo,
                                 const std::atomic<bool>& stop, const ReplaceProgress& progress,
                                 const ReplaceStarting& starting)
{
    ReplaceAllSummary summary;
    summary.filesTotal = paths.size();
    {
        // Tries the pattern once before any thread starts. The workers prepare the same request
        // and therefore do not check the result again.
        TextReplacer probe;
        if (!probe.Prepare(options.request))
        {
            summary.badPattern = true;
            return summary;
        }
    }
    // Sized once and not resized, so each worker can write its own element without the lock.
    std::vector<FileReplaceResult> results(paths.size());
    std::vector<char> looked(paths.size(), 0);
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t done = 0;
    uint64_t matches = 0;
    // Each file read whole is held several times over while it is replaced:
    // the files in work at once stay within a quarter of the largest file taken
    // (a larger one runs alone), so many threads never multiply the memory
    // big files take.
    std::condition_variable roomFreed;
    uint64_t inFlight = 0;
    // With the default limit of 64 MB the budget is 16 MB: files of 10 and 5 MB run together, and
    // a third of 3 MB waits. The lower bound of 1 keeps the budget above zero for tiny limits.
    const uint64_t budget = std::max<uint64_t>(options.maxFileBytes / 4, 1);
    auto work = [&]
    {
        // One per worker, as a replacer carries state from call to call, such as what Overflowed
        // reports.
        TextReplacer replacer;
        replacer.Prepare(options.request);
        // Each worker reads into memory of its own, kept from file to file.
        RewriteBuffer buffer;
        for (;;)
        {
            // Tested before an index is taken, so a file once taken is finished and marked as
            // looked at.
            if (stop.load())
                return;
            const size_t i = next++;
            if (i >= paths.size())
                return;
            // Called without the lock, so several workers may be in this callback at the same
            // time.
            if (starting)
                starting(paths[i]);
            // Room is asked for only by a file read whole, after its
            // bytes showed it may hold a match.
            uint64_t taken = 0, read = 0;
            const auto room = [&](uint64_t size)
            {
                read = size;
                // Capped at the budget, or a file larger than it could not be let in at all. A 40
                // MB file takes the full 16 MB and so waits until nothing else is in flight.
                taken = std::min(size, budget);
                std::unique_lock guard(lock);
                roomFreed.wait(guard, [&] { return inFlight == 0 || inFlight + taken <= budget; });
                inFlight += taken;
            };
            results[i] = ReplaceOneFile(paths[i], replacer, options, undo, buffer, room);
            // Memory is given back before the share is returned below, so that a waiting worker
            // does not start while this buffer is still held.
            if (read > kKeptBufferBytes)
                buffer.Release();
            std::lock_guard guard(lock);
            if (taken > 0)
            {
                inFlight -= taken;
                // All are woken, because the waiting files differ in size and a single woken one
                // might still not fit.
                roomFreed.notify_all();
            }
            looked[i] = 1;
            ++done;
            matches += results[i].matches;
            // Called under the lock, which keeps the calls one at a time and the counts rising. A
            // slow callback holds up the other workers.
            if (progress)
                progress(done, matches, paths[i]);
        }
    };
    // hardware_concurrency may answer 0, which the clamp turns into 1. With 8 cores and 3 files
    // there are 3 threads: two started here and the calling one.
    unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
    threads = unsigned(std::clamp<size_t>(threads, 1, std::max<size_t>(paths.size(), 1)));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();

    // All workers have been joined, so the results are read without the lock. Going by index gives
    // the order of paths, whatever order the files were finished in. A stop that came after the
    // last file was taken leaves no gap and is not reported.
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (!looked[i])
        {
            summary.stopped = true;
            continue;
        }
        ++summary.filesDone;
        FileReplaceResult& r = results[i];
        if (r.outcome == FileReplaceOutcome::Replaced)
        {
            summary.matches += r.matches;
            summary.changed.push_back(r.path);
        }
        else if (r.outcome == FileReplaceOutcome::Skipped)
            summary.skipped.push_back(std::move(r));
    }
    summary.stopped = summary.stopped || (stop.load() && summary.filesDone < paths.size());
    return summary;
}

WString FormatReplaceSummary(const ReplaceAllSummary& s, size_t maxLines)
{
    if (s.badPattern)
        return u"The text to find is empty or not a valid expression: nothing was replaced.";
    WString text = UInt64ToStr(s.matches) + (s.matches == 1 ? u" match" : u" matches") +
                   u" replaced in " + UInt64ToStr(s.changed.size()) +
                   (s.changed.size() == 1 ? u" file" : u" files");
    if (!s.skipped.empty())
    {
        text += u"; " + UInt64ToStr(s.skipped.size()) +
                (s.skipped.size() == 1 ? u" file skipped:" : u" files skipped:");
        size_t shown = 0;
        for (const FileReplaceResult& r : s.skipped)
        {
            // With maxLines at 40 and 42 skipped files, 40 are listed and the 41st turn writes
            // that 2 more follow. Exactly 40 files get no such line.
            if (shown++ == maxLines)
            {
                text += u"\n… and " + UInt64ToStr(s.skipped.size() - maxLines) + u" more";
                break;
            }
            text += u"\n" + Utf8ToWide(r.path) + u": " + r.reason;
        }
    }
    else
        text += u".";
    if (s.stopped)
        text += u"\nStopped: " + UInt64ToStr(s.filesDone) + u" of " + UInt64ToStr(s.filesTotal) +
                u" files were looked at; the others are as they were.";
    return text;
}
