#include "app/core/QuickLaunchDrop.h"

#include <gtest/gtest.h>

namespace
{
// Console, editor and comparator first (no command), then three commands,
// 24 pixels each from x = 0; the bar itself may be far wider.
std::vector<QuickLaunchButton> Bar()
{
    return {{0, 24, -1}, {24, 24, -1}, {48, 24, -1}, {72, 24, 0}, {96, 24, 1}, {120, 24, 2}};
}
} // namespace

TEST(QuickLaunchDrop, IndexCountsCommandButtonsLeftOfTheDrop)
{
    struct Case
    {
        int x;
        size_t count;
        size_t expected;
    } cases[] = {
        {2000, 3, 3}, // right of all buttons, in the bar's free space: appends
        {140, 3, 3},  // right half of the last button
        {130, 3, 2},  // left half of the last button: before it
        {110, 3, 2},  // one button further left
        {100, 3, 1},
        {10, 3, 0},   // over the tool buttons: first
        {-500, 3, 0}, // far left never goes below 0
        {84, 3, 1},   // exactly the centre: not left of it
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickLaunchDropIndex(Bar(), c.x, c.count), c.expected) << "x=" << c.x;

    // An empty list gives 0 wherever the drop lands; a command without a
    // button (its program was not found) is passed over.
    EXPECT_EQ(QuickLaunchDropIndex({{0, 24, -1}}, 5, 0), 0u);
    EXPECT_EQ(QuickLaunchDropIndex({}, 5000, 0), 0u);
    EXPECT_EQ(QuickLaunchDropIndex({{0, 24, 0}, {24, 24, 2}}, 30, 3), 2u);
    // Buttons of commands the list no longer holds count for nothing.
    EXPECT_EQ(QuickLaunchDropIndex({{0, 24, 7}}, 0, 2), 2u);
}

TEST(QuickLaunchDrop, CommandFromTheDroppedFiles)
{
    struct Case
    {
        std::vector<WString> paths;
        bool ctrl;
        WString command, title, folder;
        bool console;
    } cases[] = {
        {{u"/a/one.sh", u"/b/two.tar.gz", u"/c/three"}, false,
         u"/a/one.sh;/b/two.tar.gz;/c/three", u"one;two.tar;three", u"", false},
        {{u"/a/x;y.sh", u"/b/z"}, true, u"/a/x;y.sh;/b/z", u"x;y;z", u"", false},
        {{u"/opt/far/FAR.EXE"}, false, u"/opt/far/FAR.EXE", u"FAR", u"/opt/far", true},
        {{u"/opt/far/FAR.EXE"}, true, u"/opt/far/FAR.EXE", u"FAR", u"/opt/far", false},
        {{u"/w/notepad.exe"}, true, u"/w/notepad.exe", u"notepad", u"/w", true},
        {{u"/w/notepad.exe"}, false, u"/w/notepad.exe", u"notepad", u"/w", false},
        {{u"/bin/far.exe.bak"}, false, u"/bin/far.exe.bak", u"far.exe", u"/bin", false},
        {{u"/\"q\" $(id)"}, false, u"/\"q\" $(id)", u"\"q\" $(id)", u"/", false},
    };
    for (const Case& c : cases)
    {
        std::optional<ExternalCommand> command = MakeDroppedCommand(c.paths, c.ctrl);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->m_strCommand, c.command);
        EXPECT_EQ(command->m_strTitle, c.title);
        EXPECT_EQ(command->m_strStartFolder, c.folder) << "for " << c.paths.size() << " paths";
        EXPECT_EQ(command->m_strArguments, u"");
        EXPECT_EQ(command->m_bRunInConsole != 0, c.console);
        EXPECT_EQ(command->m_bRunThroughShell != 0, c.console);
        EXPECT_EQ(command->m_bKeepShellWindow != 0, c.console);
        EXPECT_EQ(command->m_bCloseShellWindow, 0);
        EXPECT_EQ(command->m_nId, -1);
    }
    EXPECT_FALSE(MakeDroppedCommand({}, false));
}

TEST(QuickLaunchDrop, LongPathsAreTakenWholeAndLineBreaksRefused)
{
    const WString longPath = u"/" + WString(3999, u'x');
    std::optional<ExternalCommand> command = MakeDroppedCommand({longPath}, false);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->m_strCommand, longPath);
    EXPECT_TRUE(IsStorableDroppedPath(longPath));

    for (const WString& path : {WString(u"/a\nb"), WString(u"/a\rb"), WString(u"/a\r\n"),
                                WString(u"")})
        EXPECT_FALSE(IsStorableDroppedPath(path));
    EXPECT_TRUE(IsStorableDroppedPath(u"/a\tb \u00e9\xDC80"));
}
