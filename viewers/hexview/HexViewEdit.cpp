// The hex editor's changes: typing in the hex and character columns, the
// editing keys and commands, undo and redo, and the clipboard's payloads.
// Every change goes through the document's edit sequence as bytes, so what
// is pasted or typed as a digit reaches the file unchanged whatever the
// code page.
#include "viewers/hexview/HexViewCore.h"

#include "base/AnsiCodePage.h"
#include "base/CodePageConverter.h"
#include "base/Strings.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr char kHexDigitChars[] = "0123456789ABCDEF";

// A converter of the page, or of the ANSI page when no converter knows it
// (as the document's own decoding does).
void OpenPage(CodePageConverter& converter, uint32_t page)
{
    if (!converter.Open(page))
        converter.Open(GetAnsiCodePage());
}

} // namespace

uint32_t HexViewCore::GetCodePage() const
{
    return m_pDoc->GetCodePage();
}

void HexViewCore::SetCodePage(uint32_t codePage)
{
    m_pDoc->SetCodePage(codePage);
    FillShownChars();
    InvalidateWindow();
    Redraw();
}

// A mode above kHexOverwrite is stored as kHexOverwrite. On a drive the mode is stored as well,
// but m_bReadOnlyStyle stays set and the sequence keeps its read-only state.
void HexViewCore::SetEditMode(uint32_t mode)
{
    m_editMode = std::min<uint32_t>(mode, kHexOverwrite);
    // A whole volume stays read-only: saves only replace regular files.
    m_bReadOnlyStyle = mode == kHexReadOnly || m_bDrive;
    if (mode != kHexReadOnly && !m_bDrive)
        m_pDoc->GetSequence().EndReadOnlyMain();
    InvalidateWindow();
    RecreateCaret();
    Redraw();
}

// Brings size, caret and selection back in line with the document after an edit. With the caret at
// 100 in a file of 100 bytes, deleting 10 bytes leaves both at 90. Placing the caret and notifying
// are left to the callers.
void HexViewCore::AfterBytesChanged()
{
    const uint64_t oldSize = m_size;
    m_size = m_pDoc->size();
    InvalidateWindow();
    m_caret = std::min(m_caret, m_size);
    // Without a selection both ends hold kNone, which has to stay as it is to mean that nothing is
    // selected.
    if (HasSelection())
    {
        m_selStart = std::min(m_selStart, m_size);
        m_selEnd = std::min(m_selEnd, m_size);
    }
    if (oldSize != m_size)
    {
        MeasureRowNumberWidth();
        // The layout is only marked stale here; MouseDown and KeyDown run Layout before they use
        // positions.
        m_bRelayout = true;
    }
}

// Returns false when there is nothing to delete or the sequence refuses, and the view's state is
// then untouched. The caller sets the caret, redraws and notifies.
bool HexViewCore::DeleteRange(uint64_t start, uint64_t count)
{
    if (count == 0 || !m_pDoc->GetSequence().Erase(start, count))
        return false;
    AfterBytesChanged();
    return true;
}

