/*
 * Holds a constant table of code pages and serves two kinds of lookup from it. Constructing a
 * CodePages copies the rows into entries and then sorts the entries' positions into keyword
 * groups, an entry belonging to every group whose keyword it contains. Searching by name walks
 * those entries with a case-blind substring test, the same one that forms the groups. Finding a
 * page's converter name reads the constant table directly and needs no CodePages object, which is
 * how a converter can be opened by number alone.
 */
#include "base/CodePages.h"

#include "base/Strings.h"

#include <iterator>

namespace
{
// One line of the table. The pointers refer to string literals, so rows own nothing, need no
// cleanup and stay valid for the whole run of the program. The rows stand in ascending order of
// the page number and no number occurs twice; the name search depends on this order, because it
// answers with the first row that fits.
struct Row
{
    uint32_t codePage;
    // Empty, not null, for pages without a name, such as 709 or 50229, because the constructor
    // turns it into a string without a test.
    const char16_t* name;
    // Present in every row; for a page without a name it is the main text by which a search can
    // find it.
    const char16_t* title;
    const char16_t* alias; // null: made without a second description
    // Not unique: 50220, 50221 and 50222 share ISO-2022-JP, and 28598 and 38598 share ISO-8859-8,
    // so a page number cannot be derived back from it.
    const char* converter; // null: no converter supports the page
};

// The published code-page identifiers. A description with a second name was
// listed as "description; alias" and is split here.
const Row kRows[] = {
    {37, u"IBM037", u"IBM EBCDIC US-Canada", nullptr, "ibm-37"},
    {437, u"IBM437", u"OEM United States", nullptr, "ibm-437"},
    {500, u"IBM500", u"IBM EBCDIC International", nullptr, "ibm-500"},
    {708, u"ASMO-708", u"Arabic (ASMO 708)", nullptr, "ASMO-708"},
    {709, u"", u"Arabic (ASMO-449+, BCON V4)", nullptr, nullptr},
    {710, u"", u"Arabic - Transparent Arabic", nullptr, nullptr},
    {720, u"DOS-720", u"Arabic (Transparent ASMO)", u"Arabic (DOS)", "ibm-720"},
    {737, u"ibm737", u"OEM Greek (formerly 437G)", u"Greek (DOS)", "ibm-737"},
    {775, u"ibm775", u"OEM Baltic", u"Baltic (DOS)", "ibm-775"},
    {850, u"ibm850", u"OEM Multilingual Latin 1", u"Western European (DOS)", "ibm-850"},
    {852, u"ibm852", u"OEM Latin 2", u"Central European (DOS)", "ibm-852"},
    {855, u"IBM855", u"OEM Cyrillic (primarily Russian)", nullptr, "ibm-855"},
    {857, u"ibm857", u"OEM Turkish", u"Turkish (DOS)", "ibm-857"},
    {858, u"IBM00858", u"OEM Multilingual Latin 1 + Euro symbol", nullptr, "ibm-858"},
    {860, u"IBM860", u"OEM Portuguese", u"Portuguese (DOS)", "ibm-860"},
    {861, u"ibm861", u"OEM Icelandic", u"Icelandic (DOS)", "ibm-861"},
    {862, u"DOS-862", u"OEM Hebrew", u"Hebrew (DOS)", "ibm-862"},
    {863, u"IBM863", u"OEM French Canadian", u"French Canadian (DOS)", "ibm-863"},
    {864, u"IBM864", u"OEM Arabic", u"Arabic (864)", "ibm-864"},
    {865, u"IBM865", u"OEM Nordic", u"Nordic (DOS)", "ibm-865"},
    {866, u"cp866", u"OEM Russian", u"Cyrillic (DOS)", "ibm-866"},
    {869, u"ibm869", u"OEM Modern Greek", u"Greek, Modern (DOS)", "ibm-869"},
    {870, u"IBM870", u"IBM EBCDIC Multilingual/ROECE (Latin 2)", u"IBM EBCDIC Multilingual Latin 2",
     "ibm-870"},
    {874, u"windows-874", u"ANSI/OEM Thai (same as 28605, ISO 8859-15)", u"Thai (Windows)",
     "windows-874"},
    {875, u"cp875", u"IBM EBCDIC Greek Modern", nullptr, "ibm-875"},
    {932, u"shift_jis", u"ANSI/OEM Japanese", u"Japanese (Shift-JIS)", "windows-932"},
    {936, u"gb2312", u"ANSI/OEM Simplified Chinese (PRC, Singapore)",
     u"Chinese Simplified (GB2312)", "windows-936"},
    {949, u"ks_c_5601-1987", u"ANSI/OEM Korean (Unified Hangul Code)", nullptr, "windows-949"},
    {950, u"big5", u"ANSI/OEM Traditional Chinese (Taiwan; Hong Kong SAR, PRC)",
     u"Chinese Traditional (Big5)", "windows-950"},
    {1026, u"IBM1026", u"IBM EBCDIC Turkish (Latin 5)", nullptr, "ibm-1026"},
    {1047, u"IBM01047", u"IBM EBCDIC Latin 1/Open System", nullptr, "ibm-1047"},
    {1140, u"IBM01140", u"IBM EBCDIC US-Canada (037 + Euro symbol)", u"IBM EBCDIC (US-Canada-Euro)",
     "ibm-1140"},
    {1141, u"IBM01141", u"IBM EBCDIC Germany (20273 + Euro symbol)", u"IBM EBCDIC (Germany-Euro)",
     "ibm-1141"},
    {1142, u"IBM01142", u"IBM EBCDIC Denmark-Norway (20277 + Euro symbol)",
     u"IBM EBCDIC (Denmark-Norway-Euro)", "ibm-1142"},
    {1143, u"IBM01143", u"IBM EBCDIC Finland-Sweden (20278 + Euro symbol)",
     u"IBM EBCDIC (Finland-Sweden-Euro)", "ibm-1143"},
    {1144, u"IBM01144", u"IBM EBCDIC Italy (20280 + Euro symbol)", u"IBM EBCDIC (Italy-Euro)",
     "ibm-1144"},
    {1145, u"IBM01145", u"IBM EBCDIC Latin America-Spain (20284 + Euro symbol)",
     u"IBM EBCDIC (Spain-Euro)", "ibm-1145"},
    {1146, u"IBM01146", u"IBM EBCDIC United Kingdom (20285 + Euro symbol)", u"IBM EBCDIC (UK-Euro)",
     "ibm-1146"},
    {1147, u"IBM01147", u"IBM EBCDIC France (20297 + Euro symbol)", u"IBM EBCDIC (France-Euro)",
     "ibm-1147"},
    {1148, u"IBM01148", u"IBM EBCDIC International (500 + Euro symbol)",
     u"IBM EBCDIC (International-Euro)", "ibm-1148"},
    {1149, u"IBM01149", u"IBM EBCDIC Icelandic (20871 + Euro symbol)",
     u"IBM EBCDIC (Icelandic-Euro)", "ibm-1149"},
    {1200, u"utf-16", u"Unicode UTF-16, little endian byte order (BMP of ISO 10646)",
     u"available only to managed applications", "UTF-16LE"},
    {1201, u"unicodeFFFE", u"Unicode UTF-16, big endian byte order",
     u"available only to managed applications", "UTF-16BE"},
    {1250, u"windows-1250", u"ANSI Central European", u"Central European (Windows)",
     "windows-1250"},
    {1251, u"windows-1251", u"ANSI Cyrillic", u"Cyrillic (Windows)", "windows-1251"},
    {1252, u"windows-1252", u"ANSI Latin 1", u"Western European (Windows)", "windows-1252"},
    {1253, u"windows-1253", u"ANSI Greek", u"Greek (Windows)", "windows-1253"},
    {1254, u"windows-1254", u"ANSI Turkish", u"Turkish (Windows)", "windows-1254"},
    {1255, u"windows-1255", u"ANSI Hebrew", u"Hebrew (Windows)", "windows-1255"},
    {1256, u"windows-1256", u"ANSI Arabic", u"Arabic (Windows)", "windows-1256"},
    {1257, u"windows-1257", u"ANSI Baltic", u"Baltic (Windows)", "windows-1257"},
    {1258, u"windows-1258", u"ANSI/OEM Vietnamese", u"Vietnamese (Windows)", "windows-1258"},
    {1361, u"Johab", u"Korean (Johab)", nullptr, nullptr},
    {10000, u"macintosh", u"MAC Roman", u"Western European (Mac)", "macintosh"},
    {10001, u"x-mac-japanese", u"Japanese (Mac)", nullptr, nullptr},
    {10002, u"x-mac-chinesetrad", u"MAC Traditional Chinese (Big5)", u"Chinese Traditional (Mac)",
     nullptr},
    {10003, u"x-mac-korean", u"Korean (Mac)", nullptr, nullptr},
    {10004, u"x-mac-arabic", u"Arabic (Mac)", nullptr, nullptr},
    {10005, u"x-mac-hebrew", u"Hebrew (Mac)", nullptr, nullptr},
    {10006, u"x-mac-greek", u"Greek (Mac)", nullptr, "x-mac-greek"},
    {10007, u"x-mac-cyrillic", u"Cyrillic (Mac)", nullptr, "x-mac-cyrillic"},
    {10008, u"x-mac-chinesesimp", u"MAC Simplified Chinese (GB 2312)", u"Chinese Simplified (Mac)",
     nullptr},
    {10010, u"x-mac-romanian", u"Romanian (Mac)", nullptr, nullptr},
    {10017, u"x-mac-ukrainian", u"Ukrainian (Mac)", nullptr, nullptr},
    {10021, u"x-mac-thai", u"Thai (Mac)", nullptr, nullptr},
    {10029, u"x-mac-ce", u"MAC Latin 2", u"Central European (Mac)", "x-mac-ce"},
    {10079, u"x-mac-icelandic", u"Icelandic (Mac)", nullptr, nullptr},
    {10081, u"x-mac-turkish", u"Turkish (Mac)", nullptr, "x-mac-turkish"},
    {10082, u"x-mac-croatian", u"Croatian (Mac)", nullptr, nullptr},
    {12000, u"utf-32", u"Unicode UTF-32, little endian byte order",
     u"available only to managed applications", "UTF-32LE"},
    {12001, u"utf-32BE", u"Unicode UTF-32, big endian byte order",
     u"available only to managed applications", "UTF-32BE"},
    {20000, u"x-Chinese_CNS", u"CNS Taiwan", u"Chinese Traditional (CNS)", nullptr},
    {20001, u"x-cp20001", u"TCA Taiwan", nullptr, nullptr},
    {20002, u"x_Chinese-Eten", u"Eten Taiwan", u"Chinese Traditional (Eten)", nullptr},
    {20003, u"x-cp20003", u"IBM5550 Taiwan", nullptr, nullptr},
    {20004, u"x-cp20004", u"TeleText Taiwan", nullptr, nullptr},
    {20005, u"x-cp20005", u"Wang Taiwan", nullptr, nullptr},
    {20105, u"x-IA5", u"IA5 (IRV International Alphabet No. 5, 7-bit)", u"Western European (IA5)",
     nullptr},
    {20106, u"x-IA5-German", u"IA5 German (7-bit)", nullptr, nullptr},
    {20107, u"x-IA5-Swedish", u"IA5 Swedish (7-bit)", nullptr, nullptr},
    {20108, u"x-IA5-Norwegian", u"IA5 Norwegian (7-bit)", nullptr, nullptr},
    {20127, u"us-ascii", u"US-ASCII (7-bit)", nullptr, "US-ASCII"},
    {20261, u"x-cp20261", u"T.61", nullptr, nullptr},
    {20269, u"x-cp20269", u"ISO 6937 Non-Spacing Accent", nullptr, nullptr},
    {20273, u"IBM273", u"IBM EBCDIC Germany", nullptr, "ibm-273"},
    {20277, u"IBM277", u"IBM EBCDIC Denmark-Norway", nullptr, "ibm-277"},
    {20278, u"IBM278", u"IBM EBCDIC Finland-Sweden", nullptr, "ibm-278"},
    {20280, u"IBM280", u"IBM EBCDIC Italy", nullptr, "ibm-280"},
    {20284, u"IBM284", u"IBM EBCDIC Latin America-Spain", nullptr, "ibm-284"},
    {20285, u"IBM285", u"IBM EBCDIC United Kingdom", nullptr, "ibm-285"},
    {20290, u"IBM290", u"IBM EBCDIC Japanese Katakana Extended", nullptr, "ibm-290"},
    {20297, u"IBM297", u"IBM EBCDIC France", nullptr, "ibm-297"},
    {20420, u"IBM420", u"IBM EBCDIC Arabic", nullptr, "ibm-420"},
    {20423, u"IBM423", u"IBM EBCDIC Greek", nullptr, nullptr},
    {20424, u"IBM424", u"IBM EBCDIC Hebrew", nullptr, "ibm-424"},
    {20833, u"x-EBCDIC-KoreanExtended", u"IBM EBCDIC Korean Extended", nullptr, nullptr},
    {20838, u"IBM-Thai", u"IBM EBCDIC Thai", nullptr, "ibm-838"},
    {20866, u"koi8-r", u"Russian (KOI8-R)", u"Cyrillic (KOI8-R)", "KOI8-R"},
    {20871, u"IBM871", u"IBM EBCDIC Icelandic", nullptr, "ibm-871"},
    {20880, u"IBM880", u"IBM EBCDIC Cyrillic Russian", nullptr, nullptr},
    {20905, u"IBM905", u"IBM EBCDIC Turkish", nullptr, nullptr},
    {20924, u"IBM00924", u"IBM EBCDIC Latin 1/Open System (1047 + Euro symbol)", nullptr, nullptr},
    {20932, u"EUC-JP", u"Japanese (JIS 0208-1990 and 0121-1990)", nullptr, "EUC-JP"},
    {20936, u"x-cp20936", u"Simplified Chinese (GB2312)", u"Chinese Simplified (GB2312-80)",
     "GB2312"},
    {20949, u"x-cp20949", u"Korean Wansung", nullptr, "EUC-KR"},
    {21025, u"cp1025", u"IBM EBCDIC Cyrillic Serbian-Bulgarian", nullptr, "ibm-1025"},
    {21027, u"", u"(deprecated)", nullptr, nullptr},
    {21866, u"koi8-u", u"Ukrainian (KOI8-U)", u"Cyrillic (KOI8-U)", "KOI8-U"},
    {28591, u"iso-8859-1", u"ISO 8859-1 Latin 1", u"Western European (ISO)", "ISO-8859-1"},
    {28592, u"iso-8859-2", u"ISO 8859-2 Central European", u"Central European (ISO)", "ISO-8859-2"},
    {28593, u"iso-8859-3", u"ISO 8859-3 Latin 3", nullptr, "ISO-8859-3"},
    {28594, u"iso-8859-4", u"ISO 8859-4 Baltic", nullptr, "ISO-8859-4"},
    {28595, u"iso-8859-5", u"ISO 8859-5 Cyrillic", nullptr, "ISO-8859-5"},
    {28596, u"iso-8859-6", u"ISO 8859-6 Arabic", nullptr, "ISO-8859-6"},
    {28597, u"iso-8859-7", u"ISO 8859-7 Greek", nullptr, "ISO-8859-7"},
    {28598, u"iso-8859-8", u"ISO 8859-8 Hebrew", u"Hebrew (ISO-Visual)", "ISO-8859-8"},
    {28599, u"iso-8859-9", u"ISO 8859-9 Turkish", nullptr, "ISO-8859-9"},
    {28603, u"iso-8859-13", u"ISO 8859-13 Estonian", nullptr, "ISO-8859-13"},
    {28605, u"iso-8859-15", u"ISO 8859-15 Latin 9", nullptr, "ISO-8859-15"},
    {29001, u"x-Europa", u"Europa 3", nullptr, nullptr},
    {38598, u"iso-8859-8-i", u"ISO 8859-8 Hebrew", u"Hebrew (ISO-Logical)", "ISO-8859-8"},
    {50220, u"iso-2022-jp", u"ISO 2022 Japanese with no halfwidth Katakana", u"Japanese (JIS)",
     "ISO-2022-JP"},
    {50221, u"csISO2022JP", u"ISO 2022 Japanese with halfwidth Katakana",
     u"Japanese (JIS-Allow 1 byte Kana)", "ISO-2022-JP"},
    {50222, u"iso-2022-jp", u"ISO 2022 Japanese JIS X 0201-1989",
     u"Japanese (JIS-Allow 1 byte Kana - SO/SI)", "ISO-2022-JP"},
    {50225, u"iso-2022-kr", u"ISO 2022 Korean", nullptr, "ISO-2022-KR"},
    {50227, u"x-cp50227", u"ISO 2022 Simplified Chinese", u"Chinese Simplified (ISO 2022)",
     "ISO-2022-CN"},
    {50229, u"", u"ISO 2022 Traditional Chinese", nullptr, "ISO-2022-CN"},
    {50930, u"", u"EBCDIC Japanese (Katakana) Extended", nullptr, "ibm-930"},
    // ICU serves 931 with the 939 tables, whose single-byte half differs.
    {50931, u"", u"EBCDIC US-Canada and Japanese", nullptr, nullptr},
    {50933, u"", u"EBCDIC Korean Extended and Korean", nullptr, "ibm-933"},
    {50935, u"", u"EBCDIC Simplified Chinese Extended and Simplified Chinese", nullptr, "ibm-935"},
    {50936, u"", u"EBCDIC Simplified Chinese", nullptr, nullptr},
    {50937, u"", u"EBCDIC US-Canada and Traditional Chinese", nullptr, "ibm-937"},
    {50939, u"", u"EBCDIC Japanese (Latin) Extended and Japanese", nullptr, "ibm-939"},
    {51932, u"euc-jp", u"EUC Japanese", nullptr, "EUC-JP"},
    {51936, u"EUC-CN", u"EUC Simplified Chinese", u"Chinese Simplified (EUC)", "EUC-CN"},
    {51949, u"euc-kr", u"EUC Korean", nullptr, "EUC-KR"},
    {51950, u"", u"EUC Traditional Chinese", nullptr, "EUC-TW"},
    {52936, u"hz-gb-2312", u"HZ-GB2312 Simplified Chinese", u"Chinese Simplified (HZ)", "HZ"},
    {54936, u"GB18030", u"Windows XP and later: GB18030 Simplified Chinese (4 byte)",
     u"Chinese Simplified (GB18030)", "GB18030"},
    {57002, u"x-iscii-de", u"ISCII Devanagari", nullptr, "x-iscii-de"},
    {57003, u"x-iscii-be", u"ISCII Bengali", nullptr, "x-iscii-be"},
    {57004, u"x-iscii-ta", u"ISCII Tamil", nullptr, "x-iscii-ta"},
    {57005, u"x-iscii-te", u"ISCII Telugu", nullptr, "x-iscii-te"},
    {57006, u"x-iscii-as", u"ISCII Assamese", nullptr, "x-iscii-as"},
    {57007, u"x-iscii-or", u"ISCII Oriya", nullptr, "x-iscii-or"},
    {57008, u"x-iscii-ka", u"ISCII Kannada", nullptr, "x-iscii-ka"},
    {57009, u"x-iscii-ma", u"ISCII Malayalam", nullptr, "x-iscii-ma"},
    {57010, u"x-iscii-gu", u"ISCII Gujarati", nullptr, "x-iscii-gu"},
    {57011, u"x-iscii-pa", u"ISCII Punjabi", nullptr, "x-iscii-pa"},
    {65000, u"utf-7", u"Unicode (UTF-7)", nullptr, "UTF-7"},
    {65001, u"utf-8", u"Unicode (UTF-8)", nullptr, "UTF-8"},
};

// Each word is both the key of a group and the text searched for. The closing parenthesis ties
// some of them to the end of a bracketed remark: "Windows)" takes in "Thai (Windows)" but not the
// title of 54936, which starts with "Windows XP and later". Matching is by substring, so "Latin"
// also takes in 1145 with its "Latin America-Spain", while "Germany" does not take in 20106, whose
// title says "German". Changing a word therefore changes both the key that callers must use and
// the members of the group.
const char16_t* const kGroupKeywords[] = {
    u"DOS)",     u"Mac)",    u"7-bit)", u"Windows)",  u"Cyrillic",  u"Arabic",
    u"Greek",    u"Baltic",  u"Latin",  u"Turkish",   u"Icelandic", u"Hebrew",
    u"Japanese", u"Chinese", u"Korean", u"Germany",   u"Denmark",   u"Finland",
    u"Italy",    u"France",  u"Taiwan", u"Ukrainian", u"US-Canada"};

// Folds a copy of haystack and looks for the needle in it. The needle must already be in lower
// case: one with a capital letter left in it would not be found even in identical text. Callers
// fold it once and reuse it for the whole table.
bool ContainsLower(const WString& haystack, const WString& lowerNeedle)
{
    // Spares the copy for a missing name or alias, and makes an empty field match nothing, not
    // even an empty needle.
    if (haystack.empty())
        return false;
    WString lower = haystack;
    MakeLower(lower);
    return lower.find(lowerNeedle) != WString::npos;
}

// The three texts are searched one by one rather than joined, so a needle cannot match across the
// border between two of them. The search stops at the first text that contains it, and an empty
// alias simply adds no match.
bool EntryContains(const Descr4CP& e, const WString& lowerNeedle)
{
    return ContainsLower(e.m_strName, lowerNeedle) || ContainsLower(e.m_strTitle, lowerNeedle) ||
           ContainsLower(e.m_strAlias, lowerNeedle);
}
} // namespace

