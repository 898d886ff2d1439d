#include "base/OperationProgress.h"

#include <gtest/gtest.h>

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

TEST(StopFlag, SeenAfterRequest)
{
    StopFlag stop;
    EXPECT_FALSE(IsStopRequested(&stop));
    EXPECT_FALSE(IsStopRequested(nullptr));
    stop.RequestStop();
    EXPECT_TRUE(IsStopRequested(&stop));
}
