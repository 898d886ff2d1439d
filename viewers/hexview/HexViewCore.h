// The hex editor without its window: a byte source shown as rows of a margin
// (marks, row numbers), an address column, a hex column (two digits per
// byte) and a character column (each byte decoded alone in the document's
// code page), with the caret, linear and block selections, typing in insert
// or overwrite mode with undo, the clipboard payloads, find and replace,
// marks and files. Offsets and sizes are 64-bit, so a whole volume can be
// shown; only the bytes of the visible rows are held (the byte window), and
// a scroll by less than a window reads only the bytes that came into view.
//
// The Qt control (viewers/hexview/ui/HexEditorVrk) derives from it and
// supplies what needs a window through the hooks: repainting, the scroll
// bars, the caret, text measuring, the clipboard, the beep, the focus of the
// next window and the notifications to its parent. Without a window the
// hooks measure every character one character wide and the client area is
// 800 x 600, which is what the tests of the arithmetic use.
//
//   HexViewCore hex;                           // or a CHexEditorVrk
//   hex.Open(u"/dev/sdb1", true, -1, -1, 0, 0);
//   hex.KeyDown(VK_NEXT, false, false);        // Page Down
//   hex.TypeChar(u'4', false);                 // overwrite the high nibble
//
// Everything runs on the window's thread.
#pragma once

#include "base/FindReplaceRequest.h"
#include "platform/Ids.h"
#include "viewers/textview/TextDocument.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The columns the caret can stand in.
enum HexCaretArea : uint32_t
{
    kHexAreaAddress = 0,
    kHexAreaAscii = 1,
    kHexAreaHigh = 2, // hex column, first digit
    kHexAreaLow = 3,  // hex column, second digit
};

// Display flags.
constexpr uint32_t HXD_MARK_IMAGES = 0x01;
constexpr uint32_t HXD_ROW_NUMBERS = 0x02;
constexpr uint32_t HXD_CARET_ROW_FRAME = 0x10;

// Edit modes, shared with the text control.
constexpr uint32_t kHexReadOnly = 0;
constexpr uint32_t kHexInsert = 1;
constexpr uint32_t kHexOverwrite = 2;

// The colours (0x00BBGGRR) by role.
enum HexColor : uint32_t
{
    HXC_BACK,
    HXC_TEXT,
    HXC_READONLY_BACK,
    HXC_DISABLED_TEXT,
    HXC_SEL_TEXT,
    HXC_SEL_BACK,
    HXC_DISABLED_SEL_TEXT,
    HXC_DISABLED_SEL_BACK,
    HXC_MARGIN_BACK,
    HXC_MARGIN_LIGHT, // the checker's second colour
    HXC_ROW_NUMBER_TEXT,
    HXC_ROW_NUMBER_BACK,
    HXC_CARET_FRAME,
    HXC_COUNT
};
using HexColors = std::array<uint32_t, HXC_COUNT>;
// Black on white with the usual greys, until a window gives its palette.
HexColors DefaultHexColors();

// Vertical scroll requests (the scroll-bar codes) and the refresh request.
enum HexScrollCode : uint32_t
{
    HXS_LINEUP = 0,
    HXS_LINEDOWN = 1,
    HXS_PAGEUP = 2,
    HXS_PAGEDOWN = 3,
    HXS_THUMBPOSITION = 4,
    HXS_THUMBTRACK = 5,
    HXS_TOP = 6,
    HXS_BOTTOM = 7,
    HXS_ENDSCROLL = 8,
    HXS_REFRESH = 0xFFFF,
};

// One scroll bar as the window shows it: positions min .. max of which page
// are seen at once (the last position a thumb reaches is max - page + 1).
struct HexScrollBar
{
    int64_t min = 0;
    int64_t max = 0;
    int64_t page = 0;
    int64_t pos = 0;
    bool enabled = false;
    bool visible = true;
};

// The number of address digits for data of `size` bytes.
uint32_t HexAddressDigits(uint64_t size);
// The bytes of a row that fill a client `clientWidth` pixels wide: what is
// left after the margin and the address, divided by the columns a byte takes
// (three hex, one character); at least 1.
uint32_t FitBytesPerRow(int clientWidth, int charWidth, int marginWidth, bool showAddress,
                        bool showHex, bool showAscii, uint32_t digits);
