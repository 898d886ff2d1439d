// The text control without its window: the state every handler shares
// (options, colours, fonts' line metrics, scroll position, caret and
// selection, marks, the document), the scroll arithmetic, the layout cache's
// choice of entries, and the control's message table as a dispatcher from
// message number to a typed operation.
//
// The Qt control (viewers/textview/ui/TextView) derives from it and supplies
// what needs a window through the hooks: measuring text, laying a line out
// for its width and caret x, repainting, the scroll bars, the caret, fonts
// and the notifications to its parent. Without a window the hooks measure
// every character one average width wide, which is what the tests of the
// arithmetic use.
//
//   TextView view(parent);                           // a TextViewCore
//   SendMessage(view.m_hWnd, WM_USER + 0, 1, LPARAM(u"/var/log/syslog"));
//   SendMessage(view.m_hWnd, WM_USER + 6, TVO_LINE_NUMBERS, TVO_LINE_NUMBERS);
//
// Everything runs on the window's thread; the document's worker only calls
// PostToSelf.
#pragma once

#include "base/FindReplaceRequest.h"
#include "base/OperationProgress.h"
#include "platform/Ids.h"
#include "viewers/textview/TextDocument.h"
#include "viewers/textview/TextViewLine.h"

#include <array>
#include <cstdint>
#include <map>

// The control's messages (WM_USER + n) that other code names.
constexpr UINT TVM_OPEN = WM_USER + 0;
constexpr UINT TVM_CLOSE = WM_USER + 1;
constexpr UINT TVM_SETSPACING = WM_USER + 2;
constexpr UINT TVM_ADDFONT = WM_USER + 3;
constexpr UINT TVM_SETCOLOR = WM_USER + 4;
constexpr UINT TVM_GETCOLOR = WM_USER + 5;
constexpr UINT TVM_SETOPTIONS = WM_USER + 6;
constexpr UINT TVM_GETOPTIONS = WM_USER + 7;
constexpr UINT TVM_SETLINEMARK = WM_USER + 11;
constexpr UINT TVM_GETLINEMARK = WM_USER + 12;
constexpr UINT TVM_GETSELLENGTH = WM_USER + 18;
constexpr UINT TVM_SETCARET = WM_USER + 21;
constexpr UINT TVM_GETCARETLINE = WM_USER + 22;
constexpr UINT TVM_SETTERMS = WM_USER + 30;
constexpr UINT TVM_ADDTERM = WM_USER + 31;
constexpr UINT TVM_REFRESH = WM_USER + 34;
constexpr UINT TVM_LINECOUNT = WM_USER + 46;
constexpr UINT TVM_SETOFFSETMARK = WM_USER + 48;
constexpr UINT TVM_GETOFFSETMARK = WM_USER + 49;
constexpr UINT TVM_MARKSFROMOFFSETS = WM_USER + 50;
constexpr UINT TVM_DROPUNMARKED = WM_USER + 51;
constexpr UINT TVM_INDEXFINISHED = WM_USER + 54;
constexpr UINT TVM_CLEAROFFSETMARKS = WM_USER + 56;
constexpr UINT TVM_SAVEAS = WM_USER + 62;
constexpr UINT TVM_FIRSTVISIBLEOFFSET = WM_USER + 66;
constexpr UINT TVM_SETFIRSTVISIBLE = WM_USER + 67;
constexpr UINT TVM_SETDISPLAYMODE = WM_USER + 73;
constexpr UINT TVM_INDEXPROGRESS = WM_USER + 75;

// Notification codes the control sends its parent.
constexpr UINT TVN_SELCHANGE = 1024;
constexpr UINT TVN_MODECHANGE = 1026;
constexpr UINT TVN_CHANGE = 1027;

// Standard messages the control answers.
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;

