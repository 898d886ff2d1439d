// The find dialog's styles without a window: the style table, what a style
// change does to the groups, the toolbar and drop-down commands, the
// contracted captions, the quick operations' dispatch and the tips.
#include "jobs/find/FindFileStyles.h"

#include "jobs/find/FindFileLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace findfile;

namespace
{
// Keeps the order of the style's table, so comparing the result with a list checks the order of
// the buttons as well as which ones there are.
std::vector<int> ButtonIds(int style)
{
    std::vector<int> ids;
    for (const auto& b : LayoutOfStyle(style).buttons)
        ids.push_back(b.id);
    return ids;
}

TEST(FindDialogStyleTable, RowsButtonsDirectionAndFamily)
{
    // One row for each style. findText is the caption of the first button and lastText that of the
    // last; style 0 has a single button, so there the two are the same.
    struct
    {
        int style;
        std::vector<int> hidden;
        std::vector<int> buttons;
        std::u16string findText;
        std::u16string lastText;
        bool direction;
        StyleFamily family;
        std::u16string toolbar;
    } cases[] = {
        {0, {1026}, {1006}, u"&Find All", u"&Find All", false, StyleFamily::Find, u"Find In Files"},
        {1, {1184}, {1006, 5, 7, 8}, u"&Find Next", u"&Skip File", false, StyleFamily::Replace,
         u"Replace in Files"},
        {2, {1014, 1026, 1181, 1184}, {1006, 8}, u"&Find Next", u"&Bookmark All", true,
         StyleFamily::Find, u"Quick Find"},
        {3, {1014, 1181, 1184}, {1006, 5, 7}, u"&Find Next", u"Replace &All", true,
         StyleFamily::Replace, u"Quick Replace"},
    };
    for (const auto& c : cases)
    {
        const StyleLayout& layout = LayoutOfStyle(c.style);
        EXPECT_EQ(layout.hiddenGroups, c.hidden) << c.style;
        EXPECT_EQ(ButtonIds(c.style), c.buttons) << c.style;
        EXPECT_EQ(layout.buttons.front().text.text, c.findText) << c.style;
        EXPECT_EQ(layout.buttons.back().text.text, c.lastText) << c.style;
        EXPECT_EQ(layout.directionRows, c.direction) << c.style;
        EXPECT_EQ(layout.family, c.family) << c.style;
        EXPECT_EQ(layout.image, c.style);
        EXPECT_EQ(layout.toolbarText.text, c.toolbar);
        // The direction rows and the quick styles go together: both are true for styles 2 and 3
        // and false for 0 and 1, so one column of the table serves both checks.
        EXPECT_EQ(IsQuickStyle(c.style), c.direction);
        // The seven ids are the full set a style can show or hide here. StyleShowsGroup has to be
        // the exact complement of hiddenGroups: for style 1, 1184 gives false and the other six
        // give true.
        for (int group : {1014, 1016, 1026, 1018, 1181, 1177, 1184})
            EXPECT_EQ(StyleShowsGroup(c.style, group),
                      std::find(c.hidden.begin(), c.hidden.end(), group) == c.hidden.end())
                << c.style << " " << group;
        // Cancel is never shown.
        EXPECT_EQ(std::count(c.buttons.begin(), c.buttons.end(), IDC_CANCEL), 0);
    }
}

TEST(FindDialogStyleTable, StoredStylesOutsideTheFourApplyTheFirst)
{
    // Stored values are 64 bits wide. 0xFFFFFFFF is therefore 4294967295 and not -1, and a check
    // of the upper bound has to catch it, while -1 needs one of the lower bound. Both end as style
    // 0.
    const std::pair<int64_t, int> cases[] = {{0, 0}, {3, 3}, {4, 0}, {-1, 0}, {0xFFFFFFFFll, 0},
                                             {2, 2}};
    for (const auto& [stored, style] : cases)
        EXPECT_EQ(NormalizeStyle(stored), style) << stored;
    // Lookups of a bad style never reach past the table.
    EXPECT_EQ(LayoutOfStyle(9).image, 0);
}

TEST(FindDialogStyleChange, GroupsContractedAndDirectionRelaid)
{
    // Nothing while searching.
    EXPECT_FALSE(DecideStyleChange(true, 0, 2, true, true).apply);
    // The results are contracted when the change is between the two file styles, 0 and 1, and both
    // groups are open. The direction rows are laid out again when the change crosses between a
    // file style and a quick one, or when the same style is applied again. 2 to 3 does neither,
    // since both styles have the rows.
    struct
    {
        int from, to;
        bool options, results;
        bool contract, direction;
    } cases[] = {
        {0, 1, true, true, true, false},   // leaving FIND_IN_FILES with results open
        {0, 2, false, false, false, true}, // results closed: nothing to contract
        {0, 0, true, true, false, true},   // re-applied: direction laid out again
        {1, 0, true, true, true, false},   // REPLACE_IN_FILES -> FIND_IN_FILES, both open
        {1, 0, false, true, false, false}, // only results open: stays
        {2, 0, true, true, false, true},   // quick -> file
        {2, 3, true, false, false, false}, // quick -> quick
        {3, 1, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        const StyleChange change = DecideStyleChange(false, c.from, c.to, c.options, c.results);
        EXPECT_TRUE(change.apply);
        EXPECT_EQ(change.contractResults, c.contract) << c.from << "->" << c.to;
        EXPECT_EQ(change.relayoutDirection, c.direction) << c.from << "->" << c.to;
    }
    // The rows need a quick style and both flags: clearing either flag hides them for styles 2 and
    // 3, and style 0 hides them even with both set.
    EXPECT_TRUE(DirectionRowsShown(2, true, true));
    EXPECT_FALSE(DirectionRowsShown(2, false, true));
    EXPECT_FALSE(DirectionRowsShown(3, true, false));
    EXPECT_FALSE(DirectionRowsShown(0, true, true));
}

TEST(FindDialogStyleToolbar, ButtonPressesAndDropDownChoices)
{
    // A press of the other family's button applies the style its image shows.
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_FIND_IN_FILES, 1, 0, 1), 0);
    // The arguments are the command, the current style, then the styles shown on the Find and the
    // Replace button. Style 3 belongs to the Replace family, so the Find button applies its own
    // image, 2.
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_FIND_IN_FILES, 3, 2, 3), 2);
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_REPLACE_IN_FILES, 0, 0, 3), 3);
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_REPLACE_IN_FILES, 2, 2, 1), 1);
    // The current family's button changes nothing.
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_FIND_IN_FILES, 2, 0, 1), -1);
    // The button shows style 1, yet style 3 is already of the Replace family. The result is -1 and
    // not 1, so a press does not move the dialog from quick to file mode.
    EXPECT_EQ(StyleOfButtonPress(ID_FIND_STYLE_REPLACE_IN_FILES, 3, 0, 1), -1);

    // The commands of styles 0 and 2 open submenu 0, those of styles 1 and 3 open submenu 1. A
    // command without a drop-down, such as 1006, gives -1.
    const std::pair<uint32_t, int> subMenus[] = {{33434, 0}, {33436, 0}, {33433, 1}, {33435, 1}, {1006, -1}};
    for (const auto& [command, sub] : subMenus)
        EXPECT_EQ(DropDownSubMenu(command), sub) << command;
    // The second argument of StyleOfMenuCommand is the fallback: command 0 chooses nothing and
    // gives back the 1 that was passed.
    const std::pair<uint32_t, int> choices[] = {{33434, 0}, {33436, 2}, {33435, 1}, {33433, 3}, {0, 1}};
    for (const auto& [command, style] : choices)
        EXPECT_EQ(StyleOfMenuCommand(command, 1), style) << command;
}

