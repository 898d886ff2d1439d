/*
 * Steps through the found files one match at a time in a viewer, where the user replaces or passes
 * each match. NextFile looks for the next file worth showing and opens it, SelectMatch remembers
 * what was selected, and Replace or FindNext goes on from there. LeaveFile saves or records the
 * edits before another file is opened. The steps share the session's open file, its last selection
 * and the summary; a step that finds the viewer's text gone moves to the next file.
 */
#include "jobs/find/ReplaceStep.h"

#include "base/Strings.h"
#include "jobs/find/TextReplacer.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace
{
WString Files(size_t n)
{
    return UInt64ToStr(n) + (n == 1 ? u" file" : u" files");
}

// Like a skipped result, but with the number of replacements made, for files whose edits were not
// saved.
FileReplaceResult Named(const std::string& path, uint64_t matches, WString reason)
{
    FileReplaceResult r;
    r.path = path;
    r.outcome = FileReplaceOutcome::Skipped;
    r.matches = matches;
    r.reason = std::move(reason);
    return r;
}

// For 5 files and a maxLines of 2 it writes two lines and then that 3 more follow.
void AppendLines(WString& text, const std::vector<FileReplaceResult>& files, size_t maxLines)
{
    size_t shown = 0;
    for (const FileReplaceResult& r : files)
    {
        if (shown++ == maxLines)
        {
            text += u"\n… and " + UInt64ToStr(files.size() - maxLines) + u" more";
            break;
        }
        text += u"\n" + Utf8ToWide(r.path) + u": " + r.reason;
    }
}
} // namespace

ReplaceStepSession::ReplaceStepSession(std::vector<std::string> paths, ReplaceInFilesOptions options)
    : m_paths(std::move(paths)), m_options(std::move(options))
{
}

// Finds the next match at or after from. afterMatch says that a non-empty match ended at from,
// where an empty one is then refused. With x* on "xab", after the x at 0 to 1 the empty match at 1
// is passed over and the one at 2 is taken.
bool ReplaceStepSession::Match(TextReplacer& replacer, WStringView text, size_t from, bool afterMatch,
                               size_t& start, size_t& end)
{
    const size_t matchEnded = from;
    // Includes the position at the very end, where an empty match can still stand.
    while (from <= text.size())
    {
        if (!replacer.NextMatch(text, from, start, end))
            return false;
        // No empty match where a match just ended, as Replace All has it.
        if (!(afterMatch && start == end && start == matchEnded))
            return true;
        ++from;
    }
    return false;
}

StepResult ReplaceStepSession::SelectFrom(IReplaceStepViewer& viewer, TextReplacer& replacer,
                                          WStringView text, size_t from, bool afterMatch)
{
    size_t start = 0, end = 0;
    if (Match(replacer, text, from, afterMatch, start, end))
        return SelectMatch(viewer, start, end);
    // The file must be left before the next is opened, as LeaveFile works on the file the viewer
    // shows now.
    LeaveFile(viewer);
    return NextFile(viewer, replacer);
}

StepResult ReplaceStepSession::SelectMatch(IReplaceStepViewer& viewer, size_t start, size_t end)
{
    viewer.Select(start, end);
    // FindNext compares the viewer's selection with these values to tell whether the user has
    // moved since.
    m_selected = true;
    m_selStart = start;
    m_selEnd = end;
    return StepResult::Selected;
}

