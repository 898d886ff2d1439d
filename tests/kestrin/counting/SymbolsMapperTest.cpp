/*
 * Checks how mappers turn bytes of text into symbol numbers, from single table lookups up to
 * alphabets built for a query. A mapper rewrites a block in place and remembers between blocks
 * whether it is inside a separator run, so Reset must come between unrelated texts. The factory
 * picks a table by charset name and keeps the mapper it made. For a query, the symbols counted in
 * it become a smaller alphabet, which the manager then joins with another charset's table.
 */
#include "kestrin/counting/SymbolsMapperFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Map shortens n when it drops separators, so the first n bytes of the buffer are the result. It
// overwrites its input, hence the copy.
std::vector<int> MapText(SymbolsMapperI& m, const std::string& text)
{
    std::string buf = text;
    uint32_t n = uint32_t(buf.size());
    m.Map(reinterpret_cast<unsigned char*>(buf.data()), n);
    return std::vector<int>(buf.begin(), buf.begin() + n);
}
} // namespace

TEST(SymbolsMapper, SeparatorRunsByContextAndAcrossBlocks)
{
    DEFAULT m;
    // Comma and space are one separator run and give a single 0. Digits start at 59, so '1'
    // becomes 60.
    EXPECT_EQ(MapText(m, "Ab, 1"), (std::vector<int>{1, 2, 0, 60}));
    m.Reset();
    m.SetContext(1);
    // With context 1 the same run of two keeps both zeros.
    EXPECT_EQ(MapText(m, "Ab, 1"), (std::vector<int>{1, 2, 0, 0, 60}));
    m.Reset();
    m.SetContext(0);
    EXPECT_EQ(MapText(m, "a "), (std::vector<int>{1, 0}));
    EXPECT_EQ(MapText(m, " b"), (std::vector<int>{2})) << "the run carries over";
    m.Reset();
    // Without the earlier block the leading space starts a new run and gives its own 0.
    EXPECT_EQ(MapText(m, " b"), (std::vector<int>{0, 2}));
}

TEST(SymbolsMapper, CharsetSpotChecks)
{
    struct Case
    {
        const char16_t* charset;
        unsigned char byte;
        int symbol;
    };
    // In the default table 0 is the separator, 1 to 26 are the Latin letters without case, 27 to
    // 58 the byte pairs from 0xC0 and 0xE0 up, and 59 to 68 the digits. The É of windows-1252 is
    // 27 + 9 because 0xC9 - 0xC0 = 9.
    const Case cases[] = {
        {u"", 'A', 1},
        {u"", 'z', 26},
        {u"", '0', 59},
        {u"", '9', 68},
        {u"", '-', 0},
        {u"", 0xC0, 27},
        {u"", 0xE0, 27},
        {u"", 0xFF, 58},
        {u"", 0xA8, 0},
        // Cyrillic: А/а, Я/я, Ё/ё, Ukrainian І/і fold to Latin I, Ѕ/ѕ to S
        {u"windows-1251", 0xC0, 27},
        {u"windows-1251", 0xE0, 27},
        {u"windows-1251", 0xDF, 58},
        {u"windows-1251", 0xFF, 58},
        {u"windows-1251", 0xA8, 77},
        {u"windows-1251", 0xB8, 77},
        {u"windows-1251", 0xB2, 9},
        {u"windows-1251", 0xB3, 9},
        {u"windows-1251", 0xBD, 19},
        {u"cp1251", 0xB8, 77},
        // Latin: É/é, Š/š, Ÿ/ÿ, the multiplication sign
        {u"windows-1252", 0xC9, 27 + 9},
        {u"windows-1252", 0xE9, 27 + 9},
        {u"windows-1252", 0x8A, 69},
        {u"windows-1252", 0x9A, 69},
        {u"windows-1252", 0x9F, 50},
        {u"windows-1252", 0xFF, 50},
        {u"windows-1252", 0xD7, 0},
        {u"iso-8859-1", 0xFF, 50},
        {u"iso-8859-1", 0xF7, 0},
        {u"iso-8859-1", 0x8A, 0},
        {u"windows-1250", 0xA3, 74},
        {u"windows-1250", 0xB3, 74},
        {u"windows-1250", 0xFF, 0},
        {u"windows-1250", 0xBC, 50},
        {u"windows-1253", 0xBA, 27},
        {u"windows-1253", 0xD2, 0},
        {u"windows-1253", 0xE0, 72},
        {u"windows-1253", 0xFC, 69},
        {u"Windows-1251", 0xB8, 0}, // names compare exactly: the DEFAULT table
    };
    SymbolsMapperFactory factory;
    for (const Case& c : cases)
        EXPECT_EQ(factory.Get(c.charset)->GetSymbol(c.byte), c.symbol)
            << std::string(c.charset, c.charset + std::char_traits<char16_t>::length(c.charset))
            << " " << int(c.byte);

    struct Count
    {
        const char16_t* charset;
        uint32_t symbols;
    };
    // The count includes the separator: symbols 0 to 68 make 69.
    const Count counts[] = {{u"", 69},
                            {u"iso-8859-1", 69},
                            {u"windows-1252", 72},
                            {u"windows-1250", 78},
                            {u"windows-1251", 81},
                            {u"windows-1253", 73}};
    for (const Count& c : counts)
        EXPECT_EQ(factory.Get(c.charset)->GetSymbolCount(), c.symbols);
}

