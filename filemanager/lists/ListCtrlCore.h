// The rules of the owner-data list control that need no window: the
// selection blocks beside a focused row, the keyboard (the view's own move
// of the focus comes in as input), type-ahead on an injected millisecond
// clock, binding a model and the status text of a selection.
//
// The windowed list derives from it and answers the hooks below with its
// widgets (commands and messages to the parent, scrolling, repainting, the
// view's default key handling). The hooks' base forms do nothing, so the
// core runs headless; the virtual operations that derived lists override
// (read-only columns, the insert and delete commands, OnSelectionChanged)
// have the base list's behaviour.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/RowsMemo.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "platform/CommandIds.h"
#include "platform/Ids.h"

#include <cstdint>
#include <functional>
#include <vector>

class CDataDisplay4Base;

// The four ways a list shows its rows.
enum class ListViewKind
{
    Details,
    List,
    Icon,
    Tile,
};

// The keys the list handles itself; everything else is Other.
enum class ListKey
{
    Other,
    Shift,
    Apps,
    Insert,
    Enter,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Backspace,
    Tab,
    Delete,
    GrayMultiply,
    GrayAdd,
    GraySubtract,
};

// Where a command goes.
enum class ListCommandTarget
{
    Parent,
    MainWindow,
};

struct ListKeyInput
{
    ListKey key = ListKey::Other;
    uint32_t nRepeat = 1;
    bool bShift = false;
    bool bCtrl = false;
    // The row the view's own handling of the key moved the focus to (-1: it
    // did not move it). Only navigation keys read it; Insert moves as Down
    // does.
    int32_t nViewMove = -1;
};

class CListCtrlCore
{
public:
    // Milliseconds of a steady clock; the type-ahead measures its pauses
    // with it.
    using Clock = std::function<uint64_t()>;

    explicit CListCtrlCore(Clock clock = Clock());
    virtual ~CListCtrlCore() = default;
    CListCtrlCore(const CListCtrlCore&) = delete;
    CListCtrlCore& operator=(const CListCtrlCore&) = delete;

    // Binding. Same model: a refresh (the count may change; the blocks are
    // emptied or, when kept, cut to the new count, and a focus past the end
    // moves to the last row). Another model: blocks emptied, focus on row 0.
    void SetResultDisplayStructure(CDataDisplay4Base* model, bool clearSelection);
    // Around a replacement of the bound model's rows by a new listing of
    // the same source: the selection and the focus are remembered by what
    // their rows hold, and afterwards set on the rows that still hold it
    // (CRowsMemo), so that no row slides into a removed row's selection.
    // The rebind that follows keeps what was found.
    void RememberRows();
    void FindRememberedRows();
    CDataDisplay4Base* GetDataDisplay() const { return m_pDataDisplay; }
    // The virtual row count: the model's, 0 unbound.
    uint32_t GetItemCount() const;

    ListViewKind GetViewKind() const { return m_view; }
    void SetViewKind(ListViewKind view) { m_view = view; }
    // The column ids of the header items in display order (the windowed
    // list keeps it in step with its header).
    void SetColumnOrder(std::vector<int32_t> columnIds) { m_vecColumnOrder = std::move(columnIds); }
    int32_t GetHeaderItemCount() const { return static_cast<int32_t>(m_vecColumnOrder.size()); }
    // The column id at a display position; -1 out of range.
    int32_t GetColumnIdAtOrder(int32_t position) const;
    // The current cell's display position in cell mode; -1 works by rows.
    int32_t m_nCurrentColumn = -1;
    bool m_bAnchorSelects = false;

    // Selection.
    CSelectionBlocks& Blocks() { return m_blocks; }
    const SelectedBlocks& GetSelectedBlocks() const { return m_blocks.GetSelectedBlocks(); }
    void SetSelectedBlocks(SelectedBlocks blocks);
    uint64_t GetSelectedCount() const { return m_blocks.GetSelectedCount(); }
    bool IsItemSelected(int32_t row);
    bool ToggleItemSelection(int32_t row, bool toggle);
    bool AddSelectionRange(int32_t first, int32_t end);
    bool RemoveSelectionRange(int32_t first, int32_t end);
    // Select all from the model's first selectable row; unchanged when the
    // selection already is exactly that.
    void OnEditSelectAll();
    void InvertSelection();
    void ResetSelectionToTop();

    // Focus: rows out of range are ignored (-1 clears it).
    void SetFocusedItem(int32_t row);
    int32_t GetFocusedItem() const { return m_nFocusedItem; }

    // Keys. OnKeyDown answers false when the key went to the view's default
    // handling (DefaultKeyDown was called).
    bool OnKeyDown(const ListKeyInput& input);
    // Keys whose release the list swallows.
    static bool IsKeyUpSwallowed(ListKey key);
    // A typed character: true when consumed (swallowed or found by
    // type-ahead), else DefaultChar was called.
    bool OnChar(WChar c);
    const WString& GetTypeAheadPrefix() const { return m_strTypeAhead; }

