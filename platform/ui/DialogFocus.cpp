#include "platform/ui/DialogFocus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <map>
#include <set>

namespace
{
class CDialogFocusReturn : public QObject
{
public:
    explicit CDialogFocusReturn(QApplication* app) : QObject(app)
    {
        setObjectName(QStringLiteral("DialogFocusReturn"));
        app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow())
            return false;
        if (event->type() == QEvent::Show && window->windowType() == Qt::Window)
            ++m_windowsShown;
        if (window->windowType() != Qt::Dialog)
            return false;
        if (event->type() == QEvent::Show)
        {
            if (!m_returns.count(window))
                Remember(window);
            return false;
        }
        auto it = m_returns.find(window);
        if (it == m_returns.end())
            return false;
        const Return back = it->second;
        m_returns.erase(it);
        // A modeless dialog the user has left for another window leaves
        // the keys where they are.
        QWidget* active = QApplication::activeWindow();
        if (window->isModal() || !active || active == window)
            // Once the hiding is over: until then the closing window still
            // counts as the modal one. A window the code after the dialog
            // opens meanwhile keeps the keys: its activation may still be on
            // its way.
            QMetaObject::invokeMethod(
                this,
                [this, back, shown = m_windowsShown]
                {
                    if (m_windowsShown == shown)
                        GiveBack(back);
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    struct Return
    {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };

    void Remember(QWidget* dialog)
    {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == dialog)
            active = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        if (!active)
            return;
        m_returns.emplace(dialog, Return{active, active->focusWidget()});
        if (m_watched.insert(dialog).second)
            connect(dialog, &QObject::destroyed, this,
                    [this, dialog]
                    {
                        m_returns.erase(dialog);
                        m_watched.erase(dialog);
                    });
    }

    static void GiveBack(const Return& back)
    {
        QWidget* window = back.window;
        if (!window || !window->isVisible())
            return;
        // Another modal window opened meanwhile keeps the keys.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
            return;
        window->activateWindow();
        // What the code after the dialog chose (a window it opened) keeps
        // the keys; only a window left without a focus widget gets the one
        // it had.
        if (QWidget* now = window->focusWidget(); now && now->isVisible())
            return;
        QWidget* focus = back.focus;
        if (focus && focus->window() == window && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }

    std::map<QObject*, Return> m_returns;
    // Main windows shown so far.
    unsigned m_windowsShown = 0;
    // The dialogs whose end is watched.
    std::set<QObject*> m_watched;
};
} // namespace

void InstallDialogFocusReturn(QApplication* app)
{
    if (app && !app->findChild<QObject*>(QStringLiteral("DialogFocusReturn"),
                                         Qt::FindDirectChildrenOnly))
        new CDialogFocusReturn(app);
}
