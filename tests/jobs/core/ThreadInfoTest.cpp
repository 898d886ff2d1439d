/*
 * Checks a job's record and the parts it is built from: the publisher that owns a result, the
 * default search settings, the finished notice and the stop request. No worker is started here;
 * the tests call NotifyFinished directly on records built on the stack. Destructor counts, posted
 * windows and captured log lines serve as the evidence.
 */
#include "jobs/core/WorkerThreadInfo.h"

#include "kestrin/results/ResultStructure.h"
#include "tests/jobs/core/JobFakes.h"

#include <gtest/gtest.h>

namespace
{
class CountingResult : public ResultStructure
{
public:
    // The counter is held by reference, so a test declares it before the publisher, whose
    // destructor may still delete a result.
    explicit CountingResult(int& deleted) : m_deleted(deleted) {}
    ~CountingResult() override { ++m_deleted; }
    int& m_deleted;
};

TEST(Publisher, SetResultKeepsSameDeletesOther)
{
    int deleted = 0;
    TestPublisher publisher;
    auto* first = new CountingResult(deleted);
    publisher.SetResult(first);
    // Setting the pointer already held must not delete it, or the publisher would keep a dangling
    // pointer.
    publisher.SetResult(first);
    EXPECT_EQ(deleted, 0);
    publisher.SetResult(new CountingResult(deleted));
    EXPECT_EQ(deleted, 1);
    publisher.SetResult(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(publisher.GetResult(), nullptr);
    publisher.SetResult(new CountingResult(deleted));
    // Detaching passes ownership to the caller: the count stays at 2 and the test deletes the
    // object itself.
    ResultStructure* detached = publisher.DetachResult();
    EXPECT_EQ(deleted, 2);
    delete detached;
    EXPECT_EQ(publisher.GetPublisher(), &publisher);
}

TEST(SearchParams, Defaults)
{
    const IThreadStartInfo info;
    const ISearchParams& p = info.m_params;
    EXPECT_TRUE(p.m_strQuery.empty() && p.m_vecPaths.empty() && p.m_strClassSize.empty());
    EXPECT_TRUE(p.m_bShowTotalProgress);
    EXPECT_FALSE(p.m_bIntoArchives);
    EXPECT_FALSE(p.m_bNoArchives);
    EXPECT_TRUE(p.m_bWithStreams);
    EXPECT_EQ(info.m_nItemCount, 0u);
    EXPECT_EQ(info.m_nTotalSize, 0u);
    EXPECT_EQ(const_cast<IThreadStartInfo&>(info).GetPublisher(), nullptr);
}

TEST(JobRecord, FinishedPostsOnlyToALiveMainWindow)
{
    FakeJobWindows windows;
    ThreadInfo headless(0, threadSearcher, &windows);
    EXPECT_EQ(headless.m_hWndMain, nullptr);
    // This record was built before a main window was set, so it is marked finished but nothing is
    // posted.
    ThreadInfo::NotifyFinished(&headless);
    EXPECT_TRUE(headless.IsFinished());
    EXPECT_TRUE(windows.GetPosts().empty());

    const HWND main = windows.AddWindow(7);
    windows.SetMain(main);
    ThreadInfo withMain(1, threadSearcher, &windows);
    EXPECT_EQ(withMain.m_hWndMain, main);
    EXPECT_TRUE(withMain.m_bSuccess);
    ThreadInfo::NotifyFinished(&withMain);
    EXPECT_EQ(windows.GetPosts(), std::vector<HWND>{main});
    ThreadInfo closed(2, threadSearcher, &windows);
    // The record took the handle while the window was open, so the check for a live window has to
    // come at posting time.
    windows.CloseWindow(main);
    ThreadInfo::NotifyFinished(&closed);
    EXPECT_EQ(windows.GetPosts().size(), 1u);
    ThreadInfo::NotifyFinished(nullptr);
}

TEST(JobRecord, AttachStartInfoTwiceReportsAndReplaces)
{
    LogLines log;
    FakeJobWindows windows;
    ThreadInfo job(0, threadIndexer, &windows);
    auto* first = new IThreadStartInfo;
    first->m_params.m_strQuery = u"first";
    job.AttachStartInfo(first, true);
    EXPECT_EQ(job.m_params.m_strQuery, u"first");
    auto* second = new IThreadStartInfo;
    job.AttachStartInfo(second, true);
    EXPECT_TRUE(log.Contains(u"m_pThreadStartInfo == 0"));
    EXPECT_EQ(job.m_pThreadStartInfo, second);
}

TEST(Stopper, BorrowedRequestOutlivesTheBorrower)
{
    LogLines log;
    EnumProcessStoper search;
    {
        EnumProcessStoper count;
        count.AttachCopy(search);
        EXPECT_TRUE(count.IsBorrowed());
        EXPECT_FALSE(count.IsStopRequested());
        search.RequestStop();
        // The borrower sees a request made on the source after the copy, not just the state at the
        // time of copying.
        EXPECT_TRUE(count.IsStopRequested());
        count.AttachCopy(search);
        EXPECT_TRUE(log.Contains(u"m_hEventWantKill != copy.m_hEventWantKill"));
    }
    // The borrower is destroyed by now, and its end must leave the source's event usable.
    EXPECT_TRUE(search.IsStopRequested());
    EXPECT_FALSE(search.IsBorrowed());
}

TEST(Stopper, StopEndsAPause)
{
    EnumProcessStoper stopper;
    stopper.SetPaused(true);
    EXPECT_TRUE(stopper.IsPaused());
    stopper.RequestStop();
    EXPECT_TRUE(stopper.IsStopRequested()); // returns at once
}
} // namespace
