// The Doc Filter's RTF reader.
#include "sources/filters/FilterDoc.h"
#include "tests/sources/filters/DocTestSupport.h"

#include <gtest/gtest.h>

// The expected text ends with a line feed even where the source has no \par, because the reader
// closes the last paragraph itself.
TEST(CatDocRtf, ControlWordsGroupsAndEscapes)
{
    struct Case
    {
        const char* what;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"hex escapes in code page 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\'e2}",
         Cp1251(u"Абв\n")},
        {"upper-case hex digits", "{\\rtf1\\ansi\\ansicpg1251 \\'C0\\'E1}", Cp1251(u"Аб\n")},
        {"\\u drops one fallback by default", "{\\rtf1 \\u1040?\\u1041?}", Cp1251(u"АБ\n")},
        {"\\uc1 drops one fallback", "{\\rtf1\\uc1 \\u1040?x}", Cp1251(u"Аx\n")},
        {"an escape is one fallback", "{\\rtf1\\uc1 \\u1040\\'3fx}", Cp1251(u"Аx\n")},
        {"\\uc0 keeps what follows", "{\\rtf1\\uc0 \\u1040?}", Cp1251(u"А?\n")},
        {"\\uc2 drops two", "{\\rtf1\\uc2 \\u1040\\'c0\\'c1x}", Cp1251(u"Аx\n")},
        {"\\uc holds in its group", "{\\rtf1 {\\uc2 \\u1040xy}\\u1041z}", Cp1251(u"АБ\n")},
        {"a brace ends the fallback", "{\\rtf1\\uc3 {\\u1040}x}", Cp1251(u"Аx\n")},
        {"negative \\u", "{\\rtf1 \\u-4002?}", "?\n"},
        {"emspace and emdash", "{\\rtf1 a\\emspace b\\emdash c\\endash d}",
         "a b\x97"
         "c\x96"
         "d\n"},
        {"quotes and bullet", "{\\rtf1 \\lquote x\\rquote\\ldblquote y\\rdblquote\\bullet}",
         "\x91x\x92\x93y\x94\x95\n"},
        {"tab, non-breaking space, hyphen", "{\\rtf1 a\\tab b\\~c\\-d}",
         "a\tb\xA0"
         "c\xAD"
         "d\n"},
        {"skipped destinations",
         "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\*\\foo hidden}{\\generator gen;}{\\info{\\title t}}"
         "{\\stylesheet{s}}{\\colortbl;\\red0;}{\\pict 0102}visible}",
         "visible\n"},
        {"\\par ends a paragraph", "{\\rtf1 one\\par two}", "one\ntwo\n"},
        {"control symbol carriage return", "{\\rtf1 one\\\rtwo}", "one\ntwo\n"},
        {"line ends in the source are not text", "{\\rtf1 one\r\ntwo}", "onetwo\n"},
        {"nested groups", "{\\rtf1 a{b{c}d}e}", "abcde\n"},
        {"a group after a paragraph gives a space", "{\\rtf1 one\\par{two}}", "one\n two\n"},
        {"cells and rows stay apart", "{\\rtf1 a\\cell b\\cell\\row c}", "a\tb\t\nc\n"},
        {"unknown words and symbols", "{\\rtf1 \\foo12 x\\{\\}\\\\y}", "xy\n"},
        {"unbalanced closing braces", "{\\rtf1 }}} x}}}", " x\n"},
    };
    for (const Case& c : cases)
    {
        // Declared before the filter and so destroyed after it, which keeps the sink in place for
        // as long as the filter can send notes.
        DiagnosticsCapture notes;
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, c.rtf), c.text) << c.what;
    }
}

TEST(CatDocRtf, UnicodeCharactersAreNotedOnStandardError)
{
    DiagnosticsCapture notes;
    FilterDoc filter;
    ReadTextOf(filter, "{\\rtf1 \\u1040?\\u-4002?}");
    EXPECT_TRUE(notes.Saw(DocStream::Error, "Unicode char 1040"));
    EXPECT_TRUE(notes.Saw(DocStream::Error, "Unicode char 61534"));
}

// The bytes are chosen so that a wrong table shows in the text: 0xE1 0xC2 is "Аб" in koi8-r but
// would be "бВ" in Windows-1251, and 0xC0 is a Latin A with grave in cp1252 but a Cyrillic А in
// Windows-1251.
TEST(CatDocRtf, CodePageFromItsCharsetFile)
{
    struct Case
    {
        const char* what;
        std::string rtf;
        std::string text;
        // Empty means that no note starting with "Cannot load" may appear; other notes are
        // allowed.
        std::string note;
    };
    const Case cases[] = {
        // cp1252 has a file: e acute is read as such and, lacking in the
        // target set, replaced.
        {"with a file", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'c0}", "cafe A\n", ""},
        {"koi8-r", "{\\rtf1\\ansi\\ansicpg20866 \\'e1\\'c2}", Cp1251(u"Аб\n"), ""},
        // Without a file the current source set (Windows-1251) is kept.
        {"without a file", "{\\rtf1\\ansi\\ansicpg10001 \\'c0}", Cp1251(u"А\n"), ""},
        {"utf-8 needs no file but has no table", "{\\rtf1\\ansi\\ansicpg65001 \\'c0}",
         Cp1251(u"А\n"), "Cannot load charset utf-8"},
    };
    for (const Case& c : cases)
    {
        DiagnosticsCapture notes;
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, c.rtf), c.text) << c.what;
        if (!c.note.empty())
            EXPECT_TRUE(notes.Saw(DocStream::Error, c.note)) << c.what;
        else
            EXPECT_FALSE(notes.SawPrefix(DocStream::Error, "Cannot load")) << c.what;
    }
}

TEST(CatDocRtf, HostileInputStaysBounded)
{
    struct Case
    {
        const char* what;
        std::string rtf;
        std::string tail; // what the text ends with
    };
    // A reader that called itself for each brace would need a million stack frames here, so
    // nesting must not cost stack depth.
    const std::string deep = std::string(1000000, '{') + "deep" + std::string(1000000, '}');
    const std::string digits(63, '9');
    // Forty letters followed by "par" are still one unknown word. If the reader cut the name short
    // and read the rest as \par, a line feed would split "yz".
    const std::string longWord(40, 'q');
    DiagnosticsCapture notes;
    const Case cases[] = {
        {"a million nested groups", "{\\rtf1 " + deep + " end}", "deep end\n"},
        {"63-digit numbers", "{\\rtf1 \\uc" + digits + " \\fs" + digits + digits + " x}", "x\n"},
        {"63-digit \\u", "{\\rtf1 \\u" + digits + "?\\u-" + digits + "?x}", "??x\n"},
        {"long control words", "{\\rtf1 \\" + longWord + "12 y\\" + longWord + "par z}", "yz\n"},
        {"backslash at the end", "{\\rtf1 x\\", "x\n"},
    };
    for (const Case& c : cases)
    {
        FilterDoc filter;
        const std::string text = ReadTextOf(filter, c.rtf);
        // Stops the test before the subtraction below, which would wrap round for a text shorter
        // than its tail and make substr throw.
        ASSERT_GE(text.size(), c.tail.size()) << c.what;
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << c.what;
    }
}
