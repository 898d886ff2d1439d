/*
 * Covers the two steps that bring a project's path lists back from the settings boxes: choosing,
 * list by list, between the box and what was handed in, and finding an entry that a line-based
 * file could not hold.
 */
#include "app/core/ProjectSettingsLists.h"

#include <gtest/gtest.h>

TEST(ProjectSettingsLists, ShownListsComeFromTheBoxesHiddenOnesAsHandedIn)
{
    const ProjectLists handedIn = {std::vector<WString>{u"/i/a.idx", u"/i/b.idx"},
                                   std::vector<WString>{u"/old"},
                                   std::vector<WString>{u"/c/x.cls"}};
    // What the boxes hold; a hidden list's box is empty, as it was never filled.
    const ProjectLists boxes = {std::vector<WString>{}, std::vector<WString>{u"/b", u"", u"/a"},
                                std::vector<WString>{}};

    ProjectLists back = ReadBackProjectLists(handedIn, {false, true, false}, boxes);
    EXPECT_EQ(back[kProjectIndexFiles], handedIn[kProjectIndexFiles]);
    EXPECT_EQ(back[kProjectFolders], (std::vector<WString>{u"/b", u"", u"/a"}));
    EXPECT_EQ(back[kProjectClassificatorFiles], handedIn[kProjectClassificatorFiles]);

    // With all three flags set, an empty box means an empty list: the handed-in index and class
    // files must not come back.
    back = ReadBackProjectLists(handedIn, {true, true, true}, boxes);
    EXPECT_TRUE(back[kProjectIndexFiles].empty());
    EXPECT_TRUE(back[kProjectClassificatorFiles].empty());
}

TEST(ProjectSettingsLists, EntriesWithLineBreaksAreFound)
{
    EXPECT_EQ(FindUnstorableProjectEntry({std::vector<WString>{u"/a b", u"/\t"}, {}, {}}), nullptr);
    for (const WString& bad : {WString(u"/x\ny"), WString(u"/x\r"), WString(u"\r\n")})
    {
        const ProjectLists lists = {std::vector<WString>{u"/ok"}, std::vector<WString>{},
                                    std::vector<WString>{u"/ok", bad}};
        // The bad entry is second in the third list, so the search has to pass the good ones and
        // return the offender itself.
        const WString* found = FindUnstorableProjectEntry(lists);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, bad);
    }
}
