// The price-list tools over a real table model: money formatting, the rate
// map read from a rates table, the four currency columns and the prices
// per square metre.
#include "table/TableCurrency.h"

#include "table/DataDisplay4Table.h"
#include "table/TableTools.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace table_test;

namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;

struct Fixture
{
    TempTree tree;
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    explicit Fixture(const std::string& text)
    {
        WriteBytes(tree.Path("t.csv"), text);
        model = std::make_unique<CDataDisplay4Table>(&sink, W(tree.Path("t.csv")));
        EXPECT_TRUE(LoadWhole(*model, sink));
    }
    CTableToolTarget Target(int32_t current = 0)
    {
        TableToolState state;
        for (int32_t k = 0; k < int32_t(model->GetTable()->getCols()); ++k)
            state.columnIds.push_back(kA + k);
        state.currentColumn = current;
        return CTableToolTarget(*model, std::move(state));
    }
    std::u16string Cell(uint32_t row, int32_t column)
    {
        return model->GetCellText(model->GetItemIndex(row), kA + column);
    }
};
} // namespace

TEST(TableCurrency, FormatMoneyValue)
{
    const struct
    {
        double value;
        const char16_t* text;
    } cases[] = {
        {12.5, u"12.5"},
        {12.0, u"12"},
        {0.05, u"0.05"},
        {33.33, u"33.33"},
        {0.005, u"0.01"},
        {0.0, u"0"},
        {1000.0, u"1000"},
        {std::numeric_limits<double>::infinity(), u""},
        {std::numeric_limits<double>::quiet_NaN(), u""},
        {1e30, u""},
        {-1.0, u""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(FormatMoneyValue(test.value), test.text) << test.value;
}

TEST(TableCurrency, RatesAndFourCurrencyColumns)
{
    // Rates: date; USD; EUR; RUR; other. "2,10" reads 210 (thousands
    // separator); the second row of 01.01 appends rates no date points to.
    Fixture rates("01.01,2.1,2.5,0.03,0\n"
                  "02.01,\"2,10\",1,1,1\n"
                  "01.01,9,9,9,9\n"
                  "03.01,3,x,nan,1e400\n");
    DateCurrencyMap map;
    CTableToolTarget ratesTarget = rates.Target();
    EXPECT_FALSE(FillDateCurrencyMap(ratesTarget, map, 1, 2, 3, 4, 6));
    EXPECT_TRUE(map.IsEmpty());
    ASSERT_TRUE(FillDateCurrencyMap(ratesTarget, map, 1, 2, 3, 4, 5));
    ASSERT_EQ(map.usd.size(), 4u);
    EXPECT_EQ(map.dates.at(u"01.01"), 0u);
    EXPECT_EQ(map.usd[1], 210.0);

    // Prices: date; price; currency.
    Fixture prices(" 01.01 ,1 000,usd\n"
                   "03.01,100,BYR\n"
                   "09.09,5,USD\n"
                   "01.01,7,GBP\n"
                   "01.01,inf,BYR\n");
    CTableToolTarget target = prices.Target();
    EXPECT_FALSE(AddCurrencyColumns(target, map, 1, 2, 4));
    EXPECT_EQ(prices.model->GetTable()->getCols(), 3u);
    ASSERT_TRUE(AddCurrencyColumns(target, map, 1, 2, 3));
    const struct
    {
        uint32_t row;
        const char16_t* cells[4];
    } expect[] = {
        {0, {u"1000", u"840", u"70000", u""}},
        // 100 / 3 cut down; a rate that reads nothing or is not finite
        // gives nothing.
        {1, {u"33.33", u"", u"", u""}},
        {2, {u"", u"", u"", u""}},
        {3, {u"", u"", u"", u""}},
        {4, {u"", u"", u"", u""}},
    };
    for (const auto& row : expect)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(prices.Cell(row.row, 3 + k), row.cells[k]) << row.row << "/" << k;
}

TEST(TableCurrency, SquareMetreColumns)
{
    const struct
    {
        const char16_t* text;
        std::optional<double> area;
    } areas[] = {
        {u"flat (54,5)", 54.5}, {u"no area", std::nullopt}, {u")(54)", std::nullopt},
        {u"()", std::nullopt},  {u"(,)", 0.0},             {u" (3) (4)", 3.0},
    };
    for (const auto& test : areas)
        EXPECT_EQ(ReadSquareArea(test.text), test.area);

    Fixture fx("\"flat (54,5)\",109 000\n"
               "none,100\n"
               "zero (0),100\n"
               ")(2),100\n");
    CTableToolTarget target = fx.Target(0);
    EXPECT_FALSE(AddSquareMetrePriceColumn(target, 1, 3));
    ASSERT_TRUE(AddSquareMetrePriceColumn(target, 1, 2));
    ASSERT_TRUE(AddSquareMetrePureColumn(target));
    const struct
    {
        const char16_t* price;
        const char16_t* area;
    } expect[] = {{u"2000", u"54.5"}, {u"", u""}, {u"", u""}, {u"", u""}};
    for (uint32_t row = 0; row < 4; ++row)
    {
        EXPECT_EQ(fx.Cell(row, 2), expect[row].price) << row;
        EXPECT_EQ(fx.Cell(row, 3), expect[row].area) << row;
    }
}
