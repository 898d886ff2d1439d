#include "platform/ui/GuiThread.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/QtHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

namespace
{
// Lives on the GUI thread as a child of the application: its event runs the
// queue, and its destruction (with the application) ends the attachment.
class CGuiDispatcher : public QObject
{
public:
    static QEvent::Type WakeType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    explicit CGuiDispatcher(QObject* parent) : QObject(parent)
    {
        if (auto* app = qobject_cast<QApplication*>(parent))
            connect(app, &QApplication::focusChanged, this,
                    [](QWidget*, QWidget* now) { CFrameWnd::OnFocusChanged(now); });
    }
    ~CGuiDispatcher() override { DetachGuiThread(); }

    bool event(QEvent* e) override
    {
        qt_hand_over::MarkReceived();
        if (e->type() != WakeType())
            return QObject::event(e);
        ServeGuiThreadQueue();
        return true;
    }
};
} // namespace

void EnsureGuiMessageQueue()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QPointer<QObject> current; // GUI thread only
    if (current && IsGuiThread())
        return;
    auto* dispatcher = new CGuiDispatcher(app);
    current = dispatcher;
    AttachGuiThread(
        [dispatcher]
        {
            auto* wake = new QEvent(CGuiDispatcher::WakeType());
            qt_hand_over::MarkPosted();
            QCoreApplication::postEvent(dispatcher, wake);
        });
}
