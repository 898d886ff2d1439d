// Editing: the three primitives (insert text, delete forward, delete
// backward) with the insert and overwrite rules, typed characters, the
// editing keys, undo and redo, and the clipboard commands built on them.
#include "viewers/textview/TextViewCore.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/VirtualKeys.h"
#include "viewers/textview/DocumentSearch.h"

#include <algorithm>
#include <vector>

namespace
{
// UTF-16 units that fit the document's 256-byte encoding step in any format.
constexpr uint64_t kOneStepChars = 64;
constexpr WORD kKeyF10 = VK_F1 + 9;
constexpr WORD kKeyF11 = VK_F1 + 10;
} // namespace

void TextViewCore::AfterEdit(bool trailing)
{
    m_selAnchor = m_selEnd = m_nCursorOffset;
    Refresh();
    ComputeCaretX(trailing);
    KeepCaretVisible(m_caretX, m_caretLine);
    Redraw();
    PlaceCaret();
}

uint64_t TextViewCore::InsertText(const WChar* text, uint64_t count)
{
    if (m_editMode == 0 || count == 0 || !text)
        return 0;
    EditSequence& seq = m_pTextDoc->GetSequence();
    const uint64_t from = std::min(m_selAnchor, m_selEnd);
    const uint64_t selected = std::max(m_selAnchor, m_selEnd) - from;
    uint64_t at = m_nCursorOffset;
    uint64_t erase = 0;
    if (selected != 0)
    {
        at = from;
        erase = selected;
    }
    else if (m_editMode == 2)
    {
        // Overwrite replaces within the line: never its line break.
        LineSpan span;
        WString line;
        std::vector<uint8_t> classes;
        uint64_t length = 0;
        if (ReadLine(m_caretLine, span, line, classes, length))
        {
            const uint64_t index = at - span.charStart;
            const uint64_t left = index < length ? length - index : 0;
            if (count == 1 && left > 0)
            {
                uint64_t next = index + 1;
                while (next < length && !(classes[size_t(next)] & kCharStop))
                    ++next;
                erase = next - index;
            }
            else
                erase = std::min(count, left);
        }
    }
    if (count <= kOneStepChars)
    {
        // Typing: a text short enough to be encoded in one step is one
        // replace, and replaces after one another merge into one undo step.
        if (m_pTextDoc->ReplaceAt(at, text, count, erase) == 0)
            return 0;
    }
    else
    {
        // A long text is encoded in several steps, each of which a replace
        // would make an undo step of its own: an erase and the insert
        // (whose steps merge into one event) make one group instead, so a
        // paste of any size is one undo step.
        seq.BeginGroup();
        const bool erased = erase == 0 || m_pTextDoc->EraseAt(at, erase) != 0;
        const uint64_t inserted =
            erased ? m_pTextDoc->InsertText(m_pTextDoc->CharsToBytes(at), text, count) : 0;
        seq.EndGroup();
        if (inserted == 0)
        {
            if (erase != 0 && erased)
            {
                // Nothing may be lost: the erased text comes back.
                uint64_t start = 0;
                uint64_t end = 0;
                m_pTextDoc->Undo(start, end);
            }
            return 0;
        }
    }
    m_pTextDoc->UpdateLineIndex(at, erase, count, text);
    m_nCursorOffset = at + count;
    AfterEdit(false);
    Notify(TVN_SELCHANGE);
    Notify(TVN_CHANGE);
    return count;
}

bool TextViewCore::EraseRange(uint64_t at, uint64_t count)
{
    if (count != 0 && m_pTextDoc->EraseAt(at, count) == 0)
        return false;
    m_nCursorOffset = at;
    if (count == 0)
    {
        AfterEdit(false);
        return true;
    }
    m_pTextDoc->UpdateLineIndex(at, count, 0, nullptr);
    AfterEdit(false);
    Notify(TVN_CHANGE);
    return true;
}

bool TextViewCore::DeleteSelection()
{
    const uint64_t from = std::min(m_selAnchor, m_selEnd);
    const uint64_t selected = std::max(m_selAnchor, m_selEnd) - from;
    if (selected == 0)
        return false;
    // Deleting a selection ends the undo step: typing after it is another.
    EraseRange(from, selected);
    m_pTextDoc->GetSequence().BreakMerge();
    return true;
}

uint64_t TextViewCore::DeleteForward()
{
    if (m_editMode == 0)
        return 0;
    if (DeleteSelection())
        return 1;
    const uint64_t at = m_nCursorOffset;
    CharRight();
    const uint64_t to = std::max(at, m_nCursorOffset);
    m_nCursorOffset = at;
    m_movedToNextLine = false;
    EraseRange(at, to - at);
    return 1;
}