// Handles characters, while KeyDown handles keys. A tab is dropped here because KeyDown uses that
// key to change columns.
void HexViewCore::TypeChar(WChar c, bool ctrl)
{
    if (!m_bHasDocument || c == u'\t')
        return;
    // With Ctrl held, C, X and V arrive as the control codes 3, 24 and 22. They are handled before
    // the read-only test, so copying works in a read-only view too.
    if (ctrl && (c == 3 || c == 24 || c == 22))
    {
        if (c == 3 && HasSelection())
            Copy();
        else if (c == 24 && HasSelection())
            Cut();
        else if (c == 22)
            Paste();
        return;
    }
    if (IsReadOnly())
        return;
    if (c == 8)
    {
        if (HasSelection())
        {
            Clear();
            return;
        }
        if (m_caret == 0)
        {
            Beep();
            return;
        }
        // The caret steps back first, so that the byte deleted is the one before its old place and
        // the caret ends where that byte was.
        --m_caret;
        DeleteRange(m_caret, 1);
        PlaceCaret();
        Redraw();
        NotifyChange();
        return;
    }
    // Typing only drops the marking; the selected bytes stay in the file.
    RemoveSelection();
    EditSequence& seq = m_pDoc->GetSequence();
    if (m_caretArea == kHexAreaAddress)
        return;
    if (m_caretArea == kHexAreaAscii)
    {
        // The character in the page; at the end it is appended either way.
        if (m_editMode == kHexInsert || m_caret >= m_size)
            m_pDoc->InsertText(m_caret, &c, 1);
        else
            m_pDoc->ReplaceTextAtByte(m_caret, &c, 1, 1);
        // The new size must be known before the caret moves, because MoveCaret clamps to m_size. A
        // character appended at 10 makes the size 11, and only then can the caret reach 11.
        AfterBytesChanged();
        MoveCaret(1, 0);
        NotifyChange();
        Redraw();
        return;
    }
    const int digit = HexValue(c);
    if (digit < 0)
        return;
    const uint8_t old = ByteAt(m_caret);
    bool changed = false;
    if (m_caretArea == kHexAreaHigh)
    {
        // The digit becomes the upper nibble and the lower one is kept: A typed on 0x3C gives
        // 0xAC. In insert mode 0xAC is a new byte in front of 0x3C.
        const uint8_t byte = uint8_t(digit << 4 | (old & 0x0F));
        changed = m_editMode == kHexInsert || m_caret >= m_size ? seq.Insert(m_caret, &byte, 1)
                                                                : seq.Replace(m_caret, 1, &byte, 1);
    }
    else
    {
        const uint8_t byte = uint8_t((old & 0xF0) | digit);
        // The lower digit replaces in insert mode too, since typing the upper digit has already
        // inserted the byte: 5 typed on 0xAC gives 0xA5, not another byte.
        changed = seq.Replace(m_caret, 1, &byte, 1);
    }
    if (!changed)
        return;
    AfterBytesChanged();
    // From the upper digit this goes to the lower one of the same byte, and from there to the next
    // byte, so two digits fill one byte.
    MoveCaret(1, 0);
    NotifyChange();
    Redraw();
}

// True means that the id is one of the editor's commands, not that anything changed: Undo with
// nothing to undo still gives true.
bool HexViewCore::Command(uint32_t id)
{
    switch (id)
    {
    case kHexCmdClear:
        Clear();
        return true;
    case kHexCmdCopy:
        Copy();
        return true;
    case kHexCmdCut:
        Cut();
        return true;
    case kHexCmdPaste:
        Paste();
        return true;
    case kHexCmdSelectAll:
        SelectAll();
        return true;
    case kHexCmdUndo:
        Undo();
        return true;
    case kHexCmdRedo:
        Redo();
        return true;
    default:
        return false;
    }
}

void HexViewCore::Clear()
{
    if (IsReadOnly() || !HasSelection())
        return;
    uint64_t low = 0, high = 0;
    NormalizedSelection(low, high);
    m_caret = low;
    // The offsets are already in low and high; dropping the selection first keeps
    // AfterBytesChanged from clamping ends that are about to vanish.
    m_selStart = m_selEnd = kNone;
    // A selection deleted is an undo step of its own, never part of the
    // Delete or Backspace before it.
    EditSequence& seq = m_pDoc->GetSequence();
    seq.BreakMerge();
    DeleteRange(low, high - low);
    seq.BreakMerge();
    PlaceCaret();
    Redraw();
    NotifyChange();
}

void HexViewCore::SelectAll()
{
    if (!m_bHasDocument)
        return;
    m_selectionKind = 1;
    m_selStart = 0;
    m_selEnd = m_size;
    Redraw();
}

void HexViewCore::Undo()
{
    UndoRedo(false);
}

