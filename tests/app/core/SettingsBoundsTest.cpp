// The settings file at scale: every record family takes a bounded number of
// records (with one log line when a file holds more), and a save writes
// each record once, without the values a load gives new panels and
// windows, so that what was loaded saves to about its own size and loads
// back the same.
#include "app/core/ProgramOptions.h"
#include "app/core/SettingsRecords.h"
#include "platform/Utf8.h"
#include "tests/app/core/FakeSettingsTail.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
// Loads and saves in these tests hand the part of the file after the "[]=" line to m_tail.
// Clearing the hook in TearDown matters because it holds a pointer to a member that dies with the
// fixture.
class SettingsBounds : public ::testing::Test
{
protected:
    void SetUp() override { SetSettingsFileTail(&m_tail); }
    void TearDown() override { SetSettingsFileTail(nullptr); }

    WString Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned. Binary mode keeps each "\n" as written.
        std::ofstream(m_tmp.Path(name), std::ios::binary) << text;
        return Utf8ToWide(m_tmp.Path(name));
    }
    // The saved file's lines that start with the text (UTF-16LE, CR LF).
    size_t CountLines(const WString& path, const std::string& start)
    {
        std::ifstream in(WideToUtf8(path), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::string text;
        // Starting at 2 skips the byte-order mark, and i + 1 < size ignores an odd last byte. The
        // low byte comes first, so a unit whose high byte is not 0 becomes one '?' and the text
        // keeps one char per unit.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        size_t count = 0;
        for (size_t at = 0; at < text.size();)
        {
            const size_t end = text.find("\r\n", at);
            // compare looks at no more than start.size() characters from the line's start, so this
            // is a prefix test. A remainder shorter than the prefix does not match.
            count += text.compare(at, start.size(), start) == 0;
            // A last line without CR LF is still counted, after which the jump to text.size() ends
            // the loop.
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return count;
    }

    TempTree m_tmp;
    FakeSettingsTail m_tail;
};

// Counts log lines equal to the whole limit message, so "DOCUMENTS2LOAD_" does not also count the
// message for "DOCUMENTS2LOAD_ panels". Either limit is accepted, because families of records and
// panels of a window have different constants; a line that fits both still counts once.
size_t LimitLines(const AssertCatcher& log, const std::string& family)
{
    size_t count = 0;
    for (const std::string& line : log.m_lines)
        count += line == "Settings: more than " + std::to_string(kMaxSettingsRecords) +
                             " records of " + family + "; the rest are ignored" ||
                 line == "Settings: more than " + std::to_string(kMaxWindowPanels) +
                             " records of " + family + "; the rest are ignored";
    return count;
}
} // namespace