TEST(FindDialogStyleGroups, ContractedCaptionsAndTheOtherGroup)
{
    // The last two characters give way to ">>" without a look at what they are, so "ab" becomes
    // ">>". A caption shorter than two characters has nothing to cut and gets " >>" added at its
    // end.
    const std::pair<std::u16string, std::u16string> captions[] = {
        {u"Find options <<", u"Find options >>"},
        {u"Search res&ults <<", u"Search res&ults >>"},
        {u"ab", u">>"},
        {u"x", u"x >>"},
        {u"", u" >>"},
    };
    for (const auto& [expanded, contracted] : captions)
        EXPECT_EQ(ContractedCaption(expanded), contracted);
    EXPECT_TRUE(ContractsOther(true, true));
    EXPECT_FALSE(ContractsOther(true, false));
    EXPECT_FALSE(ContractsOther(false, true));
}

TEST(FindDialogStyleQuick, DispatchTargetsAndSyntaxCodes)
{
    using Op = QuickOperation;
    using T = QuickTargetKind;
    // Calling and reporting are decided apart. Replace in style 1 reports the assertion and still
    // makes the call, while ReplaceAll in style 0 without a target reports it and calls nothing.
    // BookmarkAll needs both style 2 and a text viewer, and its refusals are silent.
    struct
    {
        Op op;
        int style;
        T target;
        bool call;
        bool assertion;
    } cases[] = {
        {Op::Find, 2, T::TextViewer, true, false},
        {Op::Find, 0, T::TableViewer, true, false},
        {Op::Find, 2, T::Other, false, false},
        {Op::Replace, 3, T::TextViewer, true, false},
        {Op::Replace, 3, T::Other, false, false},
        {Op::Replace, 1, T::TextViewer, true, true},
        {Op::ReplaceAll, 3, T::TableViewer, true, false},
        {Op::ReplaceAll, 0, T::None, false, true},
        {Op::BookmarkAll, 2, T::TextViewer, true, false},
        {Op::BookmarkAll, 2, T::TableViewer, false, false},
        {Op::BookmarkAll, 1, T::TextViewer, false, false},
    };
    for (const auto& c : cases)
    {
        const QuickDispatch d = DecideQuickOperation(c.op, c.style, c.target, false, 0);
        EXPECT_EQ(d.call, c.call) << int(c.op) << " " << c.style << " " << int(c.target);
        EXPECT_EQ(d.reportAssertion, c.assertion) << int(c.op) << " " << c.style;
    }
    // Replacements pass the code Find passes: a hex sequence stays a hex
    // sequence, never read as wildcards.
    for (Op op : {Op::Find, Op::Replace, Op::ReplaceAll, Op::BookmarkAll})
    {
        // Each row is the expression switch with the chosen syntax, then the code passed on. With
        // the switch off the choice is ignored: {false, 2} gives 0, plain text.
        const std::pair<std::pair<bool, int>, uint32_t> codes[] = {
            {{false, 2}, 0}, {{true, kSyntaxRegExp}, 1}, {{true, kSyntaxWildcards}, 2}, {{true, kSyntaxHex}, 3}};
        for (const auto& [in, code] : codes)
            EXPECT_EQ(DecideQuickOperation(op, 3, T::TextViewer, in.first, in.second).syntax, code);
    }
}

