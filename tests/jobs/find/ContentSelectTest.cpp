// The pieces of the content-select buttons and where they go.
#include "jobs/find/ContentSelect.h"

#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

using namespace findfile;

namespace
{
// Each row feeds a field and a selection to InsertExpressionPiece, then checks the new text and
// the caret. The second row passes its bounds reversed, 4 and 1, and still wraps "abc", so the
// order of the two ends must not matter.
TEST(ContentSelect, ExpressionPiecesReplaceTheSelectionAndPlaceTheCaret)
{
    // start, end and caret are offsets; caret counts in the new text. In "x(abc)*x" caret 7 lies
    // just after the star. A bracket pair put round a selection leaves the caret inside it, while
    // the empty pair in "a[]bc" leaves it behind, at 3.
    struct Case
    {
        const char16_t* field;
        size_t start;
        size_t end;
        uint32_t command;
        const char16_t* text;
        size_t caret;
    } cases[] = {
        // Regular-expression repeats wrap the selection.
        {u"xabcx", 1, 4, 33470, u"x(abc)*x", 7},
        {u"xabcx", 4, 1, 33469, u"x(abc)+x", 7},
        // The wildcard star replaces it.
        {u"xabcx", 1, 4, 33496, u"x*x", 2},
        {u"abc", 0, 3, 33463, u"[abc]", 1},
        {u"abc", 0, 3, 33493, u"[abc]", 1},
        {u"abc", 0, 3, 33459, u"{abc}", 1},
        {u"abc", 0, 3, 33462, u"[^abc]", 5},
        {u"abc", 0, 3, 33492, u"[!abc]", 5},
        {u"abc", 0, 3, 33483, u"\\0", 2},
        {u"abc", 1, 2, 33464, u"a\\nc", 3},
        // Nothing selected: a plain piece goes in at the caret.
        {u"abc", 1, 1, 33471, u"a.bc", 2},
        {u"abc", 3, 3, 33475, u"abc\\3", 5},
        {u"", 0, 0, 33495, u"?", 1},
        {u"abc", 1, 1, 33463, u"a[]bc", 3},
        // Hex converts the selection in place, or the whole field.
        {u"AB", 0, 0, ID_CONTENT_SELECT_HEX, u"4142", 4},
        {u"xABx", 1, 3, ID_CONTENT_SELECT_HEX, u"x4142x", 5},
        {u"4142", 2, 2, ID_CONTENT_SELECT_SIMPLE, u"AB", 2},
    };
    for (const Case& c : cases)
    {
        // A fresh result for each row, so text left by an earlier row cannot satisfy a later one.
        Insertion out;
        ASSERT_TRUE(InsertExpressionPiece(c.field, c.start, c.end, c.command, out))
            << c.command << " " << WideToUtf8(c.field);
        EXPECT_EQ(out.text, c.text) << c.command << " " << WideToUtf8(c.field);
        EXPECT_EQ(out.caret, c.caret) << c.command << " " << WideToUtf8(c.field);
    }
    // "Complete Character List" and unknown commands leave the field alone.
    for (uint32_t command : {33454u, 33482u, 33490u, 32932u, 1u})
    {
        // Only the refusal is checked here; the test makes no promise about what the result holds.
        Insertion out;
        EXPECT_FALSE(InsertExpressionPiece(u"abc", 0, 3, command, out)) << command;
    }
}

TEST(ContentSelect, MacrosAndTheMenu)
{
    // The last row expects empty text: 33272 has no macro to insert.
    struct
    {
        uint32_t command;
        const char16_t* text;
    } macros[] = {{33277, u"${WinDir}"},  {33299, u"${SysDir}"},   {33300, u"${VarkelDir}"},
                  {33294, u"${}"},        {33281, u"${FullName}"}, {33295, u"${Drive}"},
                  {33296, u"${Path}"},    {33284, u"${Name}"},     {33290, u"${NamePart}"},
                  {33289, u"${ExtPart}"}, {33297, u"${FullPath}"}, {33272, u""}};
    for (const auto& m : macros)
        EXPECT_EQ(DirMacroText(m.command), m.text) << m.command;

    // The menu is looked up by name, so it is registered first.
    RegisterContentSelectMenu();
    auto menu = FindMenuResource(kContentSelectMenu);
    ASSERT_TRUE(menu);
    // Asserted, because the lines below index into the popups.
    ASSERT_EQ(menu->size(), 8u);
    EXPECT_EQ((*menu)[kPopupWildcards].text, u"wildcards");
    EXPECT_EQ((*menu)[kPopupHex].items.size(), 2u);
    // The order of items counts: 33471, which inserts ".", comes first and 33454, which
    // InsertExpressionPiece refuses, comes last.
    EXPECT_EQ((*menu)[kPopupRegExp].items.front().nID, 33471u);
    EXPECT_EQ((*menu)[kPopupRegExp].items.back().nID, 33454u);
    EXPECT_EQ((*menu)[kPopupReplace].items.size(), 12u);
    // No folder of another system is offered.
    for (const auto& popup : *menu)
        for (const auto& item : popup.items)
            EXPECT_EQ(item.text.find(u"Windows"), std::u16string::npos) << item.nID;
}
} // namespace
