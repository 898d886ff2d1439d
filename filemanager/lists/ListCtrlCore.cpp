/*
 * Drives a list view over a model it does not copy: input becomes changes to the focused row, the
 * selected blocks and the current column, and virtual hooks or commands carry the results to the
 * view and its owner. Rows are view positions; GetItemIndex turns them into model items just
 * before a cell is read or written. After a change of the model's rows, SetResultDisplayStructure
 * has to run so that count, selection and focus fit again. Default handlers run under a selection
 * lock, and notifications follow once it is released.
 */
#include "filemanager/lists/ListCtrlCore.h"

#include "base/CharClasses.h"
#include "base/Strings.h"
#include "jobs/model/DataDisplay4Base.h"

#include <algorithm>
#include <chrono>

namespace
{
bool IsNavigationKey(ListKey key)
{
    switch (key)
    {
    case ListKey::PageUp:
    case ListKey::PageDown:
    case ListKey::End:
    case ListKey::Home:
    case ListKey::Left:
    case ListKey::Up:
    case ListKey::Right:
    case ListKey::Down:
        return true;
    default:
        return false;
    }
}

// The steady clock does not jump when the system time is set, so typing pauses are measured
// correctly.
uint64_t SteadyMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Pauses of this many milliseconds or more start a new type-ahead prefix.
constexpr uint64_t kTypeAheadPause = 500;
} // namespace

CListCtrlCore::CListCtrlCore(Clock clock) : m_clock(std::move(clock)) {}

uint64_t CListCtrlCore::Now() const
{
    return m_clock ? m_clock() : SteadyMilliseconds();
}

uint32_t CListCtrlCore::GetItemCount() const
{
    // Without a model the count is 0, so a row check against the count also covers the missing
    // model.
    return m_pDataDisplay ? m_pDataDisplay->GetItemCount() : 0;
}

// Passing the current model again means that its rows changed: selection and focus are fitted to
// the new count. Another model, or null, starts afresh with no selection, focus 0 and an empty
// type-ahead prefix. Both ways drop the sort arrows, so a caller that wants one sets it
// afterwards.
void CListCtrlCore::SetResultDisplayStructure(CDataDisplay4Base* model, bool clearSelection)
{
    ClearSortArrows();
    if (model && model == m_pDataDisplay)
    {
        const uint32_t count = GetItemCount();
        if (clearSelection)
            m_blocks.Clear();
        else
        {
            // Rows past the new end would paint as selected phantoms and be
            // handed to the file operations that read the selection.
            m_blocks.ClipToCount(count);
        }
        int32_t focused = m_nFocusedItem;
        // When the list shrinks from 10 rows to 6, a focus on row 9 moves to row 5, the new last
        // row. When the selection is being cleared, the focus is not pulled back.
        if (!clearSelection && count != 0 && focused >= 0 &&
            static_cast<uint32_t>(focused) >= count)
            focused = static_cast<int32_t>(count - 1);
        SetVirtualItemCount(count);
        UpdateVisibleRange();
        const bool focusValid = focused >= 0 && static_cast<uint32_t>(focused) < count;
        // Without a valid focus the view scrolls to the first selected row; -1 stands for no row
        // at all.
        const int32_t target = focusValid ? focused
                               : m_blocks.IsEmpty()
                                   ? -1
                                   : static_cast<int32_t>(GetSelectedBlocks()[0].nIndexBegin);
        EnsureItemVisible(target, false);
        if (!clearSelection)
            SetFocusedItem(focused);
        return;
    }
    // The view is set to 0 rows before the model is exchanged, so the old count is not applied to
    // the new model. The focus becomes 0 even when the new model is empty, which is why users of
    // m_nFocusedItem compare it with the count.
    m_blocks.Clear();
    m_nFocusedItem = 0;
    SetVirtualItemCount(0);
    m_pDataDisplay = model;
    m_strTypeAhead.clear();
    SetVirtualItemCount(GetItemCount());
    UpdateVisibleRange();
    EnsureItemVisible(m_nFocusedItem, true);
}

