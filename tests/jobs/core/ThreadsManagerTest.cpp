/*
 * Takes the job registry through a job's whole life: start, pause, stop after a question, finish,
 * and the pass of FreeFinishedThreads that removes the record and tells its publisher or the
 * folder refresher. Gated workers are held at one shared gate, so a test decides when they end,
 * while quick workers end without it. Tests wait for the finished event before a pass, because the
 * number of jobs it frees is compared exactly. Windows, question box, refresher and clock are
 * replaced by fakes.
 */
#include "jobs/core/ThreadsManager.h"

#include "app/core/SearchProject.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/Utf8.h"
#include "tests/jobs/core/JobFakes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
class JobRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gate is shared by all tests and TearDown leaves it open. Without this reset, gated
        // workers of the next test would run straight through.
        WorkerGate::Gate().ResetEvent();
        WorkerGate::Started() = 0;
        m_main = m_windows.AddWindow(0x100);
        m_windows.SetMain(m_main);
        m_jobs.SetQuestion(&m_question);
        m_jobs.SetFolderRefresher(&m_refresher);
        // Types count from 1, because 0 is what AskStopThread takes for a job of whatever type.
        for (int type = 1; type < CThreadsManager::kTypeCount; ++type)
            m_jobs.SetWorkerMain(type, GatedWorker);
    }
    // Runs before the fixture's members are destroyed, so workers still held at the gate can end
    // before the registry goes away.
    void TearDown() override { WorkerGate::Gate().Set(); }

    // Lets every gated worker finish and waits for the finished events.
    void FinishAll()
    {
        WorkerGate::Gate().Set();
        // Each test has a new registry whose ids start at 0, and none here starts as many as 64
        // jobs. Ids that are unknown or already freed are skipped.
        for (uint64_t id = 0; id < 64; ++id)
        {
            ThreadInfo* job = m_jobs.FindJob(id);
            if (job)
            {
                // A failed ASSERT leaves only this helper, not the test that called it. The
                // records stay registered; freeing them is a separate step.
                ASSERT_TRUE(job->WaitFinished(std::chrono::seconds(10)));
            }
        }
    }
    bool WaitJobFinished(uint64_t id)
    {
        // False means either that the id is unknown or that ten seconds went by, so callers have
        // to check the answer before they count on a finished job.
        ThreadInfo* job = m_jobs.FindJob(id);
        return job && job->WaitFinished(std::chrono::seconds(10));
    }

    FakeJobWindows m_windows;
    FakeQuestion m_question;
    FakeRefresher m_refresher;
    HWND m_main = nullptr;
    // Declared last, so it is destroyed first, while the fake windows, question and refresher it
    // points to still exist.
    CThreadsManager m_jobs{&m_windows};
};

TEST_F(JobRegistry, IdsCountUpAcrossTypesAndAreNeverReused)
{
    TestPublisher publisher;
    const uint32_t options[8] = {};
    std::vector<uint64_t> ids;
    ids.push_back(m_jobs.StartIndexer());
    ids.push_back(m_jobs.StartSearcher(&publisher, -1, false, false, 0));
    ids.push_back(m_jobs.StartClassifier());
    ids.push_back(m_jobs.StartContentCopy(u"/a", u"/b", u"", options));
    FinishAll();
    // The registry is empty after this pass, so the ids 4 and 5 that follow show that the counter
    // does not start again from 0.
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 4u);
    ids.push_back(m_jobs.StartDuplicator(&publisher));
    ids.push_back(m_jobs.StartDisplayFolder(&publisher));
    EXPECT_EQ(ids, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_jobs.FindJob(4)->m_nType, threadDuplicator);
    FinishAll();
}

