#include "base/DesktopHelpers.h"

#include <gtest/gtest.h>

TEST(DesktopHelpers, FitRectKeepAspectCentresTheScaledSource)
{
    struct Case
    {
        RECT target;
        RECT source;
        double scale;
        RECT result;
    };
    const Case cases[] = {
        // The width limits: the height shrinks around the centre.
        {{0, 0, 200, 100}, {0, 0, 400, 100}, 0.5, {0, 25, 200, 75}},
        // An odd scaled height (51) comes down to an even one around 50.
        {{0, 0, 200, 100}, {0, 0, 400, 102}, 0.5, {0, 25, 200, 75}},
        // A square into a square: the target itself.
        {{0, 0, 100, 100}, {0, 0, 40, 40}, 2.5, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, {0, 0, 400, 400}, 0.25, {0, 0, 100, 100}},
        // The height limits: the width shrinks around the centre.
        {{10, 20, 110, 70}, {0, 0, 50, 100}, 0.5, {48, 20, 72, 70}},
        // An empty source: nothing to fit.
        {{0, 0, 100, 100}, {0, 0, 0, 10}, 0.0, {50, 50, 50, 50}},
    };
    for (const Case& c : cases)
    {
        RECT result{-1, -1, -1, -1};
        EXPECT_DOUBLE_EQ(FitRectKeepAspect(c.target, c.source, result), c.scale);
        EXPECT_EQ(result.left, c.result.left);
        EXPECT_EQ(result.top, c.result.top);
        EXPECT_EQ(result.right, c.result.right);
        EXPECT_EQ(result.bottom, c.result.bottom);
    }
}

TEST(DesktopHelpers, TellsTheUnicodeCodePagesApart)
{
    struct Case
    {
        uint32_t codePage;
        bool unicode;
        bool utf16;
    };
    const Case cases[] = {
        {1200, true, true},   {1201, true, true},   {12000, true, false}, {12001, true, false},
        {65001, true, false}, {1251, false, false}, {1252, false, false}, {0, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsUnicodeCodePage(c.codePage), c.unicode) << c.codePage;
        EXPECT_EQ(IsUtf16CodePage(c.codePage), c.utf16) << c.codePage;
    }
}

TEST(DesktopHelpers, ConvertsTextToAndFromACodePage)
{
    const WString russian = u"\u041f\u0440\u0438\u0432\u0435\u0442";
    EXPECT_EQ(WideToMultiByte(russian, 1251), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(MultiByteToWide("\xCF\xF0\xE8\xE2\xE5\xF2", 1251), russian);
    EXPECT_EQ(WideToMultiByte(russian, 65001), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    // Characters the page lacks become '?'.
    EXPECT_EQ(WideToMultiByte(u"a\u4e2db", 1252), "a?b");
    EXPECT_EQ(WideToMultiByte(u"", 1251), "");
    EXPECT_EQ(MultiByteToWide("", 1251), u"");
    // A page no converter serves gives nothing.
    EXPECT_EQ(WideToMultiByte(u"abc", 4242), "");
    EXPECT_EQ(MultiByteToWide("abc", 4242), u"");
}
