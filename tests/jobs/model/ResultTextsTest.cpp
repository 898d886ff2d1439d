// The texts shown with a result: what a search left out as unreadable.
#include "jobs/model/ResultTexts.h"

#include <gtest/gtest.h>

TEST(UnreadText, SaysHowManyFilesAndFoldersInTheirNumber)
{
    const struct
    {
        uint64_t files, folders;
        const char16_t* text;
    } cases[] = {
        {0, 0, u""},
        {1, 0, u"Unreadable, left out: 1 file"},
        {0, 1, u"Unreadable, left out: 1 folder"},
        {2, 3, u"Unreadable, left out: 2 files, 3 folders"},
        {12345, 0, u"Unreadable, left out: 12,345 files"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnreadText(UnreadCount{c.files, c.folders}), WString(c.text))
            << c.files << " " << c.folders;
}
