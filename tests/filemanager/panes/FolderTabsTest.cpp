// The folder tabs over a document's map: the strip, closing, renaming,
// dragging and the keys of new tabs.
#include "filemanager/panes/FolderTabs.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// The document's record, as the document declares it.
struct Tab
{
    Tab() = default;
    Tab(const WString& title, const WString& path) : m_strTitle(title), m_strPath(path) {}
    int m_nPermanentName = 0;
    WString m_strTitle;
    WString m_strPath;
};

// Every foldertabs call takes the strip and the map together. The map holds each tab's path and
// name under its key, while the strip holds the shown order, the texts and the selected index.
struct Tabs
{
    std::map<int, Tab> map;
    FolderTabStrip strip;

    explicit Tabs(std::vector<WString> paths)
    {
        // Keys count up from 100 in the order of the paths, so {"/a", "/b"} become 100 and 101 and
        // a test can look up a tab by key.
        int key = 100;
        for (const WString& path : paths)
            map.emplace(key++, Tab(FolderTabTitle(path), path));
        // The last argument is the key to select: 100 is the first tab, so a fresh strip starts at
        // index 0.
        foldertabs::Rebuild(strip, map, 100);
    }
    std::vector<WString> Texts() const
    {
        // Read from the strip, so the order is the one on screen and not the map's key order.
        std::vector<WString> out;
        for (const auto& item : strip.items)
            out.push_back(item.text);
        return out;
    }
};
}  // namespace

TEST(FolderTabs, ClosingSelectsTheNeighbourAndOpensItsFolder)
{
    struct Case
    {
        std::vector<WString> paths;
        int select;
        std::vector<WString> left;
        std::optional<WString> opened;
    };
    // Closing the last of three falls back to "/b" on its left; closing the first opens "/b",
    // which moves into index 0. With the only tab closed there is no folder to open, hence
    // nullopt.
    const Case cases[] = {
        {{u"/a", u"/b", u"/c"}, 2, {u"a", u"b"}, u"/b"},
        {{u"/a", u"/b", u"/c"}, 0, {u"b", u"c"}, u"/b"},
        {{u"/a"}, 0, {}, std::nullopt},
    };
    for (const Case& c : cases)
    {
        Tabs tabs(c.paths);
        tabs.strip.selected = c.select;
        EXPECT_EQ(foldertabs::CloseCurrent(tabs.strip, tabs.map), c.opened);
        EXPECT_EQ(tabs.Texts(), c.left);
        // The tab has to leave the map as well, or the next Rebuild would bring it back.
        EXPECT_EQ(tabs.map.size(), c.left.size());
    }
}

TEST(FolderTabs, CloseAllKeepsTheCurrentTab)
{
    Tabs tabs({u"/a", u"/b", u"/c"});
    tabs.strip.selected = 2;
    EXPECT_EQ(foldertabs::CloseAll(tabs.strip, tabs.map), std::optional<WString>(u"/c"));
    EXPECT_EQ(tabs.Texts(), std::vector<WString>{u"c"});
    // An ASSERT, because the next line dereferences begin(), which is undefined for an empty map.
    ASSERT_EQ(tabs.map.size(), 1u);
    EXPECT_EQ(tabs.map.begin()->second.m_strPath, u"/c");
}

// A tab shows an address's last part without the address's password.
TEST(FolderTabs, TitlesShowNoPassword)
{
    for (const char16_t* path : {u"smb://u:pw@srv/", u"smb://u:pw@srv/share/", u"ftp://u:pw@h/x"})
        EXPECT_EQ(FolderTabTitle(path).find(u"pw"), WString::npos) << WideToUtf8(path);
}

