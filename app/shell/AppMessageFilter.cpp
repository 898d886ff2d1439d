/*
 * Filters key events for the whole application, answering Escape in modal dialogs and holding back
 * Alt while the drives menu is tracked. eventFilter picks out the keys and AnswerEscape finds the
 * dialog, looks up its Cancel and No controls and triggers the one GetEscapeAnswer selects.
 * Returning true stops the event; false lets it go on to its target.
 */
#include "app/shell/AppMessageFilter.h"

#include "base/ErrorPrompt.h"
#include "platform/Ids.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>


namespace
{
// A dialog's control of the id: a message-box or button-box button of the
// matching role, or a window of the framework with that control id.
QWidget* FindDialogControl(QDialog* pDialog, int nID)
{
    // button() gives null when the box lacks that standard button, which the caller takes as "no
    // such control".
    if (auto* box = qobject_cast<QMessageBox*>(pDialog))
        return box->button(nID == IDCANCEL ? QMessageBox::Cancel : QMessageBox::No);
    for (auto* buttons : pDialog->findChildren<QDialogButtonBox*>())
    {
        if (QPushButton* b = buttons->button(nID == IDCANCEL ? QDialogButtonBox::Cancel
                                                             : QDialogButtonBox::No))
            return b;
    }
    for (auto* child : pDialog->findChildren<QWidget*>())
    {
        // Plain Qt widgets have no CWnd, so the null test is needed before the id is read.
        const CWnd* wnd = CWnd::FromWidget(child);
        if (wnd && wnd->GetDlgCtrlID() == nID)
            return child;
    }
    return nullptr;
}

QDialog* FindDialogAncestor(QWidget* pWidget)
{
    for (int level = 0; pWidget && level <= 10; ++level, pWidget = pWidget->parentWidget())
    {
        if (auto* dialog = qobject_cast<QDialog*>(pWidget))
            return dialog;
    }
    return nullptr;
}

bool IsAltKey(int key)
{
    return key == Qt::Key_Alt || key == Qt::Key_AltGr;
}
} // namespace

int GetEscapeAnswer(bool hasCancel, bool hasNo)
{
    if (hasCancel)
        return IDCANCEL;
    return hasNo ? IDNO : IDCANCEL;
}

// A button is clicked so that its own handlers run; another kind of control is answered by sending
// its id to the dialog as WM_COMMAND. With neither control the dialog is rejected.
bool CAppMessageFilter::AnswerEscape(QWidget* pWidget)
{
    QDialog* dialog = FindDialogAncestor(pWidget);
    if (!dialog)
        return false;
    QWidget* cancel = FindDialogControl(dialog, IDCANCEL);
    QWidget* no = FindDialogControl(dialog, IDNO);
    const int answer = GetEscapeAnswer(cancel != nullptr, no != nullptr);
    QWidget* control = answer == IDNO ? no : cancel;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->click();
    else if (CWnd* wnd = control ? CWnd::FromWidgetOrAncestor(dialog) : nullptr)
        wnd->SendMessage(WM_COMMAND, WPARAM(answer));
    else
        dialog->reject();
    return true;
}

bool CAppMessageFilter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(pEvent);
    // Covers both press and release, but only while a popup is really open.
    if (IsTrackingDrivesMenu() && IsAltKey(key->key()) && QApplication::activePopupWidget())
        return true;
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
        key->modifiers() == Qt::NoModifier && QApplication::activeModalWidget())
    {
        // The dialog is answered here; letting the key go on as well would
        // reach a dialog that has already ended.
        return AnswerEscape(qobject_cast<QWidget*>(pWatched));
    }
    return false;
}
