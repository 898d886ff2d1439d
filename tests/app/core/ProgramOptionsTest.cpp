/*
 * Checks the options object CProgramOptions and the free functions that work beside it: start
 * values, first start without a settings file, project and mask histories, hot paths, theme
 * numbers, copying, viewer positions and the temporary folder. Tests that need options build their
 * own object, change a few members and read the result back, many of them by looping over a table
 * of inputs and expected outputs. State that outlives an object is handled on the spot: the error
 * prompt and the environment variable are replaced by scoped objects, and the private temporary
 * folder is removed before and after use. The last test is the only one with a second thread,
 * which reads settings while the main thread writes them.
 */
#include "app/core/ProgramOptions.h"
#include "app/core/EditorDefault.h"
#include "kestrin/filters/FilterNone.h"
#include "jobs/model/ExtensionsManager.h"

#include "app/core/AdminRights.h"
#include "app/core/ResultColumns.h"
#include "base/ErrorPrompt.h"
#include "base/Strings.h"
#include "platform/PrivateTemp.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace
{
using Check = std::function<bool(const CProgramOptions&)>;

// Uses the default constructor alone, without ApplyDefaults, so an object must already hold usable
// values once it is built. A default changed on purpose has to be changed here too.
TEST(ProgramOptions, EveryMemberStartsAtItsDefault)
{
    CProgramOptions o;
    // The name only labels a failure and nothing is looked up by it. Each check receives the
    // options as const, so it can call const members only, which is why map entries are read with
    // at() and not with operator[].
    const struct
    {
        const char* name;
        Check check;
    } cases[] = {
        {"PROJECT", [](auto& x) { return x.m_strProject == GetSettingsFolder() + u"/def.prj"; }},
        {"project name only", [](auto& x) { return x.m_bProjectNameOnly == 1; }},
        {"AUTOSTART", [](auto& x) { return x.m_bAutoStart == 0; }},
        {"MINIMIZEINTRAY", [](auto& x) { return x.m_bMinimizeInTray == 0; }},
        {"MEMORYCACHE", [](auto& x) { return x.GetMemoryCache() == 33554432u; }},
        {"WINSHORTCUT", [](auto& x) { return x.m_strWinShortcut == u"Win + F"; }},
        {"USEHELLO", [](auto& x) { return x.m_bUseHello == 0; }},
        {"DISPLAYSIZE_INFO", [](auto& x) { return x.m_nDisplaySizeInfo == 10485760u; }},
        {"INTROMESSAGE", [](auto& x) { return x.m_strIntroMessage == u"intro_en.txt"; }},
        {"TEMPORARY_FOLDER", [](auto& x) { return x.m_strTemporaryFolder.empty(); }},
        {"INTERFACE_LANGUAGE", [](auto& x) { return x.m_strInterfaceLanguage == u"English *"; }},
        {"DATE_FORMATE", [](auto& x) { return x.m_strDateFormat == u"%Y/%m/%d %H:%M:%S"; }},
        {"READ_THREADS", [](auto& x) { return x.m_nReadThreads == 0u; }},
        {"FILE_MASKS", [](auto& x)
         { return x.m_vecFileMasks.size() == 5 && x.m_vecFileMasks[2] == u"*.mp3;*.wma;*.wav"; }},
        {"FILE_SELECT_MASKS",
         [](auto& x) { return x.m_vecFileSelectMasks == std::vector<WString>{u"*"}; }},
        {"EDIT_PROGRAM_PATH",
         [](auto& x) { return x.m_strEditProgramPath == ChooseEditorDefault().program; }},
        {"CONSOLE_PROGRAM_PATH", [](auto& x) { return !x.m_strConsoleProgramPath.empty(); }},
        {"DIFF_PROGRAM_PATH", [](auto& x) { return x.m_strDiffProgramPath.empty(); }},
        {"EXTERNAL_COMMAND", [](auto& x) { return x.m_vecExternalCommands.empty(); }},
        {"SIZE_COMBO_PROJ",
         [](auto& x) {
             return x.m_sizeComboProj == ComboSize{400, 100};
         }},
        {"SIZE_COMBO_FIND",
         [](auto& x) {
             return x.m_sizeComboFind == ComboSize{280, 100};
         }},
        {"DOCUMENTS2LOAD_", [](auto& x) { return x.m_vecDocuments2Load.empty(); }},
        {"SHOW_TOTAL_PROGRESS", [](auto& x) { return x.m_bShowTotalProgress == 1; }},
        {"SHOW_GRIPPER", [](auto& x) { return x.m_bShowGripper == 1; }},
        {"PAINT_THEME", [](auto& x) { return x.m_nPaintTheme == 0u; }},
        {"DOCKING_PANE_PAINT_THEME", [](auto& x) { return x.m_nDockingPanePaintTheme == 3u; }},
        {"COLOR_ITEM_INFO_BACKGROUND",
         [](auto& x) { return x.m_colorItemInfoBackground == 0xf8f0dfu; }},
        {"COLOR_SPARSE_FILES", [](auto& x) { return x.m_colorSparseFiles == 0xff00u; }},
        {"COLOR_LIST_ITEM_IN_FOCUS", [](auto& x) { return x.m_colorListItemInFocus == 0xdcffffu; }},
        {"COLOR_VIEW_BACK_HILITE_ENABLED",
         [](auto& x) { return x.m_colorViewBackHiliteEnabled == 0xFF9933u; }},
        {"COLOR_VIEW_CURR_LINE_HILITE",
         [](auto& x) { return x.m_colorViewCurrLineHilite == 0xfff0e6u; }},
        {"COLOR_VIEW_HILITE_CURR_LINE", [](auto& x) { return x.m_bViewHiliteCurrLine == 1; }},
        {"VIEW_PANEL_SHOW_LINE_NUMBER", [](auto& x) { return x.m_bViewPanelShowLineNumber == 0; }},
        {"VIEWER_FONT",
         [](auto& x)
         {
             // A negative lfHeight asks for a character height of 14 units, while a positive one
             // would mean the height of the whole cell. The face name is an array, so it is
             // wrapped in a WString to compare text and not addresses.
             return x.m_viewerFont.lfHeight == -14 && x.m_viewerFont.lfWeight == 400 &&
                    x.m_viewerFont.lfPitchAndFamily == 0x31 &&
                    WString(x.m_viewerFont.lfFaceName) == u"Courier New";
         }},
        {"TABLE_DELIMITERS", [](auto& x) { return x.m_strTableDelimiters == u";: ,"; }},
        {"EMAILS_CONFIG_PORT", [](auto& x) { return x.m_nEmailsConfigPort == 587u; }},
        {"EMAILS_CONFIG_CONNECTIONTYPE",
         [](auto& x) { return x.m_nEmailsConfigConnectionType == 2u; }},
        {"EMAILS_CONFIG_ALLOW_UNENCRYPTED_LOGON",
         [](auto& x) { return x.m_bEmailsConfigAllowUnencryptedLogon == 0; }},
        {"EMAILS_CONFIG_ENCODINGCHARSET",
         [](auto& x) { return x.m_strEmailsConfigEncodingCharset == u"iso-8859-1"; }},
        {"EMAILS_CONFIG_DSNHEADERS", [](auto& x) { return x.m_bEmailsConfigDsnHeaders == 1; }},
        {"VALUE_MAX_FOR_TREE_REPORT", [](auto& x) { return x.m_nValueMaxForTreeReport == 10000u; }},
        {"INDEX_RESULT_FILE_NAME",
         [](auto& x) { return x.m_pIndexParamsInfo->m_strResultFileName == u"Index.idx"; }},
        {"CLASS_RESULT_FILE_NAME",
         [](auto& x) { return x.m_pClassificatorParamsInfo->m_strResultFileName == u"cl.cls"; }},
        {"SEARCH_SIMILAR_LENGTH", [](auto& x) { return x.m_nSearchSimilarLength == 50u; }},
        {"SEARCH_SIMILAR_PERCENT", [](auto& x) { return x.m_nSearchSimilarPercent == 90u; }},
        {"SEARCH_STRING_CONTENT_FILTER",
         [](auto& x) { return x.m_strSearchStringContentFilter == u"<none>"; }},
        {"SEARCH_COLLECT_TIMESIZE", [](auto& x) { return x.m_bSearchCollectTimeSize == 1; }},
        {"SEARCH_EXT_FILTER", [](auto& x) { return !x.m_mapSearchExtFilter.empty(); }},
        {"PROJ_HISTORY", [](auto& x) { return x.GetProjectHistory().empty(); }},
        {"MAINFRAME_PLACE",
         [](auto& x)
         {
             // The length of 44 is the size of the structure itself: three 4-byte fields, two
             // 8-byte points and one 16-byte rectangle, 12 + 16 + 16.
             const WINDOWPLACEMENT& p = x.m_mainFramePlacement;
             return p.length == 44 && p.flags == 3 && p.showCmd == 9 && p.ptMaxPosition.x == 800 &&
                    p.rcNormalPosition.bottom == 600;
         }},
        {"VIEW_MODE", [](auto& x) { return x.m_strViewMode == u"Report"; }},
        {"THUMB_SIZE", [](auto& x) { return x.m_nThumbSize == 150u; }},
        {"CACHE_MAX_SIZE", [](auto& x) { return x.m_nCacheMaxSize == 800u; }},
        {"SLIDE_SHOW_DELAY_IN_MILLISEC",
         [](auto& x) { return x.m_nSlideShowDelayInMillisec == 2000u; }},
        {"PICTURES_VIEW_CACHE_SIZE", [](auto& x) { return x.m_nPicturesViewCacheSize == 30u; }},
        {"PICTURES_VIEW_CACHE_TAIL_SIZE",
         [](auto& x) { return x.m_nPicturesViewCacheTailSize == 5u; }},
        {"COLUMN_", [](auto& x)
         { return x.m_mapColumns.size() == 20 && x.m_mapColumns.at(163).m_nPosition == 3; }},
        {"FINDFILEDLG_", [](auto& x) { return x.m_mapFindDlgColumns.size() == 20; }},
        {"id map", [](auto& x)
         { return x.m_mapColId2StrId.size() == 20 && x.m_mapColId2StrId.at(0) == 304; }},
        {"column ids",
         [](auto& x) { return x.m_vecColumnIds.front() == 304 && x.m_vecColumnIds.back() == 261; }},
    };
    // EXPECT and not ASSERT, so one run reports every default that differs, by its label.
    for (const auto& c : cases)
        EXPECT_TRUE(c.check(o)) << c.name;
}

// The constructor that takes a settings path must cope with a file that is not there: it keeps the
// defaults and fills the folder lists and one document to load.
TEST(ProgramOptions, FirstStartWithoutAFileCompletesFromTheCurrentFolder)
{
    // The parent folder is made up as well, so neither the file nor its directory is there to
    // open.
    const std::string missing = ::testing::TempDir() + "no-such-settings/Varkel.ini";
    CProgramOptions o(Utf8ToWide(missing));
    // Read at run time because the expected folders hang off whatever directory the tests are
    // started in. Started in /work, the index folder is /work/Corpus and the class folder is
    // /work/Class.
    const WString base = DirectoryManager::GetCurrentDirectory();
    EXPECT_EQ(o.m_strProject, GetSettingsFolder() + u"/def.prj");
    EXPECT_EQ(o.m_bProjectNameOnly, 1);
    EXPECT_EQ(o.m_pIndexParamsInfo->m_vecFolders, std::vector<WString>{base + u"/Corpus"});
    EXPECT_EQ(o.m_pClassificatorParamsInfo->m_vecFolders,
              std::vector<WString>{base + u"/Corpus/English"});
    EXPECT_EQ(o.m_pClassificatorParamsInfo->m_strSaveIndexFolder, base + u"/Class");
    // ASSERT stops the test here, since the next line takes element 0 and would read past the end
    // of an empty list.
    ASSERT_EQ(o.m_vecDocuments2Load.size(), 1u);
    const DocumentToLoad& doc = o.m_vecDocuments2Load[0];
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The one-element lists above have no such comma and do without them.
    EXPECT_EQ(doc.m_vecFolders, (std::vector<WString>{u"/", u"/"}));
    EXPECT_EQ(doc.m_vecTabName, (std::vector<WString>{u"/", u"/"}));
    EXPECT_EQ(doc.m_vecInitialLeftSplit, std::vector<double>{50.0});
    EXPECT_EQ(doc.m_nTabsNextPart, 1u);
    EXPECT_TRUE(doc.m_bSelected);
    EXPECT_EQ(doc.m_vecMapColumns.size(), 2u);
    EXPECT_EQ(doc.m_vecInfoWndVisibility[1], std::vector<bool>(6, true));
}

// ResolveProjectPath rewrites the path in place and reports through the flag whether it was a bare
// name. Any slash makes it a path to keep, so ./my.prj stays relative and gets flag 0.
TEST(ProgramOptions, ResolveProjectPathPlacesBareNamesInTheSettingsFolder)
{
    const struct
    {
        WString in, out;
        uint8_t flag;
    } cases[] = {
        {u"my.prj", GetSettingsFolder() + u"/my.prj", 1},
        {u"/data/my.prj", u"/data/my.prj", 0},
        {u"./my.prj", u"./my.prj", 0},
    };
    for (const auto& c : cases)
    {
        WString path = c.in;
        // 7 is neither of the two expected results, so a call that left the flag unwritten would
        // fail in every row.
        uint8_t flag = 7;
        ResolveProjectPath(path, flag);
        EXPECT_EQ(path, c.out);
        EXPECT_EQ(flag, c.flag);
    }
}

// An entry is a list of folders joined by semicolons. Adding one trims the parts, drops empty ones
// and ends each with a slash before it is compared with the entries already there, so different
// spellings of one list count as the same.
TEST(ProgramOptions, ProjectHistoryNormalisesMovesAndCaps)
{
    CProgramOptions o;
    // Nothing is left of this text after trimming, so the call reports false and adds no entry.
    EXPECT_FALSE(o.AddProjectToHistory(u" ; ", 0));
    EXPECT_TRUE(o.AddProjectToHistory(u"/a;;/b  ", 0));
    EXPECT_EQ(o.GetProjectHistory(), std::vector<WString>{u"/a/;/b/"});
    // Each add goes to the front and the list is cut to ten: after /p0 to /p11 it runs from /p11/
    // down to /p2/, and the first entry, /p0/ and /p1/ have dropped off the end.
    for (int i = 0; i < 12; ++i)
        o.AddProjectToHistory(u"/p" + UIntToStr(uint32_t(i)), 0);
    EXPECT_EQ(o.GetProjectHistory().size(), 10u);
    EXPECT_EQ(o.GetProjectHistory().front(), u"/p11/");
    // The same list in other letter case moves instead of doubling.
    o.AddProjectToHistory(u"/P5", 1);
    // /p5/ stood at index 6. It is taken out and put back at index 1 in its new spelling, so the
    // size stays at ten.
    std::vector<WString> history = o.GetProjectHistory();
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history[1], u"/P5/");
    EXPECT_EQ(std::count(history.begin(), history.end(), u"/p5/"), 0);
    // A position past the end appends, and past ten the list is not cut.
    o.AddProjectToHistory(u"/late", 50);
    EXPECT_EQ(o.GetProjectHistory().size(), 11u);
    // Removal ignores letter case just as adding does, so /LATE/ finds the entry stored as /late/.
    EXPECT_TRUE(o.RemoveProjectFromHistory(u"/LATE/"));
    EXPECT_EQ(o.GetProjectHistory().size(), 10u);
    // A reset needs at least one folder: empty text is refused with false, while a valid list
    // replaces the whole history with that single entry.
    EXPECT_FALSE(o.ResetProjectHistory(u""));
    EXPECT_TRUE(o.ResetProjectHistory(u"/only"));
    EXPECT_EQ(o.GetProjectHistory(), std::vector<WString>{u"/only/"});
}