void HexViewCore::Redo()
{
    UndoRedo(true);
}

// The document reports the range its step changed. It is applied only after AfterBytesChanged has
// taken the new size, and an empty range leaves nothing selected.
void HexViewCore::UndoRedo(bool redo)
{
    if (IsReadOnly() || !m_bHasDocument)
        return;
    uint64_t start = 0, end = 0;
    if (!(redo ? m_pDoc->Redo(start, end) : m_pDoc->Undo(start, end)))
        return;
    // What changed is selected, the caret at its end.
    AfterBytesChanged();
    SetSelection(start == end ? kNone : start, start == end ? kNone : end);
    m_caret = std::min(end, m_size);
    BringIntoView(m_caret, true);
    PlaceCaret();
    Redraw();
    NotifyChange();
}

// Counts what MakeCopyData will copy. Kind 2 is a block of columns whose corners are the two ends.
// With 16 bytes a row, 18 to 54 covers columns 2 to 5 of rows 1 to 3, which makes 12 bytes; in a
// file of 52 bytes the last row gives only 2, which makes 10.
uint64_t HexViewCore::SelectionByteCount() const
{
    if (!HasSelection())
        return 0;
    uint64_t low = 0, high = 0;
    NormalizedSelection(low, high);
    if (m_selectionKind != 2)
        return high - low;
    const uint64_t lc = std::min(low % m_nBytePerRow, high % m_nBytePerRow);
    const uint64_t uc = std::max(low % m_nBytePerRow, high % m_nBytePerRow);
    uint64_t count = 0;
    // Rows past the end give only the bytes that are there.
    for (uint64_t row = low / m_nBytePerRow; row <= high / m_nBytePerRow; ++row)
    {
        const uint64_t from = row * m_nBytePerRow + lc;
        const uint64_t to = std::min(row * m_nBytePerRow + uc, m_size);
        if (from >= m_size)
            break;
        count += to - from;
        // Past the limit the exact count no longer matters, as MakeCopyData refuses it; stopping
        // here spares a walk over a huge block.
        if (count > kMaxCopyBytes)
            break;
    }
    return count;
}

// Fills both forms of the selection: the bytes as they are, and a text that follows the caret's
// column. On false, data is left empty.
bool HexViewCore::MakeCopyData(HexClipboardData& data)
{
    data = HexClipboardData();
    const uint64_t count = SelectionByteCount();
    if (count == 0 || count > kMaxCopyBytes)
        return false;
    uint64_t low = 0, high = 0;
    NormalizedSelection(low, high);
    std::vector<uint8_t>& raw = data.binary;
    raw.resize(size_t(count));
    if (m_selectionKind != 2)
        ReadBytes(low, raw.data(), count);
    else
    {
        const uint64_t lc = std::min(low % m_nBytePerRow, high % m_nBytePerRow);
        const uint64_t uc = std::max(low % m_nBytePerRow, high % m_nBytePerRow);
        size_t at = 0;
        // The rows and columns are worked out as in SelectionByteCount, which sized the buffer;
        // the two must change together.
        for (uint64_t row = low / m_nBytePerRow; row <= high / m_nBytePerRow && at < raw.size();
             ++row)
        {
            const uint64_t from = row * m_nBytePerRow + lc;
            const uint64_t to = std::min(row * m_nBytePerRow + uc, m_size);
            if (from >= to)
                continue;
            at += size_t(ReadBytes(from, raw.data() + at, to - from));
        }
        // Only the bytes that were really read are kept.
        raw.resize(at);
    }
    data.hasBinary = true;
    data.hasText = true;
    if (m_caretArea == kHexAreaAscii)
    {
        std::string bytes(raw.begin(), raw.end());
        // Paste ends a text at its first zero, so zeros become blanks in the text. The binary form
        // keeps them.
        std::replace(bytes.begin(), bytes.end(), '\0', ' ');
        CodePageConverter converter;
        OpenPage(converter, GetCodePage());
        converter.ToWide(bytes, data.text);
    }
    else
    {
        // Two digits a byte with nothing between them: 0x1A 0x05 becomes 1A05.
        data.text.resize(raw.size() * 2);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            data.text[2 * i] = WChar(kHexDigitChars[raw[i] >> 4]);
            data.text[2 * i + 1] = WChar(kHexDigitChars[raw[i] & 0xF]);
        }
    }
    return true;
}

