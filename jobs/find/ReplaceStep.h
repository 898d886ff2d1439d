// Replace in Files one match at a time: Find Next, Replace and Skip File
// step through the files of the search's walk, in its order. Each file that
// holds a match is shown in a text viewer of its own with the match
// selected; Replace puts the replacement in the viewer's text (an edit the
// user may undo there) and selects the next match. Matches are found as
// Replace All finds them (TextReplacer), in the viewer's text as it is now.
//
// Only files Replace All would change are stepped into; the others that hold
// a match are named with the reason at the end. Each file is looked at when
// the session comes to it, so a file changed since the walk is searched as
// it is now. When the session moves past a file, its edits are saved through
// the viewer (unless the file changed on disk since it was shown), or left
// unsaved in its viewer, as the user chose.
//
//   ReplaceStepSession session(paths, options);
//   if (session.FindNext(viewer) == StepResult::EndOfFiles)
//       message = FormatStepEnd(session.GetSummary());
#pragma once

#include "jobs/find/FileText.h"
#include "jobs/find/ReplaceInFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// The text viewer a session works in: the file shown last.
class IReplaceStepViewer
{
public:
    // Shows the file in an editable text viewer that holds the file's own
    // bytes (not a filter's text of them); false, with the reason, when it
    // cannot.
    virtual bool OpenFile(const std::string& path, WString& reason) = 0;
    // The text shown now, edits included; false when the viewer is gone.
    virtual bool GetText(WString& text) = 0;
    // The selection, start <= end, in the text's UTF-16 units.
    virtual void GetSelection(uint64_t& start, uint64_t& end) = 0;
    // Selects the range and brings it into view.
    virtual void Select(uint64_t start, uint64_t end) = 0;
    // Replaces [start, end) by text as one edit; false when the viewer
    // refused.
    virtual bool ReplaceRange(uint64_t start, uint64_t end, const WString& text) = 0;
    virtual bool IsModified() = 0;
    // The viewer's own save of its file; false when it was not saved.
    virtual bool Save() = 0;

protected:
    ~IReplaceStepViewer() = default;
};

enum class StepResult
{
    Selected,   // a match is selected
    EndOfFiles, // no match is left in the files after it
    BadPattern, // nothing to find, or not a valid expression
    Refused     // the replacement was not made: GetRefusal() says why
};

struct ReplaceStepSummary
{
    uint64_t matches = 0;              // replaced by the session
    std::vector<std::string> saved;    // files saved as the session moved on
    std::vector<FileReplaceResult> unsaved; // edited files left unsaved, and why
    std::vector<FileReplaceResult> skipped; // files with a match not stepped into
};

class ReplaceStepSession
{
public:
    ReplaceStepSession(std::vector<std::string> paths, ReplaceInFilesOptions options);

    // The texts and options as the dialog holds them at each press.
    void SetRequest(const FindReplaceRequest& request) { m_options.request = request; }
    // Whether a file's edits are saved when the session moves past it.
    void SetSaveOnMove(bool save) { m_saveOnMove = save; }

    // Selects the match after the selection, else the first match of the
    // next file that holds one.
    StepResult FindNext(IReplaceStepViewer& viewer);
    // Replaces the selected match and selects the next one; a selection that
    // is no match is not replaced: the next match is selected instead.
    StepResult Replace(IReplaceStepViewer& viewer);
    // Leaves the rest of this file and selects the first match of the next.
    StepResult SkipFile(IReplaceStepViewer& viewer);
    // Leaves the file shown as moving on would (the session then ends).
    void Finish(IReplaceStepViewer& viewer);

    bool HasFile() const { return m_open; }
    const std::string& GetCurrentFile() const { return m_current; }
    bool IsAtEnd() const { return m_next >= m_paths.size() && !m_open; }
    const ReplaceStepSummary& GetSummary() const { return m_summary; }
    const WString& GetRefusal() const { return m_refusal; }

private:
    // The first match at or after from, passing over an empty one at from
    // when a non-empty match ended there.
    bool Match(TextReplacer& replacer, WStringView text, size_t from, bool afterMatch,
               size_t& start, size_t& end);
    // Selects the first match at or after from in the file shown, else moves
    // on to the next file.
    StepResult SelectFrom(IReplaceStepViewer& viewer, TextReplacer& replacer, WStringView text,
                          size_t from, bool afterMatch);
    StepResult NextFile(IReplaceStepViewer& viewer, TextReplacer& replacer);
    StepResult SelectMatch(IReplaceStepViewer& viewer, size_t start, size_t end);
    void LeaveFile(IReplaceStepViewer& viewer);

    std::vector<std::string> m_paths;
    ReplaceInFilesOptions m_options;
    bool m_saveOnMove = true;
    size_t m_next = 0; // the next file of the walk to look at
    bool m_open = false;
    std::string m_current;
    RewriteSnapshot m_shown; // the file as its viewer read it
    // The encoding the file's replacements must be written in.
    FileTextEncoding m_encoding = FileTextEncoding::Utf8;
    uint32_t m_codePage = 0;
    uint64_t m_replacedHere = 0;
    // The match selected last: a selection the user left as it was.
    bool m_selected = false;
    uint64_t m_selStart = 0;
    uint64_t m_selEnd = 0;
    WString m_refusal;
    ReplaceStepSummary m_summary;
};

// The message at the end of the files: that no match is left, what was
// replaced and saved, the files left unsaved and the files skipped (at most
// maxLines of each, then how many more).
WString FormatStepEnd(const ReplaceStepSummary& summary, size_t maxLines = 40);
