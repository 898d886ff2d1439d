/*
 * Runs a text view apart from its drawing: messages reach Dispatch, which unpacks the parameters
 * and calls the method that changes the document, the looks, the marks or the position. Positions
 * are character offsets, while lines come from the document's line index, so a new index sends the
 * view through Refresh. Laid-out lines are cached with their colours, which is why new terms,
 * colours or options go through DropLayouts as well as Redraw. Relayout derives the scroll limits
 * from the client size, the font metrics and the longest lines, and ScrollBy relies on those
 * limits.
 */
#include "viewers/textview/TextViewCore.h"

#include "base/Strings.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cstring>

// Answers the slot that holds the line, or takes over the least used one. With fresh set, the
// slot's content still belongs to whatever was there before, so the caller has to lay the line out
// again.
size_t LayoutCacheSlots::Find(uint64_t line, bool& fresh)
{
    size_t least = 0;
    for (size_t i = 0; i < kEntries; ++i)
    {
        if (m_slots[i].uses > 0 && m_slots[i].line == line)
        {
            ++m_slots[i].uses;
            fresh = false;
            return i;
        }
        // A dropped slot has 0 uses and so goes before a used one. Among counts 3, 1 and 2 the
        // second slot is taken, and on a tie the lower index stays.
        if (m_slots[i].uses < m_slots[least].uses)
            least = i;
    }
    m_slots[least].uses = 1;
    m_slots[least].line = line;
    fresh = true;
    return least;
}

void LayoutCacheSlots::DropLine(uint64_t line)
{
    // Zero uses marks a slot as free while its old line number stays in it, hence the test of uses
    // beside each comparison of the line.
    for (Slot& slot : m_slots)
        if (slot.uses > 0 && slot.line == line)
            slot.uses = 0;
}

void LayoutCacheSlots::Drop()
{
    for (Slot& slot : m_slots)
        slot.uses = 0;
}

