/*
 * Adds computed money columns to a table, reading cells as text, converting them to numbers and
 * writing results back as text. FillDateCurrencyMap turns a rates table into a map, which
 * AddCurrencyColumns later looks up by date to express each price in four currencies, so the fill
 * has to come first. The two area tools share AddAreaColumn and need no map. The tools that add
 * columns refuse a target that is not editable, and results go through StoreMoney, which leaves a
 * cell untouched when there is nothing worth storing.
 */
#include "table/TableCurrency.h"

#include "base/Strings.h"
#include "table/DataDisplay4Table.h"
#include "table/TableTools.h"

#include <cmath>
#include <cwctype>
#include <string>

namespace
{
constexpr int32_t kFirstId = CDataDisplay4Table::kFirstColumnId;

WString TrimSpace(const WString& text)
{
    // The range is half open. On text that is all white space the first loop brings first up to
    // last, the second does not run, and the result is empty.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(wint_t(text[first])))
        ++first;
    while (last > first && std::iswspace(wint_t(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

WString Without(WString text, const WString& characters)
{
    // Takes out every listed character wherever it stands, not just at the ends.
    std::erase_if(text, [&](WChar c) { return characters.find(c) != WString::npos; });
    return text;
}

// The price text as a number: white space cut, "," and " " removed.
double ReadPrice(const WString& raw)
{
    return StrToDouble(Without(TrimSpace(raw), u", "));
}

bool EqualNoCase(WString a, const WString& b)
{
    // Only a is raised to upper case, so b must already be upper case, as the currency codes
    // passed here are.
    MakeUpper(a);
    return a == b;
}

// The column id at a 1-based display position, or -1 past the header.
int32_t IdAt(CTableToolTarget& target, uint32_t number)
{
    const std::vector<int32_t>& ids = target.State().columnIds;
    if (number < 1 || number > ids.size())
        return -1;
    return ids[number - 1];
}

// Cut down to whole cents, nothing below one cent.
double CutToCents(double value)
{
    // Floor goes towards minus infinity, so -0.001 becomes -0.01; StoreMoney then drops it, as it
    // does any negative value.
    value = std::floor(value * 100.0) / 100.0;
    return std::fabs(value) < 0.01 ? 0.0 : value;
}

void StoreMoney(CTableToolTarget& target, uint32_t row, int32_t id, double value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. A value of 0.007 is also dropped here, although rounding would have made it 0.01.
    if (!(value >= 0.01))
        return;
    const WString text = FormatMoneyValue(value);
    if (!text.empty())
        target.SetRaw(row, id, text);
}
} // namespace

void DateCurrencyMap::Clear()
{
    // The dates hold indexes into the four vectors, so all five are emptied together.
    dates.clear();
    usd.clear();
    eur.clear();
    rur.clear();
    other.clear();
}

DateCurrencyMap& GetDateCurrencyMap()
{
    static DateCurrencyMap map;
    return map;
}

WString FormatMoneyValue(double value)
{
    const double cents = value * 100.0;
    // 2^64: the first value whose whole cents no longer fit.
    if (!std::isfinite(cents) || cents < 0.0 || cents >= 18446744073709551616.0)
        return WString();
    // The conversion truncates and the remainder decides the rounding: 2.999 gives 299.9, then
    // 299, then 300, shown as "3". This also repairs products that land just under a whole cent,
    // such as 0.57 * 100.
    uint64_t whole = uint64_t(cents);
    if (cents - double(whole) >= 0.5 && whole != UINT64_MAX)
        ++whole;
    std::string digits = std::to_string(whole);
    std::string integer;
    std::string fraction;
    // The last two digits are the cents: 1250 splits into "12" and "50". With fewer than three
    // digits the cents are padded on the left, so 5 gives "0" and "05".
    if (digits.size() >= 3)
    {
        integer = digits.substr(0, digits.size() - 2);
        fraction = digits.substr(digits.size() - 2);
    }
    else
    {
        integer = "0";
        fraction = std::string(2 - digits.size(), '0') + digits;
    }
    // Zeros are cut from the fraction alone, so 1000 cents become "10" and not "1".
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = fraction.empty() ? integer : integer + "." + fraction;
    return WString(out.begin(), out.end());
}

bool FillDateCurrencyMap(CTableToolTarget& target, DateCurrencyMap& map, uint32_t date,
                         uint32_t usd, uint32_t eur, uint32_t rur, uint32_t other)
{
    const int32_t ids[5] = {IdAt(target, date), IdAt(target, usd), IdAt(target, eur),
                            IdAt(target, rur), IdAt(target, other)};
    for (const int32_t id : ids)
        if (id < 0)
            return false;
    // Cleared only once all five columns are known, so a refused call keeps the earlier rates.
    map.Clear();
    const uint32_t count = target.GetDataRowCount();
    std::vector<double>* vectors[4] = {&map.usd, &map.eur, &map.rur, &map.other};
    for (std::vector<double>* v : vectors)
        v->reserve(count);
    for (uint32_t row = 0; row < count; ++row)
    {
        // A repeated date keeps its first row; only a new one makes a node.
        map.dates.try_emplace(TrimSpace(target.GetRaw(row, ids[0])), uint32_t(map.usd.size()));
        // ids[0] is the date, hence k + 1. Each row extends all four vectors, even one whose date
        // is repeated, which keeps them equally long and the stored indexes valid. A comma is a
        // grouping mark here: "3,250.5" reads as 3250.5.
        for (int k = 0; k < 4; ++k)
            vectors[k]->push_back(StrToDouble(Without(target.GetRaw(row, ids[k + 1]), u",")));
    }
    return true;
}

bool AddCurrencyColumns(CTableToolTarget& target, const DateCurrencyMap& map, uint32_t date,
                        uint32_t price, uint32_t currency)
{
    const int32_t dateId = IdAt(target, date);
    const int32_t priceId = IdAt(target, price);
    const int32_t currencyId = IdAt(target, currency);
    if (!target.IsEditable() || dateId < 0 || priceId < 0 || currencyId < 0)
        return false;
    // The four columns in one copy of the grid.
    const CTableStructure* table = target.Model().GetTable();
    if (!table)
        return false;
    // Taken before the columns are added: the old column count is the number of the first new
    // column.
    const int32_t first = kFirstId + int32_t(table->getCols());
    if (target.Model().AddColumns(4) != 4)
        return false;
    const int32_t newIds[4] = {first, first + 1, first + 2, first + 3};
    // The vectors are public and could differ in length; an index is used only when all four reach
    // it.
    const size_t length = std::min({map.usd.size(), map.eur.size(), map.rur.size(),
                                    map.other.size()});
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
    {
        const auto found = map.dates.find(TrimSpace(target.GetRaw(row, dateId)));
        if (found == map.dates.end() || found->second >= length)
            continue;
        const size_t index = found->second;
        const double p = ReadPrice(target.GetRaw(row, priceId));
        const WString kind = TrimSpace(target.GetRaw(row, currencyId));
        // Stays 0 for a currency text that matches none of the codes below, and the row's new
        // cells then stay empty.
        double base = 0.0;
        if (EqualNoCase(kind, u"USD"))
            base = p * map.usd[index];
        else if (EqualNoCase(kind, u"EUR"))
            base = p * map.eur[index];
        else if (EqualNoCase(kind, u"RUR"))
            base = p * map.rur[index];
        else if (EqualNoCase(kind, u"BYR"))
            base = p;
        const double rates[4] = {map.usd[index], map.eur[index], map.rur[index],
                                 map.other[index]};
        for (int k = 0; k < 4; ++k)
        {
            // The price goes through the base currency: 100 USD at a rate of 3 is 300, and at a
            // EUR rate of 3.5 that is 85.714, stored as 85.71. A rate of practically zero yields
            // 0, which is not stored, instead of a division.
            const double value = std::fabs(rates[k]) > 1e-7 ? base / rates[k] : 0.0;
            StoreMoney(target, row, newIds[k], CutToCents(value));
        }
    }
    return true;
}

std::optional<double> ReadSquareArea(const WString& text)
{
    const WString trimmed = TrimSpace(text);
    const size_t open = trimmed.find(u'(');
    const size_t close = trimmed.find(u')');
    if (open == WString::npos || close == WString::npos || close < open)
        return std::nullopt;
    WString inside = trimmed.substr(open + 1, close - open - 1);
    if (inside.empty())
        return std::nullopt;
    // Here a comma is the decimal point, unlike in prices and rates: "flat (54,5)" gives 54.5.
    for (WChar& c : inside)
        if (c == u',')
            c = u'.';
    return StrToDouble(inside);
}

namespace
{
// Adds a column and stores, for every data row with an area in the square
// column, the value `value(row, area)` as money.
template <typename Value>
bool AddAreaColumn(CTableToolTarget& target, int32_t squareId, Value value)
{
    // A position past the header arrives as -1 and is refused before any column is added.
    if (!target.IsEditable() || squareId < 0)
        return false;
    const int32_t added = target.Model().AddColumn();
    if (added < 0)
        return false;
    const int32_t id = kFirstId + added;
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
    {
        const std::optional<double> area = ReadSquareArea(target.GetRaw(row, squareId));
        // The value is not cut to cents first, so FormatMoneyValue rounds it, unlike the currency
        // columns.
        if (area)
            StoreMoney(target, row, id, value(row, *area));
    }
    return true;
}
} // namespace

bool AddSquareMetrePriceColumn(CTableToolTarget& target, uint32_t square, uint32_t price)
{
    // Checked here because AddAreaColumn knows only the square column. A price of 109000 with an
    // area of 54.5 gives 2000.
    const int32_t priceId = IdAt(target, price);
    if (priceId < 0)
        return false;
    return AddAreaColumn(target, IdAt(target, square), [&](uint32_t row, double area) {
        // An area of 0 would give an unbounded quotient: the cell stays empty.
        return area == 0.0 ? 0.0 : ReadPrice(target.GetRaw(row, priceId)) / area;
    });
}

bool AddSquareMetrePureColumn(CTableToolTarget& target)
{
    return AddAreaColumn(target, target.GetCurrentColumnId(),
                         [](uint32_t, double area) { return area; });
}
