/*
 * Wraps one CEditListBoxEx in a margin-free child window: the constructor makes the list and
 * passes it the focus, and Initialize sets its caption and owner.
 */
#include "jobs/setup/ui/HolderListBox.h"

#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CHolderListBox, CWnd)
IMPLEMENT_DYNAMIC(CHolderListBoxEx, CHolderListBox)

CHolderListBox::CHolderListBox(QWidget* pParent) : QWidget(pParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pList = new CEditListBoxEx(this);
    m_pList->SetDlgCtrlID(1001);
    layout->addWidget(m_pList);
    setFocusProxy(m_pList);
}

CHolderListBox::~CHolderListBox()
{
    ReleaseHandle();
}

int CHolderListBox::Initialize(const WString& caption)
{
    if (!m_pList)
        return -1;
    // The caption goes in before Initialize, which shows it; the owner goes in after, replacing
    // the one Initialize sets.
    m_pList->m_strCaption = caption;
    m_pList->Initialize();
    // Notifications go past the holder to the window it sits in.
    m_pList->SetOwner(CWnd::FromWidgetOrAncestor(parentWidget()));
    return 0;
}

CHolderListBoxEx::CHolderListBoxEx(QWidget* pParent) : CHolderListBox(pParent)
{
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}