// Which of the 200 cached line layouts serves a line: the entry already
// holding it, else the first with the smallest use count.
class LayoutCacheSlots
{
public:
    static constexpr size_t kEntries = 200;
    // The entry for the line; fresh when it must be laid out anew.
    size_t Find(uint64_t line, bool& fresh);
    void Drop();
    // Marks the line's entry stale (its attributes changed).
    void DropLine(uint64_t line);
    uint32_t UseCount(size_t entry) const { return m_slots[entry].uses; }

private:
    struct Slot
    {
        uint64_t line = 0;
        uint32_t uses = 0;
    };
    std::array<Slot, kEntries> m_slots{};
};

// Character classes of a line as navigation reads them, one byte per
// character: white space, a place the caret may stand before, a word
// character.
constexpr uint8_t kCharWhite = 2;
constexpr uint8_t kCharStop = 4;
constexpr uint8_t kCharWord = 8;
// The classes without a shaping engine: every character is a stop except
// combining marks and the second half of a surrogate pair.
void DefaultCharClasses(const WString& text, std::vector<uint8_t>& classes);
// Lines or columns one automatic-scroll tick moves for a pointer d pixels
// beyond the text area (negative above or left).
int AutoScrollStep(int d, uint32_t tick);

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT TVM_SETCONTEXTMENU = WM_USER + 27;
constexpr UINT TVM_SETMENURESOURCE = WM_USER + 71;

// An item of the control's built-in edit menu: id 0 is a separator.
struct TextViewMenuItem
{
    UINT id = 0;
    const char16_t* text = u"";
    bool enabled = true;
};

class TextViewCore : public ITextDocumentWindow
{
public:
    static constexpr uint32_t kMaxFonts = 32;
    static constexpr uint32_t kNoMark = 0xFFFFFFFFu;

    TextViewCore();
    ~TextViewCore() override;
    TextViewCore(const TextViewCore&) = delete;
    TextViewCore& operator=(const TextViewCore&) = delete;

    // The message table. handled is false for messages the control leaves
    // to the default procedure.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // Documents.
    bool OpenFile(const WString& path, bool readOnly);
    bool CloseFile();
    bool OpenBuffer(const void* bytes, uint64_t count, bool readOnly);
    bool SaveAs(const WString& path);
    void SetHighlightTerms(const std::vector<WString>& terms);
    bool AddHighlightTerm(const WString& term);
    // Drops the layouts, repaints, recomputes sizes and keeps the caret line
    // in view.
    void Refresh();
    void OnLineIndexFinished();
    void OnLineIndexProgress(uint32_t counter);
    // Where "Mbs: " progress goes; null for none.
    void SetProgressMonitor(IOperationProgress* monitor) { m_pProgress = monitor; }

    // Looks.
    void SetSpacing(int above, int below);
    uint32_t SetColor(uint32_t index, uint32_t value);
    uint32_t GetColorValue(uint32_t index) const
    {
        return index < kTextViewColorCount ? m_colors[index] : 0;
    }
    uint32_t GetColor(uint32_t index) const;
    uint32_t SetOptions(uint32_t mask, uint32_t value);
    uint32_t GetOptions() const { return m_options; }
    uint32_t SetDisplayMode(uint32_t mode);
    uint32_t GetDisplayMode() const { return m_displayMode; }
    uint32_t SetLongLineColumn(uint32_t column);
    bool SetWordWrap(bool on);

    // Marks.
    void SetLineMark(uint64_t line, uint32_t value);
    uint32_t GetLineMark(uint64_t line) const;
    void SetOffsetMark(uint64_t offset, uint32_t value);
    uint32_t GetOffsetMark(uint64_t offset) const;
    bool LineMarksFromOffsetMarks();
    size_t DropUnmarkedOffsetMarks(uint64_t* removed, size_t capacity);
    void ClearOffsetMarks() { m_offsetMarks.clear(); }
    size_t GetOffsetMarkCount() const { return m_offsetMarks.size(); }
    const std::map<uint64_t, uint32_t>& GetLineMarks() const { return m_lineMarks; }