TEST(SymbolsMapperFactory, CachesByExactName)
{
    SymbolsMapperFactory factory;
    SymbolsMapperI* a = factory.Get(u"windows-1251");
    SymbolsMapperI* b = factory.Get(u"cp1251");
    SymbolsMapperI* c = factory.Get(u"Windows-1251");
    EXPECT_EQ(factory.Get(u"windows-1251"), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::memcmp(a->GetTable(), b->GetTable(), 256), 0);
    DEFAULT plain;
    EXPECT_EQ(std::memcmp(c->GetTable(), plain.GetTable(), 256), 0);
    EXPECT_EQ(a->GetReverseTable()[77], 0xA8) << "the lowest byte of the symbol";

    // The context reaches the mapper already cached as well as one made afterwards.
    factory.SetMapperContext(1);
    EXPECT_EQ(a->GetContext(), 1u);
    EXPECT_EQ(factory.Get(u"koi8-r")->GetContext(), 1u);
}

TEST(SymbolsMapper, QueryMapperAndComposition)
{
    DEFAULT input;
    std::string query = "aab";
    // For "aab" the symbols are 1, 1, 2, so counts[1] is 2 and counts[2] is 1. In the target the
    // two query letters get 1 and 2, and the other letters and digits tried share 3.
    uint32_t counts[256] = {};
    for (int s : MapText(input, query))
        ++counts[s];
    DynamicMapperManager manager;
    std::unique_ptr<DynamicMapper> target(manager.MakeDynamic());
    BuildQueryMapper(*target, counts, input);
    EXPECT_EQ(target->GetSymbol('a'), 1);
    EXPECT_EQ(target->GetSymbol('A'), 1);
    EXPECT_EQ(target->GetSymbol('b'), 2);
    for (int other : {int('c'), int('Z'), int('7'), 0xE0})
        EXPECT_EQ(target->GetSymbol((unsigned char)other), 3) << other;
    EXPECT_EQ(target->GetSymbol(' '), 0);

    // A windows-1251 block goes through the query's alphabet in one lookup.
    SymbolsMapperFactory factory;
    SymbolsMapperI* cyr = factory.Get(u"windows-1251");
    // 0xC0 is symbol 27 in both alphabets and is not in the query, so it becomes 3.
    SymbolsMapperI* composed = manager.GetComposed(u"windows-1251", target.get(), &input, cyr);
    EXPECT_EQ(manager.GetComposed(u"windows-1251", target.get(), &input, cyr), composed);
    EXPECT_EQ(composed->GetSymbol('A'), 1);
    EXPECT_EQ(composed->GetSymbol('B'), 2);
    EXPECT_EQ(composed->GetSymbol(0xC0), 3);
    EXPECT_EQ(composed->GetSymbol(0xB8), 0) << "ё has no representative in the input page";
    EXPECT_EQ(composed->GetSymbol(','), 0);
}