TEST_F(JobRegistry, RunningAndPausedAnswers)
{
    EXPECT_FALSE(m_jobs.IsThreadRunning(CThreadsManager::kAnyJob));
    const HWND list = m_windows.AddWindow(0x200);
    // A window marked as working counts as work for the kAnyJob query, but not for the query about
    // a particular id, even though no job is registered.
    m_jobs.SetWindowWorking(list, true);
    EXPECT_TRUE(m_jobs.IsWindowWorking(list));
    EXPECT_TRUE(m_jobs.IsThreadRunning(CThreadsManager::kAnyJob));
    EXPECT_FALSE(m_jobs.IsThreadRunning(0));
    m_jobs.SetWindowWorking(list, false);
    EXPECT_FALSE(m_jobs.IsThreadRunning(CThreadsManager::kAnyJob));

    const uint64_t id = m_jobs.StartIndexer();
    EXPECT_TRUE(m_jobs.IsThreadRunning(id));
    EXPECT_TRUE(m_jobs.IsThreadRunning(CThreadsManager::kAnyJob));
    EXPECT_FALSE(m_jobs.IsThreadRunning(id + 1));
    EXPECT_FALSE(m_jobs.IsThreadPaused(CThreadsManager::kAnyJob));
    m_jobs.SuspendAll();
    EXPECT_TRUE(m_jobs.IsThreadPaused(id));
    EXPECT_TRUE(m_jobs.IsThreadPaused(CThreadsManager::kAnyJob));
    EXPECT_FALSE(m_jobs.IsThreadPaused(id + 1));
    // The job is still paused and the gate still closed, so the wait below succeeds only if the
    // stop also ends the pause.
    EXPECT_TRUE(m_jobs.AskStopThread(threadIndexer, id, true));
    ASSERT_TRUE(WaitJobFinished(id));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_FALSE(m_jobs.IsThreadRunning(id));
}

