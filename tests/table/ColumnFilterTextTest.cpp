/*
 * Checks the text form of a column filter from both ends. The first three tests take the pure
 * string functions alone: reading ticks out of a typed line, rewriting one prefix of it, and
 * building whole filter lines from boxes and bounds. The fourth feeds such built lines through
 * MaskProcessor and a real table model loaded from a temporary file, and compares the kept rows
 * with a plain predicate over the same data. The last puts very long and heavily backtracking
 * patterns through the same functions and model. The prefix order is group, exclude, case, then
 * regexp or wildcards, and the expected strings depend on it.
 */
#include "table/ColumnFilterText.h"

#include "app/core/ProgramOptions.h"
#include "base/FilePaths.h"
#include "base/MaskProcessor.h"
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace table_test;

namespace
{
WString W16(const char* text)
{
    return Utf8ToWide(text);
}

// Starts from all boxes clear and ticks the given indexes, which must lie within the array because
// nothing checks them.
ColumnAttributeBoxes Boxes(std::initializer_list<size_t> ticked)
{
    ColumnAttributeBoxes boxes{};
    for (size_t i : ticked)
        boxes[i] = true;
    return boxes;
}

// Box indexes, which are also character positions in the attribute mask: ticking 0 and 5 gives F
// at position 0 and H at position 5, with ? elsewhere. Index 2 has no name here because no case
// ticks it.
constexpr size_t kFile = 0, kFolder = 1, kReadOnly = 3, kArchive = 4, kHidden = 5;
} // namespace

TEST(ColumnFilterText, TicksReadFromATypedLine)
{
    const struct
    {
        const char16_t* text;
        // In order: group, include, match case, regexp, wildcards. Include is the inverted one: it
        // is true when the line has no /!, so an empty line reads as include alone.
        ColumnFilterTicks ticks;
    } cases[] = {
        {u"", {false, true, false, false, false}},
        {u"/${5}/!/-abc*", {true, false, true, false, false}},
        {u"/$abc", {true, true, false, false, false}},
        {u"/${7abc", {true, true, false, false, false}},
        {u"/-/@^a", {false, true, true, true, false}},
        {u"/%x*", {false, true, false, false, true}},
        // Each prefix only where the earlier ones left off.
        {u"/!/$x", {false, false, false, false, false}},
        {u"/%/@x", {false, true, false, false, true}},
        {u"/@/%x", {false, true, false, true, false}},
        {u"x/!", {false, true, false, false, false}},
    };
    // The third and fourth rows show that a group prefix counts even without a number or a closing
    // brace. In /!/$x the group mark comes after the exclude mark, so it is body text and the
    // group tick stays clear.
    for (const auto& c : cases)
        EXPECT_EQ(ReadColumnFilterTicks(c.text), c.ticks) << WideToUtf8(c.text);
}

