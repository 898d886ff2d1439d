/*
 * Checks that each point added to a LineSegmentArray is stored as a segment from the point to
 * itself with a point count of 2, for an empty array, counts around 200, 400 and 1024, and 100000
 * points.
 */
#include "viewers/LineSegmentArray.h"

#include <gtest/gtest.h>

TEST(LineSegmentArrayTest, EveryPointBecomesATwoPointSegmentAcrossGrowthSteps)
{
    // Counts around the steps where the arrays grow, and a long stroke.
    for (int count : {0, 1, 2, 199, 200, 201, 399, 400, 401, 1023, 1024, 1025, 100000})
    {
        LineSegmentArray segments;
        for (int i = 0; i < count; ++i)
            segments.AddPoint(POINT{i, -i});
        ASSERT_EQ(segments.GetCount(), count);
        EXPECT_GE(segments.GetCapacity(), count);
        for (int i = 0; i < count; ++i)
        {
            const auto& s = segments.GetSegments()[i];
            ASSERT_EQ(s.from.x, i) << count;
            ASSERT_EQ(s.to.x, i);
            ASSERT_EQ(s.from.y, -i);
            ASSERT_EQ(s.to.y, -i);
            ASSERT_EQ(segments.GetPointCounts()[i], 2);
        }
    }
}