TEST_F(JobRegistry, StopQuestionTextsAndAnswers)
{
    struct Case
    {
        int type;
        const char16_t* text;
        const char16_t* caption;
    };
    // Delete, archive and content copy have no text of their own. They still ask, with an empty
    // text and caption and the same buttons.
    const Case cases[] = {
        {threadIndexer, u"Are you sure to terminate index task?", u"Stop Indexer"},
        {threadClassifier, u"Are you sure to terminate classifier task?", u"Stop Classifier"},
        {threadSearcher, u"Are you sure to terminate search task?", u"Stop Searcher"},
        {threadDuplicator, u"Are you sure to terminate duplicates search?",
         u"Stop Duplicates Search"},
        {threadCopy, u"Are you sure to terminate copy?", u"Stop copy"},
        {threadDisplayFolder, u"Are you sure to terminate display folder?", u"Stop display folder"},
        {threadDetectFolderSize, u"Are you sure to terminate detect folder size?",
         u"Stop detect folder size"},
        {threadDelete, u"", u""},
        {threadArchive, u"", u""},
        {threadContentCopy, u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each round cancels first and then agrees, on the same job. The job is freed at the end
        // of the round, so a lookup by kAnyJob can find only the current one.
        const uint64_t id = m_jobs.StartJob(c.type, new IThreadStartInfo, true);
        m_question.requests.clear();
        m_question.answer = [](const ErrorPromptRequest&) { return IDCANCEL; };
        EXPECT_FALSE(m_jobs.AskStopThread(c.type, id, false));
        // A cancelled question must leave the job untouched, or the second half of the round would
        // ask about a job that is already stopping.
        EXPECT_FALSE(m_jobs.FindJob(id)->m_stopper.IsStopSignalled());
        ASSERT_EQ(m_question.requests.size(), 1u);
        EXPECT_EQ(m_question.requests[0].text, c.text);
        EXPECT_EQ(m_question.requests[0].caption, c.caption);
        EXPECT_EQ(m_question.requests[0].type, MB_OKCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(m_question.requests[0].parent, m_main);

        m_question.answer = [](const ErrorPromptRequest&) { return IDOK; };
        // Type 0 with the id, and the type with any id, find it too.
        EXPECT_TRUE(m_jobs.AskStopThread(c.type == threadIndexer ? 0 : c.type,
                                         c.type == threadClassifier ? CThreadsManager::kAnyJob : id,
                                         false));
        ASSERT_TRUE(WaitJobFinished(id));
        EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    }
    // No such job: no question.
    m_question.requests.clear();
    EXPECT_FALSE(m_jobs.AskStopThread(threadSearcher, 999, false));
    EXPECT_TRUE(m_question.requests.empty());
}

TEST_F(JobRegistry, StopOfAnyJobAsksAboutTheFirstStillAtWork)
{
    // Nothing registered: nothing asked.
    EXPECT_FALSE(m_jobs.AskStopThread(0, CThreadsManager::kAnyJob, false));
    EXPECT_TRUE(m_question.requests.empty());

    // An ended job not yet freed comes first in the registry, yet only the
    // one still working can be stopped.
    m_jobs.SetWorkerMain(threadIndexer, QuickWorker);
    const uint64_t ended = m_jobs.StartIndexer();
    ASSERT_TRUE(WaitJobFinished(ended));
    // This worker waits at the gate and so is still at work when the question comes. The caption
    // below proves that the ended indexer was passed over.
    const uint64_t working = m_jobs.StartClassifier();

    m_question.answer = [](const ErrorPromptRequest&) { return IDCANCEL; };
    EXPECT_FALSE(m_jobs.AskStopThread(0, CThreadsManager::kAnyJob, false));
    ASSERT_EQ(m_question.requests.size(), 1u);
    EXPECT_EQ(m_question.requests[0].caption, u"Stop Classifier");
    EXPECT_FALSE(m_jobs.FindJob(working)->m_stopper.IsStopSignalled());

    m_question.answer = [](const ErrorPromptRequest&) { return IDOK; };
    EXPECT_TRUE(m_jobs.AskStopThread(0, CThreadsManager::kAnyJob, false));
    ASSERT_TRUE(WaitJobFinished(working));
    // Both records were still registered, the one that ended by itself and the one just stopped,
    // hence 2.
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 2u);
}

TEST_F(JobRegistry, StopLooksTheJobUpAgainAfterTheQuestion)
{
    const uint64_t id = m_jobs.StartIndexer();
    // The answer runs inside AskStopThread, so the record is deleted while that call is still on
    // the stack. A job pointer kept from before the question would dangle; the job has to be
    // looked up again by id, and the result is false in spite of IDOK.
    m_question.answer = [&](const ErrorPromptRequest&)
    {
        // The job ends and is freed while the box is open.
        WorkerGate::Gate().Set();
        EXPECT_TRUE(WaitJobFinished(id));
        EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
        return IDOK;
    };
    EXPECT_FALSE(m_jobs.AskStopThread(threadIndexer, id, false));
    EXPECT_EQ(m_jobs.GetJobCount(), 0u);
}

TEST_F(JobRegistry, JobWithoutWorkerIsNeverRunning)
{
    m_jobs.SetWorkerMain(threadIndexer, nullptr);
    const uint64_t id = m_jobs.StartIndexer();
    // The record is registered even without a worker, but there is nothing to run or to stop.
    EXPECT_EQ(m_jobs.GetJobCount(), 1u);
    EXPECT_FALSE(m_jobs.IsThreadRunning(id));
    EXPECT_FALSE(m_jobs.AskStopThread(threadIndexer, id, true));
}

TEST_F(JobRegistry, FinishedTwiceIsFreedOnceAndPublisherToldAfterThePass)
{
    TestPublisher publisher;
    m_jobs.SetWorkerMain(threadSearcher, QuickWorker);
    const uint64_t id = m_jobs.StartSearcher(&publisher, -1, false, false, 0);
    // Starting a search clears the publisher's old result. That clearing already gives one ready
    // notice, which is why the count further down is 2 and not 1.
    EXPECT_EQ(publisher.clearCount, 1);
    ASSERT_TRUE(WaitJobFinished(id));
    // The worker's result waits in the record until the pass.
    EXPECT_EQ(publisher.GetResult(), nullptr);
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    // Freeing joined the worker, which posted before it ended.
    EXPECT_EQ(m_windows.GetPosts(), std::vector<HWND>{m_main});
    // A second pass finds nothing, so the publisher is not told again about the same job.
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 0u);
    EXPECT_EQ(publisher.readyCount, 2); // ClearResult's, then the job's
    ASSERT_NE(publisher.GetResult(), nullptr);
    // The pointer noted with the last notice is the one now held, so the result has to be set
    // before the publisher is told.
    EXPECT_EQ(publisher.resultsSeen.back(), publisher.GetResult());
    EXPECT_TRUE(publisher.m_bRecursive);
    EXPECT_EQ(publisher.m_nItemCount, 3u);
    EXPECT_EQ(publisher.m_nTotalSize, 300u);
}

