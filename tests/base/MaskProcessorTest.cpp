#include "base/MaskProcessor.h"
#include "base/DateTimeParse.h"
#include "base/LogManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mask_processor_test
{
namespace
{
std::string Narrow(const WString& s)
{
    std::string out;
    for (WChar c : s)
        out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '~';
    return out;
}

uint64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0,
                    WORD second = 0)
{
    SYSTEMTIME st;
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    uint64_t ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime(st, ft));
    return ft;
}

class CountingPublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};
} // namespace

TEST(MaskProcessor, LinesAndTexts)
{
    struct Case
    {
        const char16_t* line;
        const char16_t* text;
        bool passes;
    };
    const Case cases[] = {
        {u"*.txt;*.doc", u"A.TXT", true},
        {u"*.txt;*.doc", u"b.doc", true},
        {u"*.txt;*.doc", u"a.txt.bak", false},
        {u"/-*.txt", u"A.TXT", false},
        {u"/-*.TXT", u"A.TXT", true},
        {u"a?c", u"abc", false}, // without '*' a '?' is an ordinary character
        {u"a?c", u"a?c", true},
        {u"a?c*", u"abc", true},
        {u"a?c*", u"abcd", true},
        {u"*", u"", true},
        {u"**", u"anything", true},
        {u"a*", u"a", true},
        {u"ab*ab", u"ab", false}, // the last part would overlap the first
        {u"ab*ab", u"abab", true},
        {u"ab*ab", u"abxab", true},
        {u"*b*d*", u"abcde", true},
        {u"*b*d*", u"adcbe", false},
        {u"*b*", u"b", true},
        {u"a*b*c", u"abc", true},
        {u"a*b*c", u"ac", false},
        {u"  x.txt ; ", u"x.txt", true},
        {u"/!*.tmp", u"a.txt", true},
        {u"/!*.tmp", u"a.tmp", false},
        {u"/!", u"anything", false},
        {u"", u"anything", true},
        {u";;;", u"anything", true}, // no masks: everything passes
        {u"/[100-200]", u"150", true},
        {u"/[100-200]", u"200", true},
        {u"/[100-200]", u"99", false},
        {u"/[100-200]", u"abc", false}, // reads as 0
        {u"/[-5]", u"0", true},
        {u"/[-5]", u"6", false},
        {u"/[5-]", u"18446744073709551615", true},
        {u"/[5-]", u"4", false},
        {u"/!/[5-9]", u"7", false},
        {u"/[x]", u"/[x]", true}, // no '-': plain masks with "/[" kept
        {u"/[01/01/2020-12/31/2020]", u"06/15/2020", true},
        {u"/[01/01/2020-12/31/2020]", u"13/01/2020", false},
        {u"/@[", u"[", true}, // rejected expression: the plain mask '['
        {u"/@[", u"x[", false},
        {u"/@^a.c$", u"ABC", true},
        {u"/@^a.c$", u"abcd", false},
        {u"/-/@^a.c$", u"ABC", false},
        {u"/@b", u"abc", true}, // the engine searches the text
        {u"/@:z", u":z", true}, // no shortcuts here
        {u"/!/@b", u"abc", false},
        {u"/%a?c", u"abcdef", true},
        {u"/%a*b", u"axxb", true},
        {u"/%a*b", u"abc", true},
        {u"/%a*b", u"xab", false},
        {u"/%A*B", u"axxb", true},
        {u"/-/%A*B", u"axxb", false},
        {u"/-/!x", u"/!x", true}, // out of order: '/!' stays part of the mask
        {u"/!/-x", u"X", true},
    };
    for (const auto& c : cases)
    {
        MaskProcessor m;
        m.SetMask(c.line);
        EXPECT_EQ(m.Match(c.text), c.passes) << Narrow(c.line) << " / " << Narrow(c.text);
    }
}

TEST(MaskProcessor, PrefixesAndLists)
{
    struct Case
    {
        const char16_t* line;
        bool result;
        bool countGiven;
        uint32_t count;
        const char16_t* maskText;
        std::vector<WString> masks;
    };
    const Case cases[] = {
        {u"/${5}*.log", true, true, 5, u"*.log", {u"*.log"}},
        {u"/${1}", false, true, 2, u"", {}},
        {u"/${x}a", true, true, 1000000, u"a", {u"a"}},
        {u"/${99999999}a", true, true, 1000000, u"a", {u"a"}},
        {u"/${ 7 }a", true, true, 7, u"a", {u"a"}},
        {u"/${}a", true, true, 2, u"a", {u"a"}},
        {u"/${12", true, true, 12, u"12", {u"12"}}, // no '}': only "/${" is removed
        {u"/$*.c", true, true, 2, u"*.c", {u"*.c"}},
        {u"b;A;c", true, false, 2, u"b;A;c", {u"a", u"b", u"c"}}, // folded and sorted
        {u"/-b;A", true, false, 2, u"b;A", {u"A", u"b"}},
        {u";;;", false, false, 2, u";;;", {}},
        {u"/!", false, false, 2, u"", {}},
        {u"/[1-2]", true, false, 2, u"1-2]", {u"1-2]"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.line));
        MaskProcessor m;
        EXPECT_EQ(m.SetMask(c.line), c.result);
        EXPECT_EQ(m.IsCountGiven(), c.countGiven);
        EXPECT_EQ(m.GetCount(), c.count);
        EXPECT_EQ(m.GetMaskText(), c.maskText);
        EXPECT_EQ(m.GetMasks(), c.masks);
    }

    MaskProcessor m;
    m.SetMask(u"*a*b*;x;**");
    const std::vector<std::vector<WString>> parts = {{u"", u"a", u"b", u""}, {u"x"}, {u"", u""}};
    EXPECT_EQ(m.GetFileMasks(), parts);
    // The count flag survives a later line without one; n does not.
    m.SetMask(u"/${9}x");
    m.SetMask(u"y");
    EXPECT_TRUE(m.IsCountGiven());
    EXPECT_EQ(m.GetCount(), 2u);
}