// The vertical bar for `rows` rows of data (size / bytes per row) with
// `visibleRows` rows seen, at row `topRow`. Rows beyond 31 bits are scaled
// to 0 .. 0x7FFF.
HexScrollBar MakeVerticalBar(uint64_t rows, int visibleRows, uint64_t topRow);
// The row a thumb position stands for, on a bar made by MakeVerticalBar.
uint64_t RowOfThumb(const HexScrollBar& bar, uint64_t rows, int64_t track);

// The texts of one row as drawn: the address, the hex text (three
// characters a byte, blanks past the end) and the characters.
struct HexRowEntry
{
    static constexpr uint64_t kNoRow = ~uint64_t(0);
    uint64_t row = kNoRow;
    uint32_t uses = 0;
    WString address;
    WString hex;
    WString ascii;
};

// The clipboard as the editor sees it: the raw bytes ("BinaryData") and a
// text (the digits, or the bytes' characters).
struct HexClipboardData
{
    bool hasBinary = false;
    std::vector<uint8_t> binary;
    bool hasText = false;
    WString text;
};

// The standard edit commands the control answers.
constexpr uint32_t kHexCmdClear = ID_EDIT_CLEAR;
constexpr uint32_t kHexCmdCopy = ID_EDIT_COPY;
constexpr uint32_t kHexCmdCut = ID_EDIT_CUT;
constexpr uint32_t kHexCmdPaste = ID_EDIT_PASTE;
constexpr uint32_t kHexCmdSelectAll = ID_EDIT_SELECT_ALL;
constexpr uint32_t kHexCmdUndo = ID_EDIT_UNDO;
constexpr uint32_t kHexCmdRedo = ID_EDIT_REDO;

// Notification codes to the parent (shared with the text control).
constexpr uint32_t kHexNotifySelChange = 1024;
constexpr uint32_t kHexNotifyChange = 1027;

class HexViewCore
{
public:
    static constexpr uint64_t kNone = ~uint64_t(0);
    static constexpr uint64_t kMaxCopyBytes = 0xFFFFFFE;
    static constexpr size_t kRowCacheEntries = 200;
    static constexpr uint64_t kFindBlock = 131072;
    static constexpr uint64_t kWordBlock = 0x10000;

    HexViewCore();
    virtual ~HexViewCore();
    HexViewCore(const HexViewCore&) = delete;
    HexViewCore& operator=(const HexViewCore&) = delete;

    // Files.
    bool Open(const WString& path, bool readOnly, uint64_t selectionStart, uint64_t selectionEnd,
              uint64_t top, uint64_t caret);
    void Close();
    void SetData(uint64_t size, uint64_t top, uint64_t caret, uint64_t selectionStart,
                 uint64_t selectionEnd);
    bool SaveAs(const WString& path);
    // The path given to Open (a drive keeps its own path, not its device's).
    const WString& GetPath() const { return m_path; }
    TextDocument& GetDocument() { return *m_pDoc; }
    bool HasDocument() const { return m_bHasDocument; }
    bool IsModified() const;
    bool CanUndo() const;
    bool CanRedo() const;
    // A whole volume is shown: never editable.
    bool IsDrive() const { return m_bDrive; }
    // The logical sector size of the volume shown (0 when unknown or not a
    // volume).
    uint32_t GetSectorSize() const { return m_sectorSize; }
    uint32_t GetCodePage() const;
    void SetCodePage(uint32_t codePage);

    // Editing state.
    void SetEditMode(uint32_t mode);
    uint32_t GetEditMode() const { return m_editMode; }
    bool IsReadOnly() const
    {
        return !m_bEnabled || m_bReadOnlyStyle || m_editMode == kHexReadOnly;
    }
    // A disabled window is read-only and drawn in the disabled colours.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_bEnabled; }