TEST(FindDialogStyleTips, DisabledExpressionButtons)
{
    // One tip object is filled twice, so the second id, 1028, proves that the call wrote to it and
    // that 1027 did not stay behind.
    DisabledTip tip;
    ASSERT_TRUE(TipForDisabledButton(IDC_FIND_PIECES, tip));
    EXPECT_EQ(tip.text.text, std::u16string(u"Check 'Use' to select"));
    EXPECT_EQ(tip.title.text, std::u16string(u"Find options"));
    EXPECT_EQ(tip.text.id, 1027u);
    ASSERT_TRUE(TipForDisabledButton(IDC_REPLACE_PIECES, tip));
    EXPECT_EQ(tip.text.id, 1028u);
    // A button that has no such tip is told by the false result, so callers have to test it before
    // they read the tip.
    EXPECT_FALSE(TipForDisabledButton(IDC_FIND, tip));
}

TEST(FindDialogStyleLayout, MinimumWidth)
{
    // Style 1 takes 300 + 7 = 307 and ignores the 500. Style 0 takes the larger of the width plus
    // one margin and 500 plus two margins: 100 gives max(107, 514) = 514, and 600 gives max(607,
    // 514) = 607.
    EXPECT_EQ(MinimumDialogWidth(1, 300, 7, 500), 307);
    EXPECT_EQ(MinimumDialogWidth(0, 100, 7, 500), 514);
    EXPECT_EQ(MinimumDialogWidth(0, 600, 7, 500), 607);
}
} // namespace
