// The keyed sorts of text and unsigned columns must give the orders of the
// comparison sorts they stand in for, and of sort(1) where both agree.
#include "table/TableSortKeys.h"

#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace table_test;

namespace table_sort_keys_test
{
namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
constexpr int32_t kB = kA + 1;
constexpr int32_t kC = kA + 2;

// The rows 100, 101, ... in the order the keyed text sort gives them, and
// in the order the comparison sort gives them.
void ExpectSameTextOrder(const std::vector<const WChar*>& cells, const std::string& label)
{
    for (const bool ascending : {true, false})
    {
        std::vector<uint32_t> keyed(cells.size());
        std::iota(keyed.begin(), keyed.end(), 100u);
        std::vector<uint32_t> compared = keyed;
        ASSERT_TRUE(SortRowsByTextKeys(cells.data(), keyed.data(), cells.size(), ascending));

        std::vector<const WChar*> keys = cells;
        std::vector<uint32_t> prior(cells.size());
        std::iota(prior.begin(), prior.end(), 0u);
        (ascending ? CoSortStringsAsc : CoSortStringsDesc)(keys.data(), prior.data(),
                                                           compared.data(), cells.size());
        EXPECT_EQ(keyed, compared) << label << (ascending ? " ascending" : " descending");
    }
}

std::vector<const WChar*> Pointers(const std::vector<std::u16string>& texts,
                                   const std::vector<bool>& nulls = {})
{
    std::vector<const WChar*> cells;
    for (size_t i = 0; i < texts.size(); ++i)
        cells.push_back(i < nulls.size() && nulls[i] ? nullptr : texts[i].c_str());
    return cells;
}

// Texts from a small alphabet, so that most key prefixes are shared and
// many keys are equal.
std::vector<std::u16string> Generated(size_t n)
{
    std::mt19937 random(86);
    std::vector<std::u16string> many(n);
    const char16_t letters[] = u"aAbB\u00e9c";
    for (auto& text : many)
    {
        const size_t length = random() % 12;
        for (size_t k = 0; k < length; ++k)
            text += letters[random() % 6];
    }
    return many;
}
} // namespace

TEST(TableSortKeys, TextOrderIsTheComparisonSorts)
{
    const struct
    {
        const char* label;
        std::vector<std::u16string> texts;
        std::vector<bool> nulls;
    } cases[] = {
        {"case and duplicates", {u"b", u"A", u"a", u"B", u"a", u"A", u"b"}, {}},
        {"nulls and empty texts",
         {u"x", u"", u"n", u"", u"a", u"n"},
         {false, false, true, false, false, true}},
        {"accents",
         {u"\u00e9t\u00e9", u"ete", u"\u00c9t\u00e9", u"etc", u"\u00e9tage", u"Ete"},
         {}},
        {"scripts",
         {u"\u044f\u0431\u043b\u043e\u043a\u043e", u"apple", u"\u4e2d\u6587", u"\u0410\u0431\u0432",
          u"zebra", u"\u00df", u"ss"},
         {}},
        {"digits and punctuation",
         {u"10", u"9", u"a-b", u"a_b", u"a b", u"ab", u"-", u"_", u"#1", u"1"},
         {}},
        {"keys longer than their prefix",
         {u"abcdefghijklmnop2", u"abcdefghijklmnop1", u"ABCDEFGHIJKLMNOP1", u"abcdefghijklmnop",
          u"abcdefghijklmnopq", u"abcdefgh", u"abcdefghi", u"abcdefghijklmnop1"},
         {}},
        {"one text", {u"only"}, {}},
    };
    for (const auto& c : cases)
        ExpectSameTextOrder(Pointers(c.texts, c.nulls), c.label);

    // Enough rows for the keys to be made on several threads; one in fifty
    // a null cell.
    const std::vector<std::u16string> many = Generated(200000);
    std::vector<bool> nulls(many.size());
    for (size_t i = 0; i < nulls.size(); i += 50)
        nulls[i] = true;
    ExpectSameTextOrder(Pointers(many, nulls), "generated");
}

// The keys of many rows are made on several threads from one collator.
TEST(TableSortKeys, ConcurrentKeyParts)
{
    const std::vector<std::u16string> many = Generated(70000);
    std::vector<uint32_t> rows(many.size());
    std::iota(rows.begin(), rows.end(), 0u);
    ASSERT_TRUE(SortRowsByTextKeys(Pointers(many).data(), rows.data(), many.size(), true));
    for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(CompareNoCase(many[rows[i - 1]], many[rows[i]]), 0) << i;
}