// Does not set the alias, so that a page with one description carries no second text for the
// searches to look through.
Descr4CP::Descr4CP(uint32_t codePage, const WString& name, const WString& title)
    : m_nCodePage(codePage), m_strName(name), m_strTitle(title)
{
}

// For pages listed with two descriptions. Both are searched, so 737 is found by "formerly 437G"
// from its title as well as by "Greek (DOS)" from its alias.
Descr4CP::Descr4CP(uint32_t codePage, const WString& name, const WString& title,
                   const WString& alias)
    : m_nCodePage(codePage), m_strName(name), m_strTitle(title), m_strAlias(alias)
{
}

// Builds the entries first and the groups second, since the groups store positions in the finished
// list. Every entry is tested against every keyword, with its texts folded anew for each test;
// that work is done once for each object, so an object is better kept than made for a single
// lookup.
CodePages::CodePages()
{
    // The final size is known, so the list is allocated once and no entry is moved while it is
    // filled.
    m_entries.reserve(std::size(kRows));
    for (const Row& row : kRows)
    {
        // The null test selects the constructor, so no string is ever built from a null alias.
        // Entries are added in table order, which gives entry i the content of row i.
        if (row.alias)
            m_entries.emplace_back(row.codePage, row.name, row.title, row.alias);
        else
            m_entries.emplace_back(row.codePage, row.name, row.title);
    }
    for (const char16_t* keyword : kGroupKeywords)
    {
        // Only the copy used for matching is folded. The group's key keeps the spelling of the
        // table, so a group is looked up as "DOS)" and not as "dos)".
        WString lower = keyword;
        MakeLower(lower);
        // Creates the group even if nothing should match, so each keyword has a key. The reference
        // is used only until the next keyword, and nothing else is inserted into m_groups while it
        // is held.
        std::vector<uint32_t>& group = m_groups[keyword];
        // Stores positions in m_entries, not page numbers, so entries must not be reordered or
        // removed afterwards. Positions go in ascending, which keeps each group in the order of
        // the page numbers. Example: "Ukrainian" collects the positions of 10017 and 21866. An
        // entry may land in several groups, as 737 does in "DOS)" and "Greek", or in none, as 437
        // does.
        for (uint32_t i = 0; i < m_entries.size(); ++i)
        {
            if (EntryContains(m_entries[i], lower))
                group.push_back(i);
        }
    }
}

