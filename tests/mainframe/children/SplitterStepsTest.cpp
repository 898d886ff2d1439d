/*
 * Checks the step logic of the splitter keys on plain integers, without a window. Each press moves
 * pixels from one width to the other and returns how many were moved. The step grows while presses
 * follow each other quickly, starts over after a pause and shrinks near the edge. Time comes from
 * a counter that the tests advance before each press.
 */
#include "mainframe/children/SplitterSteps.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct StepsRun
{
    uint64_t now = 1000;
    // The clock reads now through this, so a copied StepsRun would still follow the original's
    // counter. Declaring now first has it initialised before steps.
    CSplitterSteps steps{[this] { return now; }};
};
} // namespace

TEST(SplitterSteps, HeldKeyAcceleratesThroughTheStepSizes)
{
    StepsRun run;
    int left = 100000, right = 100000;
    // Runs of equal steps, in order, while the key repeats every 30 ms.
    std::vector<std::pair<int, int>> runs;
    // The 274 presses move 21 + 102 + 303 + 404 = 830 pixels, so the right width ends at 99170.
    // The widths start large to keep the edge out of play.
    for (int i = 0; i < 21 + 51 + 101 + 101; ++i)
    {
        run.now += 30;
        const int moved = run.steps.MoveRight(left, right);
        // A press with the same step extends the current run, and a different one opens a new run.
        if (runs.empty() || runs.back().first != moved)
            runs.push_back({moved, 0});
        ++runs.back().second;
    }
    const std::vector<std::pair<int, int>> expected = {{1, 21}, {2, 51}, {3, 101}, {4, 101}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(left + right, 200000);
    EXPECT_EQ(right, 100000 - (21 + 2 * 51 + 3 * 101 + 4 * 101));
}

TEST(SplitterSteps, APauseOf100MsStartsAgainAtOnePixel)
{
    struct Case
    {
        uint64_t pause;
        int expectedStep;
    } cases[] = {{99, 2}, {100, 1}, {5000, 1}};
    for (const Case& c : cases)
    {
        StepsRun run;
        int left = 5000, right = 5000;
        // 25 presses get past the 21 of one pixel, so the step is 2 when the pause begins.
        for (int i = 0; i < 25; ++i)
        {
            run.now += 10;
            run.steps.MoveLeft(left, right);
        }
        ASSERT_EQ(run.steps.GetStep(), 2);
        // 99 ms still counts as holding the key, while exactly 100 ms already starts over.
        run.now += c.pause;
        EXPECT_EQ(run.steps.MoveLeft(left, right), c.expectedStep) << c.pause;
    }
}

TEST(SplitterSteps, NearTheEdgeOnePixelAndAtZeroNothing)
{
    for (bool towardsLeft : {true, false})
    {
        StepsRun run;
        int left = 300, right = 300;
        int& shrinking = towardsLeft ? left : right;
        // Held long enough to reach steps of several pixels.
        std::map<int, int> movedAtWidth;
        while (shrinking > 0)
        {
            run.now += 20;
            const int before = shrinking;
            const int moved =
                towardsLeft ? run.steps.MoveLeft(left, right) : run.steps.MoveRight(left, right);
            // Also guarantees that the loop ends, since every pass has to shrink the column.
            ASSERT_GT(moved, 0);
            ASSERT_GE(shrinking, 0);
            movedAtWidth[before] = moved;
        }
        EXPECT_EQ(left + right, 600);
        // The last pixels go one at a time.
        EXPECT_EQ(movedAtWidth[2], 1);
        EXPECT_EQ(movedAtWidth[1], 1);
        for (int i = 0; i < 50; ++i)
        {
            run.now += 20;
            EXPECT_EQ(towardsLeft ? run.steps.MoveLeft(left, right)
                                  : run.steps.MoveRight(left, right),
                      0);
        }
        EXPECT_EQ(shrinking, 0);
        EXPECT_EQ(left + right, 600);
    }
}
