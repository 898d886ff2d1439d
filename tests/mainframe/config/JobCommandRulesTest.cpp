/*
 * Checks four rules: which job commands are enabled, how a slider position and a priority level
 * turn into each other, when the interface language counts as changed, and how one extension
 * filter map is copied over two others. The functions take their input as arguments, so the table
 * rows do not depend on each other.
 */
#include "mainframe/config/JobCommandRules.h"

#include <gtest/gtest.h>

TEST(JobCommandRules, EnabledStateFollowsTheJob)
{
    struct Case
    {
        JobCommandRule rule;
        bool none, running, paused; // no job; a running job; a paused job
    };
    const Case cases[] = {
        {JobCommandRule::Idle, true, false, false},  {JobCommandRule::Start, true, false, true},
        {JobCommandRule::Pause, false, true, false}, {JobCommandRule::Stop, false, true, true},
        {JobCommandRule::Enabled, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.rule));
        EXPECT_EQ(IsJobCommandEnabled(c.rule, false, false), c.none);
        // The second argument says that there is a job and the third that it is paused, so a
        // paused job is passed as true, true.
        EXPECT_EQ(IsJobCommandEnabled(c.rule, true, false), c.running);
        EXPECT_EQ(IsJobCommandEnabled(c.rule, true, true), c.paused);
    }
}

TEST(JobCommandRules, PrioritySliderBothWays)
{
    struct Case
    {
        int position, rangeMax, level;
    };
    // The levels follow position * 5 / rangeMax rounded down: 99 * 5 / 100 = 4.95 gives 4. In the
    // last row the product 2147483647 * 5 does not fit a 32-bit int.
    const Case toLevel[] = {
        {0, 5, 0},
        {5, 5, 5},
        {3, 5, 3},
        {99, 100, 4},
        {100, 100, 5},
        {50, 100, 2},
        // Out of range and an empty range never give a level outside 0..5.
        {-4, 5, 0},
        {9, 5, 5},
        {3, 0, 0},
        {2147483647, 2147483647, 5},
    };
    for (const Case& c : toLevel)
        EXPECT_EQ(PriorityLevelFromSlider(c.position, c.rangeMax), c.level)
            << c.position << "/" << c.rangeMax;

    // Here position is the expected value: level 2 in a range of 100 is 2 * 100 / 5 = 40. Levels 9
    // and -1 are taken as 5 and 0.
    const Case toPosition[] = {
        {0, 5, 0}, {5, 5, 5}, {40, 100, 2}, {100, 100, 5}, {0, 0, 3}, {5, 5, 9}, {0, 5, -1},
    };
    for (const Case& c : toPosition)
        EXPECT_EQ(SliderPositionFromPriorityLevel(c.level, c.rangeMax), c.position)
            << c.level << "/" << c.rangeMax;

    // Every level survives the trip through a slider of any usual range.
    for (int rangeMax : {5, 10, 100, 1000})
        for (int level = 0; level <= kHighestPriorityLevel; ++level)
            EXPECT_EQ(
                PriorityLevelFromSlider(SliderPositionFromPriorityLevel(level, rangeMax), rangeMax),
                level)
                << level << "/" << rangeMax;
}

TEST(JobCommandRules, OptionsOkLanguageChangeAndCommonFilter)
{
    EXPECT_FALSE(IsInterfaceLanguageChanged(u"", u""));
    EXPECT_FALSE(IsInterfaceLanguageChanged(u"/l/de.lng", u"/l/de.lng"));
    EXPECT_TRUE(IsInterfaceLanguageChanged(u"/l/de.lng", u"/l/DE.lng"));
    EXPECT_TRUE(IsInterfaceLanguageChanged(u"", u"/l/de.lng"));

    const ExtFilterMap search = {{u"txt", u"Text"}, {u"pdf", u"PDF"}};
    ExtFilterMap index = {{u"doc", u"Word"}};
    ExtFilterMap classificator;
    CopyCommonExtFilter(false, search, index, classificator);
    EXPECT_EQ(index, (ExtFilterMap{{u"doc", u"Word"}}));
    EXPECT_TRUE(classificator.empty());
    CopyCommonExtFilter(true, search, index, classificator);
    // The map is replaced, not merged: the doc entry it held before is gone.
    EXPECT_EQ(index, search);
    EXPECT_EQ(classificator, search);
}