uint64_t TextViewCore::DeleteBackward()
{
    VARKEL_ASSERT(m_nCursorOffset <= m_pTextDoc->size());
    if (m_editMode == 0)
        return 0;
    if (DeleteSelection())
        return 1;
    const uint64_t at = m_nCursorOffset;
    if (at == 0)
        return 1; // nothing changed: the parent is not told of a change
    const uint64_t start = CharLeft() ? m_nCursorOffset : at - 1;
    m_movedToPrevLine = false;
    EraseRange(start, at - start);
    VARKEL_ASSERT(m_nCursorOffset <= m_pTextDoc->size());
    return 1;
}

LRESULT TextViewCore::UndoRedo(bool redo)
{
    if (m_editMode == 0)
        return 0;
    const uint64_t before = DocumentEnd();
    uint64_t start = 0;
    uint64_t end = 0;
    if (!(redo ? m_pTextDoc->Redo(start, end) : m_pTextDoc->Undo(start, end)))
        return 0;
    // The index is patched over what changed, as after an edit: rebuilding
    // it would stop the window on a large file.
    const uint64_t after = DocumentEnd();
    const uint64_t inserted = end - start;
    const uint64_t removed = before + inserted >= after ? before + inserted - after : 0;
    m_pTextDoc->UpdateLineIndex(start, removed, inserted, nullptr);
    m_nCursorOffset = end;
    Refresh();
    m_selAnchor = start;
    m_selEnd = end;
    ComputeCaretX(end > start);
    KeepCaretVisible(m_caretX, m_caretLine);
    Redraw();
    PlaceCaret();
    Notify(TVN_CHANGE);
    return 1;
}

bool TextViewCore::TypeChar(WChar c, bool shift)
{
    if ((c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31))
        return false;
    if (c == u'\t' && m_selAnchor != m_selEnd)
    {
        // Over a selection Tab indents its lines and Shift+Tab unindents.
        return IndentSelection(!shift) != 0;
    }
    if (c == u'\r')
    {
        static const WChar kCrLf[] = {u'\r', u'\n'};
        const bool done = InsertText(kCrLf, 2) != 0;
        m_pTextDoc->GetSequence().BreakMerge();
        return done;
    }
    const bool done = InsertText(&c, 1) != 0;
    if (c == u'\n')
        m_pTextDoc->GetSequence().BreakMerge();
    return done;
}

LRESULT TextViewCore::Copy()
{
    WString text;
    const uint64_t length = SelectionLength(&text);
    if (length == 0 || length > kMaxClipboardChars || text.empty())
        return 0;
    return SetClipboardText(text) ? LRESULT(length) : 0;
}

LRESULT TextViewCore::Cut()
{
    if (m_editMode == 0 || m_selAnchor == m_selEnd)
        return 0;
    const LRESULT copied = Copy();
    if (copied == 0)
        return 0;
    DeleteForward();
    return copied;
}

LRESULT TextViewCore::Paste()
{
    WString text;
    if (m_editMode == 0 || !GetClipboardText(text))
        return 0;
    // Clipboard text ends at its first NUL.
    const size_t nul = text.find(WChar(0));
    if (nul != WString::npos)
        text.resize(nul);
    if (text.empty())
        return 0;
    const uint64_t inserted = InsertText(text.data(), text.size());
    if (inserted > 1)
        m_pTextDoc->GetSequence().BreakMerge();
    return LRESULT(inserted);
}

bool TextViewCore::EditKeyDown(WORD key, bool ctrl, bool shift)
{
    switch (key)
    {
    case VK_BACK:
        DeleteBackward();
        return true;
    case VK_DELETE:
        if (shift)
            Cut();
        else
            DeleteForward();
        return true;
    case VK_INSERT:
        if (ctrl)
            Copy();
        else if (shift)
            Paste();
        else if (m_editMode != 0)
        {
            m_editMode = m_editMode == 1 ? 2 : 1;
            Notify(TVN_MODECHANGE);
        }
        return true;
    case 'Y':
    case kKeyF10:
        if (ctrl)
            UndoRedo(true);
        return true;
    case 'Z':
    case kKeyF11:
        if (ctrl)
            UndoRedo(false);
        return true;
    default:
        return false;
    }
}

