/*
 * Checks how saved window records turn into restore plans, without opening a window. Records are
 * built in memory, planned one at a time or as a batch, and each plan is flattened to a short
 * string, so that opener, tab ranges, active tabs and reported assertions are compared at once.
 * The last test walks real folders in a temporary tree to see which folder is reopened when the
 * recorded one is gone.
 */
#include "app/core/RestorePlan.h"

#include "platform/Utf8.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// One row of the three parallel tab vectors of a record, so a table of tabs can be written in one
// place.
struct Tab
{
    bool permanent;
    const char16_t* name;
    const char16_t* path;
};

// The argument next is the index of the first tab of the right panel: with three tabs and next =
// 2, tabs 0 and 1 go left and tab 2 goes right.
DocumentToLoad TwoPanels(std::vector<Tab> tabs, uint32_t next)
{
    DocumentToLoad r;
    r.m_vecFolders = {u"/data/Left", u"/data/right"};
    r.m_vecViewMode = {u"Report", u"List"};
    for (const Tab& t : tabs)
    {
        r.m_vecTabPermanentName.push_back(t.permanent);
        r.m_vecTabName.push_back(t.name);
        r.m_vecTabPath.push_back(t.path);
    }
    r.m_nTabsNextPart = next;
    return r;
}

// Ranges are half open and the number after @ is the active tab in the whole tab list, -1 for
// none. "files [0,2)@1 [2,3)@2" thus reads: left panel has tabs 0 and 1 with 1 active, right panel
// has tab 2, active.
std::string Describe(const RestorePlan& plan)
{
    std::string s;
    switch (plan.opener)
    {
    case RestoreOpener::Skip:
        s = "skip";
        break;
    case RestoreOpener::Viewer:
        s = "viewer";
        break;
    case RestoreOpener::FilesManager:
        s = "files";
        break;
    case RestoreOpener::ResultsWindow:
        s = "results";
        break;
    }
    for (const PanelRestore& p : plan.panels)
        s += " [" + std::to_string(p.firstTab) + "," + std::to_string(p.endTab) + ")@" +
             std::to_string(p.activeTab);
    for (const RestoreAssertion& a : plan.assertions)
        s += " !" + std::to_string(a.line);
    return s;
}

