#include "base/OneLineText.h"
#include "base/Strings.h"
#include "base/AnsiCodePage.h"
#include "base/CharClasses.h"
#include "base/CodePageConverter.h"
#include "base/UnicodeLibrary.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

TEST(Strings, NumbersToText)
{
    EXPECT_EQ(IntToStr(-2147483647 - 1), u"-2147483648");
    EXPECT_EQ(UIntToStr(4294967295u), u"4294967295");
    EXPECT_EQ(UInt64ToStr(18446744073709551615ull), u"18446744073709551615");
    EXPECT_EQ(UInt64ToHexStr(0xABCDEF0123ull), u"abcdef0123");
    EXPECT_EQ(UInt64ToHexStr(0), u"0");
    EXPECT_EQ(DoubleToStr(2.5), u"2.500000");
    EXPECT_EQ(DoubleToStr(-0.125), u"-0.125000");
}

TEST(Strings, TextToNumbersAndFailureValues)
{
    struct Case
    {
        const char16_t* text;
        int32_t asInt;
        uint32_t asUInt;
        uint64_t asUInt64;
        uint64_t asHex;
        double asDouble;
    };
    const Case cases[] = {
        {u"", 0x7FFFFFFF, 0xFFFFFFFFu, 0, 0, 0.0},
        {u"abc", 0x7FFFFFFF, 0xFFFFFFFFu, 0, 0xABC, 0.0},
        {u"  42xyz", 42, 42, 42, 0x42, 42.0},
        {u"-1", -1, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, -1.0},
        {u"+7", 7, 7, 7, 7, 7.0},
        {u"1,5", 1, 1, 1, 0x1, 1.0},
        {u"4294967295", -1, 0xFFFFFFFFu, 4294967295ull, 0x4294967295ull, 4294967295.0},
        // Out of the 32-bit range: the low 32 bits of the value.
        {u"4294967296", 0, 0, 4294967296ull, 0x4294967296ull, 4294967296.0},
        {u"2147483648", -2147483647 - 1, 0x80000000u, 2147483648ull, 0x2147483648ull, 2147483648.0},
        // Past 32 bits: the low 32 bits; past 64 bits: saturation.
        {u"99999999999999999999999", -159383553, 4135583743u, 0xFFFFFFFFFFFFFFFFull,
         0xFFFFFFFFFFFFFFFFull, 1e23},
        {u"0x1F", 0, 0, 0, 0x1F, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(StrToInt(c.text), c.asInt);
        EXPECT_EQ(StrToUInt(c.text), c.asUInt);
        EXPECT_EQ(StrToUInt64(c.text), c.asUInt64);
        EXPECT_EQ(HexStrToUInt64(c.text), c.asHex);
        EXPECT_DOUBLE_EQ(StrToDouble(c.text), c.asDouble);
    }
}

TEST(Strings, FormatByteSize)
{
    const std::pair<uint64_t, const char16_t*> cases[] = {
        {0, u"0"},
        {1000, u"1,000"},
        {1023, u"1,023"},
        {1024, u"1 KB"},
        {1126, u"1.09 KB"},
        {1536, u"1.5 KB"},
        {1048575, u"1,023.99 KB"},
        {1048576, u"1 MB"},
        {1101005, u"1.05 MB"},
        {(1ull << 30) - 1, u"1,023.99 MB"},
        {1ull << 30, u"1 GB"},
        {5000000000ull, u"4.65 GB"},
        {1ull << 40, u"1,024 GB"},
        {0xFFFFFFFFFFFFFFFEull, u"17,179,869,183.99 GB"},
        {0xFFFFFFFFFFFFFFFFull, u""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatByteSize(value), text) << value;
}

TEST(Strings, ParseSizeWithUnit)
{
    const std::pair<const char16_t*, uint64_t> cases[] = {
        {u"10", 10},
        {u"10K", 10240},
        {u"10 K", 10240},
        {u"10 KB", 10240},
        {u"2 M", 2097152},
        {u"10 k", 10},
        {u"5 G", 5368709120ull},
        {u"7x", 7},
        {u"K", 0},
        {u"", 0},
        {u"1.5G", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseSizeWithUnit(text), value);
}

TEST(Strings, TrimReplaceJoin)
{
    WString s = u" \t\r\n ";
    Trim(s);
    EXPECT_EQ(s, u" \t\r\n "); // only blanks: unchanged
    s = u"  two words \n";
    Trim(s);
    EXPECT_EQ(s, u"two words");
    // Trim's blanks are the six a formatted scan skips, no other space.
    for (WChar c : WString(u" \t\n\v\f\r"))
        EXPECT_TRUE(IsScanSpace(c)) << int(c);
    for (WChar c : WString(u"x\u0085\u00A0\u2028\u3000"))
        EXPECT_FALSE(IsScanSpace(c)) << int(c);
    s = u"\u00A0word\u00A0";
    Trim(s);
    EXPECT_EQ(s, u"\u00A0word\u00A0");

    s = u"aaaa";
    EXPECT_EQ(ReplaceAll(s, u"aa", u"a"), 2u);
    EXPECT_EQ(s, u"aa");
    s = u"abc";
    EXPECT_EQ(ReplaceAll(s, u"", u"x"), 0u);
    EXPECT_EQ(s, u"abc");
    s = u"a.b";
    EXPECT_EQ(ReplaceAll(s, u".", u".."), 1u); // the replacement is not scanned again
    EXPECT_EQ(s, u"a..b");
    std::string n = "x--x";
    EXPECT_EQ(ReplaceAllA(n, "-", "+"), 2u);
    EXPECT_EQ(ReplaceChar(s, u'.', u'/'), 2u);

    EXPECT_EQ(JoinWithSemicolons({u"a", u"b"}), u"a;b");
    EXPECT_EQ(JoinWithSemicolons({u""}), u"");
    EXPECT_EQ(JoinWithSemicolons({}), u"");
    EXPECT_EQ(JoinTwoWithSemicolons({u"a"}, {u"b", u"c"}), u"a;b;c");

    // Control characters as their escapes; the rest as it was.
    EXPECT_EQ(OneLineText(u"new\nline\r\tend\x7f\x1b"), u"new\\nline\\r\\tend\\x7F\\x1B");
    EXPECT_EQ(OneLineText(u"\n"), u"\\n");
    EXPECT_EQ(OneLineText(u"plain \u00e9 back\\slash"), u"plain \u00e9 back\\slash");
    EXPECT_EQ(OneLineText(u""), u"");
}

TEST(Strings, TokensAndFields)
{
    struct Case
    {
        const char16_t* text;
        bool fields;
        std::vector<WString> expected;
    };
    const Case cases[] = {
        {u";;a;;b;;", false, {u"a", u"b", u""}},
        {u"a;;b", true, {u"a", u"", u"b"}},
        {u"a;b;;", true, {u"a", u"b", u""}},
        {u";a", true, {u"", u"a"}},
        {u";;;", true, {u""}},
        {u"", true, {u""}},
    };
    for (const auto& c : cases)
    {
        const WString text = c.text;
        size_t pos = 0;
        std::vector<WString> got;
        do
            got.push_back(c.fields ? GetNextField(text, pos, u";") : GetNextToken(text, pos, u";"));
        while (pos < text.size());
        if (!c.fields && !got.back().empty())
            got.push_back(GetNextToken(text, pos, u";"));
        EXPECT_EQ(got, c.expected) << std::string(text.begin(), text.end());
        EXPECT_EQ(pos, text.size());
    }
    std::vector<WString> words;
    SplitByWhitespace(u"\t one  two\nthree ", words);
    EXPECT_EQ(words, (std::vector<WString>{u"one", u"two", u"three"}));
}

TEST(Strings, Hexadecimal)
{
    WString s = u"AZ";
    ToHexString(s);
    EXPECT_EQ(s, u"415A");
    s = u"41004";
    FromHexString(s);
    EXPECT_EQ(s, u"A @");
    s = u"4G";
    FromHexString(s); // G reads as 0
    EXPECT_EQ(s, u"@");

    uint16_t buf[4] = {7, 7, 7, 7};
    size_t size = 1;
    EXPECT_FALSE(HexStrToBytes(u"4142", buf, size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(buf[0], 7);
    size = 4;
    EXPECT_TRUE(HexStrToBytes(u"00fF1", buf, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_EQ(buf[2], 0x10);

    WChar c = u'x';
    NormalizeHexDigit(c);
    EXPECT_EQ(c, u'0');
    c = u'e';
    NormalizeHexDigit(c);
    EXPECT_EQ(c, u'e');
    WString thousands = u"1234567";
    InsertThousandsSeparators(thousands);
    EXPECT_EQ(thousands, u"1,234,567");

    // Bytes of a message or a clipboard text read as their digits' values;
    // a byte above 0x7F is no digit, whatever the sign of char.
    const struct
    {
        char c;
        int value;
    } digits[] = {{'0', 0},  {'9', 9},  {'a', 10},  {'F', 15},        {'g', -1},
                  {'/', -1}, {':', -1}, {'\0', -1}, {char(0xC6), -1}, {char(0xE6), -1}};
    for (const auto& d : digits)
    {
        EXPECT_EQ(HexValue(d.c), d.value) << int(uint8_t(d.c));
        EXPECT_EQ(HexValue(WChar(uint8_t(d.c))), d.value) << int(uint8_t(d.c));
    }
    // A byte's value as a wide character is its code, never a digit's:
    // U+FF16 (fullwidth six) is no digit.
    EXPECT_EQ(HexValue(WChar(0xFF16)), -1);
}

TEST(Strings, CaseFoldingKeepsLength)
{
    WString s = u"ПРИВЕТ Straße ÀÉÎ İ ǅ";
    const size_t len = s.size();
    MakeLower(s);
    EXPECT_EQ(s.size(), len);
    EXPECT_EQ(s.substr(0, 6), u"привет");
    EXPECT_EQ(s.substr(14, 3), u"àéî");
    MakeUpper(s);
    EXPECT_EQ(s.substr(0, 6), u"ПРИВЕТ");
    EXPECT_EQ(s.size(), len);

    // Lone surrogates and NUL pass through.
    WString odd = {u'A', 0xD800, u'\0', 0xDC80, u'Б'};
    MakeLower(odd);
    EXPECT_EQ(odd, (WString{u'a', 0xD800, u'\0', 0xDC80, u'б'}));
}

// Long buffers fold in runs: ASCII runs, runs with other letters and the
// short tail all fold as each character alone does.
TEST(Strings, LongBuffersFoldLikeEachCharacter)
{
    WString s;
    for (int k = 0; k < 200; ++k)
        s += k % 37 == 5 ? u"\u0416" : (k % 3 ? u"Az@[`{" : u"Q");
    WString expected = s;
    for (WChar& c : expected)
        c = ToLowerChar(c);
    for (size_t offset : {0, 1, 31, 33})
    {
        WString part = s.substr(offset);
        MakeLower(part);
        EXPECT_EQ(part, expected.substr(offset)) << offset;
    }
}

// The folding tables hold every code unit's simple mapping (those that map
// outside the basic plane stay themselves), whichever way they are built.
TEST(Strings, CaseTablesFollowEveryMapping)
{
    const IcuApi* icu = LoadIcuApi();
    ASSERT_NE(icu, nullptr);
    for (uint32_t c = 0; c < 65536; ++c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
        {
            ASSERT_EQ(ToLowerChar(WChar(c)), WChar(c)) << c;
            ASSERT_EQ(ToUpperChar(WChar(c)), WChar(c)) << c;
            continue;
        }
        const UChar32 l = icu->u_tolower(UChar32(c)), u = icu->u_toupper(UChar32(c));
        ASSERT_EQ(ToLowerChar(WChar(c)), WChar(l <= 0xFFFF ? l : c)) << c;
        ASSERT_EQ(ToUpperChar(WChar(c)), WChar(u <= 0xFFFF ? u : c)) << c;
    }
}

// The word and digit tables are made when the program is built; they must
// answer what the ICU the program runs with answers, for every code unit
// (lone surrogates are never word characters), and code points beyond the
// plane are asked of ICU itself.
TEST(Strings, WordClassesFollowUnicode)
{
    const IcuApi* icu = LoadIcuApi();
    ASSERT_NE(icu, nullptr);
    for (uint32_t c = 0; c < 65536; ++c)
    {
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const auto cp = UChar32(c);
        const bool digit = !surrogate && icu->u_isdigit(cp);
        const bool alnum = !surrogate && (icu->u_isalpha(cp) || digit);
        ASSERT_EQ(IsDigitW(WChar(c)), digit) << c;
        ASSERT_EQ(IsAlnumW(WChar(c)), alnum) << c;
        ASSERT_EQ(IsAlnumCodePoint(c), alnum) << c;
    }
    for (uint32_t c : {0x10400u, 0x1D7CEu, 0x1F600u, 0x20000u, 0x10FFFFu, 0x110000u})
        EXPECT_EQ(IsAlnumCodePoint(c),
                  c <= 0x10FFFF && (icu->u_isalpha(UChar32(c)) || icu->u_isdigit(UChar32(c))))
            << c;
}

// windows-1252 comes built in; its bytes must read as the page's converter
// reads them, save that the tables take ICU's substitution character for an
// undefined byte.
TEST(Strings, BuiltInDefaultPageReadsAsTheConverter)
{
    const SingleByteTables* tables = GetSingleByteTables(1252);
    ASSERT_NE(tables, nullptr);
    CodePageConverter converter;
    ASSERT_TRUE(converter.Open(1252));
    for (unsigned b = 0; b < 256; ++b)
    {
        WString wide;
        ASSERT_TRUE(converter.ToWide(std::string(1, char(b)), wide)) << b;
        ASSERT_EQ(wide.size(), 1u) << b;
        const WChar expected = (wide[0] == 0x1A && b != 0x1A) ? WChar(0xFFFD) : wide[0];
        EXPECT_EQ(tables->toWide[b], expected) << b;
    }
    EXPECT_EQ(tables->toWide[0x80], u'€');
    EXPECT_EQ(tables->toWide[0xC9], u'É');
    EXPECT_EQ(tables->lower[0xC9], 0xE9);
}

TEST(Strings, NarrowFoldingFollowsAnsiCodePage)
{
    ASSERT_TRUE(SetAnsiCodePage(1251));
    std::string s = "\xCF\xD0\xC8\xC2\xC5\xD2 ABC"; // "ПРИВЕТ ABC" in 1251
    MakeLowerA(s);
    EXPECT_EQ(s, "\xEF\xF0\xE8\xE2\xE5\xF2 abc");
    ASSERT_TRUE(SetAnsiCodePage(1252));
    s = "\xC9T\xC9";
    MakeLowerA(s);
    EXPECT_EQ(s, "\xE9t\xE9");
    EXPECT_EQ(AnsiByteToWide(0x80), u'€');
    EXPECT_EQ(WideToAnsiByte(u'Ж'), '?');
    EXPECT_FALSE(SetAnsiCodePage(65001)); // not a single-byte page
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
}

TEST(Strings, Collation)
{
    EXPECT_LT(CompareCollate(u"apple", u"Banana"), 0);
    EXPECT_NE(CompareCollate(u"a", u"A"), 0);
    EXPECT_EQ(CompareNoCase(u"HeLLo", u"hello"), 0);
    EXPECT_LT(CompareNoCasePtr(nullptr, u""), 0);
    EXPECT_GT(CompareNoCasePtr(u"", nullptr), 0);
    EXPECT_EQ(CompareNoCasePtr(nullptr, nullptr), 0);
}

TEST(Strings, NoCaseSortKeysOrderAsTheComparison)
{
    // Names a folder may hold: case and accent variants, digits, marks,
    // controls, a lone surrogate, characters outside the BMP, long runs.
    const WString unpaired(1, WChar(0xD800));
    const std::vector<WString> names = {
        u"",
        u"a",
        u"A",
        u"á",
        u"Á",
        u"ä",
        u"ß",
        u"ss",
        u"SS",
        u"f10",
        u"f9",
        u"F10",
        u"f 1",
        u"f\t1",
        u"f\n1",
        u".hidden",
        u"-dash",
        u"_under",
        u"name.TXT",
        u"name.txt",
        u"name.txt ",
        u"日本語",
        u"ｆｕｌｌ",
        u"€",
        u"\U0001F600",
        unpaired,
        u"x" + unpaired,
        u"a\\b",
        u"a:b",
        u"ǅ",
        u"ﬁ",
        u"fi",
        u"İ",
        u"i",
        u"ı",
        u"I",
        WString(300, u'z'),
        WString(300, u'Z'),
        WString(299, u'z') + u"y",
    };
    std::vector<uint8_t> keys;
    std::vector<size_t> at;
    for (const WString& n : names)
        at.push_back(AppendNoCaseSortKey(n.c_str(), keys));
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j)
        {
            const int byKey = std::strcmp(reinterpret_cast<const char*>(&keys[at[i]]),
                                          reinterpret_cast<const char*>(&keys[at[j]]));
            EXPECT_EQ((byKey > 0) - (byKey < 0),
                      CompareNoCasePtr(names[i].c_str(), names[j].c_str()))
                << i << " " << j;
        }
}

namespace strings_test
{
// The keys AppendNoCaseSortKeys makes of names, and strcmp's sign for two of
// them (by index).
struct SortKeys
{
    explicit SortKeys(const std::vector<WString>& names) : at(names.size())
    {
        std::vector<const WChar*> texts;
        for (const WString& n : names)
            texts.push_back(n.c_str());
        AppendNoCaseSortKeys(texts.data(), texts.size(), keys, at.data());
    }
    int Compare(size_t i, size_t j) const
    {
        const int byKey = std::strcmp(reinterpret_cast<const char*>(&keys[at[i]]),
                                      reinterpret_cast<const char*>(&keys[at[j]]));
        return (byKey > 0) - (byKey < 0);
    }

    std::vector<uint8_t> keys;
    std::vector<size_t> at;
};

// The keys' order checked against CompareNoCasePtr (ICU) for every pair.
void ExpectKeysOrderAsTheComparison(const std::vector<WString>& names)
{
    const SortKeys keys(names);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j)
            ASSERT_EQ(keys.Compare(i, j), CompareNoCasePtr(names[i].c_str(), names[j].c_str()))
                << "\"" << WideToUtf8(names[i]) << "\" against \"" << WideToUtf8(names[j]) << "\"";
}
} // namespace strings_test
using namespace strings_test;

// A folder of printable ASCII names sorts by the built-in table, without
// ICU: the order must be ICU's own, punctuation, digits, case and prefixes
// included; a name outside ASCII sends the whole folder through ICU.
TEST(Strings, AsciiNamesSortWithoutIcuInIcusOrder)
{
    std::vector<WString> names = {
        u"",          u" ",         u"a",       u"A",           u"a b",
        u"a-b",       u"a_b",       u"a.b",     u"a,b",         u"a;b",
        u"a!b",       u"a'b",       u"a(b)",    u"a[b]",        u"a{b}",
        u"a@b",       u"a*b",       u"a/b",     u"a\\b",        u"a&b",
        u"a#b",       u"a%b",       u"a`b",     u"a^b",         u"a+b",
        u"a<b",       u"a=b",       u"a>b",     u"a|b",         u"a~b",
        u"a$b",       u"a0b",       u"a9b",     u"ab",          u"aB",
        u"abc",       u"f10",       u"f9",      u"F10",         u"f 1",
        u".hidden",   u"-dash",     u"_under",  u"name.TXT",    u"name.txt",
        u"name.txt ", u"Readme.md", u"big.bin", u"big.bin.tmp", u"big-bin",
        u"z",         u"Z0",        u"zz",
    };
    ExpectKeysOrderAsTheComparison(names);
    // Random names of the printable characters, close to each other.
    std::mt19937 random(3);
    const WString alphabet = u" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~bB";
    for (int i = 0; i < 200; ++i)
    {
        WString name(random() % 6, u' ');
        for (WChar& c : name)
            c = alphabet[random() % alphabet.size()];
        names.push_back(name);
    }
    ExpectKeysOrderAsTheComparison(names);
    names.push_back(u"é");
    names.push_back(u"a\tb");
    ExpectKeysOrderAsTheComparison(names);
}

// A language whose order of ASCII names is its own is collated by ICU: in
// Czech "ch" comes after "h", in Lithuanian "y" beside "i".
TEST(Strings, OtherLanguagesSortAsciiNamesByTheirOwnOrder)
{
    struct Case
    {
        const char* language;
        std::vector<WString> sorted;
    };
    const Case cases[] = {
        {"cs", {u"d", u"h", u"ch", u"i"}},
        {"lt", {u"h", u"i", u"y", u"j"}},
        {"en_US", {u"ch", u"d", u"h", u"i", u"j", u"y"}},
    };
    for (const Case& c : cases)
    {
        SetCollationLanguage(c.language);
        std::vector<WString> names(c.sorted.rbegin(), c.sorted.rend());
        const SortKeys keys(names);
        std::vector<size_t> order(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return keys.Compare(a, b) < 0; });
        std::vector<WString> sorted;
        for (size_t i : order)
            sorted.push_back(names[i]);
        EXPECT_EQ(sorted, c.sorted) << c.language;
    }
    SetCollationLanguage("en");
}