// Call before the model's rows are rearranged, with FindRememberedRows afterwards. The memo takes
// the selection and the focus together with the model, since plain row numbers would point at
// other items by then.
void CListCtrlCore::RememberRows()
{
    m_bRowsRemembered = m_pDataDisplay != nullptr;
    if (m_pDataDisplay)
        m_rowsMemo.Remember(*m_pDataDisplay, GetSelectedBlocks(), m_nFocusedItem);
}

void CListCtrlCore::FindRememberedRows()
{
    if (!m_bRowsRemembered || !m_pDataDisplay)
        return;
    // The memo serves once: a second call without a new RememberRows returns early and leaves the
    // selection alone.
    m_bRowsRemembered = false;
    SelectedBlocks blocks;
    int32_t focused = -1;
    m_rowsMemo.Find(*m_pDataDisplay, blocks, focused);
    m_rowsMemo.Clear();
    m_blocks.SetSelectedBlocks(std::move(blocks));
    SetFocusedItem(focused);
}

void CListCtrlCore::SetSelectedBlocks(SelectedBlocks blocks)
{
    m_blocks.SetSelectedBlocks(std::move(blocks));
    Repaint();
    OnSelectionChanged();
}

bool CListCtrlCore::IsItemSelected(int32_t row)
{
    // The sign is tested before the cast, because -1 would turn into row 4294967295.
    return row >= 0 && m_blocks.IsItemSelected(static_cast<uint32_t>(row));
}

bool CListCtrlCore::ToggleItemSelection(int32_t row, bool toggle)
{
    return row >= 0 &&
           m_blocks.ToggleItemSelection(static_cast<uint32_t>(row), toggle, GetItemCount());
}

bool CListCtrlCore::AddSelectionRange(int32_t first, int32_t end)
{
    return first >= 0 && end >= 0 &&
           m_blocks.AddSelectionRange(static_cast<uint32_t>(first), static_cast<uint32_t>(end),
                                      GetItemCount());
}

bool CListCtrlCore::RemoveSelectionRange(int32_t first, int32_t end)
{
    return first >= 0 && end >= 0 &&
           m_blocks.RemoveSelectionRange(static_cast<uint32_t>(first), static_cast<uint32_t>(end),
                                         GetItemCount());
}

void CListCtrlCore::OnEditSelectAll()
{
    if (m_blocks.IsLocked())
        return;
    // The model knows which leading rows (a results list's "..") are not
    // selectable.
    const uint32_t first =
        m_pDataDisplay && m_pDataDisplay->hasResults() ? m_pDataDisplay->m_nHeadRows : 0;
    if (!m_blocks.SelectAll(first, GetItemCount()))
        return;
    Repaint();
    OnSelectionChanged();
}

void CListCtrlCore::InvertSelection()
{
    if (!m_blocks.InvertSelection(GetItemCount()))
        return;
    Repaint();
    OnSelectionChanged();
}

void CListCtrlCore::ResetSelectionToTop()
{
    if (!m_pDataDisplay || !m_blocks.Clear())
        return;
    SetFocusedItem(0);
    EnsureItemVisible(0, false);
    UpdateVisibleRange();
    Repaint();
}

void CListCtrlCore::SetFocusedItem(int32_t row)
{
    // -1 is accepted and means no focus; other rows outside the list leave the focus as it was.
    // Listeners hear only of a real change to an existing row, not of the focus being taken away.
    if (row < -1 || (row >= 0 && static_cast<uint32_t>(row) >= GetItemCount()))
        return;
    const bool changed = row != m_nFocusedItem;
    m_nFocusedItem = row;
    if (changed && row != -1)
        NotifyFocusChanged(row);
}