namespace
{
// Reads up to count characters from a character position.
WString ReadChars(TextDocument& doc, uint64_t start, uint64_t count)
{
    WString text;
    TextReader reader = doc.MakeReader(start);
    WChar buffer[1024];
    // One read can bring fewer units than asked, so the loop goes on until the count is reached or
    // the text ends. For 1500 characters it asks for 1024 and then, if all of them came, for 476.
    while (text.size() < count)
    {
        const size_t n = reader.Read(buffer, size_t(std::min<uint64_t>(1024, count - text.size())));
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

// A wide string handed over in lParam (NUL-terminated).
WString StringParam(LPARAM lParam)
{
    const auto* text = reinterpret_cast<const WChar*>(lParam);
    return text ? WString(text) : WString();
}

} // namespace

TextViewCore::TextViewCore() : m_pTextDoc(std::make_unique<TextDocument>(true))
{
    // Until a window gives its palette: black on white, the usual greys.
    auto& system = m_palette.system;
    // The grey goes in first so that system colours not named below have a value too.
    system.fill(0xC0C0C0);
    system[COLOR_WINDOW] = 0xFFFFFF;
    system[COLOR_WINDOWTEXT] = 0;
    system[COLOR_HIGHLIGHT] = RGB(0, 120, 215);
    system[COLOR_HIGHLIGHTTEXT] = 0xFFFFFF;
    system[COLOR_INACTIVECAPTION] = RGB(191, 205, 219);
    system[COLOR_INACTIVECAPTIONTEXT] = 0;
    system[COLOR_3DFACE] = 0xF0F0F0;
    system[COLOR_3DHIGHLIGHT] = 0xFFFFFF;
    system[COLOR_3DSHADOW] = 0xA0A0A0;
    // The empty document has to be in place before the measuring, which asks for its line count.
    m_pTextDoc->ResetEmpty();
    MeasureLineNumberWidth();
}

TextViewCore::~TextViewCore()
{
    // The worker must not post to a window that is going.
    m_pTextDoc->StopLineIndexWorker();
}

void TextViewCore::GetClientSize(int& width, int& height) const
{
    width = 800;
    height = 600;
}

int TextViewCore::XOfLineCharacter(uint64_t, uint64_t index, bool trailing)
{
    // Each character counts as one average width. The trailing edge of a character is the leading
    // edge of the next: with a width of 8, index 4 trailing and index 5 leading both give 40.
    return int(index + (trailing ? 1 : 0)) * m_avgCharWidth;
}

int TextViewCore::LineWidth(uint64_t line)
{
    LineSpan span;
    // A line the document does not have is 0 wide. The cap of 1024 characters bounds the width
    // reported for very long lines, and with it the widest line that Relayout finds.
    return m_pTextDoc->LineFromNumber(line, span)
               ? int(std::min<uint64_t>(span.charLength, 1024)) * m_avgCharWidth
               : 0;
}

uint64_t TextViewCore::DocumentEnd()
{
    return m_pTextDoc->CharCount();
}

int TextViewCore::GetMarginWidth() const
{
    // The icon column takes room only while an image list is set.
    return MarginWidth(m_options, m_imageList ? IconWidth() : 0, m_lineNumberWidth);
}

uint32_t TextViewCore::GetColor(uint32_t index) const
{
    // The table holds the values as they were given; they are resolved against the palette on each
    // call, so a new palette needs no change to the table.
    return index < kTextViewColorCount ? ResolveTextViewColor(m_colors[index], m_palette) : 0;
}

// ---------------------------------------------------------------------------
// The message table.

LRESULT TextViewCore::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // A message counts as handled unless it falls to the default case, which takes this back. Many
    // messages carry a pointer in a parameter; it must point to the type the case casts it to, and
    // most cases test it for null first.
    handled = true;
    TextDocument& doc = *m_pTextDoc;
    switch (message)
    {
    case WM_SETFONT:
        SetFontHandle(0, wParam);
        return 0;
    case WM_GETTEXT:
        return 0;
    case WM_USER + 39:
        return JumpToTerm(true);
    case WM_USER + 40:
        return JumpToTerm(false);
    case WM_USER + 41:
        return lParam ? Find(*reinterpret_cast<FindReplaceRequest*>(lParam)) : 0;
    case WM_USER + 53:
    case WM_USER + 57:
        return lParam ? Replace(*reinterpret_cast<FindReplaceRequest*>(lParam),
                                message == WM_USER + 57)
                      : 0;
    case WM_USER + 58:
    case WM_USER + 59:
        return ChangeCase(message == WM_USER + 58);
    case WM_USER + 60:
    case WM_USER + 61:
        return IndentSelection(message == WM_USER + 60);
    case WM_USER + 47:
        return InsertAtStart(lParam ? *reinterpret_cast<const WString*>(lParam) : WString());
    case WM_COPY:
        return Copy() != 0 ? 1 : 0;
    case WM_CUT:
        return Cut() != 0 ? 1 : 0;
    case WM_PASTE:
        return Paste() != 0 ? 1 : 0;
    case TVM_SETCONTEXTMENU:
        m_contextMenu = wParam;
        return 0;
    case TVM_SETMENURESOURCE:
        m_menuResource = UINT(wParam);
        m_menuSubIndex = lParam;
        return 0;
    case WM_CONTEXTMENU:
        // The screen coordinates are signed 16-bit halves, since a monitor left of or above the
        // main one has negative ones: 0xFFF6 has to come out as -10, not 65526.
        ShowContextMenu(int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
        return 0;
    case WM_UNDO:
    case EM_UNDO:
    case WM_USER + 14:
        return UndoRedo(false);
    case WM_USER + 15:
    case WM_USER + 84:
        return UndoRedo(true);
    case WM_CLEAR:
        if (m_editMode == 0 || SelectionLength(nullptr) == 0)
            return 0;
        return LRESULT(DeleteForward());
    case WM_USER + 70:
        EditKeyDown(VK_DELETE, false, DeleteKeyShift());
        return 1;
    case EM_CANUNDO:
    case WM_USER + 16:
        return doc.GetSequence().CanUndo() ? 1 : 0;
    case WM_USER + 17:
    case WM_USER + 85:
        return doc.GetSequence().CanRedo() ? 1 : 0;
    case TVM_OPEN:
        return OpenFile(StringParam(lParam), wParam != 0) ? 1 : 0;
    case TVM_CLOSE:
        return CloseFile() ? 1 : 0;
    case TVM_SETSPACING:
        SetSpacing(int(wParam), int(lParam));
        return 1;
    case TVM_ADDFONT:
        // The table is full at 32 fonts: a further one changes nothing.
        if (m_fontCount < kMaxFonts)
            SetFontHandle(m_fontCount, wParam);
        return 0;
    case TVM_SETCOLOR:
        return SetColor(uint32_t(wParam), uint32_t(lParam));
    case TVM_GETCOLOR:
        return GetColor(uint32_t(wParam));
    case TVM_SETOPTIONS:
        return SetOptions(uint32_t(wParam), uint32_t(lParam));
    case TVM_GETOPTIONS:
        return m_options & uint32_t(wParam);
    case WM_USER + 8:
    {
        const int previous = m_caretWidth;
        m_caretWidth = int(wParam);
        return previous;
    }
    case WM_USER + 9:
        m_imageList = wParam;
        Redraw();
        return 1;
    case WM_USER + 10:
        return SetLongLineColumn(uint32_t(lParam));
    case TVM_SETLINEMARK:
        SetLineMark(wParam, uint32_t(lParam));
        return 0;
    case TVM_GETLINEMARK:
        // Going through int32_t extends the sign, so a result of 0xFFFFFFFF reaches the caller as
        // -1 where LRESULT is wider than 32 bits.
        return LRESULT(int32_t(GetLineMark(wParam)));
    case WM_USER + 13:
        return doc.GetFormat();
    case TVM_GETSELLENGTH:
        return LRESULT(SelectionLength(nullptr));
    case WM_USER + 19:
        SelectAll();
        return 0;
    case WM_USER + 20:
        return LRESULT(m_nCursorOffset);
    case TVM_SETCARET:
        return wParam ? LRESULT(SetCaretOffset(*reinterpret_cast<const uint64_t*>(wParam))) : 0;
    case TVM_GETCARETLINE:
        return LRESULT(m_caretLine);
    case WM_USER + 23:
        LineWidth(wParam); // lays the line out: it enters the layout cache
        return LRESULT(doc.OffsetOfLine(wParam));
    case WM_USER + 24:
        // The caret's character index in its line: a caret at 120 in a line that starts at 100
        // gives 20.
        return LRESULT(m_nCursorOffset - doc.OffsetOfLine(m_caretLine));
    case WM_USER + 25:
    {
        const uint32_t previous = m_editMode;
        // A value above 2 leaves the mode as it is, and the answer is the mode from before the
        // message in either case.
        if (wParam <= 2)
            m_editMode = uint32_t(wParam);
        if (m_editMode != 0)
            doc.GetSequence().EndReadOnlyMain();
        return previous;
    }
    case WM_USER + 26:
        return m_editMode;
    case WM_USER + 28:
    case WM_USER + 29:
        // Without a buffer the count is forced to 0, so a null pointer never goes along with a
        // length.
        return OpenBuffer(reinterpret_cast<const void*>(lParam), lParam ? wParam : 0,
                          message == WM_USER + 29)
                   ? 1
                   : 0;
    case TVM_SETTERMS:
        if (!lParam)
            return 0;
        SetHighlightTerms(*reinterpret_cast<const std::vector<WString>*>(lParam));
        return 1;
    case TVM_ADDTERM:
        if (!lParam)
            return 0;
        AddHighlightTerm(*reinterpret_cast<const WString*>(lParam));
        return 1;
    case WM_USER + 32:
        if (!lParam)
            return 0;
        SetWordWrap(*reinterpret_cast<const uint32_t*>(lParam) != 0);
        return 1;
    case WM_USER + 33:
        return doc.GetWordWrap() ? 1 : 0;
    case TVM_REFRESH:
        Refresh();
        return 1;
    case WM_USER + 35:
        DropLayouts();
        Redraw();
        KeepCaretVisible(m_caretX, m_caretLine);
        return 1;
    case WM_USER + 36:
    case WM_USER + 37:
    {
        if (!lParam)
            return 0;
        const uint32_t color = *reinterpret_cast<const uint32_t*>(lParam);
        // The document takes both highlight colours in one call, so the one that is not being
        // changed is read back and handed over again.
        if (message == WM_USER + 36)
            doc.SetHighlightColors(color, doc.GetHighlightColor2());
        else
            doc.SetHighlightColors(doc.GetHighlightColor(), color);
        // MakeLineAttributes puts the highlight colour into the line attributes, so cached lines
        // would keep showing the old one.
        DropLayouts();
        Redraw();
        return 1;
    }
    case WM_USER + 42:
    case WM_USER + 43:
        return 1;
    case WM_USER + 44:
        return 0;
    case WM_USER + 45:
        return LRESULT(doc.size());
    case TVM_LINECOUNT:
        return LRESULT(doc.LineCount());
    case TVM_SETOFFSETMARK:
        SetOffsetMark(wParam, uint32_t(lParam));
        return 0;
    case TVM_GETOFFSETMARK:
        return LRESULT(int32_t(GetOffsetMark(wParam)));
    case TVM_MARKSFROMOFFSETS:
        return LineMarksFromOffsetMarks() ? 1 : 0;
    case TVM_DROPUNMARKED:
        return LRESULT(
            DropUnmarkedOffsetMarks(reinterpret_cast<uint64_t*>(wParam), size_t(lParam)));
    case WM_USER + 52:
    {
        WString text;
        // The length is answered whether or not the caller gave a string to fill.
        const uint64_t length = SelectionLength(&text);
        if (lParam)
            *reinterpret_cast<WString*>(lParam) = text;
        return LRESULT(length);
    }
    case TVM_INDEXFINISHED:
        OnLineIndexFinished();
        return 1;
    case WM_USER + 55:
        return doc.StopLineIndexWorker() ? 1 : 0;
    case TVM_CLEAROFFSETMARKS:
        ClearOffsetMarks();
        return 0;
    case TVM_SAVEAS:
        return SaveAs(StringParam(lParam)) ? 1 : 0;
    case WM_USER + 63:
        return lParam && doc.GetSequence().WriteTo(reinterpret_cast<ByteOutStream*>(lParam)) ? 1
                                                                                             : 0;
    case WM_USER + 64:
        doc.SetCodePage(uint32_t(wParam));
        Refresh();
        return 0;
    case WM_USER + 65:
        return doc.GetCodePage();
    case TVM_FIRSTVISIBLEOFFSET:
        return LRESULT(GetFirstVisibleOffset());
    case TVM_SETFIRSTVISIBLE:
        if (wParam)
            SetFirstVisibleOffset(*reinterpret_cast<const uint64_t*>(wParam));
        return 0;
    case WM_USER + 68:
    {
        const WString path = doc.GetFileName();
        // The buffer needs room for the path and its NUL. The answer leaves the NUL out, so a
        // caller can first ask with a null buffer and then provide one unit more than the answer.
        if (wParam)
        {
            auto* buffer = reinterpret_cast<WChar*>(wParam);
            std::copy(path.begin(), path.end(), buffer);
            buffer[path.size()] = 0;
        }
        return LRESULT(path.size());
    }
    case WM_USER + 69:
        // A null buffer only asks for the size; any other must have room for the whole structure.
        if (wParam)
        {
            const WIN32_FIND_DATAW data = doc.GetFileFindData();
            std::memcpy(reinterpret_cast<void*>(wParam), &data, sizeof data);
        }
        return LRESULT(sizeof(WIN32_FIND_DATAW));
    case WM_USER + 72:
        return doc.IsModified() ? 1 : 0;
    case TVM_SETDISPLAYMODE:
        return SetDisplayMode(uint32_t(wParam));
    case WM_USER + 74:
        return m_displayMode;
    case TVM_INDEXPROGRESS:
        OnLineIndexProgress(uint32_t(wParam));
        return 0;
    default:
        handled = false;
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Documents.

void TextViewCore::ResetPosition()
{
    m_firstLine = m_firstColumn = 0;
    m_selAnchor = m_selEnd = m_nCursorOffset = 0;
    m_caretLine = 0;
    m_caretX = m_rememberedX = 0;
    // Kind 1 is the linear selection between anchor and end; SetBlockSelection switches to 3.
    m_selectionKind = 1;
}

bool TextViewCore::OpenFile(const WString& path, bool readOnly)
{
    // The old document goes first, its index worker included, so after a failed open there is no
    // earlier text to return to.
    CloseFile();
    m_editMode = readOnly ? 0 : 1;
    return AfterOpen(m_pTextDoc->OpenDocumentFile(this, path, readOnly));
}

bool TextViewCore::CloseFile()
{
    // The worker is stopped before the document under it is emptied. AfterOpen then brings
    // position, margin and scroll limits in line with the empty text.
    m_pTextDoc->StopLineIndexWorker();
    m_pTextDoc->ResetEmpty();
    return AfterOpen(true);
}

bool TextViewCore::OpenBuffer(const void* bytes, uint64_t count, bool readOnly)
{
    CloseFile();
    m_editMode = readOnly ? 0 : 1;
    return AfterOpen(m_pTextDoc->OpenDocumentBuffer(this, bytes, count, readOnly));
}

bool TextViewCore::AfterOpen(bool opened)
{
    // A failed open shows the empty document.
    if (!opened)
        m_pTextDoc->ResetEmpty();
    // The order matters: Relayout checks the first line and column against the new limits, and it
    // subtracts the margin, which depends on the line number width measured just before.
    ResetPosition();
    MeasureLineNumberWidth();
    DropLayouts();
    Relayout();
    Redraw();
    return opened;
}

bool TextViewCore::SaveAs(const WString& path)
{
    EditSequence& seq = m_pTextDoc->GetSequence();
    const WString current = m_pTextDoc->GetFileName();
    // An edited document saved onto the file it reads replaces that file
    // through a temporary one: its buffers then read a file that is gone.
    const bool replacesOwn = seq.CanUndo() && !current.empty() && current == path;
    if (!seq.Save(path))
        return false;
    // Taken before the reopening below, which replaces the sequence's source and would lose the
    // way the document was opened.
    const bool readOnly = seq.HasReadOnlyMain();
    // Linux names are case-sensitive: another spelling is another file.
    if (current == path && !replacesOwn)
        return true;
    // OpenFile resets the position, so selection and caret are kept here and put back afterwards.
    const uint64_t anchor = m_selAnchor, end = m_selEnd, caret = m_nCursorOffset;
    const uint64_t caretLine = m_caretLine;
    const int caretX = m_caretX;
    // From here on the view shows the saved file. If it cannot be opened the save itself has still
    // been done, but the answer is false and the view is left with the empty document.
    if (!OpenFile(path, readOnly))
        return false;
    const uint64_t last = DocumentEnd();
    // The reopened text may count fewer characters or lines than before, so each position is cut
    // to what there is now.
    m_selAnchor = std::min(anchor, last);
    m_selEnd = std::min(end, last);
    m_nCursorOffset = std::min(caret, last);
    m_caretLine = std::min<uint64_t>(caretLine, LineCount() ? LineCount() - 1 : 0);
    m_caretX = caretX;
    KeepCaretVisible(m_caretX, m_caretLine);
    Redraw();
    return true;
}

void TextViewCore::SetHighlightTerms(const std::vector<WString>& terms)
{
    m_pTextDoc->SetHighlightTerms(terms);
    // The terms are coloured when a line's attributes are built, so lines already cached know
    // nothing of the new ones.
    DropLayouts();
    Redraw();
}

bool TextViewCore::AddHighlightTerm(const WString& term)
{
    const bool added = m_pTextDoc->AddHighlightTerm(term);
    DropLayouts();
    Redraw();
    return added;
}

void TextViewCore::Refresh()
{
    // An edit or a finished index can change the digits of the line count.
    if (UInt64ToStr(LineCount()).size() != m_lineNumberDigits)
        MeasureLineNumberWidth();
    DropLayouts();
    Redraw();
    Relayout();
    // The caret has to lie inside the text before ComputeCaretX looks up its line, and the line is
    // bounded too, with 0 for a document that has no lines.
    if (m_nCursorOffset > DocumentEnd())
        m_nCursorOffset = DocumentEnd();
    m_caretLine = std::min<uint64_t>(m_caretLine, LineCount() ? LineCount() - 1 : 0);
    ComputeCaretX(false);
    KeepCaretVisible(m_caretX, m_caretLine);
}

void TextViewCore::OnLineIndexFinished()
{
    // Only an index that was really taken over calls for a refresh.
    if (m_pTextDoc->SwapLineIndex())
        Refresh();
}

void TextViewCore::OnLineIndexProgress(uint32_t counter)
{
    // The progress display is optional; without one the count is ignored.
    if (m_pProgress)
        m_pProgress->SetText(WString(u"Mbs: ") + UInt64ToStr(counter));
}

// ---------------------------------------------------------------------------
// Looks.

void TextViewCore::SetFontMetrics(int averageWidth, int maxAscent, int textHeight)
{
    // Columns and visible lines are found by dividing by these sizes, so neither may be 0.
    m_avgCharWidth = std::max(1, averageWidth);
    m_maxAscent = maxAscent;
    m_textHeight = std::max(1, textHeight);
    m_lineHeight = m_textHeight + m_spaceAbove + m_spaceBelow;
    // The system has one caret, which belongs to the window with the focus; a view without it must
    // not create one.
    if (HasFocus())
        RecreateCaret();
    MeasureLineNumberWidth();
    DropLayouts();
    Relayout();
    Redraw();
}

void TextViewCore::MeasureLineNumberWidth()
{
    const uint64_t lines = LineCount();
    m_lineNumberWidth = MeasureText(LineNumberText(lines));
    // Refresh compares this digit count with the current one and measures again only when they
    // differ.
    m_lineNumberDigits = UInt64ToStr(lines).size();
}

void TextViewCore::SetSpacing(int above, int below)
{
    // Negative spacing counts as none, so a line is never lower than its text. A text height of 16
    // with 1 above and 2 below makes lines of 19.
    m_spaceAbove = std::max(0, above);
    m_spaceBelow = std::max(0, below);
    m_lineHeight = m_textHeight + m_spaceAbove + m_spaceBelow;
    if (HasFocus())
        RecreateCaret();
    DropLayouts();
    Relayout();
    Redraw();
}

uint32_t TextViewCore::SetColor(uint32_t index, uint32_t value)
{
    // An index outside the table changes nothing and answers 0, which is also the value of black.
    if (index >= kTextViewColorCount)
        return 0;
    // The caller gets back the stored value, not the resolved colour, and can pass it in again
    // later to restore the entry.
    const uint32_t previous = m_colors[index];
    m_colors[index] = value;
    DropLayouts();
    Redraw();
    return previous;
}

uint32_t TextViewCore::SetOptions(uint32_t mask, uint32_t value)
{
    const uint32_t previous = m_options;
    // The mask names the bits to replace: options 5 with mask 4 and value 0 become 1. The value
    // itself is not cut to the mask, so bits outside it are set as well.
    m_options = value | (m_options & ~mask);
    if (m_options != previous)
    {
        // Options can change the margin as well as the colours, so both the cached lines and the
        // scroll limits are renewed.
        DropLayouts();
        Relayout();
        Redraw();
    }
    return previous;
}

uint32_t TextViewCore::SetDisplayMode(uint32_t mode)
{
    const uint32_t previous = m_displayMode;
    m_displayMode = mode;
    if (mode != previous)
    {
        DropLayouts();
        Redraw();
    }
    return previous;
}

uint32_t TextViewCore::SetLongLineColumn(uint32_t column)
{
    const uint32_t previous = m_longLineColumn;
    m_longLineColumn = column;
    DropLayouts();
    Redraw();
    return previous;
}

// Answers whether the setting changed. Wrapping works by limiting the length of a line in the
// index, so switching it means cutting the whole document into lines again.
bool TextViewCore::SetWordWrap(bool on)
{
    if (m_pTextDoc->GetWordWrap() == on)
        return false;
    m_pTextDoc->SetWordWrap(on);
    // The limit has to be set before Reindex, which cuts the lines by it. A view not yet measured
    // may have a text width of 0, and a line must hold at least one character.
    m_pTextDoc->SetLineLengthMax(on ? uint32_t(std::max(1, m_textWidth))
                                    : LinesInfo::kMaxLineLength);
    m_pTextDoc->Reindex();
    Refresh();
    return true;
}

// ---------------------------------------------------------------------------
// Marks.

namespace
{
// Setting kNoMark erases the entry, so the maps hold real marks only. GetMark can then answer
// kNoMark for a missing key, and finding a line in the map is enough to know that it is marked.
void SetMark(std::map<uint64_t, uint32_t>& marks, uint64_t key, uint32_t value)
{
    if (value == TextViewCore::kNoMark)
        marks.erase(key);
    else
        marks[key] = value;
}

uint32_t GetMark(const std::map<uint64_t, uint32_t>& marks, uint64_t key)
{
    const auto it = marks.find(key);
    return it == marks.end() ? TextViewCore::kNoMark : it->second;
}

} // namespace

void TextViewCore::SetLineMark(uint64_t line, uint32_t value)
{
    SetMark(m_lineMarks, line, value);
    Redraw();
}

uint32_t TextViewCore::GetLineMark(uint64_t line) const
{
    return GetMark(m_lineMarks, line);
}

void TextViewCore::SetOffsetMark(uint64_t offset, uint32_t value)
{
    SetMark(m_offsetMarks, offset, value);
}

uint32_t TextViewCore::GetOffsetMark(uint64_t offset) const
{
    return GetMark(m_offsetMarks, offset);
}

// Replaces all line marks by ones made from the offset marks, and answers whether there is at
// least one. Offsets that lie in no line are passed over.
bool TextViewCore::LineMarksFromOffsetMarks()
{
    m_lineMarks.clear();
    bool added = false;
    for (const auto& [offset, value] : m_offsetMarks)
    {
        const uint64_t line = m_pTextDoc->LineOfOffset(offset);
        // The map runs in rising offset order and emplace keeps what is there, so the first mark
        // in a line wins: with value 1 at offset 10 and value 2 at 15 in the same line, the line
        // gets 1.
        if (line != TextDocument::kNoLine && m_lineMarks.emplace(line, value).second)
            added = true;
    }
    Redraw();
    return added;
}

// Removes the offset marks whose line has no line mark, and those that lie in no line. The answer
// counts all removed marks, even beyond the capacity: with 5 removed and room for 3, three offsets
// are written and 5 is answered.
size_t TextViewCore::DropUnmarkedOffsetMarks(uint64_t* removed, size_t capacity)
{
    size_t count = 0;
    for (auto it = m_offsetMarks.begin(); it != m_offsetMarks.end();)
    {
        const uint64_t line = m_pTextDoc->LineOfOffset(it->first);
        if (line != TextDocument::kNoLine && m_lineMarks.count(line))
        {
            ++it;
            continue;
        }
        if (removed && count < capacity)
            removed[count] = it->first;
        ++count;
        // Erasing invalidates the iterator, so the walk goes on from the one that erase gives
        // back.
        it = m_offsetMarks.erase(it);
    }
    return count;
}

// ---------------------------------------------------------------------------
// Caret, selection and scrolling.

void TextViewCore::ComputeCaretX(bool trailing)
{
    uint64_t line = 0;
    LineSpan span;
    // With no line for the offset the caret goes to the start of the first line.
    if (!m_pTextDoc->LineFromOffset(m_nCursorOffset, line, span))
    {
        m_caretLine = 0;
        m_caretX = m_rememberedX = 0;
        return;
    }
    if (line != m_caretLine)
    {
        // The current-line colours move with the caret.
        m_cache.DropLine(m_caretLine);
        m_cache.DropLine(line);
        if (m_options & TVO_CURRENT_LINE)
            Redraw();
    }
    m_caretLine = line;
    const uint64_t index = m_nCursorOffset - span.charStart;
    // With trailing set, the caret stands at the far edge of the character before it instead of
    // the near edge of the one after. At index 0 there is none before, so the near edge is used.
    m_caretX = trailing && index > 0 ? XOfLineCharacter(line, index - 1, true)
                                     : XOfLineCharacter(line, index, false);
    // A caret placed here also sets the remembered x, which would otherwise still hold that of an
    // earlier place.
    m_rememberedX = m_caretX;
}

uint64_t TextViewCore::SetCaretOffset(uint64_t offset)
{
    // A stored position of a file that has since shrunk goes to its end.
    offset = std::min(offset, DocumentEnd());
    // Anchor, end and caret fall together, which clears a linear selection.
    m_selAnchor = m_selEnd = m_nCursorOffset = offset;
    ComputeCaretX(false);
    KeepCaretVisible(m_caretX, m_caretLine);
    Redraw();
    PlaceCaret();
    return offset;
}

void TextViewCore::SetFirstVisibleOffset(uint64_t offset)
{
    offset = std::min(offset, DocumentEnd());
    const uint64_t line = m_pTextDoc->LineOfOffset(offset);
    if (line != TextDocument::kNoLine)
    {
        // A window not shown yet keeps the line; its first resize pulls it
        // back so that no empty lines follow the last one.
        m_firstLine =
            IsShown() ? int64_t(std::min<uint64_t>(line, uint64_t(m_maxFirstLine))) : int64_t(line);
    }
    UpdateScrollBars();
    PlaceCaret();
}

uint64_t TextViewCore::GetFirstVisibleOffset() const
{
    return m_pTextDoc->OffsetOfLine(uint64_t(m_firstLine));
}

// The caret goes to the end of the text, but the view does not scroll to it, as KeepCaretVisible
// is not called.
void TextViewCore::SelectAll()
{
    // In characters: a byte count would put the caret past a UTF-8 text.
    m_selAnchor = 0;
    m_selEnd = m_nCursorOffset = DocumentEnd();
    ComputeCaretX(false);
    DropLayouts();
    Redraw();
}

void TextViewCore::SetBlockSelection(uint64_t anchorLine, int anchorX, uint64_t line, int x)
{
    // MakeLineAttributes treats only kind 1 as linear, so the characters between anchor and end
    // are no longer coloured as selected.
    m_selectionKind = 3;
    m_blockAnchorLine = anchorLine;
    m_blockAnchorX = anchorX;
    m_dragLine = line;
    m_dragX = x;
    // Cached lines carry the linear selection in their attributes.
    DropLayouts();
    Redraw();
}

// Answers the length of the linear selection, in whichever direction it was made, and its text if
// a string is given. With nothing selected, the word at the caret stands in for it.
uint64_t TextViewCore::SelectionLength(WString* text)
{
    if (m_selAnchor != m_selEnd)
    {
        const uint64_t from = std::min(m_selAnchor, m_selEnd), to = std::max(m_selAnchor, m_selEnd);
        if (text)
            *text = ReadChars(*m_pTextDoc, from, to - from);
        return to - from;
    }
    const uint64_t caret = m_nCursorOffset;
    // The word is looked for in at most 1024 characters on each side of the caret, so a longer one
    // is cut there.
    const uint64_t start = caret > 1024 ? caret - 1024 : 0;
    const WString before = ReadChars(*m_pTextDoc, start, caret - start);
    const WString after = ReadChars(*m_pTextDoc, caret, 1024);
    size_t back = 0, length = 0;
    // Here back counts the word's characters before the caret and length all of them. In "hello
    // world" with the caret at 8, back is 2 and length 5, and the text is put together from "wo"
    // and "rld".
    WordAtCaret(before.data(), before.size(), after.data(), after.size(), back, length);
    if (text)
        *text = before.substr(before.size() - back) + after.substr(0, length - back);
    return length;
}

bool TextViewCore::ScrollBy(int64_t columns, int64_t lines)
{
    lines = std::clamp<int64_t>(lines, -m_firstLine,
                                std::max<int64_t>(0, m_maxFirstLine - m_firstLine));
    columns = std::clamp<int64_t>(columns, -m_firstColumn,
                                  std::max<int64_t>(0, m_maxFirstColumn - m_firstColumn));
    if (lines == 0 && columns == 0)
        return false;
    m_firstLine += lines;
    m_firstColumn += columns;
    // The window is moved by the distances left after the cut. The caret is not placed here;
    // ScrollTo and Wheel do that afterwards.
    ScrollWindow(columns, lines);
    UpdateScrollBars();
    return true;
}

bool TextViewCore::ScrollTo(int64_t column, int64_t line)
{
    // The target becomes a distance from the present position, so ScrollBy alone enforces the
    // limits.
    const bool moved = ScrollBy(column - m_firstColumn, line - m_firstLine);
    if (moved)
        PlaceCaret();
    return moved;
}

void TextViewCore::Wheel(int delta, bool shift, int linesPerNotch)
{
    if (shift)
        return;
    // A setting of 1 or less, negative values included, scrolls by 3 lines. A turn of 120 away
    // from the user then gives -3, towards the start of the text.
    if (linesPerNotch <= 1)
        linesPerNotch = 3;
    ScrollBy(0, int64_t(delta / -120) * linesPerNotch);
    PlaceCaret();
}

void TextViewCore::KeepCaretVisible(int x, uint64_t line)
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    const int margin = GetMarginWidth();
    // The caret's x in the window. With a margin of 40, characters 8 wide, x 16 and first column
    // 10 it is -24; the 64 pixels missing to the margin are 8 columns, so the first column becomes
    // 2.
    const int64_t windowX = margin + x - m_firstColumn * m_avgCharWidth;
    bool changed = false;
    if (width <= 0)
    {
        // No size yet: the columns are put right by the first resize.
    }
    else if (windowX < margin)
    {
        m_firstColumn = std::max<int64_t>(0, m_firstColumn - (margin - windowX) / m_avgCharWidth);
        changed = true;
    }
    else if (windowX >= width)
    {
        // The extra column brings the caret inside the edge: at 805 in a width of 800 the division
        // gives 0, and one column of 8 moves it to 797.
        m_firstColumn += (windowX - width) / m_avgCharWidth + 1;
        changed = true;
    }
    const int64_t visible = std::max(1, m_visibleLines);
    if (int64_t(line) < m_firstLine)
    {
        m_firstLine = int64_t(line);
        changed = true;
    }
    else if (int64_t(line) > m_firstLine + visible - 1)
    {
        m_firstLine = int64_t(line) - visible + 1;
        changed = true;
    }
    if (changed)
    {
        UpdateScrollBars();
        Redraw();
        PlaceCaret();
    }
}

void TextViewCore::Relayout()
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    // A window that is hidden or has no size gives no useful limits, so the old ones stay until a
    // later call.
    if (width <= 0 || height <= 0 || !IsShown())
        return;
    const int margin = GetMarginWidth();
    const uint64_t lines = LineCount();
    // Only whole lines count, and no more than the document has.
    m_visibleLines = int(std::min<uint64_t>(uint64_t(height / m_lineHeight), lines));
    m_textWidth = std::max(0, (width - margin) / m_avgCharWidth);
    // Reindexing happens only when the width in characters differs from the index's limit, so a
    // resize by a few pixels costs nothing here.
    if (m_pTextDoc->GetWordWrap() && m_pTextDoc->GetLinesInfo() &&
        m_pTextDoc->GetLinesInfo()->GetLineLengthMax() != uint32_t(std::max(1, m_textWidth)) &&
        m_textWidth > 0)
    {
        // The lines are cut anew for the width; a large document is indexed
        // again as at open, so that a resize never stops the window.
        DropLayouts();
        Redraw();
        m_pTextDoc->SetLineLengthMax(uint32_t(m_textWidth));
        m_pTextDoc->Reindex();
        // The new cut can put the caret's offset into another line and at another x.
        ComputeCaretX(false);
    }
    // The widest of the lines the index lists as longest.
    m_widestLine = 0;
    if (LinesInfo* info = m_pTextDoc->GetLinesInfo())
        for (uint64_t line : info->GetLongestLinesChars())
            m_widestLine = std::max(m_widestLine, LineWidth(line));
    const int64_t widestColumns = m_widestLine / m_avgCharWidth;
    m_visibleColumns = int(std::min<int64_t>(m_textWidth, widestColumns));
    m_maxFirstLine = std::max<int64_t>(0, int64_t(lines) - m_visibleLines);
    // Wrapped lines fit the window, so there is nothing to scroll sideways. Otherwise, with 95
    // columns visible and a widest line of 120, the last first column is 25.
    m_maxFirstColumn =
        m_pTextDoc->GetWordWrap() ? 0 : std::max<int64_t>(0, widestColumns - m_visibleColumns);
    bool moved = false;
    // A larger window or a shorter text can leave the view past its limits; it is pulled back
    // here.
    if (m_firstColumn > m_maxFirstColumn)
    {
        m_firstColumn = m_maxFirstColumn;
        moved = true;
    }
    if (m_firstLine > m_maxFirstLine)
    {
        m_firstLine = m_maxFirstLine;
        moved = true;
    }
    if (moved)
    {
        Redraw();
        PlaceCaret();
    }
    UpdateScrollBars();
}

void TextViewCore::ReadLineText(uint64_t line, const LineSpan& span, WString& text)
{
    TextReader reader = m_pTextDoc->MakeLineReader(line);
    // The span's length is cut to the longest line the index allows, which bounds the memory taken
    // for one line.
    const size_t limit = size_t(std::min<uint64_t>(span.charLength, LinesInfo::kMaxLineLength));
    text.resize(limit);
    size_t got = 0;
    while (got < limit)
    {
        const size_t n = reader.Read(text.data() + got, limit - got);
        if (n == 0)
            break;
        got += n;
    }
    // The reader may end before the expected length, and the unfilled rest must not pass for text.
    text.resize(got);
}

void TextViewCore::MakeLineAttributes(uint64_t line, const LineSpan& span, WString& text,
                                      std::vector<CharAttr>& attrs)
{
    ReadLineText(line, span, text);

    LineAttributeInput in;
    in.options = m_options;
    in.longLineColumn = m_longLineColumn;
    // Without a line index there is no tab width to ask for, so 4 is taken.
    in.tabWidth = m_pTextDoc->GetLinesInfo() ? m_pTextDoc->GetLinesInfo()->GetTabWidth() : 4;
    // This makes a cached line depend on the caret, which is why ComputeCaretX drops both the line
    // it leaves and the one it enters.
    in.caretLine = line == m_caretLine;
    in.textColor = GetColor(0);
    in.background = in.caretLine && (m_options & TVO_CURRENT_LINE) ? GetColor(13) : GetColor(1);
    in.longLineColor = GetColor(11);
    in.currentLineColor = GetColor(13);
    in.termColor = m_pTextDoc->GetHighlightColor();
    // Only a pointer is passed, so the document's term list has to stay unchanged until the
    // attributes are built.
    in.terms = &m_pTextDoc->GetHighlightTerms();
    in.linearSelection = m_selectionKind == 1;
    // The selection is given relative to the line and can begin before it, so the subtraction must
    // be signed: for a line starting at 100, a selection from 90 to 105 becomes -10 to 5.
    in.selectionStart = int64_t(m_selAnchor) - int64_t(span.charStart);
    in.selectionEnd = int64_t(m_selEnd) - int64_t(span.charStart);
    BuildLineAttributes(in, text, attrs);
}
