// The project, hot-path and drive popups' items built from the settings.
#include "mainframe/commands/ControlPopupItems.h"

#include "app/core/ProgramOptions.h"

#include <gtest/gtest.h>

using namespace popupitems;

namespace
{
// The options are one shared instance, so the tests that change its lists would affect later ones.
// The fixture copies the two lists before a test and puts them back afterwards. The aliases below
// give the same fixture a suite name for each popup.
class PopupOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHotPaths = Options().m_vecHotPaths;
        m_savedDrives = Options().m_vecDrives;
    }
    // Runs even when an ASSERT ends the test early, so the lists are restored then too.
    void TearDown() override
    {
        Options().m_vecHotPaths = m_savedHotPaths;
        Options().m_vecDrives = m_savedDrives;
    }
    static CProgramOptions& Options() { return CProgramOptions::GetInstance(); }
    std::vector<WString> m_savedHotPaths;
    std::vector<WString> m_savedDrives;
};

using ControlProjCfgItems = PopupOptions;
using ControlHotPathsCfgItems = PopupOptions;
using ControlDriveSelectCfgItems = PopupOptions;

TEST_F(ControlProjCfgItems, ThreeMountCommands)
{
    const auto items = ProjectItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 32799u);
    EXPECT_EQ(items[0].caption, u"Index Mount...");
    EXPECT_EQ(items[1].id, 282u);
    EXPECT_EQ(items[1].caption, u"Folder Mount...");
    EXPECT_EQ(items[2].id, 32832u);
    EXPECT_EQ(items[2].caption, u"Classificator Mount...");
}

TEST_F(ControlHotPathsCfgItems, PaddedToTenWithShortcuts)
{
    // One plain path, one blank and one with spaces around it: the blank is shown as <empty> and
    // the third is trimmed.
    Options().m_vecHotPaths = {u"/srv/a", u"  ", u" /srv/c "};
    const auto items = HotPathItems(Options());
    ASSERT_EQ(items.size(), 10u);
    // The settings list itself is padded, so it is saved that way.
    EXPECT_EQ(Options().m_vecHotPaths.size(), 10u);
    const WString expected[] = {u"/srv/a\tCtrl+Alt+1",  u"<empty>\tCtrl+Alt+2", u"/srv/c\tCtrl+Alt+3",
                                u"<empty>\tCtrl+Alt+4", u"<empty>\tCtrl+Alt+5", u"<empty>\tCtrl+Alt+6",
                                u"<empty>\tCtrl+Alt+7", u"<empty>\tCtrl+Alt+8", u"<empty>\tCtrl+Alt+9",
                                u"<empty>\tCtrl+Alt+0"};
    for (size_t i = 0; i < 10; ++i)
    {
        // The ids run from 33351 to 33360, the same ones the keyboard table binds to Ctrl+Alt+1
        // through Ctrl+Alt+0. The tenth entry has the digit 0, not 10.
        EXPECT_EQ(items[i].id, 33351u + i);
        EXPECT_EQ(items[i].caption, expected[i]) << i;
    }
    EXPECT_EQ(items[9].shortcut, u"Ctrl+Alt+0");
}

TEST_F(ControlHotPathsCfgItems, HostileEntriesShowLiterally)
{
    std::vector<WString> list(1000, u"/x");
    list[0] = u"R&D";
    list[1] = u"a\tb";
    list[2] = WString(10000, u'z');
    list[3] = WString(u"bad\xDC80name");
    Options().m_vecHotPaths = list;
    const auto items = HotPathItems(Options());
    ASSERT_EQ(items.size(), 10u);
    // The popup shows ten entries, but a longer settings list must not be cut down to fit.
    EXPECT_EQ(Options().m_vecHotPaths.size(), 1000u);
    // A single ampersand in a menu text marks the access key, so it is doubled to be shown as
    // itself.
    EXPECT_EQ(items[0].caption, u"R&&D\tCtrl+Alt+1");
    // Only the shortcut starts the shortcut column.
    EXPECT_EQ(items[1].caption, u"a b\tCtrl+Alt+2");
    // The tab and "Ctrl+Alt+3" add 1 + 10 characters; the long path is not shortened.
    EXPECT_EQ(items[2].caption.size(), 10000u + 11u);
    // An unpaired surrogate passes through unchanged instead of being replaced or cutting the name
    // short.
    EXPECT_EQ(items[3].caption, WString(u"bad\xDC80name\tCtrl+Alt+4"));
}

TEST_F(ControlDriveSelectCfgItems, IdsKeepListIndexAndStopAtTheLastId)
{
    auto ids = [](const std::vector<Item>& items)
    {
        std::vector<UINT> out;
        for (const auto& i : items)
            out.push_back(i.id);
        return out;
    };
    // Starts as true to prove that the call also writes false when nothing is dropped.
    bool dropped = true;
    // The blank at index 1 gets no item but still uses up its id, so index 2 keeps 35151 + 2 =
    // 35153. An id can thus be turned back into a list index.
    EXPECT_EQ(ids(DriveItems({u"a", u"", u"c"}, &dropped)), (std::vector<UINT>{35151, 35153}));
    EXPECT_FALSE(dropped);
    EXPECT_EQ(DriveItems({u" /mnt/x "})[0].caption, u"/mnt/x");
    for (size_t count : {size_t(60), size_t(200)})
    {
        std::vector<WString> drives;
        for (size_t i = 0; i < count; ++i)
            drives.push_back(u"/mnt/d" + WString(1, WChar(u'a' + i % 26)));
        const auto items = DriveItems(drives, &dropped);
        // Ids 35151 to 35201 make 51 places; the drives after them are left out and reported
        // through the flag.
        ASSERT_EQ(items.size(), 51u);
        EXPECT_EQ(items.back().id, 35201u);
        EXPECT_TRUE(dropped);
    }
    // A blank past the last id drops nothing.
    std::vector<WString> drives(51, u"/d");
    drives.push_back(u"  ");
    EXPECT_EQ(DriveItems(drives, &dropped).size(), 51u);
    EXPECT_FALSE(dropped);
}

TEST(ControlPopupItems, StaleItemsOwnedIdsAndDrops)
{
    // Owned ids right after the placeholder go; the first other id stops.
    const std::vector<UINT> menu = {100, 33344, 33351, 33352, 33360, 200, 33353};
    // The last argument is the placeholder's position, and counting begins one after it. 33351,
    // 33352 and 33360 are counted, 200 ends the run, and the owned 33353 behind it is not reached.
    EXPECT_EQ(CountStaleItems(Kind::HotPaths, menu, 1), 3u);
    EXPECT_EQ(CountStaleItems(Kind::Project, {32925, 32799, 282, 32832, 32799}, 0), 4u);
    // 35150 lies one below the first drive id, so the run ends at once, although 35151 follows.
    EXPECT_EQ(CountStaleItems(Kind::Drives, {33399, 35150, 35151}, 0), 0u);
    EXPECT_TRUE(IsOwnedId(Kind::Drives, 35201));
    EXPECT_FALSE(IsOwnedId(Kind::Drives, 35202));
    EXPECT_EQ(PlaceholderId(Kind::Project), 32925u);
    EXPECT_EQ(WString(PlaceholderText(Kind::Drives)), u"[drive_select]");
    EXPECT_TRUE(AcceptsDropOn(true));
    EXPECT_FALSE(AcceptsDropOn(false));
}
} // namespace