// These are the keys OnKeyDown answers with a command without passing them to the default handler.
// Keep both lists in step, so that the default handling does not get a key-up without its
// key-down.
bool CListCtrlCore::IsKeyUpSwallowed(ListKey key)
{
    switch (key)
    {
    case ListKey::Backspace:
    case ListKey::Tab:
    case ListKey::Delete:
    case ListKey::GrayMultiply:
    case ListKey::GrayAdd:
    case ListKey::GraySubtract:
        return true;
    default:
        return false;
    }
}

// Returns true when the list has used the key up, false after the default handler has had it.
// Insert may be rewritten into Shift+Down in the copy named key; the navigation code reads that
// copy, while the command switch and the default handler read the original input.
bool CListCtrlCore::OnKeyDown(const ListKeyInput& input)
{
    if (input.key == ListKey::Apps)
    {
        OpenContextMenuAtFocus();
        return true;
    }
    OnViewportChanging();
    // The sweep that follows selects when it starts on an unselected row
    // and unselects when it starts on a selected one.
    const auto anchorFromFocus = [this]
    { m_bAnchorSelects = m_blocks.IsEmpty() || !IsItemSelected(m_nFocusedItem); };
    // The direction is settled when Shift itself goes down. The arrow keys that follow do not work
    // it out again, so a sweep keeps selecting even when it crosses rows that are already
    // selected.
    if (input.key == ListKey::Shift && input.bShift)
        anchorFromFocus();

    const uint32_t count = GetItemCount();
    ListKeyInput key = input;
    bool byInsert = false;
    if (input.key == ListKey::Insert)
    {
        // If the list has an Insert command, the key stays Insert and still goes on to the default
        // handler below. Otherwise it marks the focused row and steps one row down.
        if (const uint32_t command = GetInsertCommandId())
            SendCommand(ListCommandTarget::Parent, command);
        else
        {
            anchorFromFocus();
            key.key = ListKey::Down;
            key.bShift = true;
            key.nRepeat = 1;
            byInsert = true;
        }
    }

    if ((key.key == ListKey::Left || key.key == ListKey::Right) && count > 0 &&
        GetHeaderItemCount() > 0 && m_nCurrentColumn != -1)
    {
        // Adding the column count before the remainder wraps both ways: with 4 columns, Left from
        // 0 gives (0 - 1 + 4) % 4 = 3 and Right from 3 gives 0. A current column of -1 means there
        // is no cell cursor, and the keys move by rows instead.
        const int32_t step = key.key == ListKey::Right ? 1 : -1;
        const int32_t columns = GetHeaderItemCount();
        m_nCurrentColumn = (m_nCurrentColumn + step + columns) % columns;
        EnsureCellVisible();
        Repaint();
        return true;
    }
    if (key.key == ListKey::Enter && key.nRepeat == 1)
    {
        // Without a cell cursor the first column decides. An editable column opens the cell
        // editor, a read-only one opens the row.
        const int32_t column = m_nCurrentColumn == -1 ? 0 : m_nCurrentColumn;
        if (!IsReadOnlyColumn(column))
            EditSubItem(m_nFocusedItem, column);
        else if (m_nFocusedItem >= 0 && static_cast<uint32_t>(m_nFocusedItem) < count)
            NotifyOpenItem(m_nFocusedItem);
        return true;
    }
    if (IsNavigationKey(key.key) && count > 0)
        return HandleNavigationKey(key, byInsert);

    switch (input.key)
    {
    case ListKey::Backspace:
        SendCommand(ListCommandTarget::Parent, ID_VIEW_GO_TO_UP_ONE_LEVEL);
        return true;
    case ListKey::Tab:
        SendCommand(ListCommandTarget::MainWindow, input.bShift ? ID_NEXT_TAB : ID_SWITCH_PANEL);
        return true;
    case ListKey::Delete:
        // Shift+Delete is the cut accelerator, Ctrl+Delete nothing.
        if (!input.bShift && !input.bCtrl)
            SendCommand(ListCommandTarget::Parent, GetDeleteCommandId());
        return true;
    case ListKey::GrayMultiply:
        SendCommand(ListCommandTarget::Parent, ID_EDIT_SELECT_ALL);
        return true;
    case ListKey::GrayAdd:
        // The list keeps every Gray+ from the window's shortcuts, so it
        // sends Ctrl+Shift+Gray+ (the files with a twin in the other panel)
        // itself too.
        SendCommand(ListCommandTarget::Parent,
                    input.bCtrl && input.bShift ? ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL
                    : input.bCtrl               ? ID_EDIT_SELECT_EXT_FILES_WITH_STREAMS
                                                : ID_EDIT_SELECT_GROUP);
        return true;
    case ListKey::GraySubtract:
        SendCommand(ListCommandTarget::Parent, input.bCtrl ? ID_UNSELECT_WITH_STREAMS
                                                           : ID_EDIT_UNSELECT_GROUP);
        return true;
    default:
        break;
    }
    {
        // The lock covers the default handler only. The braces end it before the range update and
        // the notification, so listeners find the selection unlocked.
        CSelectionBlocks::Lock lock(m_blocks);
        DefaultKeyDown(input);
    }
    UpdateVisibleRange();
    OnSelectionChanged();
    return false;
}