TEST_F(SettingsBounds, ManyWindowsLoadBoundedAndSaveEachRecordOnce)
{
    // Windows of two panels each, far more of them than a load takes, and
    // a third panel for each.
    const size_t windows = kMaxSettingsRecords + 2000;
    std::string text;
    for (size_t n = 0; n < windows; ++n)
        for (size_t i = 0; i < 3; ++i)
            text += "DOCUMENTS2LOAD_" + std::to_string(n) + "_" + std::to_string(i) + "=/x\n";
    // The "[]=" line ends the records; what follows it would belong to the tail.
    const WString in = Write("in.ini", text + "[]=\n");
    CProgramOptions o;
    AssertCatcher log;
    ASSERT_TRUE(o.LoadIniFile(in));
    // This has to stop the test on failure, since front() and back() below need a window to exist.
    ASSERT_EQ(o.m_vecDocuments2Load.size(), kMaxSettingsRecords);
    for (const DocumentToLoad& window : {o.m_vecDocuments2Load.front(), o.m_vecDocuments2Load.back()})
    {
        // The file gave each window three folders, so two here means that the third was dropped
        // while the window itself was kept.
        EXPECT_EQ(window.m_vecFolders, (std::vector<WString>{u"/x", u"/x"}));
        // The file has no column records, yet there is one column map per panel: the load fills
        // them in.
        EXPECT_EQ(window.m_vecMapColumns.size(), 2u);
    }
    // Thousands of windows are over the limit and each has a panel too many, but each kind of
    // excess is logged once per load, not once per record.
    EXPECT_EQ(LimitLines(log, "DOCUMENTS2LOAD_"), 1u) << ::testing::PrintToString(log.m_lines);
    EXPECT_EQ(LimitLines(log, "DOCUMENTS2LOAD_ panels"), 1u);

    const WString out = Utf8ToWide(m_tmp.Path("out.ini"));
    ASSERT_TRUE(o.SaveIniFile(out));
    EXPECT_EQ(CountLines(out, "DOCUMENTS2LOAD_"), 2 * kMaxSettingsRecords);
    // None of these values was in the loaded file, so the windows still hold what a load gives
    // them and the save must leave them out. Writing them would multiply the lines per window.
    for (const char* unwritten : {"COLUMNSSET_", "INFOWNDHEIGHT_", "INFOWNDVISIBILITY_",
                                  "VIEW_MODE_", "THUMB_SIZE_", "SPLIT_", "SELECTED_",
                                  "TABS_NEXTPART_"})
        EXPECT_EQ(CountLines(out, unwritten), 0u) << unwritten;
    // Two bytes a character: what the 8-bit file held for the windows kept.
    EXPECT_LT(std::filesystem::file_size(WideToUtf8(out)), 2 * text.size());

    CProgramOptions again;
    ASSERT_TRUE(again.LoadIniFile(out));
    ASSERT_EQ(again.m_vecDocuments2Load.size(), o.m_vecDocuments2Load.size());
    // The first and the last window stand for the rest. Their heights, view modes and splits are
    // not in out.ini, so equality here shows that a second load fills in the same values again.
    for (size_t n : {size_t(0), kMaxSettingsRecords - 1})
    {
        const DocumentToLoad& a = o.m_vecDocuments2Load[n];
        const DocumentToLoad& b = again.m_vecDocuments2Load[n];
        EXPECT_EQ(a.m_vecFolders, b.m_vecFolders);
        EXPECT_EQ(a.m_vecMapColId2StrId, b.m_vecMapColId2StrId);
        EXPECT_EQ(a.m_vecInfoWndHeight, b.m_vecInfoWndHeight);
        EXPECT_EQ(a.m_vecViewMode, b.m_vecViewMode);
        EXPECT_EQ(a.m_vecInitialLeftSplit, b.m_vecInitialLeftSplit);
    }
}

TEST_F(SettingsBounds, ValuesOtherThanANewPanelsAreWrittenAndReadBack)
{
    CProgramOptions o;
    o.AddDefaultDocuments();
    DocumentToLoad& window = o.m_vecDocuments2Load[0];
    // Each list gets a new value for one panel only, index 0 or 1. The other panel keeps its
    // value, so the line counts below can tell a save per changed value from a save per window.
    window.m_vecInfoWndHeight[1] = 77;
    window.m_vecViewMode[0] = u"Icon";
    window.m_vecThumbSize[1] = 96;
    window.m_vecInfoWndVisibility[0] = {true, false};
    // One column of the right panel differs from the main set.
    auto& column = window.m_vecMapColumns[1].begin()->second;
    // Adding to the width, instead of setting it, makes it differ from the main set whatever that
    // width is. The reference points into the options, so the change is what gets saved.
    column.m_nWidth += 33;
    const WString path = Utf8ToWide(m_tmp.Path("saved.ini"));
    ASSERT_TRUE(o.SaveIniFile(path));
    // Only the changed column is written, not the panel's whole set; the left panel has no
    // difference and so no line.
    EXPECT_EQ(CountLines(path, "COLUMNSSET_DOCUMENTS2LOAD_0_1_"), 1u);
    EXPECT_EQ(CountLines(path, "COLUMNSSET_DOCUMENTS2LOAD_0_0_"), 0u);
    EXPECT_EQ(CountLines(path, "INFOWNDHEIGHT_DOCUMENTS2LOAD_"), 1u);
    // The test does not touch the split, but a line is expected: a default document's split is
    // saved, unlike those of the windows loaded in the test above.
    EXPECT_EQ(CountLines(path, "SPLIT_DOCUMENTS2LOAD_0="), 1u);

    CProgramOptions loaded;
    ASSERT_TRUE(loaded.LoadIniFile(path));
    ASSERT_EQ(loaded.m_vecDocuments2Load.size(), 1u);
    const DocumentToLoad& back = loaded.m_vecDocuments2Load[0];
    EXPECT_EQ(back.m_vecFolders, window.m_vecFolders);
    EXPECT_EQ(back.m_vecInfoWndHeight, window.m_vecInfoWndHeight);
    EXPECT_EQ(back.m_vecInfoWndVisibility, window.m_vecInfoWndVisibility);
    EXPECT_EQ(back.m_vecViewMode, window.m_vecViewMode);
    EXPECT_EQ(back.m_vecThumbSize, window.m_vecThumbSize);
    EXPECT_EQ(back.m_vecInitialLeftSplit[0], window.m_vecInitialLeftSplit[0]);
    EXPECT_EQ(back.m_bSelected, window.m_bSelected);
    EXPECT_EQ(back.m_nTabsNextPart, window.m_nTabsNextPart);
    EXPECT_EQ(back.m_vecTabName, window.m_vecTabName);
    // The loop runs over the saved window's columns, and at() throws if the loaded panel lacks
    // one, so a column lost on the way fails the test too.
    for (size_t panel = 0; panel < 2; ++panel)
        for (const auto& [id, c] : window.m_vecMapColumns[panel])
        {
            const ColumnInfo& read = back.m_vecMapColumns[panel].at(id);
            EXPECT_EQ(read.m_nWidth, c.m_nWidth) << panel << " " << id;
            EXPECT_EQ(read.m_bVisible, c.m_bVisible) << panel << " " << id;
        }
}

