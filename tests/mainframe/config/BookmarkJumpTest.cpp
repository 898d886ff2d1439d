/*
 * Checks that the bookmark the frame shows and the step the viewer takes afterwards agree on one
 * list position. MakeList builds a list and walks it to a starting index; GetBookmarkToShow then
 * picks the bookmark, PrepareViewerStep may shift the list's index, and the viewer's Next or
 * Previous has to bring it back. The index inside the list is the state these calls share, so they
 * run in that order.
 */
#include "mainframe/config/BookmarkJump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
CBookmarks MakeList(std::initializer_list<bool> enabled, uint32_t current)
{
    CBookmarks list;
    int n = 0;
    for (bool on : enabled)
    {
        Bookmark b;
        // Entry n gets offset 10 * n and a one-digit path, so three flags give /f0 at 0, /f1 at 10
        // and /f2 at 20. The digit holds only for n up to 9.
        b.SetPath(u"/f" + std::u16string(1, char16_t(u'0' + n)));
        b.m_offset = uint64_t(10 * n++);
        b.m_enabled = on;
        list.Add(b, true);
    }
    // Ends only once Next reaches current, so an index it never lands on would hang the test. The
    // callers pass indexes of enabled entries.
    while (list.GetCurrentIndex() != current)
        list.Next();
    return list;
}

// The frame's jump, then the viewer's own step in the command's direction:
// the viewer lands on the bookmark the frame showed, whatever the mix of
// enabled and disabled ones around it.
TEST(BookmarkJump, TheViewersStepComesBackToTheBookmarkShown)
{
    struct Case
    {
        std::initializer_list<bool> enabled;
        uint32_t current;
    };
    const Case cases[] = {
        {{true, true, true}, 0}, {{true, false, true}, 2}, {{true}, 0},
        {{false, true, false, true}, 3}, {{true, true, false}, 1},
    };
    for (const Case& c : cases)
        for (bool forward : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "current " << c.current << " forward " << forward);
            CBookmarks list = MakeList(c.enabled, c.current);
            Bookmark shown;
            ASSERT_TRUE(GetBookmarkToShow(list, shown));
            PrepareViewerStep(list, forward);
            forward ? list.Next() : list.Previous();
            EXPECT_EQ(list.GetCurrentIndex(), c.current);
        }
}

TEST(BookmarkJump, AllDisabledStillShowsTheCurrentOne)
{
    CBookmarks list = MakeList({true, true, true}, 1);
    list.DisableAll();
    Bookmark shown;
    ASSERT_TRUE(GetBookmarkToShow(list, shown));
    EXPECT_EQ(shown.GetPath(), u"/f1");
    // With no enabled bookmark to step to, the preparation leaves index 1 in place, so
    // EnableCurrent turns on /f1 and not /f0.
    PrepareViewerStep(list, true);
    EXPECT_EQ(list.GetCurrentIndex(), 1u);
    EXPECT_TRUE(list.EnableCurrent());
    EXPECT_TRUE(list.GetAt(1).m_enabled);
    EXPECT_FALSE(list.GetAt(0).m_enabled);
}

TEST(BookmarkJump, NothingToShowWithoutACurrentBookmarkWithAPath)
{
    CBookmarks empty;
    Bookmark shown;
    EXPECT_FALSE(GetBookmarkToShow(empty, shown));
    EXPECT_FALSE(empty.EnableCurrent());
    CBookmarks pathless;
    pathless.Add(Bookmark(), true);
    EXPECT_FALSE(GetBookmarkToShow(pathless, shown));
}

TEST(BookmarkJump, AnOffsetPastTheSignedRangeIsHeldToIt)
{
    Bookmark b;
    // 2^63 is one more than int64_t can hold; a plain cast would give a negative position.
    b.m_offset = uint64_t(1) << 63;
    EXPECT_EQ(BookmarkCaretOffset(b), std::numeric_limits<int64_t>::max());
    b.m_offset = 42;
    EXPECT_EQ(BookmarkCaretOffset(b), 42);
}
} // namespace