TEST_F(JobRegistry, StoppedSearchKeepsNothingAndClearsRecursive)
{
    TestPublisher publisher;
    // Set beforehand, so that the false found later proves the stopped job cleared it.
    publisher.m_bRecursive = true;
    const uint64_t id = m_jobs.StartSearcher(&publisher, -1, false, false, 0);
    EXPECT_TRUE(m_jobs.AskStopThread(threadSearcher, id, false));
    ASSERT_TRUE(WaitJobFinished(id));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_FALSE(publisher.m_bRecursive);
    EXPECT_EQ(publisher.GetResult(), nullptr);
    // One notice comes from the clearing at the start and one from the freed job: the owner is
    // told of the end even when there is no result.
    EXPECT_EQ(publisher.readyCount, 2);
}

// A listing worker that hands over the rows it walked, also when stopped.
void ListingWorker(ThreadInfo* info)
{
    // Waits for the gate a millisecond at a time, so a stop request is noticed between two waits
    // while the gate stays closed.
    while (!WorkerGate::Gate().WaitFor(std::chrono::milliseconds(1)))
        if (info->m_stopper.IsStopRequested())
            break;
    // A result is stored whichever way the loop ended; only m_bSuccess tells a complete listing
    // from a stopped one.
    info->SetJobResult(new ResultStructure);
    info->m_bSuccess = !info->m_stopper.IsStopRequested();
}

TEST_F(JobRegistry, AListingStoppedForANewerOneHandsNothingOver)
{
    TestPublisher publisher;
    m_jobs.SetWorkerMain(threadDisplayFolder, ListingWorker);
    // Stopped alone, a listing still hands over what it walked.
    const uint64_t alone = m_jobs.StartDisplayFolder(&publisher);
    m_jobs.AskStopThread(0, alone, true);
    ASSERT_TRUE(WaitJobFinished(alone));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    // Starting a display folder job gives no notice of its own, unlike StartSearcher, so the
    // single one here belongs to the freed job.
    EXPECT_EQ(publisher.readyCount, 1);
    ASSERT_NE(publisher.GetResult(), nullptr);

    // Stopped because the folder is listed again: its part of the rows never
    // reaches the owner; the newer listing's does.
    const uint64_t older = m_jobs.StartDisplayFolder(&publisher);
    m_jobs.AskStopThread(0, older, true);
    // The order matters: the newer listing for the same publisher is already registered when the
    // pass below frees the older one. Without it the older rows would be handed over, as they were
    // for the job stopped alone.
    const uint64_t newer = m_jobs.StartDisplayFolder(&publisher);
    ASSERT_TRUE(WaitJobFinished(older));
    // The gate is still closed, so the newer listing cannot have finished and the pass frees
    // exactly one job.
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_EQ(publisher.readyCount, 1);
    WorkerGate::Gate().Set();
    ASSERT_TRUE(WaitJobFinished(newer));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_EQ(publisher.readyCount, 2);
    EXPECT_EQ(publisher.resultsSeen.size(), 2u);
    EXPECT_NE(publisher.resultsSeen.back(), publisher.resultsSeen.front());
}

TEST_F(JobRegistry, NestedFreeReturnsZeroAndTheOuterPassRepeats)
{
    TestPublisher first;
    m_jobs.SetWorkerMain(threadSearcher, QuickWorker);
    const uint64_t a = m_jobs.StartSearcher(&first, -1, false, false, 0);
    const uint64_t b = m_jobs.StartIndexer(); // gated
    ASSERT_TRUE(WaitJobFinished(a));
    // The value -1 means that the callback has not run yet; once it is 0 or more, a further notice
    // returns at once.
    int nested = -1;
    first.onReady = [&]
    {
        if (nested >= 0)
            return;
        // This runs in the middle of the outer pass. The second job finishes here, too late for a
        // single sweep that began before it ended.
        WorkerGate::Gate().Set();
        EXPECT_TRUE(WaitJobFinished(b));
        nested = static_cast<int>(m_jobs.FreeFinishedThreads());
    };
    // The nested call must return 0 and leave the work to the outer pass, which goes round again:
    // 1 search and 1 indexer make 2.
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 2u);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(m_jobs.GetJobCount(), 0u);
}

