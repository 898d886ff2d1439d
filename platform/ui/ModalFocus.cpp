/*
 * Gives the keyboard focus back to where it was before a modal window opened. An event filter on
 * the whole application notes the active window and its focus widget when a modal window is shown;
 * the hide takes that note out and queues the return on the event loop. Notes are keyed by the
 * modal window, so nested dialogs each go back to their own opener.
 */
#include "platform/ui/ModalFocus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <map>

namespace
{
class CModalFocusReturn : public QObject
{
public:
    explicit CModalFocusReturn(QApplication* app) : QObject(app)
    {
        setObjectName(QStringLiteral("ModalFocusReturn"));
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
        if (event->type() == QEvent::Show)
        {
            // A second Show without a Hide between them keeps the first note.
            if (window->isModal() && !m_returns.count(window))
                Remember(window);
        }
        else if (auto it = m_returns.find(window); it != m_returns.end())
        {
            const Return back = it->second;
            m_returns.erase(it);
            // Once the hiding is over: until then the closing window still
            // counts as the modal one.
            QMetaObject::invokeMethod(this, [back] { GiveBack(back); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    struct Return
    {
        // Both pointers turn null if their widget is deleted before the queued return runs.
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };

    void Remember(QWidget* modal)
    {
        QWidget* active = QApplication::activeWindow();
        // If the modal window is already the active one, its parent's window stands in; without a
        // parent no note is made.
        if (!active || active == modal)
            active = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
        if (!active)
            return;
        Return back{active, active->focusWidget()};
        m_returns.emplace(modal, back);
        // A window destroyed without a Hide would leave its address as a key, and a later window
        // at that address would pass for one already noted.
        connect(modal, &QObject::destroyed, this, [this, modal] { m_returns.erase(modal); });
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
        QWidget* focus = back.focus;
        if (focus && focus->window() == window && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }

    std::map<QObject*, Return> m_returns;
};
} // namespace

void InstallModalFocusReturn(QApplication* app)
{
    if (app && !app->findChild<QObject*>(QStringLiteral("ModalFocusReturn"),
                                         Qt::FindDirectChildrenOnly))
        new CModalFocusReturn(app);
}