// Masks are trimmed and blank ones refused. A mask already in the list moves to the front instead
// of being added twice.
TEST(ProgramOptions, MaskHistoryKeepsTenMostRecentFirst)
{
    CProgramOptions o;
    EXPECT_FALSE(o.AddMaskToHistory(u"   "));
    // Eleven masks for ten places: *.0, the oldest, is pushed out, which leaves *.10 first and *.1
    // last.
    for (int i = 0; i < 11; ++i)
        o.AddMaskToHistory(u"*." + UIntToStr(uint32_t(i)));
    ASSERT_EQ(o.m_vecMaskHistory.size(), 10u);
    EXPECT_EQ(o.m_vecMaskHistory.front(), u"*.10");
    EXPECT_EQ(o.m_vecMaskHistory.back(), u"*.1");
    // After trimming this equals the entry at index 1, so it changes places with *.10 and nothing
    // is lost from the end.
    o.AddMaskToHistory(u" *.9 ");
    EXPECT_EQ(o.m_vecMaskHistory[0], u"*.9");
    EXPECT_EQ(o.m_vecMaskHistory[1], u"*.10");
    EXPECT_EQ(o.m_vecMaskHistory.size(), 10u);
}

// The delta is the part of the length that may differ: 90 percent of 1000 leaves 100. The
// percentage is first brought into 1 to 100 and stored back in the options, so 0 becomes 1 and
// gives 990, and 250 becomes 100 and gives 0.
TEST(ProgramOptions, SimilarLengthDeltaClampsThePercentage)
{
    const struct
    {
        uint64_t percent, length;
        int32_t delta;
        uint64_t storedPercent;
    } cases[] = {
        {90, 1000, 100, 90},
        {0, 1000, 990, 1},
        {250, 1000, 0, 100},
        {90, 49, -5, 90},
    };
    for (const auto& c : cases)
    {
        CProgramOptions o;
        o.m_nSearchSimilarPercent = c.percent;
        // A marker for the row with length 49: that is below the default minimum length of 50, so
        // the call returns without touching the caller's delta. Callers must therefore set it
        // beforehand.
        int32_t delta = -5;
        o.GetSimilarLengthDelta(delta, c.length);
        EXPECT_EQ(delta, c.delta) << c.percent << " " << c.length;
        EXPECT_EQ(o.m_nSearchSimilarPercent, c.storedPercent);
    }
}