    // Caret, selection and scrolling.
    uint64_t SetCaretOffset(uint64_t offset);
    void SetFirstVisibleOffset(uint64_t offset);
    uint64_t GetFirstVisibleOffset() const;
    void SelectAll();
    // Block (rectangle) selection: from the anchor's line and text x to the
    // pointer's; each line in between shows the characters between the two
    // x positions as selected. The mouse code sets it; kind 3 lasts until
    // the next button press (SetLinearSelection).
    void SetBlockSelection(uint64_t anchorLine, int anchorX, uint64_t line, int x);
    void SetLinearSelection() { m_selectionKind = 1; }
    uint32_t GetSelectionKind() const { return m_selectionKind; }
    uint64_t SelectionLength(WString* text);
    uint64_t GetCaretOffset() const { return m_nCursorOffset; }
    uint64_t GetCaretLine() const { return m_caretLine; }
    uint64_t GetFirstVisibleLine() const { return m_firstLine; }
    uint64_t GetFirstVisibleColumn() const { return m_firstColumn; }
    int GetVisibleLines() const { return m_visibleLines; }
    uint64_t GetMaxFirstLine() const { return m_maxFirstLine; }
    uint64_t GetMaxFirstColumn() const { return m_maxFirstColumn; }
    // Moves the view (clamped); true when it moved.
    bool ScrollBy(int64_t columns, int64_t lines);
    // Puts the first visible line or column at a position (clamped).
    bool ScrollTo(int64_t column, int64_t line);
    // The wheel: delta in eighths of a degree times 120 per notch.
    void Wheel(int delta, bool shift, int linesPerNotch);
    void KeepCaretVisible(int x, uint64_t line);
    // Resize: visible lines and columns, scroll limits.
    void Relayout();

    // Input in client coordinates. KeyDown answers false for keys the
    // control leaves to the default procedure.
    bool KeyDown(WORD key, bool ctrl, bool shift);
    void MouseDown(int x, int y, bool shift, bool alt);
    void MouseMove(int x, int y);
    void MouseUp();
    // Acts at the caret the press placed; nothing in the margin.
    void DoubleClick(int x);
    // One automatic-scroll tick for the pointer's last position; true when
    // the view moved.
    bool AutoScrollTick();
    uint32_t GetMouseMode() const { return m_mouseMode; }
    bool IsPointerOutsideText() const { return m_pointerOutside; }
    uint64_t GetSelectionAnchor() const { return m_selAnchor; }
    uint64_t GetSelectionEnd() const { return m_selEnd; }

    // Editing keys (Backspace, Delete, Insert, Ctrl+Y/F10, Ctrl+Z/F11).
    bool EditKeyDown(WORD key, bool ctrl, bool shift);
    // A typed character; false when it was ignored or nothing was inserted.
    bool TypeChar(WChar c, bool shift);
    // The editing primitives: count when inserted, 1 for the deletes, 0 in
    // read-only mode.
    uint64_t InsertText(const WChar* text, uint64_t count);
    uint64_t DeleteForward();
    uint64_t DeleteBackward();
    // 1 when something was undone (redone).
    LRESULT UndoRedo(bool redo);
    // The clipboard: characters copied, cut or pasted; 0 for none.
    static constexpr uint64_t kMaxClipboardChars = 104857599;
    LRESULT Copy();
    LRESULT Cut();
    LRESULT Paste();
    // Document commands: 1 done, 0 not.
    LRESULT IndentSelection(bool indent);
    LRESULT ChangeCase(bool upper);
    LRESULT InsertAtStart(const WString& text);
    LRESULT JumpToTerm(bool next);
    // Find; length receives the match's length when one was found.
    LRESULT Find(FindReplaceRequest& request, uint64_t* length = nullptr);
    LRESULT Replace(FindReplaceRequest& request, bool all);
    // Selects [start, end) (clamped to the text) and brings it into view.
    void SelectRange(uint64_t start, uint64_t end);
    // Replaces [start, end) by text as one edit (one undo); the caret then
    // stands after the new text. False in read-only mode, while a large
    // text is still being indexed, for a character the text's encoding
    // cannot hold, or when the edit could not be made.
    bool ReplaceRange(uint64_t start, uint64_t end, const WString& text);
    // The built-in menu with each item's state now.
    std::vector<TextViewMenuItem> BuiltinMenuItems();
    // What a chosen built-in item does (the message of its number, except
    // the two display items).
    void RunBuiltinMenuItem(UINT id);
    UINT GetMenuResource() const { return m_menuResource; }
    LPARAM GetMenuSubIndex() const { return m_menuSubIndex; }

