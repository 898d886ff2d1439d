// CPropertyTree: the tree of pages on the left of the option and parameter
// dialogs. Each item may carry a page (any widget of the dialog); choosing
// the item shows that page and hides the one shown before. An item whose
// page is shown also becomes its parent's page, so choosing a heading again
// opens the page last shown below it. Space opens or closes the chosen item.
//
// Pictures follow the state: 0 the item whose page is shown, 1 any other
// leaf, 2 a closed item with children, 3 an open one.
//
//   auto* tree = new CPropertyTree(this);
//   QTreeWidgetItem* root = tree->InsertItem(u"General", nullptr, generalPage);
//   tree->InsertItem(u"Folders", root, foldersPage);
//   tree->ShowPage(generalPage);
//   tree->SetPageShownHandler([](QWidget* page) { ... });
#pragma once

#include "platform/ui/Wnd.h"

#include <QTreeWidget>

#include <functional>

class CPropertyTree : public QTreeWidget, public CWnd
{
    DECLARE_DYNAMIC(CPropertyTree)
public:
    explicit CPropertyTree(QWidget* pParent = nullptr);
    ~CPropertyTree() override;

    // A new last item under the parent (null: a root).
    QTreeWidgetItem* InsertItem(const WString& caption, QTreeWidgetItem* pParent = nullptr,
                                QWidget* pPage = nullptr);
    void SetItemPage(QTreeWidgetItem* pItem, QWidget* pPage);
    QWidget* GetItemPage(QTreeWidgetItem* pItem) const;

    // Shows the page (enabled, reachable by Tab) and hides the one shown
    // before; the tree repaints its pictures.
    void ShowPage(QWidget* pPage);
    QWidget* GetShownPage() const { return m_pShownPage; }
    // Called after the shown page changed.
    void SetPageShownHandler(std::function<void(QWidget*)> handler)
    {
        m_onPageShown = std::move(handler);
    }

    // The picture the item's state gives (see above).
    int GetItemImage(QTreeWidgetItem* pItem) const;
    // A tree without pages (a plain choice list) gives its leaves their
    // pictures by its own rule instead of the page rule.
    void SetLeafImageRule(std::function<int(QTreeWidgetItem*)> rule)
    {
        m_leafImageRule = std::move(rule);
    }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    class Delegate;
    void OnCurrentItemChanged(QTreeWidgetItem* pItem);

    QWidget* m_pShownPage = nullptr;
    std::function<void(QWidget*)> m_onPageShown;
    std::function<int(QTreeWidgetItem*)> m_leafImageRule;
};
