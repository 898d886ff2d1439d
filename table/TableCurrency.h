// The price-list tools of the table view: a map of exchange rates by date
// read from a rates table, prices expressed in four currencies through it,
// and prices per square metre from an area written in parentheses
// ("flat (54,5)").
//
// Column numbers are 1-based display positions, as the dialogs ask them.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class CTableToolTarget;

// Rates by date: the first rates row of each date text (compared exactly)
// gives its index into the four rate vectors, which every rates row extends.
// Rates are units of the base currency ("BYR") per unit of USD, EUR, RUR and
// a fifth currency.
struct DateCurrencyMap
{
    std::map<WString, uint32_t> dates;
    std::vector<double> usd;
    std::vector<double> eur;
    std::vector<double> rur;
    std::vector<double> other;

    void Clear();
    bool IsEmpty() const { return dates.empty(); }
};

// The one map of the program run, shared by every table view (UI thread).
DateCurrencyMap& GetDateCurrencyMap();

// A money value with at most two decimals, rounded half up, trailing zero
// cents cut ("12.5", "12", "0.05"). Empty for a value that is negative, not
// finite or too large for whole cents in 64 bits.
WString FormatMoneyValue(double value);

// Fills the map from the data rows (columns date, usd, eur, rur, other). A
// column past the header ends it with the map unchanged: false.
bool FillDateCurrencyMap(CTableToolTarget& target, DateCurrencyMap& map, uint32_t date,
                         uint32_t usd, uint32_t eur, uint32_t rur, uint32_t other);

// Adds four columns with each row's price (in the row's currency, on the
// row's date) in USD, EUR, RUR and the fifth currency, cut down to whole
// cents. False, adding nothing, when a column is past the header.
bool AddCurrencyColumns(CTableToolTarget& target, const DateCurrencyMap& map, uint32_t date,
                        uint32_t price, uint32_t currency);

// The area in the first "(...)" of a text ("," read as a decimal point);
// nothing without such parentheses or text between them.
std::optional<double> ReadSquareArea(const WString& text);

// Adds a column with price / area of each row (an area of 0 leaves the
// cell empty). False, adding nothing, when a column is past the header.
bool AddSquareMetrePriceColumn(CTableToolTarget& target, uint32_t square, uint32_t price);
// Adds a column with the area of the current column's text.
bool AddSquareMetrePureColumn(CTableToolTarget& target);