    // Navigation steps; true when the caret moved.
    bool CharLeft();
    bool CharRight();
    bool WordLeft();
    bool WordRight();
    bool LineDown(int64_t lines);
    void LineStart();
    void LineEnd();

    int GetMarginWidth() const;
    int GetLineHeight() const { return m_lineHeight; }
    int GetAverageCharWidth() const { return m_avgCharWidth; }
    uint64_t LineCount() const { return m_pTextDoc->LineCount(); }
    TextDocument& GetDocument() { return *m_pTextDoc; }
    uint32_t GetEditMode() const { return m_editMode; }

    // The line's characters as stored, line break included.
    void ReadLineText(uint64_t line, const LineSpan& span, WString& text);
    // The line's drawn text and its attributes, as the layout takes them.
    void MakeLineAttributes(uint64_t line, const LineSpan& span, WString& text,
                            std::vector<CharAttr>& attrs);

    // ITextDocumentWindow: from the worker, posted to the window.
    void PostLineIndexFinished() override { PostToSelf(TVM_INDEXFINISHED, 0); }
    void PostLineIndexProgress(uint32_t counter) override
    {
        PostToSelf(TVM_INDEXPROGRESS, counter);
    }

protected:
    // Hooks a window supplies.
    virtual void PostToSelf(UINT, WPARAM) {}
    virtual void Redraw() {}
    // Moves what is shown of the text by whole columns and lines and
    // repaints what that uncovers; by default repaints everything.
    virtual void ScrollWindow(int64_t, int64_t) { Redraw(); }
    virtual void UpdateScrollBars() {}
    virtual void PlaceCaret() {}
    virtual void RecreateCaret() {}
    virtual bool HasFocus() const { return false; }
    virtual bool IsShown() const { return true; }
    virtual void GetClientSize(int& width, int& height) const;
    virtual int MeasureText(const WString& text) const { return int(text.size()) * m_avgCharWidth; }
    // The x of a character of a line (leading edge, or trailing edge of it).
    virtual int XOfLineCharacter(uint64_t line, uint64_t index, bool trailing);
    // The width of a line through its layout.
    virtual int LineWidth(uint64_t line);
    virtual int IconWidth() const { return 0; }
    // The classes of a line's characters (text as MakeLineAttributes reads it).
    virtual void LineCharClasses(uint64_t, const WString& text, std::vector<uint8_t>& classes)
    {
        DefaultCharClasses(text, classes);
    }
    // The character of a line at text x, and whether its trailing half was hit.
    virtual void HitLineX(uint64_t line, int x, uint64_t& index, bool& trailing);
    // Whether Shift is held now (WM_USER+70 acts as the Delete key).
    virtual bool DeleteKeyShift() const { return false; }
    virtual bool SetClipboardText(const WString&) { return false; }
    virtual bool ClipboardHasText() { return false; }
    // WM_CONTEXTMENU at a screen point.
    virtual void ShowContextMenu(int, int) {}
    virtual bool GetClipboardText(WString&) { return false; }
    virtual void StartAutoScroll() {}
    virtual void StopAutoScroll() {}
    // WM_SETFONT (index 0) and WM_USER+3 (the next index): the window's
    // fonts; the line metrics are set with SetFontMetrics.
    virtual void SetFontHandle(uint32_t, WPARAM) {}
    virtual void Notify(UINT) {}
    virtual void DropLayouts() { m_cache.Drop(); }