TEST(ProgramOptions, HotPathsFillWithEmptySlotsAndAskBeforeAssigning)
{
    CProgramOptions o;
    // Reading a slot has a side effect: the list grows to reach the index asked for, so asking for
    // slot 5 of an empty list leaves six slots, all holding the empty marker.
    EXPECT_EQ(o.GetHotPath(5), u"<empty>");
    EXPECT_EQ(o.m_vecHotPaths.size(), 6u);
    EXPECT_TRUE(IsEmptyHotPath(u"<EMPTY>"));
    EXPECT_TRUE(IsEmptyHotPath(u""));
    EXPECT_FALSE(IsEmptyHotPath(u"/home"));

    // The answers are used up in order: the first question gets No and the second gets Yes. A
    // refusal must leave the list as it was, still six slots long, though slot 7 was named.
    ScriptedErrorPrompt prompt{IDNO, IDYES};
    // Declared after the prompt it points to, so it is destroyed first and the pointer never
    // outlives its target.
    ScopedErrorPrompt scoped(&prompt);
    EXPECT_FALSE(AskAssignHotPath(o, 7, u"/data"));
    EXPECT_EQ(o.m_vecHotPaths.size(), 6u);
    EXPECT_TRUE(AskAssignHotPath(o, 7, u"/data"));
    EXPECT_EQ(o.GetHotPath(7), u"/data");
    const auto requests = prompt.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text,
              u"/data\n\nDo you want to assign paths to Ctrl+Alt+8 hot key combination?");
    // The type also has room for icon and default-button bits, so it is masked down to the button
    // set before the comparison.
    EXPECT_EQ(requests[0].type & MB_TYPEMASK, MB_YESNO);
}