// The range is half open: first is included, end is not.
void CListCtrlCore::ApplyAnchor(uint32_t first, uint32_t end)
{
    if (m_bAnchorSelects)
        m_blocks.AddSelectionRange(first, end, GetItemCount());
    else
        m_blocks.RemoveSelectionRange(first, end, GetItemCount());
}

// Needs at least one row, since last is computed as count - 1; OnKeyDown checks that. The target
// starts from the view's own proposal in nViewMove, where a negative value means there is none,
// and is then corrected by view kind and key.
bool CListCtrlCore::HandleNavigationKey(const ListKeyInput& key, bool byInsert)
{
    const uint32_t count = GetItemCount();
    const int32_t last = static_cast<int32_t>(count - 1);
    const int32_t old = m_nFocusedItem;
    int32_t moved = key.nViewMove >= 0 ? std::min(key.nViewMove, last) : old;

    // Details and tile views go to the ends; list and icon views lay rows
    // out in columns and keep the view's own move.
    const bool byRows = m_view == ListViewKind::Details || m_view == ListViewKind::Tile;
    if (byRows && (key.key == ListKey::Home || key.key == ListKey::Left))
        moved = 0;
    if (byRows && (key.key == ListKey::End || key.key == ListKey::Right))
        moved = last;

    // The view proposed no move although the focus is in the middle of the list. From row 7 in the
    // icon view, PageUp then goes to 6; in the other views it goes to 0. Down jumps to the last
    // row, except for Insert, which has to advance a single row.
    if (moved == old && old != 0 && old != last)
    {
        const bool icon = m_view == ListViewKind::Icon;
        switch (key.key)
        {
        case ListKey::PageUp:
        case ListKey::Home:
        case ListKey::Left:
            moved = icon ? std::max(old - 1, 0) : 0;
            break;
        case ListKey::Up:
            moved = 0;
            break;
        case ListKey::PageDown:
        case ListKey::End:
        case ListKey::Right:
            moved = icon ? std::min(old + 1, last) : last;
            break;
        case ListKey::Down:
            moved = byInsert ? std::min(old + 1, last) : last;
            break;
        default:
            break;
        }
    }

    const uint64_t selectedBefore = m_blocks.GetSelectedCount();
    if (key.bShift || byInsert)
    {
        // The rows passed over take the anchor state, the row left behind
        // included and the landing row not, unless the move was a long one.
        // At an end of the list, where the focus cannot move on, the row
        // itself takes it, so Insert on the last row still marks it.
        if (moved < old)
            ApplyAnchor(static_cast<uint32_t>(moved + 1), static_cast<uint32_t>(old + 1));
        else if (moved > old)
            ApplyAnchor(static_cast<uint32_t>(std::max(old, 0)), static_cast<uint32_t>(moved));
        const int32_t distance = moved > old ? moved - old : old - moved;
        const bool stuckAtEnd = moved == old && (moved == 0 || moved == last);
        if (moved >= 0 && (distance > 1 || stuckAtEnd))
            ApplyAnchor(static_cast<uint32_t>(moved), static_cast<uint32_t>(moved + 1));
    }

    SetFocusedItem(moved);
    EnsureItemVisible(moved, false);
    Repaint();
    UpdateVisibleRange();
    // A union or a cut changes the set exactly when it changes the count.
    if (m_blocks.GetSelectedCount() != selectedBefore)
        OnSelectionChanged();
    return true;
}

