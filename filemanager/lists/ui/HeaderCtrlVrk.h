// The column header of every owner-data list: sort arrows, a filter bar of
// one edit per column that follows the columns as they are resized and
// moved, a filter button per column, the width clamp and the column menu.
//
// The filter texts live in the header's own map (CHeaderFilters), keyed by
// column id (a section's id, set with SetColumnIds). NotifyFilterChange is
// the only announcement of a change: it goes to the header's owner (the
// list) as WM_NOTIFY HDN_FILTERCHANGE, which the list passes on to its
// parent.
#pragma once

#include "filemanager/lists/HeaderFilters.h"
#include "platform/CommandIds.h"
#include "platform/ui/Wnd.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <vector>

// Header notifications (WM_NOTIFY codes; the payload is the section's
// logical index as int).
constexpr UINT HDN_ITEMCLICK = UINT(-322);
constexpr UINT HDN_BEGINDRAG = UINT(-310);
constexpr UINT HDN_ENDDRAG = UINT(-311);
constexpr UINT HDN_FILTERCHANGE = UINT(-312);
constexpr UINT HDN_FILTERBTNCLICK = UINT(-313);
constexpr UINT HDN_ENDTRACK = UINT(-327);
// Asked of the owner list's parent for the column menu; the answer is the
// CDataDisplay4Base* whose columns the menu lists, or 0.
constexpr UINT NM_GETDISPLAYSTRUCTURE = 1224;
// Escape in a filter: first to the list's parent, then, unanswered, the
// filter bar's show/hide command to the main window.
constexpr UINT ID_FILTER_ESCAPE = 1025;

class CHeaderCtrlVrk;

// The edit of one section's filter.
class CFilterEdit : public QLineEdit
{
public:
    CFilterEdit(CHeaderCtrlVrk* header, int logicalIndex);

    // Re-reads the text and applies it to the header's map; true when the
    // map changed (the header has then announced it).
    bool ApplyFilterText();
    // Replaces all of the text, undoably, and applies it.
    void SetFilterText(const WString& text);
    int LogicalIndex() const { return m_nLogical; }
    int32_t ColumnId() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CHeaderCtrlVrk* m_pHeader;
    int m_nLogical;
};

class CHeaderCtrlVrk : public QHeaderView, public CWnd
{
public:
    explicit CHeaderCtrlVrk(QWidget* parent = nullptr);

    // The header's notifications go to the owner (the list); its parent is
    // the view that answers the column menu and Escape.
    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    CWnd* GetOwner() const;

    // The column id of each section (logical order); the filter edits are
    // made anew, showing the stored texts.
    void SetColumnIds(std::vector<int32_t> ids);
    int32_t GetColumnId(int logicalIndex) const;
    int LogicalIndexOfColumn(int32_t columnId) const;
    const std::vector<int32_t>& GetColumnIds() const { return m_vecColumnIds; }

    // Sort arrows, at most one.
    void ClearSortArrow();
    void SetSortArrow(int logicalIndex, bool descending);
    // The section with the arrow (-1: none) and its direction.
    int GetSortArrowSection() const { return m_nArrowSection; }
    bool IsSortArrowDown() const { return m_bArrowDown; }

    void ShowFilterBar(bool show);
    bool IsFilterBarShown() const { return m_bFilterBar; }
    void ClearAllFilters();
    void CopyFilters(FilterMap& out) const { m_filters.CopyFilters(out); }
    CHeaderFilters& Filters() { return m_filters; }
    // Sends the owner HDN_FILTERCHANGE.
    void NotifyFilterChange();

    CFilterEdit* GetFilterEdit(int logicalIndex) const;
    // Opens the filter of the section at that visual position for editing.
    void EditFilter(int visualIndex);
    // Tab and Shift+Tab in a filter: the next / previous section's filter,
    // wrapping at both ends.
    void MoveFilterEditing(int fromLogical, bool backwards);

    // The filter edit's context menu (menu 397: pop-up 2 for the extension
    // column, else 0) and the column menu, while open.
    QMenu* GetFilterMenu() const { return m_filterMenu; }
    QMenu* GetColumnMenu() const { return m_columnMenu; }
    void OpenFilterMenu(CFilterEdit* edit, const QPoint& globalPos);
    void OpenColumnMenu(const QPoint& globalPos);

    bool m_bAddColumnMenu = false;

    // Places the filter edits and buttons over the sections.
    void PlaceFilterEdits();
    // Follows the list's horizontal scrolling.
    void SetScrollOffset(int offset);

    QSize sizeHint() const override;
    // As tall as the captions (and the filter row): the base's minimum let
    // a layout make the header far taller than its rows.
    QSize minimumSizeHint() const override;
    // The height of the caption band above the filter bar.
    int CaptionHeight() const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CFilterEdit;
    void SendToOwner(UINT code, int logicalIndex);
    void ClampSection(int logicalIndex);

    CWnd* m_pOwner = nullptr;
    std::vector<int32_t> m_vecColumnIds;
    std::vector<CFilterEdit*> m_vecEdits;
    std::vector<QToolButton*> m_vecButtons;
    CHeaderFilters m_filters;
    bool m_bFilterBar = true;
    int m_nArrowSection = -1;
    bool m_bArrowDown = false;
    bool m_bTracking = false;
    int m_nFilterItem = 0;
    QPointer<QMenu> m_filterMenu;
    QPointer<QMenu> m_columnMenu;
};
