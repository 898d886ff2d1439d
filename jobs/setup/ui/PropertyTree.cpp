/*
 * Runs a tree whose items carry dialog pages as plain pointers in their item data. A change of the
 * current item goes through OnCurrentItemChanged to ShowPage, which swaps the visible page and
 * then calls the page handler. Pictures are not stored: the delegate asks GetItemImage at each
 * paint, so a change of state needs only a viewport repaint. Unless a leaf rule is set, a page
 * must be shown before leaves are painted.
 */
#include "jobs/setup/ui/PropertyTree.h"

#include "base/LogManager.h"
#include "jobs/setup/ui/SetupIcons.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

IMPLEMENT_DYNAMIC(CPropertyTree, CWnd)

namespace
{
constexpr int kPageRole = Qt::UserRole + 1;
}

// Asks the tree for each item's picture as it is drawn, so the pictures
// always follow the state.
class CPropertyTree::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CPropertyTree* pTree) : QStyledItemDelegate(pTree), m_pTree(pTree)
    {
        // Fetched once, so painting does no theme lookup; the four slots match the results 0 to 3
        // of GetItemImage.
        for (int i = 0; i < 4; ++i)
            m_icons[i] = GetSetupIcon(IDB_PROPERTY_TREE, i);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int image = m_pTree->GetItemImage(m_pTree->itemFromIndex(index));
        // -1, or a leaf rule's result outside 0 to 3, leaves the option as Qt filled it.
        if (image >= 0 && image < 4)
        {
            option->icon = m_icons[image];
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }

private:
    CPropertyTree* m_pTree;
    QIcon m_icons[4];
};

CPropertyTree::CPropertyTree(QWidget* pParent) : QTreeWidget(pParent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    // No drag and drop, no tooltips, no selection shown when unfocused is
    // what the dialogs' tree always had; Qt shows no tooltips of its own.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 13));
    // A view does not take ownership of its delegate; being the tree's child is what gets this one
    // deleted.
    setItemDelegate(new Delegate(this));
    QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem*)
                     { OnCurrentItemChanged(current); });
    auto repaint = [this](QTreeWidgetItem*) { viewport()->update(); };
    QObject::connect(this, &QTreeWidget::itemExpanded, this, repaint);
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, repaint);
}

CPropertyTree::~CPropertyTree()
{
    // The lambdas use members that are gone by the time the QTreeWidget base is destroyed, so no
    // signal from there may still reach them.
    QObject::disconnect(this, nullptr, this, nullptr);
    ReleaseHandle();
}

QTreeWidgetItem* CPropertyTree::InsertItem(const WString& caption, QTreeWidgetItem* pParent,
                                           QWidget* pPage)
{
    auto* item = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdU16String(caption));
    SetItemPage(item, pPage);
    return item;
}

void CPropertyTree::SetItemPage(QTreeWidgetItem* pItem, QWidget* pPage)
{
    // Stored as an integer and not owned: a page must outlive its use through the item.
    if (pItem)
        pItem->setData(0, kPageRole, QVariant::fromValue(quintptr(pPage)));
}

QWidget* CPropertyTree::GetItemPage(QTreeWidgetItem* pItem) const
{
    if (!pItem)
        return nullptr;
    return reinterpret_cast<QWidget*>(pItem->data(0, kPageRole).value<quintptr>());
}

void CPropertyTree::ShowPage(QWidget* pPage)
{
    if (!pPage || pPage == m_pShownPage)
        return;
    pPage->setEnabled(true);
    pPage->setFocusPolicy(Qt::TabFocus);
    pPage->show();
    if (m_pShownPage)
        m_pShownPage->hide();
    // Set before the handler runs, so a handler that asks GetShownPage gets the new page.
    m_pShownPage = pPage;
    viewport()->update();
    if (m_onPageShown)
        m_onPageShown(pPage);
}

int CPropertyTree::GetItemImage(QTreeWidgetItem* pItem) const
{
    if (!pItem)
        return -1;
    if (pItem->childCount() > 0)
        return pItem->isExpanded() ? 3 : 2;
    if (m_leafImageRule)
        return m_leafImageRule(pItem);
    VARKEL_ASSERT(m_pShownPage != nullptr);
    return m_pShownPage && GetItemPage(pItem) == m_pShownPage ? 0 : 1;
}

void CPropertyTree::OnCurrentItemChanged(QTreeWidgetItem* pItem)
{
    if (!pItem)
        return;
    ShowPage(GetItemPage(pItem));
    viewport()->update();
    // After "Folders" below "General" is chosen, "General" carries the Folders page too. Only the
    // direct parent changes; a grandparent keeps its page.
    if (m_pShownPage && pItem->parent())
        SetItemPage(pItem->parent(), m_pShownPage);
}

void CPropertyTree::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier)
    {
        if (QTreeWidgetItem* item = currentItem(); item && item->childCount() > 0)
            item->setExpanded(!item->isExpanded());
        // Space ends here on a leaf too, so Qt's own handling of the key does not run.
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}