    // Mouse. A left press on row (-1: none) with the modifier keys; the
    // point is kept for the drag threshold.
    void OnLButtonDown(int32_t row, int32_t x, int32_t y, bool shift, bool ctrl);
    // A move with the left button down: starts a drag once the point is more
    // than kDragDistance pixels away from the press in x or y.
    void OnMouseMove(int32_t x, int32_t y);
    void OnLButtonUp();
    void OnCaptureLost();
    bool IsDragging() const { return m_bDragging; }
    static constexpr int32_t kDragDistance = 10;
    // The thumbnail size after Ctrl+wheel notches (up: positive, larger);
    // unchanged when either side would leave [20, 999].
    static void ThumbSizeForWheel(int32_t notches, int32_t& cx, int32_t& cy);

    // Cell texts: the column position is clamped to 0 when out of range;
    // rows out of range (or no model) give an empty text and store nothing.
    virtual WString GetCellText(int32_t row, int32_t columnPosition);
    // Stores the text when it differs from the shown one; true then.
    virtual bool SetCellText(int32_t row, int32_t columnPosition, const WString& text);
    virtual WString ModelToDisplayText(const WString& text) { return text; }
    virtual WString DisplayToModelText(const WString& text) { return text; }
    // The end of an in-place edit: stores the text; a non-blank text in the
    // last row asks the model for a new empty row. A change is announced to
    // the parent (NotifyModelChanged).
    void CommitCellEdit(int32_t row, int32_t columnPosition, const WString& text);

    // Sorting by a header click: descending unless the column shows only the
    // down arrow, so the first click sorts descending and later ones
    // alternate. The parent hears of it.
    void SortByColumnClick(int32_t columnId, bool showsDownArrowOnly);
    // Sorts the model, rebinds (clearing the selection) and puts the arrow
    // on the column.
    void SortByColumnId(int32_t columnId, bool descending);

    // The status-line text of the base list for the current selection.
    WString GetSelectionStatusText() const;

    // Overridable operations of the list, with the base list's behaviour.
    virtual bool IsReadOnlyColumn(int32_t column) { return false; }
    virtual uint32_t GetInsertCommandId() { return 0; }
    virtual uint32_t GetDeleteCommandId() { return ID_TOOLS_FILES_MANAGE_DELETE; }
    virtual void OnViewportChanging() {}
    // Writes GetSelectionStatusText to the status line.
    virtual void OnSelectionChanged() { SetStatusText(GetSelectionStatusText()); }
    virtual bool EditSubItem(int32_t row, int32_t column) { return false; }

protected:
    // Window hooks: what the windowed list does with its widgets.
    virtual void SendCommand(ListCommandTarget target, uint32_t id) {}
    // The parent opens a row (Enter, double click).
    virtual void NotifyOpenItem(int32_t row) {}
    // The focused row changed to a valid row.
    virtual void NotifyFocusChanged(int32_t row) {}
    virtual void SetStatusText(const WString& text) {}
    virtual void DefaultKeyDown(const ListKeyInput& input) {}
    virtual void DefaultChar(WChar c) {}
    virtual void EnsureItemVisible(int32_t row, bool partial) {}
    virtual void EnsureCellVisible() {}
    virtual void Repaint() {}
    virtual void UpdateVisibleRange() {}
    // The view's own press (runs under the selection lock).
    virtual void DefaultLButtonDown() {}
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    // The parent hears that a drag begins (LVN_BEGINDRAG).
    virtual void NotifyBeginDrag() {}
    // The rows or their order changed by the list's doing (1028).
    virtual void NotifyModelChanged() {}
    // Clears every sort arrow and shows one on the column (-1: none).
    virtual void SetSortArrow(int32_t columnId, bool descending) {}
    // Binding: every arrow goes first; the view's row count follows the
    // model (0 while another model is swapped in), and the pictures cached
    // for the old rows go with it.
    virtual void ClearSortArrows() {}
    virtual void SetVirtualItemCount(uint32_t count) {}
    // The context-menu key: a right press at the focused row.
    virtual void OpenContextMenuAtFocus() {}
    // The text type-ahead compares for a row (the first shown column).
    virtual WString GetTypeAheadText(uint32_t row);

private:
    // The column id of a cell's column position, clamped to 0 when out of
    // range.
    int32_t CellColumnId(int32_t columnPosition) const;
    bool HandleNavigationKey(const ListKeyInput& input, bool byInsert);
    void ApplyAnchor(uint32_t first, uint32_t end);
    int32_t FindTypeAhead();
    uint64_t Now() const;

    CSelectionBlocks m_blocks;
    int32_t m_nFocusedItem = -1;
    CRowsMemo m_rowsMemo;
    bool m_bRowsRemembered = false;
    ListViewKind m_view = ListViewKind::Details;
    std::vector<int32_t> m_vecColumnOrder;
    CDataDisplay4Base* m_pDataDisplay = nullptr;
    int32_t m_nCaptureCount = 0;
    bool m_bDragging = false;
    int32_t m_ptPressX = -10000;
    int32_t m_ptPressY = -10000;
    WString m_strTypeAhead;
    uint64_t m_tTypeAhead = 0;
    Clock m_clock;
};
