// A column filter over a table large enough to be scanned on several
// threads keeps the rows awk keeps, in the list's order, and a stop asked
// for before the scan ends drops the filter.
#include "table/DataDisplay4Table.h"

#include "base/OperationProgress.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace table_test;

namespace table_column_filter_scan_test
{
namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
constexpr int32_t kB = kA + 1;
constexpr int32_t kC = kA + 2;

struct BigTable
{
    TempTree tree;
    std::string path = tree.Path("rows.csv");
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    BigTable()
    {
        std::mt19937 random(86);
        std::string text;
        for (int i = 0; i < 70000; ++i)
        {
            std::string word;
            const int length = int(random() % 4);
            for (int k = 0; k < length; ++k)
                word += "abcAB"[random() % 5];
            text +=
                std::to_string(i) + "," + word + "," + std::to_string(random() % 100000) + ",pad\n";
        }
        EXPECT_TRUE(WriteBytes(path, text));
        model = std::make_unique<CDataDisplay4Table>(&sink, W(path));
        EXPECT_TRUE(LoadWhole(*model, sink));
    }

    // Column A of the rows a filter of column B keeps, as the filter job
    // runs it from row 0, over the list's first `first` rows.
    std::vector<std::u16string> Kept(const std::u16string& filter, uint32_t first = UINT32_MAX)
    {
        uint8_t stop = 0;
        uint32_t count = std::min(first, model->GetRowCount());
        uint32_t* rows = model->GetIndexOrder();
        EXPECT_TRUE(
            model->FilterColumn(&stop, kB, filter, &count, &rows, nullptr, nullptr, nullptr, 0, 0));
        model->SetFilteredCount(count);
        std::vector<std::u16string> kept = ShownRows(*model, {kA});
        model->SetFilteredCount(CDataDisplay4Base::kNoFilter);
        return kept;
    }

    // Column A of awk's output for a program over the file in the order
    // `order` (a shell command that prints the file) gives it, through the
    // pipeline stages `after`.
    std::vector<std::u16string> Awk(const std::string& order, const std::string& program,
                                    const std::string& after = std::string())
    {
        std::string out;
        EXPECT_EQ(RunCommand({"sh", "-c",
                              order + " '" + path + "'" + after + " | LC_ALL=C awk -F, '" +
                                  program + " { print $1 }'"},
                             &out),
                  0);
        std::vector<std::u16string> lines;
        for (size_t pos = 0; pos < out.size();)
        {
            const size_t end = out.find('\n', pos);
            lines.push_back(Utf8ToWide(out.substr(pos, end - pos)));
            pos = end + 1;
        }
        return lines;
    }
};
} // namespace

TEST(TableColumnFilterScan, PartsKeepTheRowsAwkKeepsInTheListsOrder)
{
    BigTable table;
    const struct
    {
        const char16_t* filter;
        const char* awk;
        bool finalRowKept; // the final empty row (a null cell) passes too
    } cases[] = {
        {u"ab", "tolower($2) ~ /^ab/", false},
        {u"AB*", "tolower($2) ~ /^ab/", false},
        // The last text of a list without a closing ';' is a prefix.
        {u"abc;b", "tolower($2) == \"abc\" || tolower($2) ~ /^b/", false},
        {u"abc;b;", "tolower($2) == \"abc\" || tolower($2) == \"b\"", false},
        {u"/!a", "tolower($2) !~ /^a/", true},
    };
    const struct
    {
        int32_t column; // sorted by this column first (0: file order)
        const char* order;
    } orders[] = {
        {0, "cat"},
        {kC, "LC_ALL=C sort -s -t, -k3,3n"},
    };
    for (const auto& o : orders)
    {
        if (o.column != 0)
        {
            table.model->GetColumnInfo(o.column).m_nValueKind = 2;
            table.model->Sort(true, o.column);
        }
        for (const auto& c : cases)
        {
            std::vector<std::u16string> expected = table.Awk(o.order, c.awk);
            if (c.finalRowKept)
                expected.push_back(kNull);
            EXPECT_EQ(table.Kept(c.filter), expected) << WideToUtf8(c.filter) << " " << o.order;
        }
        // A short list (as a filter of another column leaves it) reads its
        // own cells rather than the whole table's.
        EXPECT_EQ(table.Kept(u"ab", 5000),
                  table.Awk(o.order, "tolower($2) ~ /^ab/", " | head -n 5000"))
            << o.order;
    }
}

TEST(TableColumnFilterScan, AStopDropsTheFilter)
{
    BigTable table;
    StopFlag stopEvent;
    stopEvent.RequestStop();
    uint8_t stop = 0;
    uint32_t count = table.model->GetRowCount();
    uint32_t* rows = table.model->GetIndexOrder();
    ASSERT_TRUE(table.model->FilterColumn(&stop, kB, u"ab", &count, &rows, &stopEvent, nullptr,
                                          nullptr, 0, 0));
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(count, CDataDisplay4Base::kNoFilter);
    EXPECT_EQ(table.model->GetFilteredCount(), CDataDisplay4Base::kNoFilter);
    EXPECT_FALSE(stopEvent.IsStopRequested()) << "the stop was taken";
}

// A stop asked for from another thread while the parts run: the filter is
// either dropped whole or complete, never a part of it. (The whole filter
// before it runs the parts on their threads too.)
TEST(TableColumnFilterScan, ConcurrentStopDuringTheScan)
{
    BigTable table;
    const size_t whole = table.Kept(u"ab").size();
    StopFlag stopEvent;
    uint8_t stop = 0;
    uint32_t count = table.model->GetRowCount();
    uint32_t* rows = table.model->GetIndexOrder();
    std::thread stopper([&] { stopEvent.RequestStop(); });
    ASSERT_TRUE(table.model->FilterColumn(&stop, kB, u"ab", &count, &rows, &stopEvent, nullptr,
                                          nullptr, 0, 0));
    stopper.join();
    if (stop == 1)
    {
        EXPECT_EQ(count, CDataDisplay4Base::kNoFilter);
        EXPECT_FALSE(stopEvent.IsStopRequested()) << "the stop was taken";
    }
    else
        EXPECT_EQ(count, whole);
}
} // namespace table_column_filter_scan_test
