// The index build and classificator commands of the main window over the
// real job registry, with a worker that works until it is released or
// stopped.
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/setup/ui/ClassificatorParamsConfDlg.h"
#include "jobs/setup/ui/IndexParamsConfDlg.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/mainframe/frame/MainFrameFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Runs the frame's job commands against the real thread registry, with both job kinds replaced by
// ScriptedJob and the Stop question answered by RecordingQuestion. The two atomics are shared
// between the test thread and the workers: one lets the jobs end, the other shows that a job is
// still going round. The release flag must be false before a job starts, and jobs must be freed
// before the fixture takes back its question and workers. The tests then check command states,
// stopping, the priority slider and the parameter dialogs.
std::atomic<bool> g_releaseJobs{false};
// How often a job went round its loop: each time after it looked at its
// stopper.
std::atomic<unsigned> g_jobPolls{0};

// Waits at each poll while paused, like a real walk.
void ScriptedJob(ThreadInfo* info)
{
    // Two ways out: the test releases all jobs at once through the flag, or the registry stops
    // this one through its own stopper.
    while (!g_releaseJobs.load() && !info->m_stopper.IsStopRequested())
    {
        // Counted only after both conditions were looked at and neither ended the loop, which is
        // what lets a test conclude that no stop was pending.
        ++g_jobPolls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Answers in place of a message box, so no modal dialog blocks the test, and keeps the captions in
// the order they were asked.
class RecordingQuestion : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override
    {
        captions.push_back(request.caption);
        return answer;
    }
    // Agreement is the default, so a test that does not care about the question can stop a job
    // straight away.
    int answer = IDOK;
    std::vector<WString> captions;
};

class JobCommandsTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // The flag outlives each test, and TearDown leaves it true. Without this reset a job would
        // return on its first look and never be seen running.
        g_releaseJobs = false;
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadIndexer, ScriptedJob);
        jobs.SetWorkerMain(threadClassifier, ScriptedJob);
        // The registry is a singleton that gets a pointer to a member of this fixture, so TearDown
        // has to take it back before the fixture is gone.
        jobs.SetQuestion(&m_question);
        m_nLevel = jobs.GetPriorityLevel();
    }

    // The order matters: release the jobs, wait until the registry is empty, and only then remove
    // the question and the workers. The frame is closed last, by the base class, when no job is
    // left to report to it.
    void TearDown() override
    {
        g_releaseJobs = true;
        // Not fatal, so that the singleton is restored even if a job fails to end.
        EXPECT_TRUE(WaitAllFreed());
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetQuestion(nullptr);
        jobs.SetWorkerMain(threadIndexer, nullptr);
        jobs.SetWorkerMain(threadClassifier, nullptr);
        // The priority level belongs to the singleton, and a level changed by one test would carry
        // over into the next.
        jobs.SetPriorityLevel(m_nLevel);
        MainFrameTest::TearDown();
    }

    // Lets the finished commands reach the frame until no job is left.
    static bool WaitAllFreed()
    {
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        // Each round waits at least 5 ms, so it gives up after 10 seconds at the earliest and
        // returns false.
        for (int i = 0; i < 2000; ++i)
        {
            QCoreApplication::processEvents();
            // Asked for here as well, so the wait does not depend on the frame's own handling to
            // free a finished job.
            jobs.FreeFinishedThreads();
            if (jobs.GetJobCount() == 0)
                return true;
            QTest::qWait(5);
        }
        return false;
    }

    // Runs the frame's update handler for one command without a menu or bar behind it. The true
    // argument means, as in MFC, that a command without a handler counts as disabled.
    static bool IsEnabled(CMainFrame* frame, UINT nID)
    {
        CCmdUI state;
        state.m_nID = nID;
        state.DoUpdate(frame, true);
        return state.m_bEnabled;
    }

    // Returns the first action on the bar that carries the command id, or null if there is none.
    static QAction* BarAction(QToolBar* bar, UINT nID)
    {
        for (QAction* action : bar->actions())
            if (GetActionCommandId(action) == nID)
                return action;
        return nullptr;
    }

    RecordingQuestion m_question;
    int m_nLevel = 2;
};
} // namespace

