// Answers a window that the code under test is about to show — a modal
// dialog, a file dialog, a popup menu — whenever it shows. The code may do any
// amount of work first (read a folder, wait for a worker, run its own event
// loops): the answerer looks for the window on every turn of the event loop
// until it is on screen, runs its script on it once, and stops looking when it
// goes out of scope. Build it on the GUI thread before the call that shows the
// window.
//
//     WindowAnswerer<QFileDialog> pick([](QFileDialog& d) { d.selectFile(f); d.accept(); });
//     view->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
//     EXPECT_TRUE(pick.Shown());
#pragma once

#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

template <class Window> class WindowAnswerer
{
public:
    using Script = std::function<void(Window&)>;

    // Answers the active modal window of that class (and object name, when
    // one is given).
    explicit WindowAnswerer(Script script, QString objectName = {})
        : WindowAnswerer(
              [name = std::move(objectName)]() -> Window*
              {
                  auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
                  return window && (name.isEmpty() || window->objectName() == name) ? window : nullptr;
              },
              std::move(script))
    {
    }

    // Answers whatever window the finder names once it is visible.
    WindowAnswerer(std::function<Window*()> find, Script script)
        : m_find(std::move(find)), m_script(std::move(script))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }

    WindowAnswerer(const WindowAnswerer&) = delete;
    WindowAnswerer& operator=(const WindowAnswerer&) = delete;

    // True once the script has run.
    bool Shown() const { return m_shown; }

private:
    void Poll()
    {
        Window* window = m_find();
        if (!window || !window->isVisible() || m_running)
            return;
        m_timer.stop();
        m_shown = true;
        // The script may spin an event loop of its own (a nested dialog):
        // this timer is stopped, so it cannot run twice.
        m_running = true;
        m_script(*window);
        m_running = false;
    }

    std::function<Window*()> m_find;
    Script m_script;
    QTimer m_timer;
    bool m_shown = false;
    bool m_running = false;
};

// Answers the next popup menu (a context menu, a button's drop-down).
class MenuAnswerer : public WindowAnswerer<QMenu>
{
public:
    explicit MenuAnswerer(Script script)
        : WindowAnswerer<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                                std::move(script))
    {
    }
};
