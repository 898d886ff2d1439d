#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "tests/harness/QtTestHarness.h"
#include "viewers/ui/ViewOutput.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QPlainTextEdit>

#include <thread>

namespace view_output_test
{
namespace
{
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void FlushEvents()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The pane's view in a plain frame, as the main window's pane holds it.
class OutputViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = new CFrameWnd;
        m_pView = new CViewOutput;
        ASSERT_TRUE(m_pView->Create(m_pFrame, 1));
        m_pFrame->setCentralWidget(m_pView);
        m_pFrame->resize(600, 300);
        m_pFrame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
    }
    void TearDown() override
    {
        if (m_pView && m_pView->GetSafeHwnd())
            m_pView->DestroyWindow();
        FlushEvents();
        delete m_pFrame;
        FlushEvents();
    }
    QString Text() const { return m_pView->GetEdit()->toPlainText(); }

    CFrameWnd* m_pFrame = nullptr;
    CViewOutput* m_pView = nullptr;
};
} // namespace

TEST_F(OutputViewTest, WorkerLinesShowPromptlyAndInOrder)
{
    LogLine(u"ui one");
    EXPECT_EQ(Text(), QStringLiteral("ui one"));
    std::thread([] {
        LogLine(u"worker a");
        LogLine(u"worker b");
    }).join();
    // No line of the window's thread follows: the worker's lines still show.
    ASSERT_TRUE(WaitFor([&] { return Text().contains(QStringLiteral("worker b")); }));
    EXPECT_EQ(Text(), QStringLiteral("ui one\nworker a\nworker b"));

    // A line of the window's thread shows after the worker lines before it,
    // and an empty one adds nothing but still shows what waits.
    std::thread([] { LogLine(u"worker c"); }).join();
    LogLine(u"");
    EXPECT_EQ(Text(), QStringLiteral("ui one\nworker a\nworker b\nworker c"));
    LogLine(u"ui two");
    EXPECT_TRUE(Text().endsWith(QStringLiteral("worker c\nui two")));
    SaveTestImage(m_pView->grab().toImage(), "output-lines");

    // Off: nothing shows or waits; a double-click clears.
    m_pView->SetPublishing(false);
    LogLine(u"hidden");
    std::thread([] { LogLine(u"hidden too"); }).join();
    FlushEvents();
    EXPECT_FALSE(Text().contains(QStringLiteral("hidden")));
    m_pView->SetPublishing(true);
    QTest::mouseDClick(m_pView->GetEdit()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(Text().isEmpty());

    // A closed window publishes no more; other publishers go on.
    m_pView->DestroyWindow();
    FlushEvents();
    m_pView = nullptr;
    LogLine(u"after close");
    std::thread([] { LogLine(u"after close, worker"); }).join();
    FlushEvents();
}

TEST_F(OutputViewTest, AFloodOfLinesStaysBounded)
{
    std::thread([] {
        for (int i = 0; i < kMaxOutputLines + 2500; ++i)
            LogLine(u"line " + Utf8ToWide(std::to_string(i)));
    }).join();
    const QString last = QStringLiteral("line %1").arg(kMaxOutputLines + 2499);
    ASSERT_TRUE(WaitFor([&] { return Text().endsWith(last); }));
    EXPECT_LE(m_pView->GetEdit()->document()->blockCount(), kMaxOutputLines);
}

TEST_F(OutputViewTest, ConcurrentWorkersPublishWhileTheWindowShowsAndCloses)
{
    // Hidden: the lines still reach the window's text, and Qt's painting
    // (whose own helper threads the race detector cannot follow) stays out.
    m_pFrame->hide();
    std::atomic<bool> go{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t, &go] {
            for (int i = 0; i < 300 && go.load(); ++i)
                LogLine(u"w" + Utf8ToWide(std::to_string(t)) + u" " + Utf8ToWide(std::to_string(i)));
        });
    for (int i = 0; i < 50; ++i)
    {
        LogLine(u"ui");
        QCoreApplication::processEvents();
    }
    // The window closes while the workers may still be logging.
    m_pView->DestroyWindow();
    m_pView = nullptr;
    for (std::thread& w : workers)
        w.join();
    FlushEvents();
}
} // namespace view_output_test