TEST_F(JobCommandsTest, CommandsFollowTheIndexBuild)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CThreadsManager& jobs = CThreadsManager::GetInstance();

    struct Row
    {
        UINT id;
        // Whether the command is enabled with no job, with a running one and with a paused one.
        bool none, running, paused;
    };
    const Row rows[] = {
        {32791, true, false, true},  // Start
        {32793, false, true, false}, // Pause
        {32792, false, true, true},  // Stop
        {32845, false, true, true},  // the Standard bar's stop
        {32870, true, false, true},  // classificator Start
        {32872, false, true, false}, // classificator Pause
        {32871, false, true, true},  // classificator Stop
        {32790, true, false, false}, // Options
        {32798, true, false, false}, // New Index Parameters
        {32831, true, false, false}, // New Classificator Parameters
        {32795, true, false, false}, // project Load
        {32796, true, false, false}, // project Save
        {32799, true, false, false}, // Index Mount
        {282, true, false, false},   // add a search folder
        {32863, true, true, true},   // translation Load
    };
    // The column is a pointer to member, so one loop serves the three states: with &Row::paused,
    // row 32793 expects false and row 32791 true.
    auto check = [&](bool Row::*column, const char* state)
    {
        for (const Row& row : rows)
            EXPECT_EQ(IsEnabled(frame, row.id), row.*column) << row.id << " " << state;
    };
    check(&Row::none, "no job");

    // Start from the Index Bar as a user would.
    QToolBar* indexBar = frame->GetCommandBar(IDR_TOOLBAR_INDEX);
    ASSERT_NE(indexBar, nullptr);
    indexBar->show();
    QCoreApplication::processEvents();
    // Brings the actions up to date now instead of waiting for the idle timer.
    frame->UpdateCommandUI();
    QAction* start = BarAction(indexBar, 32791);
    ASSERT_NE(start, nullptr);
    // A disabled QAction ignores trigger(), so this failure would otherwise show up only as a
    // missing job.
    ASSERT_TRUE(start->isEnabled());
    start->trigger();
    ASSERT_EQ(jobs.GetJobCount(), 1u);
    ASSERT_TRUE(jobs.IsThreadRunning(CThreadsManager::kAnyJob));
    check(&Row::running, "running");
    frame->UpdateCommandUI();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(BarAction(indexBar, 32793)->isEnabled());

    BarAction(indexBar, 32793)->trigger();
    EXPECT_TRUE(jobs.IsThreadPaused(CThreadsManager::kAnyJob));
    check(&Row::paused, "paused");

    // A paused job still stops.
    frame->ShowJobProgressPane();
    // The pane must be there before the stop, or its absence at the end would prove nothing.
    ASSERT_TRUE(frame->HasJobProgressPane());
    // Goes through without a dialog because the recorded question answers IDOK.
    BarAction(indexBar, 32792)->trigger();
    ASSERT_TRUE(WaitAllFreed());
    // The first idle update after the job has gone takes the pane away (the
    // frame's own idle timer may have run it already).
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->HasJobProgressPane());
    check(&Row::none, "ended");
}

TEST_F(JobCommandsTest, StopAsksFirstAndCancelKeepsTheJob)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    struct Case
    {
        UINT start, stop;
        // Null where Stop must neither ask nor touch the job.
        const char16_t* caption;
    };
    // No results document is active: Stop asks about whatever job works.
    const Case cases[] = {
        {32791, 32792, u"Stop Indexer"},
        {32870, 32845, u"Stop Classifier"},
        {32870, 32871, u"Stop Classifier"},
        {32791, 32871, nullptr}, // the classificator's Stop leaves an index build alone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stop);
        m_question.captions.clear();
        frame->SendMessage(WM_COMMAND, c.start, 0);
        ASSERT_TRUE(jobs.IsThreadRunning(CThreadsManager::kAnyJob));

        // Cancel comes first, while the same job can still be used for the accepted stop.
        m_question.answer = IDCANCEL;
        frame->SendMessage(WM_COMMAND, c.stop, 0);
        // The job has looked at its stopper since (it went round its loop
        // twice), where a stop asked for would have ended it.
        const unsigned polls = g_jobPolls.load();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // One more poll is not enough. If the count reads 10, the job may have looked at
                // its stopper just before the command and still count 11; the look before 12
                // surely came after it. The second condition ends the wait early if the job did
                // stop.
                return g_jobPolls.load() >= polls + 2 ||
                       !jobs.IsThreadRunning(CThreadsManager::kAnyJob);
            },
            30000));
        EXPECT_TRUE(jobs.IsThreadRunning(CThreadsManager::kAnyJob));

        m_question.answer = IDOK;
        frame->SendMessage(WM_COMMAND, c.stop, 0);
        if (!c.caption)
        {
            EXPECT_TRUE(m_question.captions.empty());
            EXPECT_TRUE(jobs.IsThreadRunning(CThreadsManager::kAnyJob));
            // Nothing has stopped this job, so the test lets it go itself, then lowers the flag
            // again for the next start.
            g_releaseJobs = true;
            ASSERT_TRUE(WaitAllFreed());
            g_releaseJobs = false;
            continue;
        }
        ASSERT_TRUE(WaitAllFreed());
        // The same caption twice: one question for the cancelled stop and one for the accepted
        // stop.
        EXPECT_EQ(m_question.captions, (std::vector<WString>{c.caption, c.caption}));
    }
}