TEST(RestoreDocumentsTest, PlansOfRecords)
{
    const std::vector<Tab> three = {
        {false, u"a", u"/data/left"}, {true, u"b", u"/data/Left"}, {false, u"c", u"/data/right"}};
    struct Case
    {
        const char* name;
        DocumentToLoad record;
        std::string expect;
    };
    DocumentToLoad viewer;
    viewer.m_vecFolders = {u"/data/notes.txt"};
    viewer.m_vecViewMode = {u"textviewer"};
    DocumentToLoad oneFolder;
    oneFolder.m_vecFolders = {u"/data/Left"};
    oneFolder.m_vecViewMode = {u"Report"};
    oneFolder.m_vecTabName = {u"a", u"b"};
    oneFolder.m_vecTabPath = {u"/x", u"/data/Left"};
    oneFolder.m_vecTabPermanentName = {false, false};
    oneFolder.m_nTabsNextPart = 2;
    // One flag for two names leaves one usable tab, and the split of 7 is cut down to it. That tab
    // is /x, not the recorded folder, so none is active.
    DocumentToLoad oneFolderBroken = oneFolder;
    oneFolderBroken.m_vecTabPermanentName = {false};
    oneFolderBroken.m_nTabsNextPart = 7;
    // Names, paths and flags are read up to the shortest of the three: two paths leave tabs 0 and
    // 1, and the right panel gets the empty range [2,2).
    DocumentToLoad fewerPaths = TwoPanels(three, 2);
    fewerPaths.m_vecTabPath.pop_back();
    DocumentToLoad fewerBits = TwoPanels(three, 1);
    fewerBits.m_vecTabPermanentName.resize(1);
    DocumentToLoad viewerWithoutPath = viewer;
    viewerWithoutPath.m_vecFolders = {u""};
    DocumentToLoad nothing;
    nothing.m_vecFolders.clear();

    // A split equal to the tab count is valid and reports nothing, while a larger one is cut to
    // the count and reported: 4294967295 over three tabs gives the same ranges as 3, plus two
    // assertions.
    const Case cases[] = {
        // The second tab is the left folder; the first differs only by case.
        {"two panels", TwoPanels(three, 2), "files [0,2)@1 [2,3)@2"},
        {"all tabs left", TwoPanels(three, 3), "files [0,3)@1 [3,3)@-1"},
        {"split beyond the tabs", TwoPanels(three, 4294967295u),
         "files [0,3)@1 [3,3)@-1 !1116 !1143"},
        {"fewer paths than names", fewerPaths, "files [0,2)@1 [2,2)@-1 !1114 !1141"},
        {"fewer flags than names", fewerBits, "files [0,1)@-1 [1,1)@-1 !1115 !1142"},
        {"viewer, mode in any case", viewer, "viewer"},
        {"viewer without a path", viewerWithoutPath, "skip"},
        {"one folder, not a viewer", oneFolder, "results [0,2)@1"},
        {"one folder, broken", oneFolderBroken, "results [0,1)@-1 !1066 !1067"},
        {"no folder", nothing, "skip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(PlanRestore(c.record)), c.expect) << c.name;

    DocumentToLoad selected = viewer;
    selected.m_bSelected = true;
    const RestorePlan plan = PlanRestore(selected);
    EXPECT_TRUE(plan.selected);
    EXPECT_EQ(plan.path, u"/data/notes.txt");
    EXPECT_EQ(PlanRestore(TwoPanels(three, 2)).path, u"/data/Left");
}

TEST(RestoreDocumentsTest, ManyRecordsAndPipesAsViewers)
{
    TempTree tree;
    // Opening a pipe for reading blocks until a writer comes, so a viewer record that names one
    // must be dropped while planning.
    ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0600), 0);
    DocumentToLoad fifo;
    fifo.m_vecFolders = {Utf8ToWide(tree.Path("fifo"))};
    fifo.m_vecViewMode = {u"TextViewer"};
    fifo.m_bSelected = true;

    std::vector<DocumentToLoad> records = {fifo, TwoPanels({}, 0)};
    // Starts as true, so the check below proves that PlanRestores clears it.
    bool cut = true;
    std::vector<RestorePlan> plans = PlanRestores(records, cut);
    EXPECT_FALSE(cut);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].opener, RestoreOpener::FilesManager);
    // The plan keeps the index of its record in the input, 1 here, although it is the first plan
    // in the result.
    EXPECT_EQ(plans[0].record, 1u);

    records.assign(10000, TwoPanels({}, 0));
    plans = PlanRestores(records, cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(plans.size(), kMaxRestoredWindows);
}

TEST(RestoreDocumentsTest, AGoneFolderReopensAtItsNearestExistingParent)
{
    TempTree tree;
    tree.Folder("kept/inner");
    tree.File("kept/archive.zip");
    tree.File("kept/plain.txt");
    tree.Folder("shut/inside");
    const std::string root = tree.Root();
    struct Case
    {
        std::string recorded;
        std::string reopened;
    } const cases[] = {
        {root + "/kept/inner", root + "/kept/inner"},
        {root + "/kept/inner/", root + "/kept/inner/"},
        {root + "/kept/gone", root + "/kept"},
        {root + "/kept/gone/deeper/still/", root + "/kept"},
        {root + "/gone", root},
        // Inside a file: the archive's own listing says what it holds.
        {root + "/kept/archive.zip/gone", root + "/kept/archive.zip/gone"},
        {root + "/kept/plain.txt/gone/deeper", root + "/kept/plain.txt/gone/deeper"},
        {"/no-such-folder-at-the-root-" + std::to_string(::getpid()), "/"},
        // Not a local folder: left to its own listing.
        {"", ""},
        {"ftp://host/gone", "ftp://host/gone"},
        {root + "/gone;" + root + "/kept", root + "/gone;" + root + "/kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderToReopen(Utf8ToWide(c.recorded)), Utf8ToWide(c.reopened)) << c.recorded;

    // A folder that cannot be looked into is not known to be gone: its
    // listing says "Permission denied".
    ::chmod(tree.Path("shut").c_str(), 0);
    const WString shut = Utf8ToWide(tree.Path("shut/inside/gone"));
    {
        // Mode 0 does not stop root, so the call is made under this guard. Its block ends before
        // the mode is put back.
        FileCallsAsNobody nobody;
        EXPECT_EQ(FolderToReopen(shut), shut);
    }
    ::chmod(tree.Path("shut").c_str(), 0755);
}

} // namespace