// The digit is the index plus one, modulo ten. Index 8 gives 9 and index 9 wraps to 0, so the rows
// cover both ends of the range, where an error of one would show.
TEST(ProgramOptions, TheAssignQuestionNamesTheKeyOfThatHotPath)
{
    // Hot path 0 is Ctrl+Alt+1 ... hot path 9 is Ctrl+Alt+0.
    const std::pair<size_t, const char16_t*> cases[] = {
        {0, u"Ctrl+Alt+1"}, {1, u"Ctrl+Alt+2"}, {8, u"Ctrl+Alt+9"}, {9, u"Ctrl+Alt+0"}};
    for (const auto& [index, key] : cases)
    {
        CProgramOptions o;
        ScriptedErrorPrompt prompt{IDNO};
        ScopedErrorPrompt scoped(&prompt);
        EXPECT_FALSE(AskAssignHotPath(o, index, u"/x"));
        const auto requests = prompt.GetRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].text, u"/x\n\nDo you want to assign paths to " + WString(key) +
                                        u" hot key combination?")
            << index;
    }
}

// Two numberings are in play: the one stored in the settings and the one the docking and painting
// code uses. Converting a known kit number to its stored form and back must return the same
// number.
TEST(ProgramOptions, ThemeNumbersRoundTrip)
{
    for (int32_t kit : {1, 2, 5, 12, 13, 14, 15, 16, 17, 18, 21})
        EXPECT_EQ(ToDockingPaneTheme(FromDockingPaneTheme(kit)), kit) << kit;
    // Kit numbers without a stored counterpart fall back to 3, which is also the default stored
    // docking theme.
    EXPECT_EQ(FromDockingPaneTheme(0), 3);
    EXPECT_EQ(FromDockingPaneTheme(19), 3);
    // Paint themes have their own mapping: 0 and 7 pass unchanged, 8 becomes 10, and numbers
    // outside the known range, such as 9 and -1, become 3.
    const std::pair<int32_t, int32_t> paint[] = {{0, 0}, {7, 7}, {8, 10}, {9, 3}, {-1, 3}};
    for (const auto& [stored, kit] : paint)
        EXPECT_EQ(ToPaintTheme(stored), kit) << stored;
    EXPECT_EQ(ToDockingPaneTheme(13), 21);
    EXPECT_EQ(ToDockingPaneTheme(19), 18);
    EXPECT_EQ(ToDockingPaneTheme(20), 3);
}

