// CPropertyGrid: the program's property grid, a list of captioned values
// grouped under collapsible category headings, with an optional toolbar
// (categorized or alphabetical order) and a help pane that describes the
// selected item. Items (PropertyGridItem.h) are bound to the fields they
// edit: a value the user changes is written into its field at once, and
// the grid's parent window hears WM_PROPERTYGRID_NOTIFY (wParam
// PGN_ITEMVALUE_CHANGED, lParam the item); selection changes and browse
// buttons are told the same way (PGN_SELECTION_CHANGED,
// PGN_INPLACEBUTTONDOWN).
//
//   auto* grid = new CPropertyGrid(this);        // this: the parent window
//   grid->SetDlgCtrlID(1001);
//   CPropertyGridItem* cat = grid->AddCategory(u"General");
//   cat->AddChildItem(new CPropertyGridItemNumber(u"Size", size, &size));
//   cat->Expand();
//
// The user edits a value by clicking it (or Enter, F2 or typing on the
// selected row); Enter or leaving the field keeps the edit, Escape drops
// it; a click or Space on a check flips it. Toolbar buttons send WM_COMMAND
// to the grid itself: the two order buttons are the grid's own, any other
// command goes through its message map (see CPropertyGridEx) and then to
// the parent window.
#pragma once

#include "jobs/setup/ui/PropertyGridItem.h"
#include "platform/ui/Wnd.h"

#include <QWidget>

#include <memory>
#include <vector>

class IconImageManager;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyGrid : public QWidget, public CWnd
{
    DECLARE_DYNAMIC(CPropertyGrid)
public:
    enum PropertySort
    {
        SortCategorized, // headings with their items
        SortAlphabetical, // every value item, by caption, no headings
        SortNoSort,       // every value item in the order added, no headings
    };

    explicit CPropertyGrid(QWidget* pParent = nullptr);
    ~CPropertyGrid() override;

    // Headings and their items (owned by the grid).
    CPropertyGridItem* AddCategory(const WString& caption);
    const std::vector<std::unique_ptr<CPropertyGridItem>>& GetCategories() const
    {
        return m_categories;
    }
    void ResetContent();
    // The first item with the caption, headings included, depth first.
    CPropertyGridItem* FindItem(const WString& caption) const;

    // The rows the view lists now, top to bottom: headings included, the
    // items of collapsed headings not.
    std::vector<CPropertyGridItem*> GetVisibleRows();
    CPropertyGridItem* GetSelectedItem();
    void SelectItem(CPropertyGridItem* pItem);
    // Opens the item's in-place editor, as a click on its value does; false
    // for an item that cannot be edited in place.
    bool EditItem(CPropertyGridItem* pItem);
    // Where the item's caption and value are drawn, in the view's viewport
    // (empty while the item is not listed).
    QRect GetItemRect(CPropertyGridItem* pItem, int column);

    void SetPropertySort(PropertySort sort);
    PropertySort GetPropertySort() const { return m_nSort; }
    void ShowToolBar(bool bShow = true);
    bool IsToolBarVisible() const;
    QToolBar* GetToolBar() const { return m_pToolBar; }
    void ShowHelp(bool bShow = true);
    bool IsHelpVisible() const;
    // The share of the width the captions take (0.1 to 0.9).
    void SetViewDivider(double divider);

    // Where item pictures come from (see SetIconIndex); none by default.
    void SetImageManager(std::shared_ptr<IconImageManager> pManager);
    const std::shared_ptr<IconImageManager>& GetImageManager() const { return m_pImageManager; }

    // The list itself (its viewport takes the user's clicks).
    QTreeWidget* GetView();

    // What an in-place edit calls: the value is set, then the parent told.
    void CommitItemValue(CPropertyGridItem* pItem, const WString& value);
    // What a browse button calls.
    void OnItemButton(CPropertyGridItem* pItem);

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void showEvent(QShowEvent* pEvent) override;
    void NotifyParent(WPARAM code, CPropertyGridItem* pItem);

private:
    friend class CPropertyGridItem;
    class View;
    class Delegate;

    // Items changed: the view is rebuilt before it is next used.
    void InvalidateView();
    void EnsureView();
    void RebuildView();
    QTreeWidgetItem* AddRow(CPropertyGridItem* pItem, QTreeWidgetItem* pParentRow);
    void DetachRows(CPropertyGridItem* pItem);
    void ShowRow(CPropertyGridItem* pItem);
    void ShowRowExpanded(CPropertyGridItem* pItem);
    void UpdateHelp();
    CPropertyGridItem* ItemOfRow(QTreeWidgetItem* pRow) const;

    std::vector<std::unique_ptr<CPropertyGridItem>> m_categories;
    PropertySort m_nSort = SortCategorized;
    std::shared_ptr<IconImageManager> m_pImageManager;
    View* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pHelp = nullptr;
    double m_dDivider = 0.5;
    bool m_bDirty = false;
    bool m_bRebuildPosted = false;
    bool m_bRebuilding = false;
};