    // Looks.
    void SetShowAddress(bool on) { m_bShowAddress = on; }
    void SetShowHex(bool on) { m_bShowHex = on; }
    void SetShowAscii(bool on) { m_bShowAscii = on; }
    bool GetShowAddress() const { return m_bShowAddress; }
    bool GetShowHex() const { return m_bShowHex; }
    bool GetShowAscii() const { return m_bShowAscii; }
    void SetDisplayFlags(uint32_t flags);
    uint32_t GetDisplayFlags() const { return m_displayFlags; }
    void SetColor(HexColor index, uint32_t value);
    uint32_t GetColor(HexColor index) const { return m_colors[index]; }
    // The background and text colours in force (read-only, disabled).
    uint32_t BackgroundColor() const;
    uint32_t TextColor() const;
    // The width of a mark image; 0 without an image list.
    void SetMarkImageWidth(int width);
    // After the font changed: the width of "0" and the line height.
    void SetFontMetrics(int charWidth, int lineHeight);
    // Refits the row length, moves the caret out of hidden columns,
    // relayouts, updates the scroll bars and places the caret.
    void ApplyViewSettings();
    // 32 bytes a row, then the settings applied.
    void SetFixedRowLength();
    // The size of the client area changed.
    void OnSize();

    // Place.
    uint64_t GetSize() const { return m_size; }
    uint64_t GetTop() const { return m_nTopIndex; }
    void SetTop(uint64_t offset);
    uint64_t GetCaret() const { return m_caret; }
    void SetCaret(uint64_t offset);
    uint32_t GetCaretArea() const { return m_caretArea; }
    void SetCaretArea(uint32_t area);
    // When the offset lies outside the visible rows the view moves so that
    // its row is a third down; then (or with force) relayout and repaint.
    void BringIntoView(uint64_t offset, bool force);
    uint32_t GetBytesPerRow() const { return m_nBytePerRow; }
    int GetVisibleRows() const { return m_visibleRows; }
    uint32_t GetAddressDigits() const { return HexAddressDigits(m_size); }
    int GetMarginWidth() const;
    int GetRowNumberWidth() const { return m_rowNumberWidth; }
    int GetCharWidth() const { return m_charWidth; }
    int GetLineHeight() const { return m_lineHeight; }
    int64_t GetHorizontalPosition() const { return m_hpos; }
    int GetAddressX() const { return m_addressX; }
    int GetHexX() const { return m_hexX; }
    int GetAsciiX() const { return m_asciiX; }
    const HexScrollBar& GetVerticalBar() const { return m_vbar; }
    const HexScrollBar& GetHorizontalBar() const { return m_hbar; }

    // Selection: kNone and kNone for none; start may lie after end.
    uint64_t GetSelectionStart() const { return m_selStart; }
    uint64_t GetSelectionEnd() const { return m_selEnd; }
    bool HasSelection() const { return m_selStart != kNone && m_selEnd != kNone; }
    void SetSelection(uint64_t start, uint64_t end);
    // 1 linear, 2 block.
    uint32_t GetSelectionKind() const { return m_selectionKind; }
    void SetSelectionKind(uint32_t kind) { m_selectionKind = kind == 2 ? 2 : 1; }
    // The lower and upper ends, each limited to the size.
    void NormalizedSelection(uint64_t& low, uint64_t& high) const;
    // The bytes a copy of the selection takes (block: only bytes that exist).
    uint64_t SelectionByteCount() const;
    // The selection's characters (zeros as blanks) in the code page; empty
    // above 0xFFFFFFE bytes.
    WString SelectionAsText();

    // Input in client coordinates.
    // Hit test: false outside the columns; the caret offset and its area.
    bool HitTest(int x, int y, uint64_t& caret, uint32_t& area) const;
    void MouseDown(int x, int y, bool shift, bool alt);
    // With the left button down a drag extends the selection.
    void MouseMove(int x, int y, bool leftDown);
    void MouseUp();
    void DoubleClick();
    bool IsCaptured() const { return m_bCaptured; }
    void Wheel(int delta);
    // A key; false for keys the control leaves alone.
    bool KeyDown(uint32_t key, bool ctrl, bool shift);
    // A typed character (WM_CHAR): Ctrl+C, Ctrl+X, Ctrl+V come as 3, 24, 22.
    void TypeChar(WChar c, bool ctrl);
    void VScroll(uint32_t code, int64_t track, bool keepCaret = false);
    void HScroll(uint32_t code, int64_t track);