// The clock is a free function, so its time is kept outside the fixture. The value carries over
// between tests, and a test that uses it has to set it first.
uint64_t g_now = 0;
uint64_t FakeClock()
{
    return g_now;
}

TEST_F(JobRegistry, OneMinuteRuleFreesJobsWithoutAMainWindow)
{
    g_now = 1000;
    m_jobs.SetClock(FakeClock);
    // Closed before the start, so the job has no window to post to and no message can prompt the
    // freeing. The query itself has to do it.
    m_windows.CloseWindow(m_main);
    m_jobs.SetWorkerMain(threadIndexer, QuickWorker);
    const uint64_t id = m_jobs.StartIndexer();
    EXPECT_EQ(m_jobs.FindJob(id)->m_hWndMain, nullptr);
    ASSERT_TRUE(WaitJobFinished(id));
    EXPECT_TRUE(m_windows.GetPosts().empty());
    // The limit is strict. At 1000 + kCleanupInterval the ended job still counts as running; one
    // tick later the same query frees it and answers false.
    g_now += CThreadsManager::kCleanupInterval;
    EXPECT_TRUE(m_jobs.IsThreadRunning(id)); // exactly a minute: not yet
    g_now += 1;
    EXPECT_FALSE(m_jobs.IsThreadRunning(id));
    EXPECT_EQ(m_jobs.GetJobCount(), 0u);
}

TEST_F(JobRegistry, NotificationsReachMainWindowThenLiveListeners)
{
    const HWND listener = m_windows.AddWindow(0x300);
    const HWND gone = m_windows.AddWindow(0x301);
    // This handle was never added to the fake window table, so it is unknown there, while the one
    // before it was known and then closed.
    const HWND never = reinterpret_cast<HWND>(0x302);
    m_jobs.AddListener(listener);
    // Adding a listener twice must not make it hear everything twice.
    m_jobs.AddListener(listener);
    m_jobs.AddListener(gone);
    m_jobs.AddListener(never);
    m_windows.CloseWindow(gone);
    // Discards whatever was recorded so far, so that the counts below cover one call each.
    m_windows.TakeSent();

    m_jobs.NotifyThreadStarting(true);
    auto sent = m_windows.TakeSent();
    // Two out of five possible deliveries: the main window first, then the listener once. The
    // repeated, closed and unknown entries get nothing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, m_main);
    EXPECT_EQ(sent[1].target, listener);
    for (const SentNotify& s : sent)
    {
        // The main window is given as the sender even in the notice that goes to the listener.
        EXPECT_EQ(s.from, m_main);
        EXPECT_EQ(s.code, kJobStartingNotify);
        EXPECT_EQ(s.flag, 1u);
        EXPECT_TRUE(s.synchronous);
    }
    m_jobs.NotifyThreadsUpdated(false);
    sent = m_windows.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].code, kJobsUpdatedNotify);
    EXPECT_EQ(sent[1].flag, 0u);
    EXPECT_FALSE(sent[1].synchronous);

    // Every start tells first, without waiting.
    m_jobs.StartIndexer();
    sent = m_windows.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, kJobStartingNotify);
    EXPECT_FALSE(sent[0].synchronous);

    m_jobs.RemoveListener(listener);
    m_jobs.NotifyThreadsUpdated(true);
    sent = m_windows.TakeSent();
    // With the listener removed, the main window alone is still told.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flag, 1u);
    FinishAll();
}

// A start information whose job changes what a list shows.
class RefreshingInfo : public IThreadStartInfo, public IRefreshTarget
{
public:
    explicit RefreshingInfo(WString target) : m_target(std::move(target)) {}
    WString GetRefreshTarget() const override { return m_target; }
    WString m_target;
};

