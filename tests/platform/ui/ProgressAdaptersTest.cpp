/*
 * Checks the adapters that carry progress from a worker thread to Qt widgets. IndexProgressMonitor
 * passes reports to a CProgressBarListener and a CProgressTextTarget, whose updates are posted and
 * show only once the GUI thread runs its event loop. The other tests call the adapters directly,
 * checking the step arithmetic and what happens when a widget is deleted first.
 */
#include "platform/ui/ProgressAdapters.h"

#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
TEST(ProgressAdapters, AWorkersReportsReachTheBarAndTheStatusBar)
{
    QMainWindow window;
    auto* bar = new QProgressBar;
    window.statusBar()->addPermanentWidget(bar);
    window.resize(400, 120);
    window.show();

    CProgressBarListener listener(bar);
    CProgressTextTarget text(window.statusBar());
    IndexProgressMonitor monitor;
    monitor.AddListener(&listener);
    monitor.SetTextTarget(&text);
    std::thread worker(
        [&]
        {
            monitor.SetRange(0, 1000);
            for (uint64_t done = 0; done <= 400; ++done)
                monitor.SetDone(done);
            monitor.SetText(WString(u"Indexing /data"));
        });
    // The worker ends before this thread handles events, so its reports may not wait for the GUI
    // thread.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.statusBar()->currentMessage() == QStringLiteral("Indexing /data"); },
        30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 30000));
    EXPECT_LT(bar->minimum(), bar->maximum());
    // Compares the share of the range, 400 of 1000, because the bar may use a scale of its own.
    EXPECT_NEAR(double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()), 0.4,
                0.01);
    const QImage picture = window.grab().toImage();
    EXPECT_TRUE(ImageHasContent(picture));
    SaveTestImage(picture, "progress-adapters");
    monitor.RemoveListener(&listener);
    monitor.SetTextTarget(nullptr);
}

// Steps of a job that cannot say how far it is only move the bar forward,
// by a share of what is left, and stop at the end.
TEST(ProgressAdapters, StepsOnlyMoveForwardWithinTheRange)
{
    QProgressBar bar;
    CProgressBarListener listener(&bar);
    // The cases build on each other and must run in this order. A step adds a tenth of what is
    // left: 0 + 200/10 is 20, then 20 + 180/10 is 38. From 195 a tenth of 5 is less than one, yet
    // the bar still advances to 196. Setting the step to 50 takes half of what is left, from 0 to
    // 100.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        int value;
    } const cases[] = {
        {"range", [&] { listener.SetBarRange(0, 200); }, 0},
        {"first step", [&] { listener.StepBar(); }, 20},
        {"second step", [&] { listener.StepBar(); }, 38},
        {"near the end", [&] { listener.SetBarPos(195), listener.StepBar(); }, 196},
        {"at the end", [&] { listener.SetBarPos(200), listener.StepBar(); }, 200},
        {"position above", [&] { listener.SetBarPos(999); }, 200},
        {"position below", [&] { listener.SetBarPos(-5); }, 0},
        {"own step", [&] { listener.SetStep(50), listener.StepBar(); }, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.call();
        // The bar changes only when the posted update is handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.value(), c.value);
    }
    // However many steps, never back and never past the end.
    listener.SetStep(CProgressBarListener::kDefaultStep);
    int last = bar.value();
    for (int i = 0; i < 300; ++i)
    {
        listener.StepBar();
        QCoreApplication::processEvents();
        ASSERT_GE(bar.value(), last);
        last = bar.value();
    }
    // Reached from 100 well within 300 steps, because a step is at least one unit until the end.
    EXPECT_EQ(last, 200);
}

TEST(ProgressAdapters, AGoneWidgetEndsTheListener)
{
    // Created on the heap so that it can be deleted while the listener still refers to it.
    auto* bar = new QProgressBar;
    auto* label = new QLabel;
    CProgressBarListener listener(bar);
    CProgressTextTarget text(label);
    EXPECT_TRUE(listener.IsLive());
    listener.SetBarPos(5);
    text.SetProgressText(u"late");
    delete bar;
    delete label;
    // Already false before any event is processed, so the listener notices the deletion itself.
    EXPECT_FALSE(listener.IsLive());
    QCoreApplication::processEvents(); // the posted updates find nothing to show
    // A position set after the widget is gone must do nothing.
    listener.SetBarPos(6);
    EXPECT_FALSE(CProgressBarListener(nullptr).IsLive());
}
} // namespace