TEST(TableSortKeys, PlainUnsignedKeysReadAsTheGeneralReading)
{
    const struct
    {
        const char16_t* cell;
        bool plain;
    } cases[] = {
        {u"0", true},
        {u"007", true},
        {u"4000000000", true},
        {u"9999999999999999999", true},
        {u"18446744073709551615", false}, // 20 digits: the general reading decides
        {u"99999999999999999999", false},
        {u"", false},
        {u" 12", false},
        {u"1,200", false},
        {u"+5", false},
        {u"-5", false},
        {u"12x", false},
        {u"\uff11", false}, // a full-width digit
    };
    for (const auto& c : cases)
    {
        uint64_t value = 12345;
        EXPECT_EQ(ReadPlainUnsignedKey(c.cell, value), c.plain) << WideToUtf8(c.cell);
        if (c.plain)
        {
            EXPECT_EQ(value, StrToUInt64(c.cell)) << WideToUtf8(c.cell);
        }
    }
    uint64_t value = 0;
    EXPECT_FALSE(ReadPlainUnsignedKey(nullptr, value));
}

TEST(TableSortKeys, UnsignedOrderIsTheComparisonSorts)
{
    std::mt19937_64 random(86);
    for (const size_t n : {size_t(2), size_t(7), size_t(100000)})
    {
        std::vector<uint64_t> keys(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Equal keys, keys that differ only in their high bytes, the ends.
            const uint64_t pick = random() % 5;
            keys[i] = pick == 0   ? random() % 4
                      : pick == 1 ? (random() % 3) << 56
                      : pick == 2 ? UINT64_MAX - random() % 2
                                  : random();
        }
        for (const bool ascending : {true, false})
        {
            std::vector<uint32_t> keyed(n);
            std::iota(keyed.begin(), keyed.end(), 7u);
            std::vector<uint32_t> compared = keyed;
            ASSERT_TRUE(SortRowsByUnsignedKeys(keys.data(), keyed.data(), n, ascending));
            std::vector<uint64_t> copy = keys;
            std::vector<uint32_t> prior(n);
            std::iota(prior.begin(), prior.end(), 0u);
            (ascending ? CoSortUInt64PtrAsc : CoSortUInt64PtrDesc)(copy.data(), prior.data(),
                                                                   compared.data(), n);
            EXPECT_EQ(keyed, compared) << n << (ascending ? " ascending" : " descending");
        }
    }
}

// A CSV of the benchmark's shape sorted by header clicks in the model gives
// the lines in sort(1)'s order: lower-case letters collate as their bytes
// compare, and an unsigned column of plain numbers orders as -n does.
TEST(TableSortKeys, ModelOrdersAsSortDoes)
{
    TempTree tree;
    const std::string path = tree.Path("rows.csv");
    std::mt19937 random(86);
    std::string text;
    const int rows = 3000;
    for (int i = 0; i < rows; ++i)
    {
        std::string word;
        const int length = 1 + int(random() % 4);
        for (int k = 0; k < length; ++k)
            word += char('a' + random() % 3);
        const uint64_t number = random() % 5 == 0 ? random() % 10 : uint64_t(random()) * 7;
        text += std::to_string(i) + "," + word + "," + std::to_string(number) + ",pad\n";
    }
    ASSERT_TRUE(WriteBytes(path, text));
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(path));
    ASSERT_TRUE(LoadWhole(model, sink));
    ASSERT_EQ(model.GetItemCount(), uint32_t(rows + 1));

    const struct
    {
        int32_t column;
        uint8_t kind;
        bool ascending;
        std::vector<std::string> command;
    } cases[] = {
        {kB, 0, true, {"env", "LC_ALL=C", "sort", "-s", "-t,", "-k2,2", path}},
        // Descending is the ascending order exactly reversed, equal keys too.
        {kB, 0, false, {"env", "LC_ALL=C", "sort", "-s", "-t,", "-k2,2", path}},
        {kC, 2, true, {"env", "LC_ALL=C", "sort", "-s", "-t,", "-k3,3n", path}},
    };
    for (const auto& c : cases)
    {
        std::string sorted;
        ASSERT_EQ(RunCommand(c.command, &sorted), 0);
        std::vector<std::u16string> expected;
        for (size_t pos = 0; pos < sorted.size();)
        {
            const size_t comma = sorted.find(',', pos);
            expected.push_back(Utf8ToWide(sorted.substr(pos, comma - pos)));
            pos = sorted.find('\n', pos) + 1;
        }
        if (!c.ascending)
            std::reverse(expected.begin(), expected.end());
        model.GetColumnInfo(c.column).m_nValueKind = c.kind;
        model.Sort(c.ascending, c.column);
        std::vector<std::u16string> shown = ShownRows(model, {kA});
        ASSERT_EQ(shown.back(), kNull) << "the final empty row stays last";
        shown.pop_back();
        EXPECT_EQ(shown, expected) << c.column << " " << c.ascending;
        // Back to file order (column A holds the line numbers), which is
        // the order sort(1) reads and equal keys keep.
        model.GetColumnInfo(kA).m_nValueKind = 2;
        model.Sort(true, kA);
    }
}
} // namespace table_sort_keys_test