    // Commands: 57632 .. 57644; false for other ids.
    bool Command(uint32_t id);
    void Clear();
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    // The two copy payloads of the selection, as Copy puts them; false when
    // nothing may be copied (no bytes, or more than 0xFFFFFFE).
    bool MakeCopyData(HexClipboardData& data);
    // Puts bytes at the caret (after a selection is deleted) as a paste does.
    bool PasteBytes(const uint8_t* bytes, uint64_t count);

    // Find and replace for the viewer's find dialog; matchLength receives
    // the length of a match found.
    bool Find(FindReplaceRequest& request, uint64_t* matchLength = nullptr);
    bool Replace(FindReplaceRequest& request, bool onlyOne);

    // Marks: offset marks the viewer places, row marks the margin draws.
    void ClearMarks();
    void MarkOffset(uint64_t offset);
    void SetRowMark(uint64_t row, int image);
    // The row's image, -1 for none.
    int FindRowMark(uint64_t row) const;
    bool RebuildRowMarks();
    // Removes every offset mark whose row has no row mark; answers them all.
    std::vector<uint64_t> PurgeMarks();
    const std::map<uint64_t, int>& GetRowMarks() const { return m_rowMarks; }
    const std::map<uint64_t, int>& GetOffsetMarks() const { return m_offsetMarks; }

    // Painting: brings the layout and the byte window up to date and gives
    // each visible row its cache entry; answers the rows to draw.
    int PreparePaint();
    // The texts of a visible row (0 = the first) after PreparePaint.
    const HexRowEntry& GetRowEntry(int visibleIndex) const;
    size_t GetRowCacheSize() const { return m_rowCache.size(); }
    // Which column shows the selection: 0 none, 1 characters, 2 hex.
    int SelectionColumn() const;
    // The selected bytes of a row as columns [from, to); false for none.
    bool RowSelection(uint64_t row, uint32_t& from, uint32_t& to) const;
    // The caret's rectangle in client coordinates; false when the caret
    // lies outside the client area (it is then not shown).
    bool CaretRect(int& x, int& y, int& width, int& height) const;
    // The byte of the byte window at an offset; false (a blank is drawn)
    // outside it.
    bool WindowByte(uint64_t offset, uint8_t& byte) const;
    uint64_t GetWindowStart() const { return m_windowStart; }
    uint64_t GetWindowLength() const { return m_nCacheBufSize; }
    // The character a byte shows as, alone in the code page ('.' for none).
    WChar ShownChar(uint8_t byte) const { return m_shownChars[byte]; }
    // Whether a byte counts as part of a word (a letter, a digit or '_').
    bool IsWordByte(uint8_t byte) const;

protected:
    // Hooks a window supplies.
    virtual void Redraw() {}
    virtual void UpdateScrollBars() {}
    virtual void PlaceCaret() {}
    virtual void RecreateCaret() {}
    virtual bool HasFocus() const { return false; }
    virtual bool HasWindow() const { return false; }
    virtual void GetClientSize(int& width, int& height) const;
    virtual int MeasureText(const WString& text) const { return int(text.size()) * m_charWidth; }
    virtual void Beep() {}
    virtual bool SetClipboard(const HexClipboardData&) { return false; }
    virtual bool GetClipboard(HexClipboardData&) { return false; }
    // Moves the focus to the next (previous) sibling that takes it; false
    // when there is none.
    virtual bool FocusSibling(bool) { return false; }
    // The change notifications: WM_COMMAND 0x300 to the owner, then 1027.
    virtual void NotifyChange() {}
    virtual void Notify(uint32_t) {}
    // A vertical-scroll refresh posted to itself.
    virtual void PostRefresh() {}
    // The caret's row changed: the old frame is drawn over, the new drawn.
    virtual void RedrawFrames(uint64_t, uint64_t) { Redraw(); }

