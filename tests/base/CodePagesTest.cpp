/*
 * Checks a sorted table of code pages, the search by text and the keyword groups built on it, and
 * then the converters opened by page number. The groups hold indexes into the entry list, so their
 * contents are read back through GetEntries. Each table entry is also fed to IsCodePageSupported
 * and CodePageConverter::Open, which must agree. The last test selects one page through
 * SetAnsiCodePage, and the byte conversions that follow use that selection without being handed a
 * page.
 */
#include "base/CodePages.h"
#include "base/AnsiCodePage.h"
#include "base/CodePageConverter.h"

#include <gtest/gtest.h>

#include <set>

TEST(CodePages, TableHasEveryEntryInOrder)
{
    const CodePages pages;
    const auto& entries = pages.GetEntries();
    ASSERT_EQ(entries.size(), 152u);
    size_t noName = 0, noAlias = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The bool adds 0 or 1, so the sums count entries with an empty field.
        noName += entries[i].m_strName.empty();
        noAlias += entries[i].m_strAlias.empty();
        EXPECT_FALSE(entries[i].m_strTitle.empty());
        // The first entry has no predecessor, and i - 1 would wrap around for it. The strict
        // comparison refuses duplicate page numbers as well as a wrong order.
        if (i > 0)
        {
            EXPECT_LT(entries[i - 1].m_nCodePage, entries[i].m_nCodePage);
        }
    }
    EXPECT_EQ(noName, 12u);
    // Of 152 entries 89 lack an alias, which leaves 63 that have one; a new entry changes the size
    // and perhaps these two sums.
    EXPECT_EQ(noAlias, 89u);

    struct Case
    {
        uint32_t cp;
        const char16_t* name;
        const char16_t* title;
        const char16_t* alias;
    };
    const Case cases[] = {
        {37, u"IBM037", u"IBM EBCDIC US-Canada", u""},
        {437, u"IBM437", u"OEM United States", u""},
        {709, u"", u"Arabic (ASMO-449+, BCON V4)", u""},
        {720, u"DOS-720", u"Arabic (Transparent ASMO)", u"Arabic (DOS)"},
        {866, u"cp866", u"OEM Russian", u"Cyrillic (DOS)"},
        {874, u"windows-874", u"ANSI/OEM Thai (same as 28605, ISO 8859-15)", u"Thai (Windows)"},
        {1200, u"utf-16", u"Unicode UTF-16, little endian byte order (BMP of ISO 10646)",
         u"available only to managed applications"},
        {1201, u"unicodeFFFE", u"Unicode UTF-16, big endian byte order",
         u"available only to managed applications"},
        {1251, u"windows-1251", u"ANSI Cyrillic", u"Cyrillic (Windows)"},
        {1252, u"windows-1252", u"ANSI Latin 1", u"Western European (Windows)"},
        {12000, u"utf-32", u"Unicode UTF-32, little endian byte order",
         u"available only to managed applications"},
        {20866, u"koi8-r", u"Russian (KOI8-R)", u"Cyrillic (KOI8-R)"},
        {21027, u"", u"(deprecated)", u""},
        {28591, u"iso-8859-1", u"ISO 8859-1 Latin 1", u"Western European (ISO)"},
        {54936, u"GB18030", u"Windows XP and later: GB18030 Simplified Chinese (4 byte)",
         u"Chinese Simplified (GB18030)"},
        {65000, u"utf-7", u"Unicode (UTF-7)", u""},
        {65001, u"utf-8", u"Unicode (UTF-8)", u""},
    };
    for (const auto& c : cases)
    {
        const Descr4CP* e = nullptr;
        for (const auto& entry : entries)
            if (entry.m_nCodePage == c.cp)
                e = &entry;
        // ASSERT leaves the test here, so the lines below never go through a null pointer.
        ASSERT_NE(e, nullptr) << c.cp;
        EXPECT_EQ(e->m_strName, c.name) << c.cp;
        EXPECT_EQ(e->m_strTitle, c.title) << c.cp;
        EXPECT_EQ(e->m_strAlias, c.alias) << c.cp;
    }
}