TEST(ColumnFilterText, EachBoxRewritesItsOwnPrefixInOrder)
{
    using Edit = std::function<WString(const WString&)>;
    // Each edit must leave the other prefixes and the body alone and put its own prefix at its
    // place in the order, so excluding /${5}/-a gives /${5}/!/-a. Regexp and wildcards share one
    // slot, so ticking one replaces the other. Group numbers below 3 are written as the bare /$.
    // With the brace missing, clearing the group drops just the three characters /${ and keeps
    // 5abc.
    const struct
    {
        const char* name;
        const char16_t* before;
        Edit edit;
        const char16_t* after;
    } cases[] = {
        {"type ticked on empty", u"", [](auto& t) { return SetColumnFilterInclude(t, true); }, u""},
        {"type cleared", u"", [](auto& t) { return SetColumnFilterInclude(t, false); }, u"/!"},
        {"case after exclude", u"/!", [](auto& t) { return SetColumnFilterCase(t, true); },
         u"/!/-"},
        {"type cleared behind group", u"/${5}/-a", [](auto& t) { return SetColumnFilterInclude(t, false); },
         u"/${5}/!/-a"},
        {"type ticked", u"/$/!/-a", [](auto& t) { return SetColumnFilterInclude(t, true); },
         u"/$/-a"},
        {"case cleared", u"/${5}/!/-/@a", [](auto& t) { return SetColumnFilterCase(t, false); },
         u"/${5}/!/@a"},
        {"regexp over wildcards", u"/%x*", [](auto& t) { return SetColumnFilterRegExp(t, true); },
         u"/@x*"},
        {"regexp cleared", u"/!/-/@x", [](auto& t) { return SetColumnFilterRegExp(t, false); },
         u"/!/-x"},
        {"wildcards over regexp", u"/${3}/!/-/@x",
         [](auto& t) { return SetColumnFilterWildcards(t, true); }, u"/${3}/!/-/%x"},
        {"wildcards cleared", u"/%x", [](auto& t) { return SetColumnFilterWildcards(t, false); },
         u"x"},
        {"group ticked", u"/!abc", [](auto& t) { return SetColumnFilterGroup(t, true, u"5"); },
         u"/${5}/!abc"},
        {"group ticked, number 2", u"abc", [](auto& t) { return SetColumnFilterGroup(t, true, u"2"); },
         u"/$abc"},
        {"group kept when there", u"/$abc",
         [](auto& t) { return SetColumnFilterGroup(t, true, u"9"); }, u"/$abc"},
        {"group cleared", u"/${5}/!abc",
         [](auto& t) { return SetColumnFilterGroup(t, false, u"5"); }, u"/!abc"},
        {"group without its brace", u"/${5abc",
         [](auto& t) { return SetColumnFilterGroup(t, false, u"5"); }, u"5abc"},
        {"number replaced", u"/${5}abc", [](auto& t) { return ReplaceColumnGroupPrefix(t, u"3"); },
         u"/${3}abc"},
        {"number below 3", u"/${5}abc", [](auto& t) { return ReplaceColumnGroupPrefix(t, u"2"); },
         u"/$abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.edit(c.before), c.after) << c.name;
}

TEST(ColumnFilterText, GroupPrefixesAndBodies)
{
    const struct
    {
        const char16_t* number;
        const char16_t* prefix;
    } groups[] = {
        {u"", u"/$"}, {u"  ", u"/$"}, {u"2", u"/$"}, {u"3", u"/${3}"}, {u" 12 ", u"/${12}"},
        // Not a number: all bits set, not below 3, kept as typed.
        {u"x1", u"/${x1}"},
    };
    for (const auto& g : groups)
        EXPECT_EQ(MakeColumnGroupPrefix(g.number), g.prefix) << WideToUtf8(g.number);

    // The mask has 17 positions, one per attribute letter, and an unticked box becomes ? so that
    // it accepts either state.
    EXPECT_EQ(MakeColumnAttributeMask(Boxes({kFile, kHidden})), u"F????H???????????");
    EXPECT_EQ(MakeColumnAttributeFilter(Boxes({kFile, kHidden}), true, {}), u"/-F????H???????????");
    // The last argument holds include, group and group number, so false, true, 4 yields /${4} and
    // then /!, ahead of the /- from the match-case flag.
    EXPECT_EQ(MakeColumnAttributeFilter(Boxes({11}), true, {false, true, u"4"}),
              u"/${4}/!/-???????????T?????");
    // A bound that is off leaves its side of the dash empty, which makes the range open on that
    // side.
    EXPECT_EQ(MakeColumnDateFilter({true, u"2024/01/31", u"00:00:00"}, {}, {}),
              u"/[2024/01/31 00:00:00-]");
    EXPECT_EQ(MakeColumnDateFilter({}, {true, u"2024/02/01", u"13:05:00"}, {false, true, u""}),
              u"/$/!/[-2024/02/01 13:05:00]");
    EXPECT_EQ(MakeColumnNumberFilter({}, {true, u"100"}, {}), u"/[-100]");
    // The edits' texts go in untrimmed.
    EXPECT_EQ(MakeColumnNumberFilter({true, u" 5"}, {false, u"9"}, {}), u"/[ 5-]");
}

// Every line the editors write is one the matcher reads, and the real
// table model's filter keeps exactly the rows the ticks describe.
TEST(ColumnFilterText, TheModelKeepsTheRowsTheTicksDescribe)
{
    struct Row
    {
        DWORD attributes;
        const char* date;
        int number;
    };
    // The values sit on the edges of the ranges used below: row 0 is one second before the lower
    // date and row 1 exactly on it, row 3 is exactly on the upper date and row 4 one second past
    // it. The number 100 occurs three times, for the grouping checks at the end.
    const Row rows[] = {
        {FILE_ATTRIBUTE_ARCHIVE, "2024/01/30 23:59:59", 5},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, "2024/01/31 00:00:00", 100},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, "2024/01/31 12:00:00", 101},
        {FILE_ATTRIBUTE_READONLY, "2024/02/01 13:05:00", 100},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, "2024/02/01 13:05:01", 7},
        {FILE_ATTRIBUTE_DIRECTORY, "2023/12/31 00:00:00", 100},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, "2025/06/01 08:00:00", 0},
    };
    std::string text;
    // The first field is the row's index in the array, so a row that survives filtering can be
    // traced back to its source whatever order the model shows.
    for (size_t i = 0; i < std::size(rows); ++i)
        text += std::to_string(i) + ";" + WideToUtf8(FormatFileAttributes(rows[i].attributes)) +
                ";" + rows[i].date + ";" + std::to_string(rows[i].number) + "\r\n";
    TempTree tree;
    WriteBytes(tree.Path("t.txt"), text);
    // Only ';' separates: the dates hold blanks and colons.
    WString& delimiters = CProgramOptions::GetInstance().m_strTableDelimiters;
    // The delimiter setting is shared by the whole process, so it is put back right after loading.
    // That happens before the ASSERT, which would leave the function on failure and let the
    // changed value reach later tests.
    const WString savedDelimiters = delimiters;
    delimiters = u";";
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W16(tree.Path("t.txt").c_str()));
    const bool loaded = LoadWhole(model, sink);
    delimiters = savedDelimiters;
    ASSERT_TRUE(loaded);
    constexpr int32_t kKey = CDataDisplay4Table::kFirstColumnId;

    // The data rows (by their key) the filter keeps, in table order.
    auto kept = [&](int32_t column, const WString& filter)
    {
        MaskProcessor parsed;
        parsed.SetMask(filter);
        // A line that parses to no range and no mask would make the row comparison meaningless, so
        // this is checked first. It is an EXPECT because a gtest ASSERT cannot be used in a lambda
        // that returns a value.
        EXPECT_TRUE(parsed.IsNumericRange() || parsed.IsTextRange() ||
                    !parsed.GetFileMasks().empty())
            << WideToUtf8(filter);
        uint8_t stop = 0;
        // Goes in as the full row count and comes back as the number of rows kept, which
        // SetFilteredCount then applies so that ShownRows lists just those.
        uint32_t count = model.GetRowCount();
        uint32_t* order = model.GetIndexOrder();
        EXPECT_TRUE(model.FilterColumn(&stop, column, filter, &count, &order, nullptr, nullptr,
                                       nullptr, 0, 0));
        model.SetFilteredCount(count);
        std::vector<int> keys;
        for (const std::u16string& key : ShownRows(model, {kKey}))
            if (key != kNull)
                keys.push_back(std::stoi(WideToUtf8(key)));
        // Lifts the filter again so that the next call starts from the whole table.
        model.SetFilteredCount(CDataDisplay4Base::kNoFilter);
        return keys;
    };
    // Gives the keys in array order, so it matches the result of kept only while the table is
    // unsorted. The sort further down must therefore stay after these comparisons.
    auto expected = [&](const std::function<bool(const Row&)>& keep)
    {
        std::vector<int> keys;
        for (size_t i = 0; i < std::size(rows); ++i)
            if (keep(rows[i]))
                keys.push_back(int(i));
        return keys;
    };

    const struct
    {
        std::vector<size_t> ticked;
        bool include;
        bool matchCase;
    } attributeCases[] = {
        {{kFile, kHidden}, true, false},
        {{kFile, kHidden}, true, true},
        {{kFolder}, true, false},
        {{kHidden}, false, false},
        {{kReadOnly, kHidden}, true, false},
        {{kArchive}, false, true},
    };
    // Indexed by box number. Entry 0 is a placeholder, since the file box means that the directory
    // bit is absent and is tested separately.
    const DWORD kBits[] = {0,
                           FILE_ATTRIBUTE_DIRECTORY,
                           FILE_ATTRIBUTE_STREAM_ITEM,
                           FILE_ATTRIBUTE_READONLY,
                           FILE_ATTRIBUTE_ARCHIVE,
                           FILE_ATTRIBUTE_HIDDEN};
    for (const auto& c : attributeCases)
    {
        ColumnAttributeBoxes boxes{};
        for (size_t i : c.ticked)
            boxes[i] = true;
        const WString filter = MakeColumnAttributeFilter(boxes, c.matchCase, {c.include, false, {}});
        const auto want = expected(
            [&](const Row& row)
            {
                bool all = true;
                for (size_t i : c.ticked)
                    all &= i == kFile ? !(row.attributes & FILE_ATTRIBUTE_DIRECTORY)
                                      : (row.attributes & kBits[i]) != 0;
                // Exclude negates the whole conjunction, not each box. With file and hidden
                // ticked, include keeps rows 1, 4 and 6, and exclude would keep all the others.
                return all == c.include;
            });
        EXPECT_EQ(kept(kKey + 1, filter), want) << WideToUtf8(filter);
    }

    const struct
    {
        ColumnDateBound from, to;
        bool include;
    } dateCases[] = {
        {{true, u"2024/01/31", u"00:00:00"}, {}, true},
        {{}, {true, u"2024/02/01", u"13:05:00"}, true},
        {{true, u"2024/01/31", u"00:00:00"}, {true, u"2024/02/01", u"13:05:00"}, true},
        {{true, u"2024/01/31", u"00:00:00"}, {true, u"2024/02/01", u"13:05:00"}, false},
    };
    for (const auto& c : dateCases)
    {
        const WString filter = MakeColumnDateFilter(c.from, c.to, {c.include, false, {}});
        // Dates are compared as text, which agrees with time order because each part is
        // zero-padded and runs from year down to second. Both bounds are inclusive.
        const std::string low = WideToUtf8(c.from.date + u" " + c.from.time);
        const std::string high = WideToUtf8(c.to.date + u" " + c.to.time);
        const auto want = expected(
            [&](const Row& row)
            {
                const bool inside =
                    (!c.from.on || row.date >= low) && (!c.to.on || row.date <= high);
                return inside == c.include;
            });
        EXPECT_EQ(kept(kKey + 2, filter), want) << WideToUtf8(filter);
    }

    const struct
    {
        ColumnNumberBound from, to;
        bool include;
    } numberCases[] = {
        {{}, {true, u"100"}, true},
        {{true, u"100"}, {}, true},
        {{true, u"6"}, {true, u"100"}, true},
        {{true, u"6"}, {true, u"100"}, false},
        // A box left clear drops its bound even with a text in its edit.
        {{false, u"50"}, {true, u"7"}, true},
    };
    for (const auto& c : numberCases)
    {
        const WString filter = MakeColumnNumberFilter(c.from, c.to, {c.include, false, {}});
        // Zero works as the open lower bound because no row holds a negative number. In the last
        // case the unticked 50 is ignored and the upper bound 7 keeps rows 0, 4 and 6.
        const int low = c.from.on ? std::stoi(WideToUtf8(c.from.text)) : 0;
        const int high = c.to.on ? std::stoi(WideToUtf8(c.to.text)) : INT32_MAX;
        const auto want = expected(
            [&](const Row& row)
            { return (row.number >= low && row.number <= high) == c.include; });
        EXPECT_EQ(kept(kKey + 3, filter), want) << WideToUtf8(filter);
    }

    // Grouped: runs of equal values among the kept rows, at least n long, as
    // the user sees them after sorting by the column.
    model.Sort(true, kKey + 3);
    // At least 6 leaves 7, 100, 100, 100 and 101. Only the run of three 100s, rows 1, 3 and 5,
    // reaches the length of 3, and with 4 asked for below no run does.
    EXPECT_EQ(kept(kKey + 3, MakeColumnNumberFilter({true, u"6"}, {}, {true, true, u"3"})),
              (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(kept(kKey + 3, MakeColumnNumberFilter({true, u"6"}, {}, {true, true, u"4"})),
              (std::vector<int>{}));
}

// Hostile texts: a 1 MB line through every editor and through the model's
// filter, and a pattern that backtracks without end over long cells.
TEST(ColumnFilterText, HugeAndBacktrackingTextsEndCleanly)
{
    // The prefixes take 9 characters: 5 for the group, 2 for exclude and 2 for case. Hence adding
    // /@ makes the 11 compared below, ticking include shortens the line by 2 and clearing the
    // group by 5.
    const WString huge = u"/${7}/!/-" + WString(1 << 20, u'x');
    EXPECT_EQ(ReadColumnFilterTicks(huge), (ColumnFilterTicks{true, false, true, false, false}));
    EXPECT_EQ(SetColumnFilterRegExp(huge, true).substr(0, 11), u"/${7}/!/-/@");
    EXPECT_EQ(SetColumnFilterInclude(huge, true).size(), huge.size() - 2);
    EXPECT_EQ(SetColumnFilterGroup(huge, false, u"").size(), huge.size() - 5);

    TempTree tree;
    const std::string longCell(30000, 'a');
    // The long run of a followed by b makes the nested repeat in (a+)+$ try a huge number of
    // splits before it can fail at the b, while the last row has no b and can match.
    WriteBytes(tree.Path("t.txt"), longCell + "b\r\nab\r\n" + longCell + "\r\n");
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W16(tree.Path("t.txt").c_str()));
    ASSERT_TRUE(LoadWhole(model, sink));
    constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
    for (const WString& filter : {WString(u"/@(a+)+$"), WString(1 << 20, u'a'), huge})
    {
        uint8_t stop = 0;
        uint32_t count = model.GetRowCount();
        uint32_t* rows = model.GetIndexOrder();
        EXPECT_TRUE(model.FilterColumn(&stop, kA, filter, &count, &rows, nullptr, nullptr, nullptr,
                                       0, 0));
        // Which rows match is left open. The test asks that each call returns true with a count no
        // larger than the table.
        EXPECT_LE(count, model.GetRowCount());
    }
}
