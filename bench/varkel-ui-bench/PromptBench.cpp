// varkel-ui-bench prompt [--asks N]: a worker's login question through the
// installed prompt, offscreen, over a main window. No other program asks
// this way, so the figures stand alone: from the worker's request to the
// "Login" dialog's first paint on the GUI thread, against the same dialog
// made and painted on the GUI thread itself (the difference is what asking
// from a worker costs), and from the user's OK to the answer back on the
// worker. Prints the median and the slowest of N.
#include "bench/varkel-ui-bench/Commands.h"
#include "mainframe/ui/CredentialPrompts.h"
#include "mainframe/ui/LoginDlg.h"
#include "platform/WindowMessages.h"
#include "platform/ui/FrameWnd.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes the login dialog's first paint and answers it right after, as a
// user would press OK.
class LoginWatcher : public QObject
{
public:
    Clock::time_point painted;
    Clock::time_point answered;
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = dynamic_cast<CLoginDlg*>(watched);
        if (dialog && event->type() == QEvent::Paint && !seen)
        {
            seen = true;
            painted = Clock::now();
            QPointer<CLoginDlg> target = dialog;
            QTimer::singleShot(0, dialog,
                               [this, target]
                               {
                                   if (!target)
                                       return;
                                   target->GetPasswordEdit()->setText(QStringLiteral("pw"));
                                   answered = Clock::now();
                                   target->findChild<QPushButton*>(QStringLiteral("1"))->click();
                               });
        }
        return QObject::eventFilter(watched, event);
    }
};

double PromptMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int RunPrompt(const std::vector<std::string>& args)
{
    int asks = 50;
    if (args.size() == 2 && args[0] == "--asks")
        asks = std::max(1, std::atoi(args[1].c_str()));

    InstallCredentialPrompts();
    auto* frame = new CFrameWnd;
    frame->resize(800, 600);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame))
        return 1;
    SetMainWindowHandle(frame->m_hWnd);

    std::vector<double> toShown, toWorker;
    int confirmed = 0;
    for (int i = 0; i < asks; ++i)
    {
        LoginWatcher watcher;
        qApp->installEventFilter(&watcher);
        std::atomic<bool> done{false};
        Clock::time_point asked, returned;
        bool ok = false;
        // The GUI thread waits in an event loop, as the program's does: it
        // wakes for the question at once (a polling wait would add its own
        // sleeps to the figures).
        QEventLoop loop;
        std::thread worker(
            [&]
            {
                LoginPromptRequest request;
                request.resource = u"ftp://user@127.0.0.1:2121/";
                request.user = u"user";
                asked = Clock::now();
                ok = GetLoginPromptSlot()->Get()->AskLogin(request);
                returned = Clock::now();
                done = true;
                QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const bool finished = done.load();
        worker.join();
        qApp->removeEventFilter(&watcher);
        if (!finished || !watcher.seen)
        {
            std::fprintf(stderr, "prompt: the question was not answered\n");
            break;
        }
        confirmed += ok ? 1 : 0;
        toShown.push_back(Ms(asked, watcher.painted));
        toWorker.push_back(Ms(watcher.answered, returned));
    }
    // The same dialog asked on the GUI thread itself, without a worker, a
    // turn or a hop between threads: what the question costs of its own.
    std::vector<double> direct;
    for (int i = 0; i < asks; ++i)
    {
        LoginWatcher watcher;
        qApp->installEventFilter(&watcher);
        const Clock::time_point start = Clock::now();
        {
            CLoginDlg dialog(frame);
            dialog.SetResource(u"ftp://user@127.0.0.1:2121/");
            dialog.SetUser(u"user");
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.DoModal();
        }
        qApp->removeEventFilter(&watcher);
        if (watcher.seen)
            direct.push_back(Ms(start, watcher.painted));
    }
    SetMainWindowHandle(nullptr);
    frame->DestroyWindow();
    delete frame;
    GetLoginPromptSlot()->Install(nullptr);
    GetPasswordPromptSlot()->Install(nullptr);

    std::printf("login questions asked %zu, confirmed %d\n", toShown.size(), confirmed);
    std::printf("worker's request to the dialog painted: median %7.3f ms, slowest %7.3f ms, "
                "first %7.3f ms\n",
                PromptMedian(toShown),
                toShown.empty() ? 0 : *std::max_element(toShown.begin(), toShown.end()),
                toShown.empty() ? 0 : toShown.front());
    std::printf("the dialog alone, made and painted:     median %7.3f ms\n", PromptMedian(direct));
    std::printf("overhead of the question (median):      %7.3f ms\n",
                PromptMedian(toShown) - PromptMedian(direct));
    std::printf("OK to the answer on the worker:         median %7.3f ms, slowest %7.3f ms\n",
                PromptMedian(toWorker),
                toWorker.empty() ? 0 : *std::max_element(toWorker.begin(), toWorker.end()));
    return toShown.size() == size_t(asks) ? 0 : 1;
}