TEST(MaskProcessor, RangesAndDates)
{
    MaskProcessor m;
    ASSERT_TRUE(m.SetMask(u"/[01/01/2020-12/31/2020 6:30 PM]"));
    EXPECT_TRUE(m.IsTextRange());
    EXPECT_FALSE(m.IsNumericRange());
    EXPECT_EQ(m.GetLowText(), u"01/01/2020");
    EXPECT_EQ(m.GetLowTime(), FileTimeOf(2020, 1, 1));
    EXPECT_EQ(m.GetHighTime(), FileTimeOf(2020, 12, 31, 18, 30));
    EXPECT_TRUE(m.MatchFileTime(FileTimeOf(2020, 1, 1)));
    EXPECT_TRUE(m.MatchFileTime(FileTimeOf(2020, 12, 31, 18, 30)));
    EXPECT_FALSE(m.MatchFileTime(FileTimeOf(2019, 12, 31, 23, 59, 59)));
    EXPECT_FALSE(m.MatchFileTime(FileTimeOf(2020, 12, 31, 18, 30, 1)));

    // A half that is no date leaves its bound time open.
    ASSERT_TRUE(m.SetMask(u"/[a/b-3/1/21]"));
    EXPECT_TRUE(m.IsTextRange());
    EXPECT_EQ(m.GetLowTime(), 0u);
    EXPECT_EQ(m.GetHighTime(), FileTimeOf(2021, 3, 1));
    ASSERT_TRUE(m.SetMask(u"/!/[2/30/2020-x/]"));
    EXPECT_EQ(m.GetLowTime(), 0u);
    EXPECT_EQ(m.GetHighTime(), ~uint64_t(0));
    EXPECT_FALSE(m.MatchFileTime(12345)); // excluded: inside the open range

    ASSERT_TRUE(m.SetMask(u"/[10-x]"));
    EXPECT_TRUE(m.IsNumericRange());
    EXPECT_EQ(m.GetLowNumber(), 10u);
    EXPECT_EQ(m.GetHighNumber(), 0u); // a half that does not convert reads as 0
    EXPECT_FALSE(m.MatchNumber(10));
}

TEST(MaskProcessor, DateParser)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        WORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };
    const Case cases[] = {
        {u"1/2/2020", true, 2020, 1, 2, 0, 0, 0},
        {u" 12/31/99 ", true, 1999, 12, 31, 0, 0, 0},
        {u"12/31/29", true, 2029, 12, 31, 0, 0, 0},
        {u"12/31/30", true, 1930, 12, 31, 0, 0, 0},
        {u"2/29/2024", true, 2024, 2, 29, 0, 0, 0},
        {u"3/4/5 13:05", true, 2005, 3, 4, 13, 5, 0},
        {u"3/4/2005 1:05:09 pm", true, 2005, 3, 4, 13, 5, 9},
        {u"3/4/2005 12:00 AM", true, 2005, 3, 4, 0, 0, 0},
        {u"3/4/2005 12:00P", true, 2005, 3, 4, 12, 0, 0},
        {u"2/29/2023", false},
        {u"13/1/2020", false},
        {u"0/1/2020", false},
        {u"1/1/1600", false},
        {u"1/1", false},
        {u"1/1/2020/", false},
        {u"1/1/20200", false},
        {u"1/1/2020 25:00", false},
        {u"1/1/2020 13:00 PM", false},
        {u"1/1/2020 10", false},
        {u"1/1/2020 10:00 x", false},
        {u"a/b/c", false},
        {u"", false},
        {u"01/01/2020-", false},
        {u"2020/10/31", true, 2020, 10, 31, 0, 0, 0},
        {u" 2021 / 3 / 4 13:05:06", true, 2021, 3, 4, 13, 5, 6},
        {u"2020/2/30", false},
        {u"2020/13/1", false},
        {u"2020/1/100", false},
        {u"1600/1/1", false},
        {u"20201/1/1", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        SYSTEMTIME st;
        ASSERT_EQ(ParseDateTime(c.text, st), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, c.day);
        EXPECT_EQ(st.wHour, c.hour);
        EXPECT_EQ(st.wMinute, c.minute);
        EXPECT_EQ(st.wSecond, c.second);
    }
}

