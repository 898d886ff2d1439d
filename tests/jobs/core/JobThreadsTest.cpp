// Jobs on their own threads while the test thread plays the user interface:
// pause, stop, result hand-over, publishers that go away, borrowed stops.
#include "jobs/core/ThreadsManager.h"

#include "tests/jobs/core/JobFakes.h"

#include <gtest/gtest.h>

namespace
{
// Jobs run a gated worker on their own threads while the test thread pauses, stops and frees them.
// A test first waits on the started or poll counter, so that it acts on a worker known to be
// running, then waits for the job to finish and calls FreeFinishedThreads. That pass is what hands
// results to publishers and lets go of records, so job pointers must not be used after it. The
// gate and counters are global and are reset before each test.
class JobThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WorkerGate::Gate().ResetEvent();
        WorkerGate::Started() = 0;
        WorkerGate::Polls() = 0;
        m_windows.SetMain(m_windows.AddWindow(1));
        m_jobs.SetFolderRefresher(&m_refresher);
        for (int type = 1; type < CThreadsManager::kTypeCount; ++type)
            m_jobs.SetWorkerMain(type, GatedWorker);
    }
    // Releases workers still waiting at the gate before the registry member is destroyed.
    void TearDown() override { WorkerGate::Gate().Set(); }
    bool WaitFinished(uint64_t id)
    {
        // A job already freed is no longer found and counts as not finished here, so call this
        // before the freeing pass.
        ThreadInfo* job = m_jobs.FindJob(id);
        return job && job->WaitFinished(std::chrono::seconds(10));
    }

    FakeJobWindows m_windows;
    FakeRefresher m_refresher;
    CThreadsManager m_jobs{&m_windows};
};

TEST_F(JobThreads, ConcurrentPausedJobWaitsAndAStopEndsIt)
{
    const uint64_t id = m_jobs.StartIndexer();
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Polls() > 0; }));
    m_jobs.SuspendAll();
    EXPECT_TRUE(m_jobs.IsThreadPaused(id));
    // The worker is held at its next poll.
    const int polls = WorkerGate::Polls();
    ASSERT_TRUE(WaitUntil([&] { return WorkerGate::Polls() <= polls + 1; }));
    EXPECT_FALSE(m_jobs.FindJob(id)->WaitFinished(std::chrono::milliseconds(20)));
    EXPECT_LE(WorkerGate::Polls(), polls + 1);
    // The job is never resumed and the gate stays shut, so finishing shows that a stop also
    // releases a paused worker.
    EXPECT_TRUE(m_jobs.AskStopThread(threadIndexer, id, true));
    ASSERT_TRUE(WaitFinished(id));
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
}

TEST_F(JobThreads, ConcurrentResultsReachPublishersOnlyThroughTheFreeingPass)
{
    TestPublisher publishers[4];
    uint64_t ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = m_jobs.StartSearcher(&publishers[i], -1, false, false, 0);
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 4; }));
    WorkerGate::Gate().Set();
    unsigned freed = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The publishers are read here while the workers still run.
            for (TestPublisher& p : publishers)
                if (p.GetResult() && p.readyCount < 2)
                    ADD_FAILURE() << "a result arrived outside the pass";
            // Workers end at different times, so one pass may free only some of the jobs; the sum
            // over the tries has to reach 4.
            freed += m_jobs.FreeFinishedThreads();
            return freed == 4;
        }));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NE(publishers[i].GetResult(), nullptr);
        EXPECT_TRUE(publishers[i].m_bRecursive);
        EXPECT_FALSE(m_jobs.IsThreadRunning(ids[i]));
    }
    EXPECT_EQ(m_windows.GetPosts().size(), 4u);
}

TEST_F(JobThreads, ConcurrentPublisherDestroyedWhileItsJobRuns)
{
    auto publisher = std::make_unique<TestPublisher>();
    const uint64_t id = m_jobs.StartDuplicator(publisher.get());
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 1; }));
    // The gate is still shut, so the job can finish below only because destroying the publisher
    // asked it to stop.
    publisher.reset();
    // Stopped without a question, and forgotten.
    ThreadInfo* job = m_jobs.FindJob(id);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->m_pThreadStartInfo, nullptr);
    ASSERT_TRUE(WaitFinished(id));
    EXPECT_FALSE(job->m_bSuccess);
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
}

TEST_F(JobThreads, ConcurrentRegistryGoneBeforeItsPublisher)
{
    TestPublisher publisher;
    {
        // Lives in an inner scope so that it is destroyed before the publisher, whose own
        // destructor then runs without a registry.
        CThreadsManager jobs{&m_windows};
        jobs.SetWorkerMain(threadSearcher, GatedWorker);
        jobs.StartSearcher(&publisher, -1, false, false, 0);
        ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 1; }));
        // The registry stops and waits for what it still holds.
    }
    EXPECT_EQ(publisher.GetResult(), nullptr);
}

void CountJob(ThreadInfo* info)
{
    // A job run in another job's thread stops with its caller.
    ThreadInfo count(~uint64_t(0), threadCount);
    count.m_stopper.AttachCopy(info->m_stopper);
    ++WorkerGate::Started();
    // Only a stop ends this loop. The gate wait just spaces the polls, so opening the gate does
    // not finish the job.
    while (!count.m_stopper.IsStopRequested())
        WorkerGate::Gate().WaitFor(std::chrono::milliseconds(1));
    info->m_bSuccess = false;
}

TEST_F(JobThreads, ConcurrentCountJobStopsWithItsSearch)
{
    TestPublisher publisher;
    m_jobs.SetWorkerMain(threadSearcher, CountJob);
    const uint64_t id = m_jobs.StartSearcher(&publisher, -1, false, false, 0);
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 1; }));
    EXPECT_TRUE(m_jobs.AskStopThread(threadSearcher, id, true));
    ASSERT_TRUE(WaitFinished(id));
    // The borrower is gone; the search's own request is still there.
    EXPECT_TRUE(m_jobs.FindJob(id)->m_stopper.IsStopSignalled());
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
}
} // namespace
