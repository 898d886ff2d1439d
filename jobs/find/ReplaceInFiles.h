// Replace in Files without a window: every match in a list of files is
// replaced, one file at a time, each file rewritten through a temporary
// file in its own folder (platform/RewriteCalls.h) in the encoding it was
// read in (FileText.h). A file that cannot be changed safely is left as it
// was and named, with the reason, in the summary.
//
// The previous bytes of each replaced file can be kept in a folder of the
// user's cache (ReplaceUndo) so that "Undo all" puts them back, as long as
// the file is still as the replace left it; the files get back their
// modification times too.
//
//   ReplaceUndo undo(folder, kUndoCap);
//   ReplaceAllSummary s = ReplaceInFiles(paths, options, &undo, stop, progress);
//   message = FormatReplaceSummary(s);
#pragma once

#include "base/FindReplaceRequest.h"
#include "platform/RewriteCalls.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TextReplacer;
struct FileText;

struct ReplaceInFilesOptions
{
    FindReplaceRequest request;
    uint32_t codePage = 1252; // the 8-bit page files without UTF-8 are read in
    bool includeBinary = false;
    // Files above it are not read; results above it are not written.
    uint64_t maxFileBytes = uint64_t(64) << 20;
    // Files replaced at the same time (0: one per core).
    unsigned threads = 0;
};

enum class FileReplaceOutcome
{
    Replaced,
    NoMatch,
    Skipped
};

struct FileReplaceResult
{
    std::string path;
    FileReplaceOutcome outcome = FileReplaceOutcome::NoMatch;
    uint64_t matches = 0;
    WString reason; // why a file was skipped
};

// The previous bytes of replaced files, in files of their own (0600) in a
// private folder, within a cap on their total size. The folder goes when
// the object goes.
class ReplaceUndo
{
public:
    // folder: a new folder of the user's (made 0700 here; empty: no undo).
    ReplaceUndo(std::string folder, uint64_t capBytes);
    ~ReplaceUndo();
    ReplaceUndo(const ReplaceUndo&) = delete;
    ReplaceUndo& operator=(const ReplaceUndo&) = delete;

    // Called before a file is rewritten, with the file as it was read
    // (before: its times come back with its bytes); -1 (and undo no longer
    // available) past the cap or when the copy cannot be kept, else the
    // copy's number. Safe to call from several threads.
    int64_t Keep(const std::string& path, std::string_view previous, const RewriteSnapshot& before);
    // The file of that copy now holds the new text.
    void Replaced(int64_t copy, const RewriteSnapshot& after);
    // The file of that copy was not rewritten after all.
    void Dropped(int64_t copy);
    bool IsAvailable() const { return m_available; }
    bool IsEmpty() const { return m_entries.empty(); }
    // Puts back every file still as the replace left it; the others are
    // named in notRestored (with the reason). Undo is then used up.
    // progress hears (files gone through, files to put back) after each.
    size_t UndoAll(std::vector<FileReplaceResult>& notRestored,
                   const std::function<void(size_t done, size_t total)>& progress = {});

private:
    struct Entry
    {
        std::string path;
        std::string copy;
        RewriteSnapshot before;
        RewriteSnapshot after;
        bool replaced = false;
        bool done = false;
    };
    std::mutex m_lock;
    std::string m_folder;
    uint64_t m_cap;
    uint64_t m_used = 0;
    bool m_available;
    std::vector<Entry> m_entries;
};

// One file. The file is read as it is now, so a file changed since the
// search is searched again.
FileReplaceResult ReplaceInFile(const std::string& path, TextReplacer& replacer,
                                const ReplaceInFilesOptions& options, ReplaceUndo* undo);

// Whether ReplaceInFile would change the file, looked at without changing
// it: NoMatch for a file without a match (or one passed over without a
// word), Skipped with the reason for one it would leave as it is, and
// Replaced (no matches counted) for one it would rewrite. With plainWriter
// the file is to be written by a writer that hands on no owner (the
// viewer's save), which it must then not need. encoding receives the text's
// encoding.
FileReplaceResult CheckFileForReplace(const std::string& path, TextReplacer& replacer,
                                      const ReplaceInFilesOptions& options, bool plainWriter,
                                      FileText* encoding = nullptr);

struct ReplaceAllSummary
{
    uint64_t matches = 0;
    size_t filesDone = 0; // files looked at
    size_t filesTotal = 0;
    bool stopped = false;
    bool badPattern = false;
    std::vector<std::string> changed;
    std::vector<FileReplaceResult> skipped;
};

// Called after each file (from the thread that did it, one call at a time):
// files done so far, matches replaced so far, and the file just done.
using ReplaceProgress = std::function<void(size_t done, uint64_t matches, const std::string& path)>;
// Called as a file is begun (from the thread that takes it).
using ReplaceStarting = std::function<void(const std::string& path)>;

// Every file, on options.threads threads; the summary keeps the files'
// order. A stop ends after the files being replaced.
ReplaceAllSummary ReplaceInFiles(const std::vector<std::string>& paths,
                                 const ReplaceInFilesOptions& options, ReplaceUndo* undo,
                                 const std::atomic<bool>& stop, const ReplaceProgress& progress,
                                 const ReplaceStarting& starting = nullptr);

// "412 matches replaced in 37 files; 2 files skipped: …", one line per
// skipped file after it (at most maxLines, then how many more).
WString FormatReplaceSummary(const ReplaceAllSummary& summary, size_t maxLines = 40);