    void MeasureRowNumberWidth();
    void Layout();
    void LoadByteWindow();
    void BuildRowTexts(HexRowEntry& entry);
    void FillShownChars();
    void UpdateBars();
    void SetReload() { m_bReload = true; }
    void InvalidateWindow();
    // The selection removed (repainting when there was one).
    void RemoveSelection();
    // Moves the caret by a nibble or character step and by rows, as the
    // arrow keys do.
    void MoveCaret(int step, int64_t rows);
    void ScrollRows(int64_t rows, bool keepCaret);
    void AfterCaretMove(uint64_t oldCaret);
    uint64_t RowOf(uint64_t offset) const { return offset / m_nBytePerRow; }
    uint64_t MaxRow() const;
    // Reads up to count bytes at offset.
    uint64_t ReadBytes(uint64_t offset, uint8_t* buffer, uint64_t count);
    // The byte at offset, 0 past the end.
    uint8_t ByteAt(uint64_t offset);
    // 0 white space, 1 word, 2 other.
    int ByteClass(uint8_t byte) const;
    void WordLeft();
    void WordRight();
    // After bytes changed: size, reload, the caret limited.
    void AfterBytesChanged();
    bool DeleteRange(uint64_t start, uint64_t count);
    void UndoRedo(bool redo);
    // Finds from `from` (forward or back); false when nothing is found.
    bool FindMatch(const FindReplaceRequest& request, uint64_t from, bool up, uint64_t& start,
                   uint64_t& end);
    bool FindBytes(const std::vector<uint8_t>& pattern, uint64_t from, bool up, uint64_t& start);
    bool FindDifferentByte(uint64_t from, bool up, uint64_t& at);
    void ShowSearchSelection(uint64_t start, uint64_t end, bool up);

    std::unique_ptr<TextDocument> m_pDoc;
    WString m_path;
    bool m_bHasDocument = false;
    bool m_bDrive = false;
    uint32_t m_sectorSize = 0;
    uint64_t m_size = 0;
    uint64_t m_nTopIndex = 0;
    uint64_t m_caret = 0;
    uint32_t m_caretArea = kHexAreaHigh;
    uint64_t m_selStart = kNone;
    uint64_t m_selEnd = kNone;
    uint32_t m_selectionKind = 1;
    uint32_t m_nBytePerRow = 8;
    int m_visibleRows = 0;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_addressX = 0;
    int m_hexX = 0;
    int m_asciiX = 0;
    int64_t m_hpos = 0;
    bool m_bShowAddress = true;
    bool m_bShowHex = true;
    bool m_bShowAscii = true;
    uint32_t m_editMode = kHexOverwrite;
    bool m_bReadOnlyStyle = false;
    bool m_bEnabled = true;
    uint32_t m_displayFlags = HXD_MARK_IMAGES | HXD_ROW_NUMBERS | HXD_CARET_ROW_FRAME;
    int m_markImageWidth = 0;
    int m_rowNumberWidth = 0;
    HexColors m_colors = DefaultHexColors();
    bool m_bRelayout = true;
    bool m_bReload = true;
    HexScrollBar m_vbar;
    HexScrollBar m_hbar;

    // The byte window: the bytes of the visible rows and their characters.
    std::vector<uint8_t> m_window;
    std::vector<WChar> m_windowChars;
    uint64_t m_windowStart = 0;
    uint64_t m_nCacheBufSize = 0;
    bool m_bWindowValid = false;
    std::array<WChar, 256> m_decodedChars{};
    std::array<WChar, 256> m_shownChars{};

    std::vector<HexRowEntry> m_rowCache;
    std::vector<size_t> m_visibleEntries;
    // Kept between paints so that a paint allocates nothing.
    std::vector<bool> m_takenScratch;
    std::vector<uint32_t> m_usesScratch;
    std::vector<uint32_t> m_entriesScratch;

    std::map<uint64_t, int> m_rowMarks;
    std::map<uint64_t, int> m_offsetMarks;
    uint32_t m_marksBytePerRow = 0;

    // The mouse: a press waits for a drag before it starts a selection.
    bool m_bCaptured = false;
    bool m_bPressPending = false;
    uint64_t m_pressCaret = 0;
};