std::vector<TextViewMenuItem> TextViewCore::BuiltinMenuItems()
{
    const EditSequence& seq = m_pTextDoc->GetSequence();
    const bool editable = m_editMode != 0;
    const bool selected = m_selAnchor != m_selEnd;
    return {
        {WM_UNDO, u"&Undo", seq.CanUndo()},
        {WM_USER + 15, u"&Redo", seq.CanRedo()},
        {},
        {WM_CUT, u"Cu&t", editable && selected},
        {WM_COPY, u"&Copy", selected},
        {WM_PASTE, u"&Paste", editable && ClipboardHasText()},
        {WM_CLEAR, u"&Delete", editable && selected},
        {},
        {WM_USER + 19, u"&Select All", true},
        {},
        {WM_USER + 7, u"&Right to left Reading order", true},
        {WM_USER + 8, u"&Show Unicode control characters", true},
    };
}

void TextViewCore::RunBuiltinMenuItem(UINT id)
{
    // The last two items share their numbers with the option-test and
    // caret-width messages; they must not act as those. The layout already
    // follows the bidirectional algorithm, so reading order has nothing to
    // do; the other item switches the control characters between names and
    // the mode the control had.
    if (id == WM_USER + 7)
        return;
    if (id == WM_USER + 8)
    {
        if (m_displayMode == TVD_NAME)
            SetDisplayMode(m_displayModeBeforeNames == TVD_NAME ? TVD_HIDDEN
                                                                : m_displayModeBeforeNames);
        else
        {
            m_displayModeBeforeNames = m_displayMode;
            SetDisplayMode(TVD_NAME);
        }
        return;
    }
    bool handled = false;
    Dispatch(id, 0, 0, handled);
}

LRESULT TextViewCore::IndentSelection(bool indent)
{
    if (m_editMode == 0 || LineCount() == 0)
        return 0;
    const uint64_t first = m_pTextDoc->LineOfOffset(std::min(m_selAnchor, m_selEnd));
    const uint64_t last = m_pTextDoc->LineOfOffset(std::max(m_selAnchor, m_selEnd));
    if (first == TextDocument::kNoLine || last == TextDocument::kNoLine)
        return 0;
    EditSequence& seq = m_pTextDoc->GetSequence();
    seq.BeginGroup();
    static const WChar kTab = u'\t';
    for (uint64_t line = first; line <= last; ++line)
    {
        LineSpan span;
        if (!m_pTextDoc->LineFromNumber(line, span))
            break;
        const uint64_t p = span.charStart;
        if (indent)
        {
            if (m_pTextDoc->ReplaceAt(p, &kTab, 1, 0) == 0)
                break;
            for (uint64_t* at : {&m_selAnchor, &m_selEnd, &m_nCursorOffset})
                if (*at >= p)
                    ++*at;
            m_pTextDoc->UpdateLineIndex(p, 0, 1, &kTab);
        }
        else
        {
            WString head;
            ReadLineText(line, span, head);
            if (head.empty() || head[0] != u'\t' || m_pTextDoc->EraseAt(p, 1) == 0)
                continue;
            for (uint64_t* at : {&m_selAnchor, &m_selEnd, &m_nCursorOffset})
                if (*at > p)
                    --*at;
            m_pTextDoc->UpdateLineIndex(p, 1, 0, nullptr);
        }
    }
    seq.EndGroup();
    seq.BreakMerge();
    Refresh();
    ComputeCaretX(false);
    Redraw();
    PlaceCaret();
    Notify(TVN_SELCHANGE);
    Notify(TVN_CHANGE);
    return 1;
}

LRESULT TextViewCore::ChangeCase(bool upper)
{
    if (m_editMode == 0 || m_selAnchor == m_selEnd)
        return 0;
    WString text;
    const uint64_t length = SelectionLength(&text);
    if (length == 0 || text.size() != length)
        return 0;
    if (upper)
        MakeUpper(text);
    else
        MakeLower(text);
    const uint64_t from = std::min(m_selAnchor, m_selEnd);
    if (m_pTextDoc->ReplaceAt(from, text.data(), text.size(), length) == 0)
        return 0;
    m_pTextDoc->UpdateLineIndex(from, length, text.size(), text.data());
    m_pTextDoc->GetSequence().BreakMerge();
    Refresh();
    Redraw();
    Notify(TVN_CHANGE);
    return 1;
}

LRESULT TextViewCore::InsertAtStart(const WString& text)
{
    m_selAnchor = m_selEnd = m_nCursorOffset = 0;
    ComputeCaretX(false);
    if (!text.empty())
        InsertText(text.data(), text.size());
    return 1;
}