// Answers the page of the first entry whose name, title or alias contains the text, in any letter
// case, or 0 if there is none. No row has the number 0, so the result is unambiguous. A partial
// text is enough and the lowest page number wins: "greek" gives 737, and "euc-jp" gives 20932
// although 51932 bears that name too. "iso-8859-1" gives 28591, which stands before the longer
// names 28603 and 28605 that also contain it.
uint32_t CodePages::FindByName(const WString& name) const
{
    // An empty needle is found in every text that is not empty, so without this test the answer
    // would be 37, the first row.
    if (name.empty())
        return 0;
    WString lower = name;
    // Folded once, ahead of the loop, to meet the lower-case condition of ContainsLower.
    MakeLower(lower);
    for (const Descr4CP& e : m_entries)
    {
        if (EntryContains(e, lower))
            return e.m_nCodePage;
    }
    return 0;
}

// Returns null in two cases that the caller cannot tell apart: the page is not in the table, or it
// is listed without a converter, as 1361 is. CodePageConverter::Open treats both as a failure to
// open. The text returned is a literal from the table, so it must not be freed and may be kept.
const char* GetCodePageConverterName(uint32_t codePage)
{
    // A plain scan over the constant rows. Since the numbers are unique, the first hit is the only
    // one, and its converter is returned even when it is null, without looking further.
    for (const Row& row : kRows)
    {
        if (row.codePage == codePage)
            return row.converter;
    }
    return nullptr;
}
