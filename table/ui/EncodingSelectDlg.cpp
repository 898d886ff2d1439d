/*
 * Shows the code pages as a tree and applies a picked page to the parent view at once. A user's
 * pick runs from the tree's signal through OnItemChosen, which records it in m_choice and passes
 * it to the view. SelectPage moves the selection without that effect, and m_bSelecting tells the
 * two apart. OK and Cancel only hide the dialog, so the same object can be shown again.
 */
#include "table/ui/EncodingSelectDlg.h"

#include "app/core/AppStringTable.h"
#include "base/AnsiCodePage.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"
#include "viewers/IViewEncodingHandle.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CEncodingSelectDlg, CDialog)

namespace
{
// Past the roles the tree keeps for itself (its pages).
constexpr int kCodePageRole = Qt::UserRole + 16;
} // namespace

CEncodingSelectDlg::CEncodingSelectDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CEncodingSelectDlg"));
    setWindowTitle(QStringLiteral("Select Encoding"));
    setModal(false);
    SetPlacementKey(u"IDD_ENCODING_SELECT");
    // Gives Cancel a page to go back to even if SetCurrentCodePage has not been called yet.
    m_choice.Show(GetAnsiCodePage());
    auto* layout = new QVBoxLayout(this);
    m_pTree = new CPropertyTree(this);
    m_pTree->setObjectName(QStringLiteral("encodings"));
    m_pTree->SetDlgCtrlID(1200);
    // The tree holds no pages: a code page shows the chosen picture when it
    // is the current item.
    m_pTree->SetLeafImageRule([this](QTreeWidgetItem* item)
                              { return item == m_pTree->currentItem() ? 0 : 1; });
    for (const EncodingTreeGroup& group : BuildEncodingTree())
    {
        QTreeWidgetItem* parent = m_pTree->InsertItem(group.text);
        for (const EncodingTreeLeaf& leaf : group.leaves)
        {
            QTreeWidgetItem* item = m_pTree->InsertItem(leaf.text, parent);
            item->setData(0, kCodePageRole, leaf.codePage);
            // No converter reads the page: it is listed, but cannot be chosen.
            if (!leaf.supported)
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
    }
    layout->addWidget(m_pTree, 1);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout, "ok", "cancel");
    m_pOk = buttons.ok;
    m_pCancel = buttons.cancel;
    resize(360, 420);
    // Connected after the tree is filled, so that no item inserted above can count as a pick.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemChosen(item); });
}

bool CEncodingSelectDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_ENCODING_SELECT", windowTitle()));
    m_pOk->setText(Text(u"IDD_ENCODING_SELECT_BTN_OK", m_pOk->text()));
    m_pCancel->setText(Text(u"IDD_ENCODING_SELECT_BTN_CANCEL", m_pCancel->text()));
    return true;
}

// Searches in tree order and an empty group name matches every group. As "_All" comes last, a page
// that is also listed in a named group is found there first.
QTreeWidgetItem* CEncodingSelectDlg::FindPageItem(uint32_t codePage, const WString& group) const
{
    for (int g = 0; g < m_pTree->topLevelItemCount(); ++g)
    {
        QTreeWidgetItem* parent = m_pTree->topLevelItem(g);
        if (!group.empty() && parent->text(0).toStdU16String() != group)
            continue;
        for (int i = 0; i < parent->childCount(); ++i)
            if (GetItemCodePage(parent->child(i)) == codePage)
                return parent->child(i);
    }
    return nullptr;
}

uint32_t CEncodingSelectDlg::GetItemCodePage(const QTreeWidgetItem* pItem)
{
    // A group never had the role set, so its data is an invalid QVariant, which toUInt turns into
    // 0.
    return pItem ? pItem->data(0, kCodePageRole).toUInt() : 0;
}

void CEncodingSelectDlg::SetCurrentCodePage(uint32_t codePage)
{
    m_choice.Show(codePage);
    SelectPage(codePage);
}

void CEncodingSelectDlg::SelectPage(uint32_t codePage)
{
    // Moving the selection here only shows the page; it is not a choice
    // to pass on to the view.
    m_bSelecting = true;
    if (QTreeWidgetItem* item = FindPageItem(codePage))
    {
        item->parent()->setExpanded(true);
        m_pTree->setCurrentItem(item);
        m_pTree->scrollToItem(item);
    }
    else
    {
        // The tree does not list this page. Nothing stays selected, but m_choice still holds the
        // number, so Cancel can restore it.
        m_pTree->setCurrentItem(nullptr);
        m_pTree->clearSelection();
    }
    m_bSelecting = false;
}

void CEncodingSelectDlg::OnItemChosen(QTreeWidgetItem* pItem)
{
    // A group is no page: choosing it leaves the view as it is.
    if (m_bSelecting || !pItem || pItem->childCount() > 0 || !pItem->parent())
        return;
    const uint32_t codePage = GetItemCodePage(pItem);
    m_choice.Pick(codePage);
    ApplyToTarget(codePage);
}

void CEncodingSelectDlg::ApplyToTarget(uint32_t codePage)
{
    // Does nothing when there is no parent or the parent is not an IViewEncodingHandle.
    if (auto* target = dynamic_cast<IViewEncodingHandle*>(parentWidget()))
        target->SetCodePage(codePage);
}

void CEncodingSelectDlg::OnOK()
{
    m_nShowCmd = SW_HIDE;
    hide();
    m_choice.Confirm();
}

void CEncodingSelectDlg::OnCancel()
{
    m_nShowCmd = SW_HIDE;
    hide();
    // If the dialog was shown for page 1251 and the user picked 866 and then 65001, this gives
    // 1251. SelectPage suppresses OnItemChosen, so the view has to be told separately.
    const uint32_t codePage = m_choice.Cancel();
    SelectPage(codePage);
    ApplyToTarget(codePage);
}

void CEncodingSelectDlg::focusInEvent(QFocusEvent* pEvent)
{
    CDialog::focusInEvent(pEvent);
    m_pTree->setFocus(Qt::OtherFocusReason);
}
