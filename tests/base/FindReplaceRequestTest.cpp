/*
 * Checks that a find request keeps its fields, that two requests compare as the same search, and
 * that SetupExactStrCheck turns typed hex digits into the units a checker looks for. The first
 * tests use FindReplaceRequest alone. The hex tests pass a request and an empty checker to
 * SetupExactStrCheck, then read the pattern back from the checker.
 */
#include "base/FindReplaceRequest.h"
#include "base/SEHelpExactStrCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

TEST(FindReplaceRequest, ConstructorTakesTheFieldsInOrder)
{
    // Neighbouring flags have opposite values, so a constructor that swapped two of them would
    // fail.
    const FindReplaceRequest r(u"find", u"replace", true, false, true, false, FIND_WILDCARDS, true,
                               -1);
    EXPECT_EQ(r.findText, u"find");
    EXPECT_EQ(r.replaceText, u"replace");
    EXPECT_TRUE(r.matchCase);
    EXPECT_FALSE(r.wholeWord);
    EXPECT_TRUE(r.searchUp);
    EXPECT_FALSE(r.searchHidden);
    EXPECT_EQ(r.patternKind, uint32_t(FIND_WILDCARDS));
    EXPECT_TRUE(r.selectMatch);
    EXPECT_EQ(r.startOffset, -1);
    FindReplaceRequest copy;
    copy = r;
    EXPECT_EQ(copy.findText, r.findText);
    EXPECT_EQ(copy.startOffset, -1);
}

// A repeated find differs from the last one only in where it starts; any
// other field makes it a new search.
TEST(FindReplaceRequest, SameSearchLooksAtEveryFieldButTheStart)
{
    // Each field differs from the value that its change below assigns, since a change to an equal
    // value would prove nothing. A new field that matters to the search needs an entry in that
    // list.
    const FindReplaceRequest base(u"a", u"b", false, false, false, false, FIND_PLAIN_TEXT, true,
                                  -1);
    FindReplaceRequest same = base;
    same.startOffset = 0;
    EXPECT_TRUE(base.IsSameSearch(same));
    const std::function<void(FindReplaceRequest&)> changes[] = {
        [](FindReplaceRequest& r) { r.findText = u"A"; },
        [](FindReplaceRequest& r) { r.replaceText = u""; },
        [](FindReplaceRequest& r) { r.matchCase = true; },
        [](FindReplaceRequest& r) { r.wholeWord = true; },
        [](FindReplaceRequest& r) { r.searchUp = true; },
        [](FindReplaceRequest& r) { r.searchHidden = true; },
        [](FindReplaceRequest& r) { r.patternKind = FIND_REGULAR_EXPRESSION; },
        [](FindReplaceRequest& r) { r.selectMatch = false; },
    };
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        // Starting from a fresh copy keeps the changes apart, so a failure points to one field by
        // its index.
        FindReplaceRequest other = base;
        changes[i](other);
        EXPECT_FALSE(base.IsSameSearch(other)) << i;
    }
}

// The hex digits 4, 1, 4 search for the two values 0x41 and 0x40.
TEST(FindReplaceRequest, HexSequenceOfThreeDigits)
{
    SEHelpExactStrCheck checker;
    const FindReplaceRequest r(u"414", u"", false, false, false, false, FIND_HEX_DIGITS, true, 0);
    ASSERT_TRUE(SetupExactStrCheck(checker, r));
    // The length is asserted first, because the lines below index into the pattern.
    ASSERT_EQ(checker.GetPatternLength(), 2u);
    EXPECT_EQ(checker.GetPattern()[0], 0x41);
    EXPECT_EQ(checker.GetPattern()[1], 0x40);
}

// Digits typed in the hex editor's own groups find the same bytes as digits
// typed together.
TEST(FindReplaceRequest, HexSequenceTypedWithBlanks)
{
    struct Case
    {
        const char16_t* text;
        std::vector<uint16_t> units;
    };
    // Blanks are dropped before the digits are paired, so they do not mark the ends of bytes: "4
    // 14" is read as 41 and a lone 4, which becomes the high half of 0x40, and not as 04 and 14.
    const Case cases[] = {
        {u"59 5A 5B", {0x59, 0x5A, 0x5B}},
        {u" 59\t5a\r\n5B ", {0x59, 0x5A, 0x5B}},
        {u"4 14", {0x41, 0x40}},
    };
    for (const Case& c : cases)
    {
        SEHelpExactStrCheck checker;
        const FindReplaceRequest r(c.text, u"", false, false, false, false, FIND_HEX_DIGITS, true,
                                   0);
        ASSERT_TRUE(SetupExactStrCheck(checker, r));
        ASSERT_EQ(checker.GetPatternLength(), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(checker.GetPattern()[i], c.units[i]) << i;
    }
}
