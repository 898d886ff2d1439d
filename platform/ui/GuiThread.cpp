#include "platform/ui/GuiThread.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/DialogFocus.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace
{
// Lives on the GUI thread as a child of the application: a wake is a write
// to its eventfd, whose notifier runs the queue on the GUI thread, and its
// destruction (with the application) ends the attachment. The wake does not
// post a Qt event: that would grow Qt's own event list on the waking thread
// under a lock the thread checker cannot see, where an eventfd hands over
// through the kernel, which it does see.
class CGuiDispatcher : public QObject
{
public:
    explicit CGuiDispatcher(QObject* parent)
        : QObject(parent), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (m_fd >= 0)
        {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnWake(); });
        }
        if (auto* app = qobject_cast<QApplication*>(parent))
        {
            connect(app, &QApplication::focusChanged, this,
                    [](QWidget*, QWidget* now) { CFrameWnd::OnFocusChanged(now); });
            InstallDialogFocusReturn(app);
        }
    }
    ~CGuiDispatcher() override
    {
        if (m_fd < 0)
            return;
        DetachGuiThread(); // no wake is in flight from here on
        m_notifier.reset();
        close(m_fd);
    }

    bool IsUsable() const { return m_fd >= 0; }

    // Any thread.
    void Wake() const
    {
        while (eventfd_write(m_fd, 1) != 0 && errno == EINTR)
        {
        }
    }

private:
    void OnWake()
    {
        eventfd_t count;
        while (eventfd_read(m_fd, &count) != 0 && errno == EINTR)
        {
        }
        ServeGuiThreadQueue();
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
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
    if (!dispatcher->IsUsable())
    {
        delete dispatcher;
        return;
    }
    current = dispatcher;
    AttachGuiThread([dispatcher] { dispatcher->Wake(); });
}