StepResult ReplaceStepSession::NextFile(IReplaceStepViewer& viewer, TextReplacer& replacer)
{
    // The index moves on before the file is looked at, so a file is offered once, even when it
    // cannot be opened.
    while (m_next < m_paths.size())
    {
        const std::string& path = m_paths[m_next++];
        FileText encoding;
        // The viewer's save hands on no owner: a file that needs one is
        // left alone.
        const FileReplaceResult look = CheckFileForReplace(path, replacer, m_options, true, &encoding);
        if (look.outcome == FileReplaceOutcome::NoMatch)
            continue;
        if (look.outcome == FileReplaceOutcome::Skipped)
        {
            m_summary.skipped.push_back(look);
            continue;
        }
        WString reason;
        if (!viewer.OpenFile(path, reason))
        {
            m_summary.skipped.push_back(Named(path, 0, std::move(reason)));
            continue;
        }
        m_open = true;
        m_current = path;
        // Without a snapshot the one of the previous file must not stay, or LeaveFile would
        // compare with the wrong file.
        if (!TakeRewriteSnapshot(path, m_shown))
            m_shown = {};
        // Kept for Replace, which tests each replacement against this encoding.
        m_encoding = encoding.encoding;
        m_codePage = encoding.codePage;
        m_replacedHere = 0;
        m_selected = false;
        // The viewer may read the text otherwise than the look did (or the
        // file changed meanwhile): its own text decides.
        WString text;
        size_t start = 0, end = 0;
        TextReplacer fresh;
        if (viewer.GetText(text) && fresh.Prepare(m_options.request) &&
            Match(fresh, text, 0, false, start, end))
            return SelectMatch(viewer, start, end);
        // Nothing was replaced here, and a file the viewer reports as unmodified gets no entry in
        // the summary.
        LeaveFile(viewer);
    }
    return StepResult::EndOfFiles;
}

void ReplaceStepSession::LeaveFile(IReplaceStepViewer& viewer)
{
    if (!m_open)
        return;
    // Cleared first, so that a second call, such as Finish after the last file, does nothing.
    m_open = false;
    m_selected = false;
    if (!viewer.IsModified())
        return;
    if (!m_saveOnMove)
    {
        m_summary.unsaved.push_back(Named(m_current, m_replacedHere, u"left unsaved in its viewer"));
        return;
    }
    // What another program wrote since the viewer read the file is not
    // written over.
    RewriteSnapshot now;
    // A file that can no longer be looked at counts as changed, and is not saved over either.
    if (!TakeRewriteSnapshot(m_current, now) || !now.SameContentAs(m_shown))
    {
        m_summary.unsaved.push_back(Named(
            m_current, m_replacedHere,
            u"changed by another program since it was shown: its edits are left unsaved in its viewer"));
        return;
    }
    if (!viewer.Save())
    {
        m_summary.unsaved.push_back(
            Named(m_current, m_replacedHere, u"could not be saved: its edits are left in its viewer"));
        return;
    }
    m_summary.saved.push_back(m_current);
}

StepResult ReplaceStepSession::FindNext(IReplaceStepViewer& viewer)
{
    m_refusal.clear();
    TextReplacer replacer;
    if (!replacer.Prepare(m_options.request))
        return StepResult::BadPattern;
    WString text;
    if (!m_open)
        return NextFile(viewer, replacer);
    if (!viewer.GetText(text))
    {
        // Its window is gone (and asked about its edits itself).
        m_open = false;
        return NextFile(viewer, replacer);
    }
    uint64_t start = 0, end = 0;
    viewer.GetSelection(start, end);
    // From the match selected last, or from where the user put the caret.
    const bool same = m_selected && start == m_selStart && end == m_selEnd;
    // An empty match would be found again at its own place: one at 7 continues from 8, while a
    // match from 3 to 7 continues from 7.
    const uint64_t from = same && start == end ? end + 1 : end;
    // Happens after an empty match at the very end of the text.
    if (from > text.size())
    {
        LeaveFile(viewer);
        return NextFile(viewer, replacer);
    }
    return SelectFrom(viewer, replacer, text, size_t(from), same && end > start);
}