// With no selection, or one that is too large, the clipboard keeps what it had.
void HexViewCore::Copy()
{
    HexClipboardData data;
    if (MakeCopyData(data))
        SetClipboard(data);
}

void HexViewCore::Cut()
{
    if (IsReadOnly())
        return;
    Copy();
    // In overwrite mode a cut leaves the bytes where they are.
    if (m_editMode == kHexInsert && HasSelection())
        Clear();
    Redraw();
}

void HexViewCore::Paste()
{
    if (IsReadOnly() || !m_bHasDocument)
        return;
    HexClipboardData data;
    if (!GetClipboard(data))
        return;
    // The bytes are preferred to the text, so what MakeCopyData put there returns unchanged, zeros
    // included. Text is pasted as characters: hex digits in it are not turned into bytes.
    if (data.hasBinary)
    {
        PasteBytes(data.binary.data(), data.binary.size());
        return;
    }
    if (!data.hasText)
        return;
    // A text is taken up to its first zero, in the document's page.
    WString text = data.text;
    const size_t zero = text.find(u'\0');
    if (zero != WString::npos)
        text.resize(zero);
    CodePageConverter converter;
    OpenPage(converter, GetCodePage());
    std::string bytes;
    converter.FromWide(text, bytes);
    PasteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Returns whether the bytes went in. A selection is deleted first and the paste starts at its low
// end.
bool HexViewCore::PasteBytes(const uint8_t* bytes, uint64_t count)
{
    if (IsReadOnly() || !m_bHasDocument || count == 0)
        return false;
    // The editor never copies more than this; a larger paste would be held
    // in memory whole.
    if (count > kMaxCopyBytes)
    {
        Beep();
        return false;
    }
    uint64_t at = m_caret;
    EditSequence& seq = m_pDoc->GetSequence();
    // Breaking the merge here and after the paste keeps typing before or after it out of its undo
    // step.
    seq.BreakMerge();
    if (HasSelection())
    {
        uint64_t low = 0, high = 0;
        NormalizedSelection(low, high);
        m_selStart = m_selEnd = kNone;
        DeleteRange(low, high - low);
        at = low;
    }
    else if (m_caretArea == kHexAreaLow)
        at = std::min(at + 1, m_size);
    const bool pasted = m_editMode == kHexInsert ? seq.Insert(at, bytes, count)
                                                 : seq.Replace(at, count, bytes, count);
    seq.BreakMerge();
    // Needed even when the paste failed, since the selection may already be gone. It also has to
    // come before the caret is clamped: 4 bytes inserted at the end of a 10-byte file put the
    // caret at 14.
    AfterBytesChanged();
    if (pasted)
        m_caret = std::min(at + count, m_size);
    BringIntoView(m_caret, false);
    PlaceCaret();
    NotifyChange();
    Redraw();
    return pasted;
}

// Gives an empty text both for no selection and for one over the copy limit. Zeros are shown as
// blanks, as in the copied text.
WString HexViewCore::SelectionAsText()
{
    WString text;
    if (!HasSelection())
        return text;
    uint64_t low = 0, high = 0;
    NormalizedSelection(low, high);
    if (high - low > kMaxCopyBytes)
        return text;
    std::string bytes(size_t(high - low), '\0');
    ReadBytes(low, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    CodePageConverter converter;
    OpenPage(converter, GetCodePage());
    converter.ToWide(bytes, text);
    return text;
}
