#include "base/OperationProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(OperationProgress, RangeAndDoneReportOverruns)
{
    ProgressCounter p;
    EXPECT_TRUE(p.SetRange(0, 0));
    EXPECT_FALSE(p.SetDone(1)); // past the end, but stored
    EXPECT_EQ(p.GetCurrent(), 1u);

    ProgressCounter q;
    EXPECT_FALSE(q.SetRange(10, 15)); // twice the start exceeds the end
    EXPECT_EQ(q.GetStart(), 10u);
    EXPECT_EQ(q.GetEnd(), 15u);

    ProgressCounter wide; // no overflow in the doubled start
    EXPECT_TRUE(wide.SetRange(0, 0xFFFFFFFFFFFFFFFFull));
    EXPECT_FALSE(wide.SetRange(0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull));
}

TEST(OperationProgress, ChildrenAccumulateInParent)
{
    ProgressCounter parent;
    ProgressCounter a, b;
    a.SetRange(0, 100);
    b.SetRange(0, 50);
    a.SetDone(10);
    EXPECT_TRUE(parent.AddChild(&a));
    EXPECT_FALSE(parent.AddChild(&a)); // once only
    EXPECT_TRUE(parent.AddChild(&b));
    EXPECT_EQ(parent.GetEnd(), 150u);
    EXPECT_EQ(parent.GetCurrent(), 10u);

    a.SetDone(40);
    b.Step();
    EXPECT_EQ(parent.GetCurrent(), 41u);
    b.SetRange(0, 10); // span 50 -> 10, contribution 1 -> 0
    EXPECT_EQ(parent.GetEnd(), 110u);
    EXPECT_EQ(parent.GetCurrent(), 40u);

    ProgressCounter stranger;
    EXPECT_FALSE(parent.RemoveChild(&stranger));
    EXPECT_TRUE(parent.RemoveChild(&a));
    EXPECT_EQ(parent.GetEnd(), 10u);
    EXPECT_EQ(parent.GetCurrent(), 0u);
    {
        ProgressCounter c;
        c.SetRange(0, 5);
        parent.AddChild(&c);
        EXPECT_EQ(parent.GetEnd(), 15u);
    } // a destroyed child leaves its parent
    EXPECT_EQ(parent.GetEnd(), 10u);
}

TEST(OperationProgress, RangeAndDoneTable)
{
    struct Case
    {
        uint64_t start, end;
        bool rangeOk;
        uint64_t done;
        bool doneOk;
    };
    const Case cases[] = {
        {0, 0, true, 1, false},     // past an empty range, still stored
        {10, 15, false, 12, false}, // twice the start exceeds the end; kept anyway
        {5, 10, true, 5, true},     // twice the start equals the end
        {0, 100, true, 100, true},  // up to the end
        {0, 100, true, 101, false}, // one past it
    };
    for (const auto& c : cases)
    {
        ProgressCounter p;
        EXPECT_EQ(p.SetRange(c.start, c.end), c.rangeOk) << c.start << ".." << c.end;
        EXPECT_EQ(p.GetStart(), c.start);
        EXPECT_EQ(p.GetEnd(), c.end);
        EXPECT_EQ(p.GetCurrent(), c.start);
        EXPECT_EQ(p.SetDone(c.done), c.doneOk) << c.start << ".." << c.end << " done " << c.done;
        EXPECT_EQ(p.GetCurrent(), c.done);
    }
}

// The progress windows of several jobs report into one parent from their
// own threads: no report may be lost.
TEST(OperationProgress, ConcurrentChildrenReportIntoOneParent)
{
    constexpr uint64_t kSteps = 20000;
    ProgressCounter parent;
    ProgressCounter a, b;
    a.SetRange(0, kSteps);
    b.SetRange(0, kSteps);
    ASSERT_TRUE(parent.AddChild(&a));
    ASSERT_TRUE(parent.AddChild(&b));
    std::atomic<int> finished{0};
    auto run = [&finished](ProgressCounter& child)
    {
        for (uint64_t i = 0; i < kSteps; ++i)
            child.Step();
        ++finished;
    };
    std::thread ta(run, std::ref(a));
    std::thread tb(run, std::ref(b));
    uint64_t seen = 0;
    while (finished.load() < 2)
    {
        const uint64_t now = parent.GetCurrent();
        EXPECT_GE(now, seen) << "the parent's amount done never goes back";
        seen = now;
    }
    ta.join();
    tb.join();
    EXPECT_EQ(parent.GetCurrent(), 2 * kSteps);
    EXPECT_EQ(parent.GetEnd(), 2 * kSteps);
    EXPECT_TRUE(parent.RemoveChild(&a));
    EXPECT_EQ(parent.GetCurrent(), kSteps);
}

TEST(StopFlag, SeenAfterRequest)
{
    StopFlag stop;
    EXPECT_FALSE(IsStopRequested(&stop));
    EXPECT_FALSE(IsStopRequested(nullptr));
    stop.RequestStop();
    EXPECT_TRUE(IsStopRequested(&stop));
}
