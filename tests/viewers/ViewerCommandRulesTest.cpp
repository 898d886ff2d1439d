// The viewer commands' decisions without a window: font steps, filter
// stepping, the copy limit, hex lines, the content-copy checks, the
// display-mode words and the encoding tree and choice.
#include "viewers/ViewerCommandRules.h"

#include "base/CodePages.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer_command_rules_test
{
namespace
{
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

TEST(ViewerCommandRules, FontStepsStayInTheirRange)
{
    // The magnitude steps and the sign stays: plus takes -12 to -13 and 12 to 13. It is held
    // within 8 to 32, and the matching Can function turns false at the limit. A height of 0 stays
    // 0 in both directions, yet both Can functions return true for it.
    struct Case
    {
        int32_t height, plus, minus;
        bool canPlus, canMinus;
    } const cases[] = {
        {-12, -13, -11, true, true}, {12, 13, 11, true, true},   {-31, -32, -30, true, true},
        {-32, -32, -31, false, true}, {32, 32, 31, false, true}, {-8, -9, -8, true, false},
        {8, 9, 8, true, false},       {0, 0, 0, true, true},     {-9, -10, -8, true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FontHeightPlus(c.height), c.plus) << c.height;
        EXPECT_EQ(FontHeightMinus(c.height), c.minus) << c.height;
        EXPECT_EQ(CanFontPlus(c.height), c.canPlus) << c.height;
        EXPECT_EQ(CanFontMinus(c.height), c.canMinus) << c.height;
    }
    // The bound is tested on the current factor, not on the one the step would lead to, so 2.0
    // still allows a plus while 2.1 does not. A false first argument refuses the plus even at 1.0.
    EXPECT_TRUE(CanZoomPlus(true, 2.0));
    EXPECT_FALSE(CanZoomPlus(true, 2.1));
    EXPECT_FALSE(CanZoomPlus(false, 1.0));
    EXPECT_TRUE(CanZoomMinus(true, 0.2));
    EXPECT_FALSE(CanZoomMinus(true, 0.1));
}

TEST(ViewerCommandRules, FiltersWrapBothWays)
{
    // An index outside the list, such as -1 or 7 with three filters, goes to the first filter on
    // next and the last on previous. A single filter leads back to itself, and an empty list gives
    // no index at all.
    struct Case
    {
        int index, count;
        std::optional<int> next, previous;
    } const cases[] = {
        {0, 3, 1, 2}, {2, 3, 0, 1}, {1, 3, 2, 0}, {-1, 3, 0, 2},
        {0, 1, 0, 0}, {0, 0, std::nullopt, std::nullopt}, {7, 3, 0, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NextFilterIndex(c.index, c.count), c.next) << c.index << "/" << c.count;
        EXPECT_EQ(PreviousFilterIndex(c.index, c.count), c.previous) << c.index << "/" << c.count;
    }
}

TEST(ViewerCommandRules, CopyLimitAndHexLines)
{
    // The limit is exclusive: 104857599 may be copied, 104857600 may not. An empty selection is
    // refused too.
    EXPECT_FALSE(CanCopySelection(0));
    EXPECT_TRUE(CanCopySelection(1));
    EXPECT_TRUE(CanCopySelection(104857599));
    EXPECT_FALSE(CanCopySelection(104857600));

    const HexLineSpan span = GetHexLineSpan(35, 100, 16);
    EXPECT_EQ(span.current, 3);
    EXPECT_EQ(span.maximum, 7);
    EXPECT_EQ(GetHexLineOffset(0, 16), 0);
    EXPECT_EQ(GetHexLineOffset(1, 16), 0);
    EXPECT_EQ(GetHexLineOffset(1000, 16), 999 * 16);
    EXPECT_EQ(GetHexLineSpan(5, 5, 0).maximum, 1); // no division by a zero row
}

TEST(ViewerCommandRules, ContentCopyChecksInOrder)
{
    TempTree t;
    t.Folder("d");
    t.File("f");
    // The checks look at the disk, so the folder and the file are really created, while "new" is
    // only a path with nothing there.
    const WString d = W(t.Path("d")), f = W(t.Path("f")), none = W(t.Path("new"));
    // A folder given as the result also exists, so getting 615 rather than 616 shows that the
    // folder check comes first. An empty second path skips its own check instead of failing.
    struct Case
    {
        const char* name;
        WString first, second, result;
        uint32_t id;
    } const cases[] = {
        {"first is a folder", d, f, none, 613},
        {"second is a folder", f, d, none, 614},
        {"result is a folder", f, f, d, 615},
        {"result exists", f, f, f, 616},
        {"all good", f, f, none, 0},
        {"no second source", f, u"", none, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckContentCopyPaths(c.first, c.second, c.result), c.id) << c.name;
}

TEST(ViewerCommandRules, DisplayModeWordsAndIndexes)
{
    EXPECT_EQ(DisplayModeIndexOfValue(3), 3);  // an index: "Dec"
    EXPECT_EQ(DisplayModeIndexOfValue(64), 2); // a word: "Asc"
    EXPECT_EQ(DisplayModeIndexOfValue(256), 0);
    EXPECT_EQ(DisplayModeIndexOfValue(16), 3);
    EXPECT_EQ(DisplayModeIndexOfValue(7), 0); // neither: the first mode
    EXPECT_EQ(DisplayModeIndexOfValue(0xFFFFFFFFu), 0);
    // The word of each of the five indexes must lead back to the same index.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DisplayModeIndexOfValue(DisplayModeWordOfIndex(i)), i);
    // Indexes outside 0 to 4 fall back to 256, the word that maps to index 0 above.
    EXPECT_EQ(DisplayModeWordOfIndex(7), 256u);
    EXPECT_EQ(DisplayModeWordOfIndex(-1), 256u);
}

TEST(ViewerCommandRules, EncodingTreeGroupsInNameOrderThenAll)
{
    const auto tree = BuildEncodingTree();
    // An ASSERT, because front() and back() below are undefined on an empty tree.
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(WideToUtf8(tree.front().text), "7-bit");
    EXPECT_EQ(WideToUtf8(tree.back().text), "_All");
    std::vector<std::string> names;
    for (const auto& g : tree)
        names.push_back(WideToUtf8(g.text));
    // The order is case-sensitive, capitals before small letters: "DOS" precedes "Denmark", and
    // "US-Canada" precedes "Ukrainian".
    const std::vector<std::string> expected = {
        "7-bit",   "Arabic",   "Baltic", "Chinese",   "Cyrillic", "DOS",     "Denmark", "Finland",
        "France",  "Germany",  "Greek",  "Hebrew",    "Icelandic", "Italy",  "Japanese", "Korean",
        "Latin",   "Mac",      "Taiwan", "Turkish",   "US-Canada", "Ukrainian", "Windows", "_All"};
    EXPECT_EQ(names, expected);
    const CodePages pages;
    // The last group repeats every code page of the table, whatever other groups hold it.
    EXPECT_EQ(tree.back().leaves.size(), pages.GetEntries().size());
    bool cyrillic1251 = false;
    for (const auto& g : tree)
    {
        if (WideToUtf8(g.text) != "Cyrillic")
            continue;
        for (const auto& leaf : g.leaves)
            cyrillic1251 = cyrillic1251 || (leaf.codePage == 1251 && leaf.supported);
    }
    EXPECT_TRUE(cyrillic1251);
}

TEST(ViewerCommandRules, EncodingCancelRestoresTheShownPage)
{
    // Show sets the page that Cancel returns to, and Pick changes only the current one, so Cancel
    // skips back over all three picks to 1251.
    EncodingChoice choice;
    choice.Show(1251);
    for (uint32_t page : {866u, 20866u, 65001u})
        choice.Pick(page);
    EXPECT_EQ(choice.GetCurrent(), 65001u);
    EXPECT_EQ(choice.Cancel(), 1251u);
    // A page outside the table comes back as it was, not as another page.
    choice.Show(0xFFFFFFFFu);
    choice.Pick(1252);
    EXPECT_EQ(choice.Cancel(), 0xFFFFFFFFu);
    // OK makes the pick the page to come back to.
    choice.Show(1251);
    choice.Pick(866);
    choice.Confirm();
    choice.Pick(1252);
    EXPECT_EQ(choice.Cancel(), 866u);
}
} // namespace

TEST(ViewerCommandRules, ExternalProgramsGetThePathAsOneArgument)
{
    // The space, the leading dash in the name and the $(id) would be split or expanded on a shell
    // command line. The path must arrive unchanged as a single element of args.
    const WString file = W("/data/a b/-x $(id).txt");
    struct Case
    {
        UINT command;
        const char* program;
        bool shell;
        const char* terminal;
        const char* expectProgram; // null: nothing starts
        std::vector<std::string> expectArgs;
        const char* expectFolder;
    };
    // Commands 33241 and 33242 pass the file and set no folder. Command 33240 passes no file but
    // starts in the file's folder. There a program flagged as a shell is wrapped in the terminal
    // with -e if one is given, and otherwise starts directly.
    const Case cases[] = {
        {33241, "/usr/bin/gedit", false, "", "/usr/bin/gedit", {"/data/a b/-x $(id).txt"}, ""},
        {33242, "meld", false, "", "meld", {"/data/a b/-x $(id).txt"}, ""},
        {33242, "", false, "", nullptr, {}, ""}, // no comparison program set
        {33240, "/bin/bash", true, "/usr/bin/x-terminal-emulator", "/usr/bin/x-terminal-emulator",
         {"-e", "/bin/bash"}, "/data/a b"},
        {33240, "/bin/bash", true, "", "/bin/bash", {}, "/data/a b"}, // no terminal installed
        {33240, "xterm", false, "/usr/bin/x-terminal-emulator", "xterm", {}, "/data/a b"},
    };
    for (const Case& c : cases)
    {
        const auto plan =
            PlanViewerExternalStart(c.command, W(c.program), file, c.shell, W(c.terminal));
        ASSERT_EQ(plan.has_value(), c.expectProgram != nullptr) << c.command << " " << c.program;
        // The case expecting no start must leave here: its expectProgram is null and there is no
        // plan to read.
        if (!plan)
            continue;
        EXPECT_EQ(WideToUtf8(plan->program), c.expectProgram);
        std::vector<std::string> args;
        for (const WString& a : plan->args)
            args.push_back(WideToUtf8(a));
        EXPECT_EQ(args, c.expectArgs) << c.command << " " << c.program;
        EXPECT_EQ(WideToUtf8(plan->folder), c.expectFolder);
    }
}

TEST(ViewerCommandRules, ShellsAreThoseTheFileLists)
{
    TempTree tree;
    const std::string shells = tree.Path("shells");
    // The comment and the blank line are there for the refusals below: comparing raw lines would
    // accept "# login shells" and the empty name.
    tree.File("shells", "# login shells\n/bin/sh\n/usr/bin/bash\n\n");
    EXPECT_TRUE(IsListedShell(W("/bin/sh"), shells));
    EXPECT_TRUE(IsListedShell(W("bash"), shells));          // a bare name, found by name
    EXPECT_FALSE(IsListedShell(W("/opt/bash"), shells));    // another file of that name
    EXPECT_FALSE(IsListedShell(W("/bin/sh2"), shells));
    EXPECT_FALSE(IsListedShell(W("# login shells"), shells));
    EXPECT_FALSE(IsListedShell(W(""), shells));
    // A list that can't be read counts as naming no shells.
    EXPECT_FALSE(IsListedShell(W("/bin/sh"), tree.Path("missing")));
}

TEST(ViewerCommandRules, FontDialogResultIsStoredAsTheRecordHoldsIt)
{
    LOGFONTW base;
    base.lfHeight = 14;
    base.lfCharSet = 204;
    const std::u16string hundred(100, u'f');
    std::u16string pairAtTheEnd(30, u'g');
    pairAtTheEnd += u"\U0001F600"; // 31st and 32nd code units
    struct Case
    {
        std::u16string face;
        int pixels;
        std::u16string stored;
        LONG height;
    };
    // lfFaceName has room for 31 code units and the terminator, so 100 letters are cut to 31.
    // Cutting the third name there would keep half a surrogate pair, so the whole pair goes and 30
    // remain. Pixel sizes are stored negative, which LOGFONT reads as character height, and 0
    // becomes -1 because a height of 0 would ask for a default size.
    const Case cases[] = {
        {u"DejaVu Sans Mono", 13, u"DejaVu Sans Mono", -13},
        {hundred, 20, std::u16string(31, u'f'), -20},
        {pairAtTheEnd, 9, std::u16string(30, u'g'), -9},
        {u"", 0, u"", -1},
    };
    for (const Case& c : cases)
    {
        const LOGFONTW font = MakeViewerLogFont(base, c.face, c.pixels, 700, true, false, false);
        EXPECT_EQ(std::u16string(font.lfFaceName), c.stored);
        EXPECT_EQ(font.lfFaceName[LF_FACESIZE - 1], 0);
        EXPECT_EQ(font.lfHeight, c.height);
        EXPECT_EQ(font.lfWeight, 700);
        EXPECT_EQ(font.lfItalic, 1);
        EXPECT_EQ(font.lfCharSet, 204); // fields the dialog does not set stay
    }
}
} // namespace viewer_command_rules_test