// The source gets values out of range and the target gets its own histories, so one copy shows
// what is taken over, what is limited on the way and what stays with the target.
TEST(ProgramOptions, CopyFromTakesSettingsButNotHistoriesAndClamps)
{
    CProgramOptions from;
    from.m_bAutoStart = 1;
    from.SetMemoryCache(7);
    from.SetSearchEncoding(u"koi8-r");
    from.m_nCacheMaxSize = 5000;
    from.m_nPicturesViewCacheSize = 30;
    from.m_nPicturesViewCacheTailSize = 20;
    from.m_nSlideShowDelayInMillisec = 0;
    from.m_strSearchString = u"from";
    from.m_mapTableColumnsWidth[u"t"] = u"1,2";
    // Set in the source's main column map but looked for below in the target's find dialog map:
    // the copy carries the column settings across to both uses.
    from.m_mapColumns.at(163).m_nWidth = 99;
    from.AddMaskToHistory(u"*.from");
    from.SetViewerPosition(u"/f", ViewPosition());

    CProgramOptions to;
    to.m_strSearchString = u"mine";
    to.AddMaskToHistory(u"*.mine");
    to.AddProjectToHistory(u"/mine", 0);
    to.m_nWorkerPriority = 4;
    to.CopyFrom(from);
    EXPECT_EQ(to.m_bAutoStart, 1);
    EXPECT_EQ(to.GetMemoryCache(), 7u);
    EXPECT_EQ(to.GetSearchEncoding(), u"koi8-r");
    EXPECT_EQ(to.m_nCacheMaxSize, 1000u);
    // The tail is limited by the cache size and not by a fixed number: with a cache of 30, the 20
    // asked for comes down to 15, half of it.
    EXPECT_EQ(to.m_nPicturesViewCacheTailSize, 15u);
    EXPECT_EQ(to.m_nSlideShowDelayInMillisec, 1u);
    EXPECT_EQ(to.m_strSearchString, u"mine");
    EXPECT_TRUE(to.m_mapTableColumnsWidth.empty());
    EXPECT_EQ(to.m_vecMaskHistory, std::vector<WString>{u"*.mine"});
    EXPECT_EQ(to.GetProjectHistory(), std::vector<WString>{u"/mine/"});
    EXPECT_EQ(to.m_nWorkerPriority, 4);
    EXPECT_EQ(to.m_mapFindDlgColumns.at(163).m_nWidth, 99);
    // Viewer positions are copied, unlike the mask and project histories.
    EXPECT_EQ(to.m_mapViewerPositions.count(u"/f"), 1u);
}

