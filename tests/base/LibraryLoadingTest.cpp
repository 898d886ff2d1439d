// ICU and PCRE2 are loaded at their first use, not by the start of the
// process: a fresh process (a death test's child) folds case, splits words
// and reads the default 8-bit page with neither mapped; the first collation
// maps ICU, the first expression PCRE2. Without the libraries (their folder
// pointed at an empty one) names still sort, in code-unit order, other code
// pages and expressions are refused, and the log says so once.
#include "base/AnsiCodePage.h"
#include "base/CharClasses.h"
#include "base/CodePageConverter.h"
#include "base/CompiledRegExp.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "base/UnicodeLibrary.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace
{
// The mapped files of this process whose names hold the text.
bool Mapped(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}

class LogLines : public ILogPublisher
{
public:
    LogLines() { LogManager::GetInstance().AddPublisher(u"LibraryLoadingTest", this); }
    ~LogLines() { LogManager::GetInstance().RemovePublisher(u"LibraryLoadingTest"); }
    void Publish(const WString& line, int) override { m_lines.push_back(WideToUtf8(line)); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : m_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

private:
    std::vector<std::string> m_lines;
};

// What a process does that must not need either library.
int FoldAndSplit()
{
    int failures = 0;
    WString text = u"ПРИВЕТ Straße ǅ ΣΊΣΥΦΟΣ";
    MakeLower(text);
    if (text != u"привет straße ǆ σίσυφοσ")
        failures += Fail("case folded by the tables");
    if (ToUpperChar(u'ж') != u'Ж' || !IsAlnumW(u'ж') || !IsDigitW(u'٣') || IsAlnumW(u'—'))
        failures += Fail("word classes from the tables");
    if (AnsiToWide("\x80\xC9") != u"€É" || WideToAnsi(u"é") != "\xE9")
        failures += Fail("the default page built in");
    std::string narrow = "\xC9T\xC9";
    MakeLowerA(narrow);
    if (narrow != "\xE9t\xE9")
        failures += Fail("the default page folds");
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
            if (Mapped(library))
            {
                std::fprintf(stderr, "mapped at start: %s\n", library);
                ++failures;
            }
        failures += FoldAndSplit();
        if (Mapped("libicu") || Mapped("libpcre2"))
            failures += Fail("folding and words load nothing");
        if (CompareNoCase(u"b", u"A") <= 0 || CompareCollate(u"a", u"B") >= 0)
            failures += Fail("collation");
        if (!Mapped(IcuCommonLibraryName()) || !Mapped(IcuI18nLibraryName()))
            failures += Fail("ICU mapped once collating");
        if (Mapped("libpcre2"))
            failures += Fail("PCRE2 not mapped before an expression");
        CompiledRegExp expression;
        if (!expression.Parse(u"ab+c", false) || !expression.Matches(u"xABBC", 5))
            failures += Fail("the expression compiles and matches");
        if (!Mapped("libpcre2-16"))
            failures += Fail("PCRE2 mapped once compiled");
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
        LogLines log;
        if (!SetIcuLibraryFolder(empty) || !SetRegExpLibraryFolder(empty))
            failures += Fail("the folders are taken before first use");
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
                    failures += Fail("sort keys agree with the comparison");
            }
        CodePageConverter converter;
        if (converter.Open(1251) || SetAnsiCodePage(1251) || GetAnsiCodePage() != 1252)
            failures += Fail("other pages are refused");
        CompiledRegExp expression;
        if (expression.Parse(u"ab+c", false) || expression.Parse(u"x", true))
            failures += Fail("expressions are refused");
        if (log.Count("Unicode library not loaded") != 1)
            failures += Fail("one log line for ICU");
        if (log.Count("Regular expression library not loaded") != 1)
            failures += Fail("one log line for PCRE2");
        if (SetIcuLibraryFolder("") || SetRegExpLibraryFolder(""))
            failures += Fail("too late to change the folders");
        if (Mapped("libicu") || Mapped("libpcre2"))
            failures += Fail("nothing mapped");
        std::_Exit(failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    ::rmdir(empty.c_str());
}