TEST_F(JobCommandsTest, PrioritySliderSetsTheLevelAndFollowsIt)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    QToolBar* indexBar = frame->GetCommandBar(IDR_TOOLBAR_INDEX);
    ASSERT_NE(indexBar, nullptr);
    ASSERT_TRUE(frame->OnCreateControl(32785, indexBar));
    indexBar->show();
    QCoreApplication::processEvents();
    QSlider* slider = frame->m_wndPrioritySlider;
    ASSERT_NE(slider, nullptr);
    // The handle's rectangle and the mouse positions below need a slider that has been laid out
    // and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slider));

    jobs.SetPriorityLevel(1);
    frame->UpdateCommandUI();
    EXPECT_EQ(slider->value(), 1);

    // Dragged by its handle to the right end.
    QStyleOptionSlider option;
    // The option is filled by hand because QSlider's own initStyleOption is protected. The style
    // needs range, position and orientation to say where the handle lies.
    option.initFrom(slider);
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = slider->orientation();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    // Ends 40 pixels past the right edge, so the value is held at the maximum: on a slider 100
    // wide the mouse goes to x 140.
    QTest::mouseMove(slider, QPoint(slider->width() + 40, handle.center().y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {},
                        QPoint(slider->width() + 40, handle.center().y()));
    EXPECT_EQ(slider->value(), slider->maximum());
    // Read from the registry, so the drag is known to have reached it and not just moved the
    // widget.
    EXPECT_EQ(jobs.GetPriorityLevel(), 5);

    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_INDEX_START, 0);
    frame->UpdateCommandUI();
    const QImage bar = indexBar->grab().toImage();
    SaveTestImage(bar, QStringLiteral("index-bar-running"));
    EXPECT_TRUE(ImageHasContent(bar));
    // The handle has moved since the option was filled, so the position is renewed before asking
    // the style again.
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect atEnd = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderHandle, slider);
    EXPECT_GT(atEnd.center().x(), slider->width() / 2);
    // Moves the handle's rectangle from slider to bar coordinates, those of the grabbed image: a
    // handle at (80, 4) in a slider at (200, 2) lies at (280, 6).
    const QRect inBar(slider->mapTo(indexBar, atEnd.topLeft()), atEnd.size());
    EXPECT_TRUE(ImageHasContent(bar.copy(inBar)));

    // A level set elsewhere moves the slider at the next update, and that
    // move sets no level of its own.
    jobs.SetPriorityLevel(3);
    frame->UpdateCommandUI();
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(jobs.GetPriorityLevel(), 3);
}

TEST_F(JobCommandsTest, ParametersDialogsCopyBackAndStartOnRequest)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // The program makes the dialogs by their class names.
    ASSERT_NE(RUNTIME_CLASS(CIndexParamsConfDlg), nullptr);
    ASSERT_NE(RUNTIME_CLASS(CClassificatorParamsConfDlg), nullptr);
    // Replaces a static hook for as long as this test runs; the last line of the test puts it back
    // to null.
    CIndexParamsConfDlg::s_imageManagerSource = [] { return nullptr; };
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    CProgramOptions& options = CProgramOptions::GetInstance();
    struct Case
    {
        UINT command;
        const char* button; // "1" OK, "2" Cancel, "1020" create (OK and start)
        bool copied;
        bool started;
    };
    const Case cases[] = {
        {32798, "2", false, false}, {32798, "1", true, false}, {32798, "1020", true, true},
        {32831, "2", false, false}, {32831, "1", true, false}, {32831, "1020", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.button);
        // Both names are reset each time, so an "after" left by the previous case cannot pass for
        // a copy made in this one.
        options.GetIndexParams().m_strResultFileName = u"before.idx";
        options.GetClassificatorParams().m_strResultFileName = u"before.cls";
        const bool index = c.command == 32798;
        // Queued before the command is sent, because the dialog is modal and SendMessage does not
        // return until it closes. The timer fires inside the dialog's own event loop, while the
        // captured locals are still alive.
        QTimer::singleShot(0,
                           [&]
                           {
                               QWidget* dialog = QApplication::activeModalWidget();
                               ASSERT_NE(dialog, nullptr);
                               // Only the cast that matches the open dialog succeeds. The edit
                               // goes to the dialog's parameters, so whether it reaches the
                               // options depends on the button.
                               if (auto* d = dynamic_cast<CIndexParamsConfDlg*>(dialog))
                                   d->GetParams().m_strResultFileName = u"after.idx";
                               if (auto* d = dynamic_cast<CClassificatorParamsConfDlg*>(dialog))
                                   d->GetParams().m_strResultFileName = u"after.cls";
                               // The buttons are found by object name, which is the control's id
                               // written as text.
                               auto* button =
                                   dialog->findChild<QPushButton*>(QString::fromLatin1(c.button));
                               ASSERT_NE(button, nullptr);
                               QTest::mouseClick(button, Qt::LeftButton);
                           });
        frame->SendMessage(WM_COMMAND, c.command, 0);
        const WString& name = index ? options.GetIndexParams().m_strResultFileName
                                    : options.GetClassificatorParams().m_strResultFileName;
        EXPECT_EQ(name, c.copied ? (index ? u"after.idx" : u"after.cls")
                                 : (index ? u"before.idx" : u"before.cls"));
        // Only the create button may start a job; OK copies the parameters and leaves the registry
        // empty.
        EXPECT_EQ(jobs.GetJobCount(), c.started ? 1u : 0u);
        g_releaseJobs = true;
        ASSERT_TRUE(WaitAllFreed());
        g_releaseJobs = false;
    }
    CIndexParamsConfDlg::s_imageManagerSource = nullptr;
}
