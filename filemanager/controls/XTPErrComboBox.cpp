/*
 * Lets an editable combo take keys and right clicks before Qt handles them. The constructor makes
 * the combo the event filter of both itself and its line edit, which therefore has to exist by
 * then. eventFilter offers a key to the edit shortcuts first and to the forwarding check second. A
 * context-menu event opens the popup kept in m_pMenu, whose chosen commands come back through
 * OnContextCommand to the edit.
 */
#include "filemanager/controls/XTPErrComboBox.h"

#include "filemanager/controls/ComboEditing.h"
#include "platform/Ids.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace
{
const WChar kErrComboSource[] = u"XTPErrComboBox";
}

XTPErrComboBox::XTPErrComboBox(QWidget* pParent) : QComboBox(pParent)
{
    setEditable(true);
    // Under Qt's default policy Enter would append the typed text to the list.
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
    RunComboEditCommand(lineEdit(), nID);
}

void XTPErrComboBox::OpenContextMenu(const QPoint& globalPos)
{
    OpenComboEditMenu(
        m_pMenu, size_t(m_nContextMenu), this, [this](UINT nID) { OnContextCommand(nID); },
        kErrComboSource, globalPos);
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
            // An accepted override makes Qt deliver the key as a KeyPress, so a window shortcut on
            // F3, for example, does not take it first.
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
            // The key ends here even when no owner window was found, so the edit does not see it.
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