TEST(MaskProcessor, IsSubsetOf)
{
    struct Case
    {
        const char16_t* self;
        const char16_t* other;
        bool subset;
    };
    const Case cases[] = {
        {u"/[0-100]", u"/[10-20]", true},
        {u"/[10-20]", u"/[0-100]", false},
        {u"/[-100]", u"/[0-100]", true},
        {u"*.a;*.b", u"*.b;*.a", true}, // the lists are sorted
        {u"*.a;*.b", u"*.a", false},
        {u"*.a", u"*.A", true},
        {u"/-*.a", u"/-*.A", false},
        {u"/!*.a", u"/!*.a", false}, // an excluding filter is never narrowed
        {u"*.a", u"/-*.a", false},
        {u"/@a", u"/@a", true},
        {u"/@a", u"a", false},
        {u"/%a*", u"/%a*", true},
        {u"/[a/1-c/1]", u"/[b/1-b/2]", true},
        {u"/[a/1-c/1]", u"/[-b/2]", false},
        {u"/[-c/1]", u"/[a/1-b/2]", true},
        {u"/[a/1-]", u"/[b/1-]", true},
        {u"/[a/1-c/1]", u"/[b/1-d/1]", false},
        {u"/[a/1-c/1]", u"/[0-5]", false},
        // Date bounds narrow as times, not as texts: October comes after
        // September although "10/31" collates first.
        {u"/[1/1/2020-9/30/2020]", u"/[1/1/2020-10/31/2020]", false},
        {u"/[2020/1/1-2020/9/30]", u"/[2020/1/1-2020/10/31]", false},
        {u"/[1/1/2020-9/30/2020]", u"/[2/1/2020-9/15/2020]", true},
        {u"/[1/1/2020-9/30/2020]", u"/[1/1/2020-]", false},
    };
    for (const auto& c : cases)
    {
        MaskProcessor self, other;
        self.SetMask(c.self);
        other.SetMask(c.other);
        EXPECT_EQ(self.IsSubsetOf(other), c.subset) << Narrow(c.self) << " / " << Narrow(c.other);
    }
}

TEST(MaskProcessor, CopyFromBuildsItsOwnMatchers)
{
    const char16_t* lines[] = {u"/@^x{1}\\0$", u"/-/%X?Z", u"/!/[3-4]", u"*.c;*.h",
                               u"/[1/1/2001-2/1/2001]"};
    const char16_t* texts[] = {u"x11", u"XYZ", u"xyz", u"3", u"5", u"a.c", u"1/5/2001", u""};
    for (const char16_t* line : lines)
    {
        auto original = std::make_unique<MaskProcessor>();
        original->SetMask(WString(u"/${7}") + line);
        MaskProcessor copy;
        copy.CopyFrom(*original);
        EXPECT_FALSE(copy.IsCountGiven());
        EXPECT_EQ(copy.GetCount(), 2u);
        EXPECT_EQ(copy.GetMasks(), original->GetMasks());
        EXPECT_TRUE(copy.IsSubsetOf(*original) || !original->IsInclude());
        std::vector<bool> expected;
        for (const char16_t* t : texts)
            expected.push_back(original->Match(t));
        original.reset(); // the copy owns everything it uses
        for (size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(copy.Match(texts[i]), expected[i])
                << Narrow(line) << " / " << Narrow(texts[i]);
    }
}

TEST(MaskProcessor, HostileLinesFinish)
{
    CountingPublisher log;
    LogManager::GetInstance().AddPublisher(u"File", &log);
    MaskProcessor m;
    const WString name = WString(5000, u'a') + u"!bcx";
    ASSERT_TRUE(m.SetMask(u"/@(a|aa)*b"));
    EXPECT_FALSE(m.Match(name));
    EXPECT_FALSE(m.Match(name));
    EXPECT_EQ(log.lines.size(), 1u); // one line per expression that hit the limit

    WString stars = u"/%";
    for (int i = 0; i < 2000; ++i)
        stars += u"a*";
    stars += u"b";
    ASSERT_TRUE(m.SetMask(stars));
    EXPECT_FALSE(m.Match(WString(50000, u'a')));

    WString masks;
    for (int i = 0; i < 2000; ++i)
        masks += u"*a";
    masks += u"*b";
    ASSERT_TRUE(m.SetMask(masks));
    EXPECT_FALSE(m.Match(WString(50000, u'a')));
    EXPECT_TRUE(m.Match(WString(2000, u'a') + u"b"));
    LogManager::GetInstance().RemovePublisher(u"File");
}
} // namespace mask_processor_test