TEST_F(SettingsBounds, EveryFamilyTakesAtMostItsLimit)
{
    const size_t over = kMaxSettingsRecords + 5;
    struct Case
    {
        // The name as the log message gives it, which may carry a word more than the key prefix,
        // as in "TABS_NAME_DOCUMENTS2LOAD_ tabs".
        std::string family;
        std::function<std::string(size_t)> line; // the line of record i
        std::function<size_t(const CProgramOptions&)> count;
    };
    // The record number goes into the key or the value of each line, so that records kept in a map
    // stay distinct; equal ones would merge into one entry and never reach the limit. The last
    // count guards against options without a window, as it is also asked of fresh options.
    const Case cases[] = {
        {"VEC_FILTERS_",
         [](size_t i) { return "VEC_FILTERS_" + std::to_string(i) + "_FILTER_NAME=f"; },
         [](const CProgramOptions& o) { return o.m_vecFilters.size(); }},
        {"EXTERNAL_COMMAND_",
         [](size_t i) { return "EXTERNAL_COMMAND_" + std::to_string(i) + "_TITLE=t"; },
         [](const CProgramOptions& o) { return o.m_vecExternalCommands.size(); }},
        {"LANG", [](size_t i) { return "LANG=l" + std::to_string(i); },
         [](const CProgramOptions& o) { return o.m_vecLang.size(); }},
        {"SEARCH_EXT_FILTER",
         [](size_t i) { return "SEARCH_EXT_FILTER=e" + std::to_string(i) + ",\"Bytes Filter\""; },
         [](const CProgramOptions& o) { return o.m_mapSearchExtFilter.size(); }},
        {"TABLE_COLUMNS_WITH",
         [](size_t i) { return "TABLE_COLUMNS_WITH=/t" + std::to_string(i) + "...1,2"; },
         [](const CProgramOptions& o) { return o.m_mapTableColumnsWidth.size(); }},
        {"USAGEANALYTICS_",
         [](size_t i) { return "USAGEANALYTICS_K" + std::to_string(i) + "=1"; },
         [](const CProgramOptions& o) { return o.m_mapUsageAnalytics.size(); }},
        {"TABS_NAME_DOCUMENTS2LOAD_ tabs",
         [](size_t i) { return "TABS_NAME_DOCUMENTS2LOAD_0_" + std::to_string(i) + "=t"; },
         [](const CProgramOptions& o)
         { return o.m_vecDocuments2Load.empty() ? 0 : o.m_vecDocuments2Load[0].m_vecTabName.size(); }},
    };
    for (const Case& c : cases)
    {
        std::string text;
        for (size_t i = 0; i < over; ++i)
            text += c.line(i) + "\n";
        // Each case overwrites the same file, since opening an ofstream this way empties it first.
        const WString path = Write("family.ini", text + "[]=\n");
        // Maps keep the defaults they merge into.
        const size_t defaults = c.count(CProgramOptions());
        CProgramOptions o;
        // A new catcher for each case keeps the messages of earlier families out of the count.
        AssertCatcher log;
        ASSERT_TRUE(o.LoadIniFile(path)) << c.family;
        // The two bounds leave room for defaults: with 3 of them in a map, anything from the limit
        // to the limit plus 3 passes. The lower bound catches a load that drops records it should
        // take.
        EXPECT_LE(c.count(o), defaults + kMaxSettingsRecords) << c.family;
        EXPECT_GE(c.count(o), kMaxSettingsRecords) << c.family;
        EXPECT_EQ(LimitLines(log, c.family), 1u)
            << c.family << ": " << ::testing::PrintToString(log.m_lines);
    }
}
