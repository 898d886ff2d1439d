// ICU and PCRE2 are loaded at their first use, not by the start of the
// process: a fresh process (a death test's child) folds case, splits words,
// reads the default 8-bit page, chooses English and sorts ASCII names with
// neither mapped; the first collation maps ICU, the first expression PCRE2. Without the libraries
// (their folder pointed at an empty one) names still sort, in code-unit order, other code pages and
// expressions are refused, and the log says so once.
#include "base/AnsiCodePage.h"
#include "base/CharClasses.h"
#include "base/CodePageConverter.h"
#include "base/CompiledRegExp.h"
#include "base/Strings.h"
#include "base/UnicodeLibrary.h"
#include "platform/Utf8.h"
#include "tests/support/LogCollector.h"
#include "tests/support/MappedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace
{
// What a process does that must not need either library.
int FoldAndSplit()
{
    int failures = 0;
    WString text = u"ПРИВЕТ Straße ǅ ΣΊΣΥΦΟΣ";
    MakeLower(text);
    if (text != u"привет straße ǆ σίσυφοσ")
        failures += ChildFailure("case folded by the tables");
    if (ToUpperChar(u'ж') != u'Ж' || !IsAlnumW(u'ж') || !IsDigitW(u'٣') || IsAlnumW(u'—'))
        failures += ChildFailure("word classes from the tables");
    if (WideToAnsi(u"plain ~\x7F") != "plain ~\x7F" || WideToAnsi(u"Ж") != "?")
        failures += ChildFailure("ASCII and a character the page lacks");
    if (AnsiToWide("\x80\xC9") != u"€É" || WideToAnsi(u"é") != "\xE9")
        failures += ChildFailure("the default page built in");
    std::string narrow = "\xC9T\xC9";
    MakeLowerA(narrow);
    if (narrow != "\xE9t\xE9")
        failures += ChildFailure("the default page folds");
    return failures;
}
} // namespace

TEST(LibraryLoadingDeathTest, LibrariesAreLoadedAtFirstUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = []
    {
        int failures = 0;
        for (const char* library : {"libicu", "libpcre2", "libssl", "libcrypto"})
            if (IsMapped(library))
            {
                std::fprintf(stderr, "mapped at start: %s\n", library);
                ++failures;
            }
        failures += FoldAndSplit();
        if (IsMapped("libicu") || IsMapped("libpcre2"))
            failures += ChildFailure("folding and words load nothing");
        // Choosing English and sorting a folder of ASCII names need neither.
        SetCollationLcid(1033);
        const WChar* names[] = {u"b.txt", u"A-1", u"a_1"};
        std::vector<uint8_t> keys;
        size_t at[3] = {};
        AppendNoCaseSortKeys(names, 3, keys, at);
        if (IsMapped("libicu"))
            failures += ChildFailure("English and ASCII names load nothing");
        if (CompareNoCase(u"b", u"A") <= 0 || CompareCollate(u"a", u"B") >= 0)
            failures += ChildFailure("collation");
        if (!IsMapped(IcuCommonLibraryName()) || !IsMapped(IcuI18nLibraryName()))
            failures += ChildFailure("ICU mapped once collating");
        if (IsMapped("libpcre2"))
            failures += ChildFailure("PCRE2 not mapped before an expression");
        CompiledRegExp expression;
        if (!expression.Parse(u"ab+c", false) || !expression.Matches(u"xABBC", 5))
            failures += ChildFailure("the expression compiles and matches");
        if (!IsMapped("libpcre2-16"))
            failures += ChildFailure("PCRE2 mapped once compiled");
        // A page that does not keep ASCII as it is (EBCDIC) is used as soon
        // as it is chosen.
        if (!SetAnsiCodePage(37) || WideToAnsi(u"A1") != "\xC1\xF1")
            failures += ChildFailure("the page chosen converts ASCII too");
        std::_Exit(failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(LibraryLoadingDeathTest, WithoutTheLibrariesNamesSortByCodeUnits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string empty = ::testing::TempDir() + "/libraries-XXXXXX";
    ASSERT_NE(::mkdtemp(empty.data()), nullptr);
    auto run = [&]
    {
        int failures = 0;
        LogCollector log;
        if (!SetIcuLibraryFolder(empty) || !SetRegExpLibraryFolder(empty))
            failures += ChildFailure("the folders are taken before first use");
        failures += FoldAndSplit();
        struct Order
        {
            const WChar* a;
            const WChar* b;
            int noCase;
            int exact;
        };
        const Order orders[] = {
            {u"a", u"A", 0, 1},      {u"b", u"A", 1, 1},   {u"abc", u"ABD", -1, 1},
            {u"ab", u"abc", -1, -1}, {u"", u"", 0, 0},     {u"Ж", u"ж", 0, -1},
            {u"z", u"é", -1, -1},    {u"x", u"X1", -1, 1},
        };
        for (const Order& o : orders)
        {
            if (CompareNoCase(o.a, o.b) != o.noCase || CompareNoCasePtr(o.a, o.b) != o.noCase ||
                CompareCollate(o.a, o.b) != o.exact)
            {
                std::fprintf(stderr, "order of %s and %s\n", WideToUtf8(o.a).c_str(),
                             WideToUtf8(o.b).c_str());
                ++failures;
            }
        }
        // Sort keys order as the comparison does, as they do with ICU.
        const WString names[] = {u"", u"a", u"A", u"ab", u"b", u"Ж", u"ж", u"\uFFFF", u"é", u"z"};
        std::vector<uint8_t> keys;
        std::vector<size_t> at;
        for (const WString& n : names)
            at.push_back(AppendNoCaseSortKey(n.c_str(), keys));
        for (size_t i = 0; i < std::size(names); ++i)
            for (size_t j = 0; j < std::size(names); ++j)
            {
                const int byKey = std::strcmp(reinterpret_cast<const char*>(&keys[at[i]]),
                                              reinterpret_cast<const char*>(&keys[at[j]]));
                if ((byKey > 0) - (byKey < 0) !=
                    CompareNoCasePtr(names[i].c_str(), names[j].c_str()))
                    failures += ChildFailure("sort keys agree with the comparison");
            }
        CodePageConverter converter;
        if (converter.Open(1251) || SetAnsiCodePage(1251) || GetAnsiCodePage() != 1252)
            failures += ChildFailure("other pages are refused");
        CompiledRegExp expression;
        if (expression.Parse(u"ab+c", false) || expression.Parse(u"x", true))
            failures += ChildFailure("expressions are refused");
        auto count = [&](const char* text)
        {
            return std::count_if(log.lines.begin(), log.lines.end(),
                                 [&](const std::string& line)
                                 { return line.find(text) != std::string::npos; });
        };
        if (count("Unicode library not loaded") != 1)
            failures += ChildFailure("one log line for ICU");
        if (count("Regular expression library not loaded") != 1)
            failures += ChildFailure("one log line for PCRE2");
        if (SetIcuLibraryFolder("") || SetRegExpLibraryFolder(""))
            failures += ChildFailure("too late to change the folders");
        if (IsMapped("libicu") || IsMapped("libpcre2"))
            failures += ChildFailure("nothing mapped");
        std::_Exit(failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    ::rmdir(empty.c_str());
}