TEST(FolderTabs, PermanentNamesStayWhenTheFolderChanges)
{
    Tabs tabs({u"/a", u"/b"});
    tabs.strip.selected = 1;
    foldertabs::SetCurrentPath(tabs.strip, tabs.map, u"/srv/data");
    EXPECT_EQ(tabs.Texts()[1], u"data");

    // With true the text stays "Work" through the next folder change, while the path in the map
    // still moves on to "/home".
    ASSERT_TRUE(foldertabs::Rename(tabs.strip, tabs.map, u"Work", true));
    foldertabs::SetCurrentPath(tabs.strip, tabs.map, u"/home");
    EXPECT_EQ(tabs.Texts()[1], u"Work");
    EXPECT_EQ(tabs.map[101].m_strPath, u"/home");

    // The same name given with false ends the permanence, so the next folder change writes the
    // folder's title again.
    foldertabs::Rename(tabs.strip, tabs.map, u"Work", false);
    foldertabs::SetCurrentPath(tabs.strip, tabs.map, u"/");
    EXPECT_EQ(tabs.Texts()[1], u"/");
}

TEST(FolderTabs, AStripLeftBehindByReplacedTabsFollowsThemAndAddsNone)
{
    Tabs tabs({u"/a"});
    // The document's tabs are replaced (a window put back at start).
    tabs.map.clear();
    tabs.map.emplace(0, Tab(u"x", u"/x"));
    tabs.map.emplace(1, Tab(u"y", u"/y"));
    // The strip was built from key 100, which the map no longer has. Writing under that key would
    // add a third tab, so the path must land in one of the two that exist.
    foldertabs::SetCurrentPath(tabs.strip, tabs.map, u"/srv/data");
    // Checked before the map is indexed below, since operator[] would itself add a missing key and
    // spoil the count.
    EXPECT_EQ(tabs.map.size(), 2u);
    EXPECT_EQ(tabs.map[0].m_strPath, u"/srv/data");
    EXPECT_EQ(tabs.Texts(), (std::vector<WString>{u"data", u"y"}));
}

TEST(FolderTabs, NewTabsGetKeysOfTheirOwnAndCopyTheCurrentFolder)
{
    Tabs tabs({u"/a"});
    // Made in one go (as within one clock tick): both live.
    foldertabs::NewTab(tabs.strip, tabs.map);
    foldertabs::NewTab(tabs.strip, tabs.map);
    EXPECT_EQ(tabs.map.size(), 3u);
    EXPECT_EQ(tabs.strip.Count(), 3);
    // Each new tab becomes the current one: two added after index 0 leave index 2 selected.
    EXPECT_EQ(tabs.strip.selected, 2);
    for (const auto& [key, tab] : tabs.map)
        EXPECT_EQ(tab.m_strPath, u"/a");
    // Next wraps round from the last tab, index 2, to index 0, and returns the folder to open.
    EXPECT_EQ(foldertabs::Next(tabs.strip, tabs.map), std::optional<WString>(u"/a"));
    EXPECT_EQ(tabs.strip.selected, 0);
}

TEST(FolderTabs, DraggingReordersTheStripButNotTheMap)
{
    Tabs tabs({u"/a", u"/b", u"/c"});
    tabs.strip.selected = 0;
    int pressed = 0;
    // The result is the pressed tab's new index and has to be fed into the next move: a b c
    // becomes b a c with pressed 1, then b c a with pressed 2.
    pressed = MoveFolderTab(tabs.strip, pressed, 1);
    pressed = MoveFolderTab(tabs.strip, pressed, 2);
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(tabs.Texts(), (std::vector<WString>{u"b", u"c", u"a"}));
    EXPECT_EQ(tabs.strip.selected, 2);  // the selection moved with its tab

    // Rebuild lists by key again and so drops the dragged order. Key 101 is "/b", which is index
    // 1.
    foldertabs::Rebuild(tabs.strip, tabs.map, 101);
    EXPECT_EQ(tabs.Texts(), (std::vector<WString>{u"a", u"b", u"c"}));
    EXPECT_EQ(tabs.strip.selected, 1);

    // The first strip lists the map backwards.
    foldertabs::FillOnCreate(tabs.strip, tabs.map);
    EXPECT_EQ(tabs.Texts(), (std::vector<WString>{u"c", u"b", u"a"}));
}