TEST_F(JobRegistry, RefreshTargetsOfCopyDeleteAndArchive)
{
    // The temporary directory exists on disk, unlike the other two targets, and it is the one that
    // must not show up among the refreshed paths.
    const WString existing = Utf8ToWide(::testing::TempDir());
    m_jobs.SetWorkerMain(threadCopy, QuickWorker);
    m_jobs.SetWorkerMain(threadDelete, QuickWorker);
    m_jobs.SetWorkerMain(threadArchive, QuickWorker);
    const uint64_t ids[] = {
        m_jobs.StartJob(threadCopy, new RefreshingInfo(u"/x/archive.zip//"), true),
        m_jobs.StartJob(threadDelete, new RefreshingInfo(existing + u"/"), true),
        m_jobs.StartJob(threadArchive, new RefreshingInfo(u"/no/such/list.rslt/"), true),
    };
    for (uint64_t id : ids)
        ASSERT_TRUE(WaitJobFinished(id));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 3u);
    // Trailing slashes are removed, however many there are: "/x/archive.zip//" becomes
    // "/x/archive.zip". The paths arrive in the order in which the jobs were started.
    EXPECT_EQ(m_refresher.paths, (std::vector<WString>{u"/x/archive.zip", u"/no/such/list.rslt"}));

    // Without a document manager the jobs are freed all the same.
    m_jobs.SetFolderRefresher(nullptr);
    const uint64_t id = m_jobs.StartJob(threadCopy, new RefreshingInfo(u"/y.zip"), true);
    ASSERT_TRUE(WaitJobFinished(id));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_EQ(m_refresher.paths.size(), 2u);
}

TEST_F(JobRegistry, PriorityLevelsReadBackPerThread)
{
    LogLines log;
    const uint64_t id = m_jobs.StartIndexer();
    // The thread id reads 0 until the new thread is known, and asking for the priority of 0 would
    // give that of the caller. The closed gate then keeps the thread alive while it is queried.
    ASSERT_TRUE(WaitUntil([&] { return m_jobs.FindJob(id)->GetNativeThreadId() != 0; }));
    const auto tid = static_cast<id_t>(m_jobs.FindJob(id)->GetNativeThreadId());
    auto nice = [&]
    {
        errno = 0;
        // On Linux, PRIO_PROCESS with a thread id gives the nice value of that one thread, not of
        // the whole process.
        return ::getpriority(PRIO_PROCESS, tid);
    };
    EXPECT_EQ(nice(), 5); // the default level 2
    // A new level also has to reach jobs that are already running, not only those started later.
    m_jobs.SetPriorityLevel(0);
    EXPECT_EQ(nice(), 19);
    EXPECT_EQ(m_jobs.GetPriorityLevel(), 0);
    // Going back up needs a right an ordinary user lacks: then the thread
    // stays as it was and the log says so once.
    m_jobs.SetPriorityLevel(3);
    EXPECT_TRUE(nice() == 0 || (nice() == 19 && log.Contains(u"refused")));

    TestPublisher publisher;
    // Level 1 means nice 10, yet the display folder job started under it is expected at 0: the
    // level does not slow down listings.
    m_jobs.SetPriorityLevel(1);
    const uint64_t display = m_jobs.StartDisplayFolder(&publisher);
    ASSERT_TRUE(WaitUntil([&] { return m_jobs.FindJob(display)->GetNativeThreadId() != 0; }));
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS,
                            static_cast<id_t>(m_jobs.FindJob(display)->GetNativeThreadId())),
              0);
    FinishAll();
}

TEST(PriorityLevels, NiceValues)
{
    // The index is the level. Levels 3 to 5 share the normal value 0, and levels outside 0 to 5
    // fall back to it as well.
    const int expected[] = {19, 10, 5, 0, 0, 0};
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(GetPriorityNiceValue(level), expected[level]);
    EXPECT_EQ(GetPriorityNiceValue(-1), 0);
    EXPECT_EQ(GetPriorityNiceValue(6), 0);
}
} // namespace
