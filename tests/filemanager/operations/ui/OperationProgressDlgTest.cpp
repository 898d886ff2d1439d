// The progress windows fed as a job feeds them, with the clock given by the
// test: what they show collapsed and expanded, the busy bar of an unknown
// total, Cancel, and a job freed on its worker while its window ticks.
#include "filemanager/operations/ui/OperationProgressDlg.h"
#include "base/Strings.h"
#include "filemanager/panes/ui/PictureGifEx.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "tests/harness/QtTestHarness.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<uint64_t> g_now{1000000};

class OperationProgressWindows : public ::testing::Test
{
protected:
    void SetUp() override { COperationProgressDlg::s_now = [] { return g_now.load(); }; }
    void TearDown() override { COperationProgressDlg::s_now = nullptr; }
};

bool Drawn(const QImage& picture, const QWidget* top, const QWidget* part)
{
    const QRect rect(part->mapTo(top, QPoint(0, 0)), part->size());
    return ColoursIn(picture, rect).size() >= 2;
}
} // namespace

TEST_F(OperationProgressWindows, CopyWindowShowsCountsTimeAndDetails)
{
    StopFlag stop;
    IndexProgressMonitor& monitor = IndexProgressMonitor::GetInstance();
    const uint64_t monitorEnd = monitor.GetEnd();
    const uint64_t monitorDone = monitor.GetCurrent();
    auto owned = std::make_unique<COperationProgress>(ProgressWindowKind::Copy, &stop, nullptr);
    COperationProgress& progress = *owned;
    COperationProgressDlg* window = progress.GetWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    progress.SetTotalItems(4);
    progress.SetRange(0, 4096);
    progress.SetDone(1024);
    // The main window's progress counts the job while it runs.
    EXPECT_EQ(monitor.GetEnd() - monitorEnd, 4096u);
    EXPECT_EQ(monitor.GetCurrent() - monitorDone, 1024u);
    progress.SetDoneItems(1);
    progress.SetCurrentItems(u"/home/u/src/a.txt", u"/mnt/dst/a.txt");
    g_now += 30000;
    window->Tick();
    // A quarter of bytes and items in 30 s: 90 s left.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Remain 1 min 30 sec"));
    EXPECT_EQ(window->findChild<QLabel*>("instruction")->text(),
              QStringLiteral("Copying 4 items (4 KB)"));
    EXPECT_FALSE(window->GetTexts().marquee);
    EXPECT_EQ(window->GetBar()->value(), 16383);
    EXPECT_TRUE(window->GetContent()->text().contains(QStringLiteral("from src")));
    QImage picture = window->grab().toImage();
    SaveTestImage(picture, QStringLiteral("progress-copy-collapsed"));
    EXPECT_TRUE(Drawn(picture, window, window->GetBar()));
    // The copy animation plays on the picture.
    EXPECT_TRUE(window->GetPicture()->IsAnimated());
    EXPECT_TRUE(Drawn(picture, window, window->GetPicture()));
    EXPECT_EQ(window->GetPicture()->Text(), window->findChild<QLabel*>("instruction")->text());
    EXPECT_TRUE(Drawn(picture, window, window->findChild<QLabel*>("instruction")));

    QTest::mouseClick(window->GetDetailsToggle(), Qt::LeftButton);
    const QString details = window->GetContent()->text();
    for (const char* part : {"From:", "To:", "Time remaining:", "About 1 min 30 sec",
                             "Items remaining:", "3 (3 KB)", "Speed:", "34 bytes/sec."})
        EXPECT_TRUE(details.contains(QString::fromLatin1(part))) << part << "\n"
                                                                 << details.toStdString();
    picture = window->grab().toImage();
    SaveTestImage(picture, QStringLiteral("progress-copy-expanded"));
    EXPECT_TRUE(Drawn(picture, window, window->GetContent()));

    // Cancel asks the job to stop; the job closes nothing itself.
    EXPECT_FALSE(stop.IsStopRequested());
    QTest::mouseClick(window->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_TRUE(stop.IsStopRequested());
    EXPECT_FALSE(window->isVisible());
    owned.reset();
    EXPECT_EQ(monitor.GetEnd(), monitorEnd);
}

TEST_F(OperationProgressWindows, DeleteWindowRunsBusyWhileTheTotalIsUnknown)
{
    StopFlag stop;
    COperationProgress progress(ProgressWindowKind::Delete, &stop, nullptr);
    COperationProgressDlg* window = progress.GetWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    progress.SetRange(0, 0);
    progress.SetText(u"/data/old/x.log");
    g_now += 2000;
    window->Tick();
    EXPECT_TRUE(window->GetTexts().marquee);
    EXPECT_EQ(window->GetBar()->maximum(), 0);
    EXPECT_EQ(window->findChild<QLabel*>("instruction")->text(), QStringLiteral("Deleting"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Spent 2 sec"));
    const QImage picture = window->grab().toImage();
    SaveTestImage(picture, QStringLiteral("progress-delete-marquee"));
    EXPECT_TRUE(Drawn(picture, window, window->GetBar()));
    EXPECT_TRUE(window->GetPicture()->IsAnimated());
}

TEST_F(OperationProgressWindows, PanelWindowSitsCentredOverItsList)
{
    // As in a panel: the column header strip and the hidden view of another
    // display mode, item views too, come first.
    QWidget panel;
    auto* header = new QHeaderView(Qt::Horizontal, &panel);
    header->setGeometry(10, 0, 700, 20);
    auto* otherMode = new QListView(&panel);
    otherMode->setGeometry(0, 0, 900, 900);
    otherMode->hide();
    auto* list = new QListView(&panel);
    list->setGeometry(10, 20, 700, 500);
    panel.resize(720, 530);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    StopFlag stop;
    auto progress =
        std::make_unique<COperationProgress>(ProgressWindowKind::Delete, &stop, nullptr, &panel);
    QPointer<COperationProgressDlg> window = progress->GetWindow();
    EXPECT_EQ(window->parentWidget(), &panel);
    EXPECT_FALSE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    const QRect shown = window->geometry();
    EXPECT_LE(std::abs(shown.center().x() - list->geometry().center().x()), 1);
    EXPECT_LE(std::abs(shown.center().y() - list->geometry().center().y()), 1);
    // Above the list, so it is seen and its Cancel can be clicked.
    EXPECT_EQ(panel.childAt(shown.center()), window->childAt(window->rect().center())
                                                  ? window->childAt(window->rect().center())
                                                  : static_cast<QWidget*>(window.data()));
    // Laid out again with the panel (a new panel gets its size late).
    panel.resize(1020, 830);
    list->setGeometry(10, 20, 1000, 800);
    EXPECT_LE(std::abs(window->geometry().center().x() - list->geometry().center().x()), 1);
    EXPECT_LE(std::abs(window->geometry().center().y() - list->geometry().center().y()), 1);
    // A panel narrower than the window's picture: the window narrows to the
    // list and keeps its Cancel inside it, within reach of the mouse.
    panel.resize(330, 830);
    list->setGeometry(10, 20, 300, 800);
    EXPECT_TRUE(list->geometry().contains(window->geometry())) << window->geometry().width();
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(window->rect().contains(cancel->geometry()));
    // Hidden with its panel.
    panel.hide();
    EXPECT_FALSE(window->isVisible());
    progress.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
}

TEST_F(OperationProgressWindows, ConcurrentJobFreedOnItsWorkerClosesTheWindow)
{
    StopFlag stop;
    auto progress = std::make_unique<COperationProgress>(ProgressWindowKind::Copy, &stop, nullptr);
    QPointer<COperationProgressDlg> window = progress->GetWindow();
    // Not painted: the toolkit paints through its own thread pool, which the
    // race detector cannot see into. The ticks read the counters all the same.
    window->hide();
    progress->SetRange(0, 100000);
    progress->SetTotalItems(100000);
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            for (uint64_t i = 1; i <= 100000; ++i)
            {
                progress->SetDone(i);
                progress->SetDoneItems(i);
                if (i % 1000 == 0)
                    progress->SetCurrentItems(u"/s/" + UInt64ToStr(i), u"/t/" + UInt64ToStr(i));
            }
            progress.reset();
            done = true;
        });
    while (!done)
    {
        if (window)
            window->Tick();
        QCoreApplication::processEvents();
    }
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
}