// Replaces only when the selection is exactly a match. Otherwise the step just selects the next
// one, so the user sees a match before it is changed.
StepResult ReplaceStepSession::Replace(IReplaceStepViewer& viewer)
{
    m_refusal.clear();
    TextReplacer replacer;
    if (!replacer.Prepare(m_options.request))
        return StepResult::BadPattern;
    WString text;
    if (m_open && !viewer.GetText(text))
        m_open = false;
    if (!m_open)
        return NextFile(viewer, replacer);
    uint64_t start = 0, end = 0;
    viewer.GetSelection(start, end);
    size_t matchStart = 0, matchEnd = 0;
    // Searched again instead of relying on the remembered selection, since the user may have
    // edited the text. It also sets up the replacer for AppendReplacement below.
    const bool isMatch = start <= text.size() &&
                         replacer.NextMatch(text, size_t(start), matchStart, matchEnd) &&
                         matchStart == start && matchEnd == end;
    if (!isMatch)
    {
        TextReplacer fresh;
        fresh.Prepare(m_options.request);
        return SelectFrom(viewer, fresh, text, size_t(std::min<uint64_t>(start, text.size())), false);
    }
    WString with;
    // Takes no position: it works from the match found last, so no other search may run on this
    // replacer in between.
    replacer.AppendReplacement(text, with);
    std::string encoded;
    // Only success matters; the bytes are dropped. Testing before the edit keeps out a character
    // that the file could not be saved with.
    if (!EncodeFileText(m_encoding, m_codePage, with, encoded))
    {
        m_refusal = u"The replacement cannot be written in " +
                    FileTextEncodingName(m_encoding, m_codePage) + u": the match is left as it is.";
        return StepResult::Refused;
    }
    if (!viewer.ReplaceRange(start, end, with))
    {
        m_refusal = u"The editor did not take the replacement (its encoding lacks a character of "
                    u"it, it is read-only, or it is still reading a large file): the match is left "
                    u"as it is.";
        return StepResult::Refused;
    }
    // Counted only once the editor took the text, so a refused match changes no total.
    ++m_replacedHere;
    ++m_summary.matches;
    m_selected = false;
    if (!viewer.GetText(text))
    {
        m_open = false;
        return NextFile(viewer, replacer);
    }
    // An empty match moves on by one character, which is kept; no empty
    // match is taken right where a replaced one ended.
    const size_t from = size_t(start) + with.size() + (end == start ? 1 : 0);
    // A match from 10 to 13 replaced by 5 units goes on at 15, so the new text is not searched. An
    // empty match at 10 replaced by 2 goes on at 13, past the unit that followed it.
    TextReplacer fresh;
    fresh.Prepare(m_options.request);
    if (from > text.size())
    {
        LeaveFile(viewer);
        return NextFile(viewer, fresh);
    }
    return SelectFrom(viewer, fresh, text, from, end > start);
}

StepResult ReplaceStepSession::SkipFile(IReplaceStepViewer& viewer)
{
    m_refusal.clear();
    TextReplacer replacer;
    if (!replacer.Prepare(m_options.request))
        return StepResult::BadPattern;
    // Passes over the remaining matches only: replacements already made in this file are saved or
    // recorded as on any move.
    LeaveFile(viewer);
    return NextFile(viewer, replacer);
}

void ReplaceStepSession::Finish(IReplaceStepViewer& viewer)
{
    LeaveFile(viewer);
    // Leaves no file to open, so a later step ends with EndOfFiles.
    m_next = m_paths.size();
}

// The match count includes replacements in files that were not saved. maxLines holds for each of
// the two lists by itself.
WString FormatStepEnd(const ReplaceStepSummary& s, size_t maxLines)
{
    WString text = u"No more matches: the end of the found files was reached.\n" +
                   UInt64ToStr(s.matches) + (s.matches == 1 ? u" match" : u" matches") +
                   u" replaced; " + Files(s.saved.size()) + u" saved.";
    if (!s.unsaved.empty())
    {
        text += u"\n" + Files(s.unsaved.size()) + u" not saved:";
        AppendLines(text, s.unsaved, maxLines);
    }
    if (!s.skipped.empty())
    {
        text += u"\n" + Files(s.skipped.size()) + u" skipped:";
        AppendLines(text, s.skipped, maxLines);
    }
    return text;
}