// The null filter claims every common type (text, PDF, HTML ...); a default
// map naming it for them would make searches through the types' own
// filters, and the viewer, read nothing of a text file. Those types are left
// to the search library's set-up, which gives each the filter that reads it.
// The viewer's map alone keeps it for pictures, which it sends to its
// picture view.
TEST(ProgramOptions, DefaultExtensionMapsNeverNameTheNullFilter)
{
    std::map<WString, WString> filled;
    ExtensionsManager::GetInstance().FillDefaultFilterNames(filled);
    // Checks the premise first: if the library no longer named the null filter for txt, the checks
    // below would pass without proving anything.
    ASSERT_EQ(filled[u"txt"], FilterNone::Name()) << "the case this guards against is gone";
    CProgramOptions o;
    o.ApplyDefaults();
    const std::set<WString> pictures = {u"jpg", u"jpeg", u"png", u"gif", u"bmp"};
    for (const auto* map : {&o.m_mapSearchExtFilter, &o.m_mapViewerExtFilter})
    {
        // Both maps go through the same loop, and comparing addresses tells which one is at hand,
        // as the picture rule differs between them.
        const bool viewer = map == &o.m_mapViewerExtFilter;
        for (const auto& [extension, name] : *map)
        {
            if (!viewer || !pictures.count(extension))
            {
                EXPECT_NE(name, FilterNone::Name()) << WideToUtf8(extension);
            }
        }
        // These types must be absent altogether. An entry with some other name would also be
        // wrong, because it would take the place of the library's own choice.
        EXPECT_EQ(map->count(u"txt"), 0u);
        EXPECT_EQ(map->count(u"pdf"), 0u);
        EXPECT_EQ(map->count(u"zip"), 0u);
        for (const WString& picture : pictures)
        {
            const auto it = map->find(picture);
            if (viewer)
                EXPECT_TRUE(it != map->end() && it->second == FilterNone::Name()) << WideToUtf8(picture);
            else
                EXPECT_TRUE(it == map->end()) << WideToUtf8(picture);
        }
    }
}