int32_t CListCtrlCore::GetColumnIdAtOrder(int32_t position) const
{
    if (position < 0 || position >= GetHeaderItemCount())
        return -1;
    return m_vecColumnOrder[static_cast<size_t>(position)];
}

int32_t CListCtrlCore::CellColumnId(int32_t columnPosition) const
{
    // A position outside the header, including the -1 of a missing cell cursor, falls back to the
    // first shown column. The result is still -1 when the header has no columns, so callers test
    // for that.
    const bool inRange = columnPosition >= 0 && columnPosition < GetHeaderItemCount();
    return GetColumnIdAtOrder(inRange ? columnPosition : 0);
}

WString CListCtrlCore::GetCellText(int32_t row, int32_t columnPosition)
{
    const int32_t column = CellColumnId(columnPosition);
    if (!m_pDataDisplay || row < 0 || static_cast<uint32_t>(row) >= GetItemCount() || column < 0)
        return WString();
    return ModelToDisplayText(m_pDataDisplay->GetCellText(
        m_pDataDisplay->GetItemIndex(static_cast<uint32_t>(row)), column));
}

bool CListCtrlCore::SetCellText(int32_t row, int32_t columnPosition, const WString& text)
{
    if (!m_pDataDisplay || row < 0 || static_cast<uint32_t>(row) >= GetItemCount())
        return false;
    // The comparison uses display text, the form the editor works with; only a real difference is
    // converted back and written to the model.
    if (GetCellText(row, columnPosition) == text)
        return false;
    const int32_t column = CellColumnId(columnPosition);
    if (column < 0)
        return false;
    m_pDataDisplay->SetCellText(m_pDataDisplay->GetItemIndex(static_cast<uint32_t>(row)), column,
                                DisplayToModelText(text));
    return true;
}

void CListCtrlCore::CommitCellEdit(int32_t row, int32_t columnPosition, const WString& text)
{
    bool changed = SetCellText(row, columnPosition, text);
    const uint32_t count = GetItemCount();
    WString trimmed = text;
    TrimBlanks(trimmed);
    // Text typed into the last row makes the model grow by an empty one, so there is a row to type
    // into next. With 3 rows this happens for row 2, but not when the text is only blanks. The
    // view then takes the new count while selection and focus are kept.
    if (m_pDataDisplay && count != 0 && row == static_cast<int32_t>(count - 1) && !trimmed.empty())
    {
        m_pDataDisplay->AppendEmptyRow();
        SetResultDisplayStructure(m_pDataDisplay, false);
        EnsureItemVisible(m_nFocusedItem, true);
        changed = true;
    }
    if (changed)
        NotifyModelChanged();
    Repaint();
}

void CListCtrlCore::SortByColumnClick(int32_t columnId, bool showsDownArrowOnly)
{
    // A column showing only the down arrow is sorted ascending; in any other state the click sorts
    // it descending.
    SortByColumnId(columnId, !showsDownArrowOnly);
    NotifyModelChanged();
}

void CListCtrlCore::SortByColumnId(int32_t columnId, bool descending)
{
    if (!m_pDataDisplay)
        return;
    m_pDataDisplay->Sort(!descending, columnId);
    // Selected blocks are row positions, which stand for other items after the sort, so they are
    // cleared. This call also drops the arrows, hence the new one is set after it.
    SetResultDisplayStructure(m_pDataDisplay, true);
    SetSortArrow(columnId, descending);
    // The row count is the same, so nothing above told the view that every
    // row shows another item now.
    Repaint();
}