void TextViewCore::ApplySearchSelection(const DocumentSearchResult& found)
{
    m_selAnchor = found.selection.anchor;
    m_selEnd = found.selection.selectionEnd;
    m_nCursorOffset = std::min(found.selection.caret, DocumentEnd());
    ComputeCaretX(m_selEnd > m_selAnchor);
    KeepCaretVisible(m_caretX, m_caretLine);
    DropLayouts();
    Redraw();
    PlaceCaret();
}

LRESULT TextViewCore::JumpToTerm(bool next)
{
    const TextSelection current{m_selAnchor, m_selEnd, m_nCursorOffset};
    const DocumentSearchResult found =
        next ? DocumentNextTerm(*m_pTextDoc, current) : DocumentPreviousTerm(*m_pTextDoc, current);
    if (found.select)
        ApplySearchSelection(found);
    return found.result ? 1 : 0;
}

LRESULT TextViewCore::Find(FindReplaceRequest& request, uint64_t* length)
{
    const TextSelection current{m_selAnchor, m_selEnd, m_nCursorOffset};
    const DocumentSearchResult found = DocumentFind(*m_pTextDoc, request, current);
    if (found.select)
        ApplySearchSelection(found);
    if (found.found && length)
        *length = found.matchEnd - found.matchStart;
    return found.result ? 1 : 0;
}

LRESULT TextViewCore::Replace(FindReplaceRequest& request, bool all)
{
    if (m_editMode == 0)
        return 0;
    const TextSelection current{m_selAnchor, m_selEnd, m_nCursorOffset};
    const DocumentSearchResult found = all ? DocumentReplaceAll(*m_pTextDoc, request, current)
                                           : DocumentReplaceNext(*m_pTextDoc, request, current);
    if (found.replaced > 0)
    {
        Refresh();
        if (found.select)
            ApplySearchSelection(found);
        else
        {
            m_nCursorOffset = std::min(m_nCursorOffset, DocumentEnd());
            m_selAnchor = std::min(m_selAnchor, DocumentEnd());
            m_selEnd = std::min(m_selEnd, DocumentEnd());
            ComputeCaretX(false);
            Redraw();
        }
        Notify(TVN_SELCHANGE);
    }
    if (request.selectMatch)
        Notify(TVN_CHANGE);
    return found.result ? 1 : 0;
}

void TextViewCore::SelectRange(uint64_t start, uint64_t end)
{
    DocumentSearchResult shown;
    const uint64_t last = DocumentEnd();
    shown.selection.anchor = std::min(start, last);
    shown.selection.selectionEnd = shown.selection.caret = std::min(end, last);
    ApplySearchSelection(shown);
    Notify(TVN_SELCHANGE);
}

namespace
{
// Whether the document's encoding holds every character of the text: a
// code page that lacks one would put '?' in its place.
bool EncodesExactly(TextCodec& codec, const WString& text)
{
    std::vector<uint8_t> bytes(text.size() * 4 + 4);
    size_t produced = 0;
    if (codec.WideToBytes(text.data(), text.size(), bytes.data(), bytes.size(), produced) !=
        text.size())
        return false;
    WString back(text.size() + 4, u'\0');
    size_t units = 0;
    const size_t consumed = codec.BytesToWide(bytes.data(), produced, back.data(), back.size(), units);
    return consumed == produced && units == text.size() &&
           std::equal(text.begin(), text.end(), back.begin());
}
} // namespace

bool TextViewCore::ReplaceRange(uint64_t start, uint64_t end, const WString& text)
{
    // Until a large text's index is whole, a place past its indexed part
    // has no byte position to edit at.
    if (m_editMode == 0 || start > end || end > DocumentEnd() || m_pTextDoc->IsLineIndexPartial() ||
        !EncodesExactly(m_pTextDoc->GetCodec(), text))
        return false;
    // Never merged with typing before it: one undo takes back this edit.
    m_pTextDoc->GetSequence().BreakMerge();
    const uint64_t erase = end - start;
    if (text.empty())
    {
        if (erase > 0 && m_pTextDoc->EraseAt(start, erase) == 0)
            return false;
    }
    else if (m_pTextDoc->ReplaceAt(start, text.data(), text.size(), erase) == 0)
        return false;
    m_pTextDoc->UpdateLineIndex(start, erase, text.size(), text.data());
    m_pTextDoc->GetSequence().BreakMerge();
    Refresh();
    m_selAnchor = m_selEnd = m_nCursorOffset = std::min(start + text.size(), DocumentEnd());
    ComputeCaretX(false);
    Redraw();
    PlaceCaret();
    Notify(TVN_SELCHANGE);
    Notify(TVN_CHANGE);
    return true;
}