// Without a chosen folder, GetTemporaryFolder makes a private one for this run under the runtime
// directory and returns the same one on later calls. A folder set in the options wins and is
// returned as it stands.
TEST(ProgramOptions, TemporaryFilesGoToTheSetFolderElseToThisRunsPrivateFolder)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    // The private folder belongs to the process and not to the options object. One made by an
    // earlier test would be handed out again and would lie outside this test's tree, so it is
    // removed once the variable is set.
    RemovePrivateTempFolder();
    CProgramOptions o;
    o.ApplyDefaults();
    const WString own = o.GetTemporaryFolder();
    ASSERT_EQ(own.rfind(Utf8ToWide(tree.Path("runtime/varkel/run-")), 0), 0u) << WideToUtf8(own);
    // Cuts the tree's root and the slash after it, because Mode takes a path relative to the root.
    // The mask 07777 also covers the set-id and sticky bits, so the folder must be open to its
    // owner alone with no extra bits set.
    EXPECT_EQ(tree.Mode(WideToUtf8(own).substr(tree.Root().size() + 1)) & 07777, 0700u);
    EXPECT_EQ(o.GetTemporaryFolder(), own) << "one folder for the run";

    o.m_strTemporaryFolder = u"/chosen/temp";
    EXPECT_EQ(o.GetTemporaryFolder(), u"/chosen/temp");
    // Removed while the tree and the variable are still in place, so later tests start without a
    // folder that points into a deleted tree.
    RemovePrivateTempFolder();
}

// ApplyDefaults on an object in use is not a full reset: the search encoding, the search filter
// and the viewer positions survive, while ordinary settings return to their defaults.
TEST(ProgramOptions, DefaultsKeepEncodingFilterAndViewerPositions)
{
    CProgramOptions o;
    o.SetSearchEncoding(u"utf-8");
    o.m_searchFilter.m_strMask = u"*.c";
    o.SetViewerPosition(u"/x", ViewPosition());
    // Moved away from its default of 1 so that the reset can be seen.
    o.m_bShowGripper = 0;
    o.ApplyDefaults();
    EXPECT_EQ(o.GetSearchEncoding(), u"utf-8");
    EXPECT_EQ(o.m_searchFilter.m_strMask, u"*.c");
    EXPECT_EQ(o.m_mapViewerPositions.size(), 1u);
    EXPECT_EQ(o.m_bShowGripper, 1);
}