// A text matches when it occurs anywhere in an entry's name, title or alias, whatever its case.
// The first hit in table order gives the page number, and 0 means no match. Reordering the table
// would therefore change what an incomplete name finds.
TEST(CodePages, FindByNameIsAContainmentTestInTableOrder)
{
    const CodePages pages;
    struct Case
    {
        const char16_t* name;
        uint32_t cp;
    };
    // "windows-125" is part of several names and gives 1250, the lowest of them. "asmo-449" can
    // hit only the title of 709, whose name and alias are empty, and "cyrillic (dos)" hits the
    // alias of 866. The empty text, though contained in any string, has to give 0.
    const Case cases[] = {
        {u"UTF-8", 65001},
        {u"koi8-r", 20866},
        {u"iso-8859-1", 28591},
        {u"euc-jp", 20932},
        {u"", 0},
        {u"cp1251", 0},
        {u"asmo-449", 709},
        {u"windows-125", 1250},
        {u"WINDOWS-1251", 1251},
        {u"shift_jis", 932},
        {u"gb18030", 54936},
        {u"cyrillic (dos)", 866},
        {u"no such charset", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pages.FindByName(c.name), c.cp) << c.cp;
}

// Each keyword maps to ascending indexes into the entry list, not to page numbers. One entry may
// sit in several groups.
TEST(CodePages, GroupsByKeyword)
{
    const CodePages pages;
    const auto& groups = pages.GetGroups();
    const std::pair<const char16_t*, size_t> counts[] = {
        {u"7-bit)", 5},    {u"Arabic", 9},    {u"Baltic", 3},    {u"Chinese", 16},
        {u"Cyrillic", 9},  {u"DOS)", 13},     {u"Denmark", 2},   {u"Finland", 2},
        {u"France", 2},    {u"Germany", 2},   {u"Greek", 7},     {u"Hebrew", 6},
        {u"Icelandic", 4}, {u"Italy", 2},     {u"Japanese", 11}, {u"Korean", 8},
        {u"Latin", 15},    {u"Mac)", 16},     {u"Taiwan", 7},    {u"Turkish", 6},
        {u"US-Canada", 4}, {u"Ukrainian", 2}, {u"Windows)", 10},
    };
    ASSERT_EQ(groups.size(), 23u);
    for (const auto& [keyword, count] : counts)
    {
        auto it = groups.find(keyword);
        // Without this stop a missing keyword would make the next line read through end().
        ASSERT_NE(it, groups.end());
        // A failure shows the length of the keyword, for example 8 for "Windows)".
        EXPECT_EQ(it->second.size(), count) << std::u16string(keyword).size();
        EXPECT_TRUE(std::is_sorted(it->second.begin(), it->second.end()));
    }
    // Turns a group's indexes into page numbers. An unknown keyword makes at() throw, which fails
    // the test.
    auto numbers = [&](const char16_t* keyword)
    {
        std::vector<uint32_t> cps;
        for (uint32_t i : groups.at(keyword))
            cps.push_back(pages.GetEntries()[i].m_nCodePage);
        return cps;
    };
    // The indexes rise and so do the page numbers in the table, hence the ascending list.
    EXPECT_EQ(numbers(u"US-Canada"), (std::vector<uint32_t>{37, 1140, 50931, 50937}));
    const auto dos = numbers(u"DOS)");
    const auto cyrillic = numbers(u"Cyrillic");
    // The alias of 866 is "Cyrillic (DOS)", which holds both keywords, so the page must appear in
    // both groups.
    EXPECT_NE(std::find(dos.begin(), dos.end(), 866u), dos.end());
    EXPECT_NE(std::find(cyrillic.begin(), cyrillic.end(), 866u), cyrillic.end());
}

TEST(CodePages, ConverterTableNamesOnlyConvertersThatExist)
{
    const CodePages pages;
    size_t supported = 0;
    for (const auto& e : pages.GetEntries())
    {
        // A fresh converter for each page keeps an earlier Open from affecting the result.
        CodePageConverter conv;
        const bool listed = IsCodePageSupported(e.m_nCodePage);
        EXPECT_EQ(conv.Open(e.m_nCodePage), listed) << e.m_nCodePage;
        supported += listed;
    }
    EXPECT_GT(supported, 100u);
    // 709 and 21027 are in the table all the same: an entry there does not promise a converter.
    for (uint32_t unsupported : {709u, 1361u, 10001u, 20105u, 21027u, 29001u, 50931u, 1u, 9999u})
    {
        EXPECT_FALSE(IsCodePageSupported(unsupported)) << unsupported;
        CodePageConverter conv;
        EXPECT_FALSE(conv.Open(unsupported));
        WString out;
        // After a failed Open a conversion has to report failure too.
        EXPECT_FALSE(conv.ToWide("abc", out));
    }
}

TEST(CodePages, ConvertsWithSubstitutionsBothWays)
{
    struct Case
    {
        uint32_t cp;
        std::string bytes;
        WString text;
    };
    // The same Russian word has different bytes in 1251, 866 and 20866. The euro sign is the
    // single byte 80 in 1252 but three bytes in UTF-8, and the two characters for 932 take two
    // bytes each. In page 37 the byte 40 is a blank and C1 is "A".
    const Case roundTrips[] = {
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {866, "\x8F\xE0\xA8\xA2\xA5\xE2", u"Привет"},
        {20866, "\xF0\xD2\xC9\xD7\xC5\xD4", u"Привет"},
        {1252, "caf\xE9 \x80", u"café €"},
        {932, "\x93\xFA\x96\x7B", u"日本"},
        {65001, "\xE2\x82\xAC", u"€"},
        {37, "\xC1\xC2\x40\xF1", u"AB 1"},
    };
    for (const auto& c : roundTrips)
    {
        CodePageConverter conv;
        ASSERT_TRUE(conv.Open(c.cp));
        WString wide;
        ASSERT_TRUE(conv.ToWide(c.bytes, wide));
        EXPECT_EQ(wide, c.text) << c.cp;
        std::string narrow;
        // This starts from the expected text and not from the result of ToWide, so an error in one
        // direction cannot cancel one in the other.
        ASSERT_TRUE(conv.FromWide(c.text, narrow));
        EXPECT_EQ(narrow, c.bytes) << c.cp;
    }

    CodePageConverter w1252;
    ASSERT_TRUE(w1252.Open(1252));
    std::string narrow;
    // A character the page lacks becomes the default character.
    w1252.FromWide(u"a\u0436b", narrow, u'#');
    EXPECT_EQ(narrow, "a#b");
    // A base letter and a combining mark join when the page has the result.
    w1252.FromWide(u"e\u0301 q\u0301", narrow, u'#');
    // "e" and U+0301 become the one byte E9. No composed "q" exists in the page, so the letter
    // stays and the mark alone turns into '#'. The old "a#b" is gone, which shows that FromWide
    // replaces its output.
    EXPECT_EQ(narrow, "\xE9 q#");
    // An undefined byte becomes U+FFFD and the rest still converts.
    WString wide;
    CodePageConverter ascii;
    ASSERT_TRUE(ascii.Open(20127));
    ascii.ToWide("a\x81z", wide);
    // Page 20127 is 7-bit ASCII, so 81 lies outside it.
    EXPECT_EQ(wide, u"a\uFFFDz");

    CodePageConverter sjis;
    ASSERT_TRUE(sjis.Open(932));
    sjis.ToWide("\x93\xFA\xFF\x96\x7B", wide);
    // FF starts no pair in page 932 and must use up one byte only. If it swallowed 96 as well, the
    // last character would be lost.
    EXPECT_EQ(wide, u"日\uFFFD本");
}

TEST(CodePages, AnsiCodePageFindsPagesThroughTheTable)
{
    // KOI8-R is known to the converters only by its table name.
    ASSERT_TRUE(SetAnsiCodePage(20866));
    // In page 1251 the byte C1 would be another letter, so falling back to the usual Cyrillic page
    // would fail here.
    EXPECT_EQ(AnsiByteToWide(0xC1), u'а');
    EXPECT_EQ(WideToAnsiByte(u'Я'), 0xF1);
    ASSERT_TRUE(SetAnsiCodePage(1252));
    EXPECT_FALSE(SetAnsiCodePage(932)); // not single-byte
}