    // After a font change: metrics, line-number width, layouts, sizes.
    void SetFontMetrics(int averageWidth, int maxAscent, int textHeight);
    void MeasureLineNumberWidth();
    void ComputeCaretX(bool trailing);
    void ResetPosition();
    // After a document was opened (or not): position, sizes, repaint.
    bool AfterOpen(bool opened);
    // The characters of the document (its end is the last caret place).
    uint64_t DocumentEnd();
    // A line's text, classes and length without its line break.
    bool ReadLine(uint64_t line, LineSpan& span, WString& text, std::vector<uint8_t>& classes,
                  uint64_t& contentLength);
    // Client point to line, offset and text x.
    void HitTest(int x, int y, uint64_t& line, uint64_t& offset, int& textX);
    // Takes a search's selection: caret x and line, in view, repainted.
    void ApplySearchSelection(const struct DocumentSearchResult& found);
    // After an edit: selection collapsed at the caret, layouts, sizes, caret.
    void AfterEdit(bool trailing);
    bool EraseRange(uint64_t at, uint64_t count);
    // Deletes a non-empty selection; false when there is none.
    bool DeleteSelection();
    // What every movement key does after its step.
    void FinishMove(WORD key, bool ctrl, bool shift, bool trailing);

    std::unique_ptr<TextDocument> m_pTextDoc;
    uint32_t m_options = 0;
    uint32_t m_fontCount = 1;
    int m_avgCharWidth = 8;
    int m_maxAscent = 12;
    int m_textHeight = 16;
    int m_lineHeight = 16;
    int m_spaceAbove = 0;
    int m_spaceBelow = 0;
    int64_t m_firstLine = 0;
    int64_t m_firstColumn = 0;
    int m_visibleLines = 0;
    int m_visibleColumns = 0;
    int m_textWidth = 0;
    int64_t m_maxFirstLine = 0;
    int64_t m_maxFirstColumn = 0;
    int m_widestLine = 0;
    uint64_t m_caretLine = 0;
    uint64_t m_selAnchor = 0;
    uint64_t m_selEnd = 0;
    uint64_t m_nCursorOffset = 0;
    int m_caretX = 0;
    int m_rememberedX = 0;
    uint32_t m_selectionKind = 1;
    uint64_t m_blockAnchorLine = 0;
    int m_blockAnchorX = 0;
    uint64_t m_dragLine = 0;
    int m_dragX = 0;
    uint32_t m_editMode = 1;
    int m_caretWidth = 2;
    uint32_t m_longLineColumn = 80;
    int m_lineNumberWidth = 0;
    uint64_t m_lineNumberDigits = 0;
    TextViewColors m_colors = DefaultTextViewColors();
    TextViewPalette m_palette;
    uint32_t m_displayMode = TVD_HIDDEN;
    uintptr_t m_imageList = 0;
    LayoutCacheSlots m_cache;
    std::map<uint64_t, uint32_t> m_lineMarks;
    std::map<uint64_t, uint32_t> m_offsetMarks;
    IOperationProgress* m_pProgress = nullptr;
    uint32_t m_mouseMode = 0;
    WPARAM m_contextMenu = 0;
    UINT m_menuResource = 0;
    LPARAM m_menuSubIndex = -1;
    uint32_t m_displayModeBeforeNames = TVD_HIDDEN;
    uint64_t m_marginStart = 0;
    uint64_t m_marginEnd = 0;
    int m_pointerX = 0;
    int m_pointerY = 0;
    bool m_pointerOutside = false;
    uint32_t m_scrollTicks = 0;
    bool m_movedToPrevLine = false;
    bool m_movedToNextLine = false;
};