// The map is allowed to grow to 512 entries. One more cuts it to the 256 with the highest stamps,
// here 257 to 512, so the costly trimming runs only now and then and not on each store.
TEST(ProgramOptions, StoringThe513thViewerPositionKeepsTheNewest)
{
    CProgramOptions o;
    for (int i = 0; i < 513; ++i)
    {
        ViewPosition position;
        position.stamp = i;
        position.caretOffset = i;
        // Stored with a closing slash and looked up below without one: both spellings must lead to
        // the same entry.
        o.SetViewerPosition(u"/f" + UIntToStr(uint32_t(i)) + u"/", position);
    }
    ASSERT_EQ(o.m_mapViewerPositions.size(), 256u);
    ViewPosition found;
    o.GetViewerPosition(u"/f512", found);
    EXPECT_EQ(found.caretOffset, 512);
    // The variable still holds the position found for /f512, so a lookup that finds nothing has to
    // reset it and not just leave it alone.
    o.GetViewerPosition(u"/f10", found);
    EXPECT_TRUE(found.IsUnset());
    // Case is kept: another case is another file.
    o.GetViewerPosition(u"/F512", found);
    EXPECT_TRUE(found.IsUnset());
}

// The separator :/ belongs to the text: it is written whenever there is a text, even after an
// empty filter, and left out when the text is empty.
TEST(ProgramOptions, SetSearchStringJoinsItsParts)
{
    const struct
    {
        WString filter, text, joined;
    } cases[] = {
        {u"*.txt", u"word", u"*.txt:/word"},
        {u"", u"word", u":/word"},
        {u"*.txt", u"", u"*.txt"},
        {u"", u"", u""},
    };
    for (const auto& c : cases)
    {
        CProgramOptions o;
        o.SetSearchString(c.filter, c.text);
        EXPECT_EQ(o.m_strSearchString, c.joined);
    }
}

TEST(ProgramOptions, AdministratorTestAnswersUnderItsLock)
{
    EXPECT_EQ(IsRunAsAdmin(), IsRunAsAdmin());
    // Both calls above have returned by now, so the lock must be free again. It is taken by hand
    // here and so has to be given back by hand.
    EXPECT_TRUE(AdminRights::GetInstance().GetLock().try_lock());
    AdminRights::GetInstance().GetLock().unlock();
}
} // namespace

namespace
{
// Workers read the encoding and memory budget while the user-interface
// thread changes them and the project history.
TEST(ProgramOptions, ConcurrentWorkersReadTheirValuesWhileTheyChange)
{
    CProgramOptions o;
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            while (!done.load())
            {
                const WorkerSettingsSnapshot snapshot = o.GetWorkerSnapshot();
                // Empty is allowed because the worker may read before the first write. Anything
                // else but the two whole names would mean the text was read halfway through a
                // change.
                EXPECT_TRUE(snapshot.strSearchEncoding.empty() ||
                            snapshot.strSearchEncoding == u"utf-8" ||
                            snapshot.strSearchEncoding == u"koi8-r");
                EXPECT_LE(o.GetProjectHistory().size(), 10u);
                IsRunAsAdmin();
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        o.SetSearchEncoding(i % 2 ? u"utf-8" : u"koi8-r");
        o.SetMemoryCache(uint64_t(i));
        // Thirteen names for ten places: a name returns only after twelve others, when it has
        // already been cut, so once the list is full each call both inserts and drops an entry
        // while the worker copies the list.
        o.AddProjectToHistory(u"/p" + UIntToStr(uint32_t(i % 13)), 0);
    }
    // Must come before join, since the worker leaves its loop only when it sees this flag and join
    // would otherwise wait for ever.
    done = true;
    worker.join();
    EXPECT_EQ(o.GetMemoryCache(), 1999u);
}
} // namespace
