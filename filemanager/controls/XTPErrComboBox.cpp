#include "filemanager/controls/XTPErrComboBox.h"

#include "filemanager/controls/ComboEditing.h"
#include "platform/Ids.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace
{
const WChar kSource[] = u"XTPErrComboBox";
}

XTPErrComboBox::XTPErrComboBox(QWidget* pParent) : QComboBox(pParent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Keys reach the combo when it has the focus and the edit when it is
    // addressed itself: both are watched.
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

XTPErrComboBox::~XTPErrComboBox()
{
    ReleaseHandle();
}

void XTPErrComboBox::OnContextCommand(UINT nID)
{
    QLineEdit* edit = lineEdit();
    WString fill;
    if (GetQuickFillText(nID, fill))
    {
        edit->selectAll();
        edit->insert(QString::fromStdU16String(fill));
        return;
    }
    switch (nID)
    {
    case ID_EDIT_DELETE:
        edit->insert(QString());
        break;
    case ID_EDIT_COPY:
        edit->copy();
        break;
    case ID_EDIT_CUT:
        edit->cut();
        break;
    case ID_EDIT_PASTE:
        edit->paste();
        break;
    case ID_EDIT_SELECT_ALL:
        edit->selectAll();
        break;
    case ID_EDIT_UNDO:
        edit->undo();
        break;
    default:
        break;
    }
}

void XTPErrComboBox::OpenContextMenu(const QPoint& globalPos)
{
    if (m_pMenu)
        m_pMenu->close();
    QPointer<XTPErrComboBox> self(this);
    m_pMenu = CreateComboEditMenu(
        size_t(m_nContextMenu), this,
        [self](UINT nID)
        {
            if (self)
                self->OnContextCommand(nID);
        },
        kSource);
    if (!m_pMenu)
        return;
    m_pMenu->setAttribute(Qt::WA_DeleteOnClose);
    m_pMenu->popup(globalPos);
}

bool XTPErrComboBox::IsForwardedKey(QEvent* pEvent) const
{
    if (!m_bForwardKeys)
        return false;
    const int key = static_cast<QKeyEvent*>(pEvent)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3 || key == Qt::Key_F7;
}

bool XTPErrComboBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != lineEdit() && pWatched != this)
        return QComboBox::eventFilter(pWatched, pEvent);
    switch (pEvent->type())
    {
    case QEvent::ShortcutOverride:
        if (HandleEditShortcut(lineEdit(), pEvent))
            return true;
        if (IsForwardedKey(pEvent))
        {
            pEvent->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (HandleEditShortcut(lineEdit(), pEvent))
            return true;
        if (IsForwardedKey(pEvent))
        {
            if (CWnd* owner = CWnd::FromWidgetOrAncestor(parentWidget()))
                owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(m_nForwardCommand), 0), 0);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        OpenContextMenu(static_cast<QContextMenuEvent*>(pEvent)->globalPos());
        return true;
    default:
        break;
    }
    return QComboBox::eventFilter(pWatched, pEvent);
}