// Type-ahead searches the leftmost column as currently ordered, so moving columns changes which
// text is matched.
WString CListCtrlCore::GetTypeAheadText(uint32_t row)
{
    const int32_t column = GetColumnIdAtOrder(0);
    if (!m_pDataDisplay || column < 0)
        return WString();
    return m_pDataDisplay->GetCellText(m_pDataDisplay->GetItemIndex(row), column);
}

int32_t CListCtrlCore::FindTypeAhead()
{
    const uint32_t count = GetItemCount();
    const auto matches = [this](uint32_t row)
    {
        const WString text = GetTypeAheadText(row);
        // Shorter texts are ruled out before the loop indexes them. Only the row's characters are
        // lowered here, as OnChar stores the prefix in lower case already.
        if (text.size() < m_strTypeAhead.size())
            return false;
        for (size_t i = 0; i < m_strTypeAhead.size(); ++i)
        {
            if (ToLowerChar(text[i]) != m_strTypeAhead[i])
                return false;
        }
        return true;
    };
    const auto search = [&](uint32_t from, uint32_t to) -> int32_t
    {
        for (uint32_t row = from; row < to; ++row)
        {
            if (matches(row))
                return static_cast<int32_t>(row);
        }
        return -1;
    };
    if (m_nFocusedItem < 0 || static_cast<uint32_t>(m_nFocusedItem) >= count)
        return search(0, count);
    const uint32_t focused = static_cast<uint32_t>(m_nFocusedItem);
    // A growing prefix may still fit the focused row; a single letter looks
    // for the next row that starts with it.
    const bool refine = m_strTypeAhead.size() >= 2;
    // With the focus on row 4 of 10, "b" looks through rows 5 to 9 and then 0 to 4, so the focused
    // row comes last and is found again if it is the only match. "ba" looks through 4 to 9 and
    // then 0 to 3.
    const int32_t found = search(refine ? focused : focused + 1, count);
    if (found >= 0)
        return found;
    return search(0, refine ? focused : focused + 1);
}

bool CListCtrlCore::OnChar(WChar c)
{
    switch (c)
    {
    // Backspace, Tab and the gray operator keys were dealt with in OnKeyDown; their characters
    // stop here and do not reach the default handler.
    case u'\b':
    case u'\t':
    case u'*':
    case u'+':
    case u'-':
    case u'.':
        return true;
    default:
        break;
    }
    if (m_pDataDisplay && IsAlnumW(c) && GetHeaderItemCount() > 0)
    {
        const uint64_t now = Now();
        // A clock that went backwards counts as a full pause. A letter 499 ms after the last one
        // extends the prefix, one after 500 ms replaces it. The prefix keeps a letter that matched
        // no row, and such a letter also goes to the default handler.
        const uint64_t gap = now >= m_tTypeAhead ? now - m_tTypeAhead : kTypeAheadPause;
        const WChar lower = ToLowerChar(c);
        if (gap >= kTypeAheadPause)
            m_strTypeAhead.assign(1, lower);
        else
            m_strTypeAhead.push_back(lower);
        m_tTypeAhead = now;
        const int32_t row = FindTypeAhead();
        if (row >= 0)
        {
            m_blocks.Clear();
            SetFocusedItem(row);
            EnsureItemVisible(row, false);
            UpdateVisibleRange();
            Repaint();
            return true;
        }
    }
    CSelectionBlocks::Lock lock(m_blocks);
    DefaultChar(c);
    return false;
}

