#include "viewers/ViewPosition.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(ViewPosition, StampsCountFromTwentyTwentySoRunsCompare)
{
    // 2020-01-01 00:00:00 UTC in Unix time; a process clock would restart
    // near 0 in every run and make pruning drop the newest positions.
    const int64_t expected = int64_t(std::time(nullptr)) - 1577836800;
    const ViewPosition position;
    EXPECT_NEAR(double(position.stamp), double(expected), 5.0);
    EXPECT_GT(position.stamp, 0);
    EXPECT_TRUE(position.IsUnset());
    ViewPosition placed;
    placed.hexCaretOffset = 0;
    EXPECT_FALSE(placed.IsUnset());
}
