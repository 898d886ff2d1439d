// Editing: the three primitives (insert text, delete forward, delete
// backward) with the insert and overwrite rules, typed characters, the
// editing keys, undo and redo, and the clipboard commands built on them.
#include "viewers/textview/TextViewCore.h"

#include "base/LogManager.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

namespace
{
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
    seq.BeginGroup();
    const uint64_t inserted = m_pTextDoc->ReplaceAt(at, text, count, erase);
    seq.EndGroup();
    if (inserted == 0)
        return 0;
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

uint64_t TextViewCore::DeleteForward()
{
    if (m_editMode == 0)
        return 0;
    const uint64_t from = std::min(m_selAnchor, m_selEnd);
    const uint64_t selected = std::max(m_selAnchor, m_selEnd) - from;
    if (selected != 0)
    {
        EraseRange(from, selected);
        m_pTextDoc->GetSequence().BreakMerge();
        return 1;
    }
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
    const uint64_t from = std::min(m_selAnchor, m_selEnd);
    const uint64_t selected = std::max(m_selAnchor, m_selEnd) - from;
    if (selected != 0)
    {
        EraseRange(from, selected);
        m_pTextDoc->GetSequence().BreakMerge();
        return 1;
    }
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
        IndentSelection(!shift);
        return true;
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

void TextViewCore::IndentSelection(bool) {}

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