void CListCtrlCore::OnLButtonDown(int32_t row, int32_t x, int32_t y, bool shift, bool ctrl)
{
    const uint32_t count = GetItemCount();
    const bool valid = row >= 0 && static_cast<uint32_t>(row) < count;
    // A press on a selected row keeps the selection for a drag.
    if (!shift && !ctrl && !IsItemSelected(row))
        m_blocks.Clear();
    {
        CSelectionBlocks::Lock lock(m_blocks);
        DefaultLButtonDown();
    }
    if (valid)
    {
        // Kept before the focus moves, because a Shift click selects from the old focus to the
        // clicked row. With focus 7 and a click on row 3 the range is [3, 8), rows 3 to 7. It
        // replaces the selection, so with Ctrl+Shift the toggle above has no lasting effect.
        const int32_t previous = m_nFocusedItem;
        if (row != previous)
            SetFocusedItem(row);
        if (ctrl)
            m_blocks.ToggleItemSelection(static_cast<uint32_t>(row), true, count);
        if (shift && previous >= 0 && static_cast<uint32_t>(previous) < count)
        {
            m_blocks.Clear();
            m_blocks.AddSelectionRange(static_cast<uint32_t>(std::min(previous, row)),
                                       static_cast<uint32_t>(std::max(previous, row)) + 1, count);
        }
    }
    EnsureItemVisible(m_nFocusedItem, false);
    Repaint();
    UpdateVisibleRange();
    OnSelectionChanged();
    m_ptPressX = x;
    m_ptPressY = y;
    if (m_nCaptureCount == 0)
    {
        ++m_nCaptureCount;
        CaptureMouse();
    }
}

void CListCtrlCore::OnMouseMove(int32_t x, int32_t y)
{
    if (m_nCaptureCount == 0 || m_bDragging)
        return;
    // Widened to 64 bits so that the difference of two far-apart coordinates cannot overflow.
    const int64_t dx = int64_t{x} - m_ptPressX;
    const int64_t dy = int64_t{y} - m_ptPressY;
    if (dx > kDragDistance || dx < -kDragDistance || dy > kDragDistance || dy < -kDragDistance)
    {
        m_bDragging = true;
        NotifyBeginDrag();
        // The drag takes the mouse from here on.
        if (m_nCaptureCount == 1)
        {
            // The count is zeroed before the release, so an OnCaptureLost raised by it finds
            // nothing to take off. If the capture already ended during NotifyBeginDrag, the count
            // is no longer 1 and the mouse is not released twice.
            m_nCaptureCount = 0;
            m_bDragging = false;
            ReleaseMouse();
        }
    }
}

void CListCtrlCore::OnLButtonUp()
{
    if (m_nCaptureCount > 0)
    {
        --m_nCaptureCount;
        ReleaseMouse();
    }
    m_bDragging = false;
}

void CListCtrlCore::OnCaptureLost()
{
    if (m_nCaptureCount > 0)
        --m_nCaptureCount;
    m_bDragging = false;
}

void CListCtrlCore::ThumbSizeForWheel(int32_t notches, int32_t& cx, int32_t& cy)
{
    constexpr int32_t kStep = 10, kMin = 20, kMax = 999;
    const int64_t newCx = int64_t{cx} + int64_t{notches} * kStep;
    const int64_t newCy = int64_t{cy} + int64_t{notches} * kStep;
    // Both sides change together or not at all, which keeps their difference. 200 x 150 with 2
    // notches becomes 220 x 170; 990 x 500 with 1 notch stays, since 1000 is over the limit.
    if (newCx < kMin || newCx > kMax || newCy < kMin || newCy > kMax)
        return;
    cx = static_cast<int32_t>(newCx);
    cy = static_cast<int32_t>(newCy);
}

WString CListCtrlCore::GetSelectionStatusText() const
{
    const uint64_t selected = m_blocks.GetSelectedCount();
    if (!m_pDataDisplay || selected == 0)
        return WString();
    // Both forms end in a blank: 1 gives "1 item selected " and 3 gives "3 items selected ".
    return UInt64ToStr(selected) + (selected == 1 ? u" item selected " : u" items selected ");
}
