/*
 * Tests the decisions behind the function-key bar, the quick-launch bar and the drive buttons,
 * without building any bar. For the function keys, a remembered state is compared with the present
 * one to decide on relabelling, and label texts are then split and planned per control. For quick
 * launch, MakeLaunchCandidates lists programs with fixed ids, and ResolveLaunchList keeps those
 * the lookup finds and notes where each external command landed. The drive buttons' ids are
 * checked at the end of their range.
 */
#include "mainframe/commands/GeneratedBars.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
ExternalCommand Command(const WString& title, const WString& program)
{
    ExternalCommand command;
    command.m_strTitle = title;
    command.m_strCommand = program;
    return command;
}

std::vector<UINT> Ids(const std::vector<LaunchEntry>& entries)
{
    std::vector<UINT> ids;
    for (const LaunchEntry& entry : entries)
        ids.push_back(entry.nID);
    return ids;
}
} // namespace

TEST(FunctionKeyBarDecision, RelabelsOnlyWhenSomethingChanged)
{
    // The views are only compared by address, so two distinct local addresses are enough.
    int dummy = 0;
    const void* view = &dummy;
    const void* other = &view;
    struct Case
    {
        const char* what;
        FKeyPollState remembered;
        FKeyPollState now;
        bool forced;
        // What the callback answers when asked whether the view's labels have changed.
        bool sourceChanged;
        bool relabel;
    };
    const uint32_t ctrl = MakeFKeyModifierMask(false, false, true, false);
    // A change in the mask, the sticky mask or the view calls for new labels, and so does a forced
    // update. Closing the view counts as a change, since the old labels must go. In the last row
    // there was no view before and there is none now, so even a source that would report a change
    // makes no difference.
    const Case cases[] = {
        {"idle", {0, 0, view}, {0, 0, view}, false, false, false},
        {"Ctrl held", {0, 0, view}, {ctrl, 0, view}, false, false, true},
        {"Alt held", {0, 0, view}, {MakeFKeyModifierMask(true, false, false, false), 0, view},
         false, false, true},
        {"AltGr held", {0, 0, view}, {MakeFKeyModifierMask(false, true, false, false), 0, view},
         false, false, true},
        {"Shift held", {0, 0, view}, {MakeFKeyModifierMask(false, false, false, true), 0, view},
         false, false, true},
        {"Ctrl released", {ctrl, 0, view}, {0, 0, view}, false, false, true},
        {"sticky Ctrl", {0, 0, view}, {0, MakeFKeyStickyMask(false, true, false), view}, false,
         false, true},
        {"another view", {0, 0, view}, {0, 0, other}, false, false, true},
        {"view closed", {0, 0, view}, {0, 0, nullptr}, false, false, true},
        {"forced by the viewer", {0, 0, view}, {0, 0, view}, true, false, true},
        {"labels changed", {0, 0, view}, {0, 0, view}, false, true, true},
        {"no source to ask", {0, 0, nullptr}, {0, 0, nullptr}, false, true, false},
    };
    for (const Case& c : cases)
    {
        // Counts the calls of the callback, since the result alone does not show whether it was
        // asked.
        int asked = 0;
        const bool relabel = NeedsFKeyRelabel(c.remembered, c.now, c.forced,
                                              [&]
                                              {
                                                  ++asked;
                                                  return c.sourceChanged;
                                              });
        EXPECT_EQ(relabel, c.relabel) << c.what;
        if (!c.now.source)
        {
            // With no view there is nothing to ask, so the callback must not run, whatever it
            // would have answered.
            EXPECT_EQ(asked, 0) << c.what;
        }
    }
    // Alt and AltGr are told apart, as the labels of a view may differ.
    EXPECT_EQ(MakeFKeyModifierMask(true, false, false, false), 2u);
    // AltGr is bit 1 and Alt bit 2. The sticky mask has no AltGr, but its Alt, Ctrl and Shift use
    // the same bits as the held mask.
    EXPECT_EQ(MakeFKeyModifierMask(false, true, false, false), 1u);
    EXPECT_EQ(MakeFKeyModifierMask(false, false, true, true), 8u | 16u);
    EXPECT_EQ(MakeFKeyStickyMask(true, true, true), 2u | 8u | 16u);
}

TEST(FunctionKeyBarDecision, LabelsSplitAndTheControlsPastTwelveEmptied)
{
    // The first line break divides caption from description, and later breaks stay in the
    // description. A text without a break serves as both.
    EXPECT_EQ(SplitFKeyLabel(u"Copy\nCopy the selected files"),
              (FKeyLabel{u"Copy", u"Copy the selected files"}));
    EXPECT_EQ(SplitFKeyLabel(u"Copy"), (FKeyLabel{u"Copy", u"Copy"}));
    EXPECT_EQ(SplitFKeyLabel(u"A\nB\nC"), (FKeyLabel{u"A", u"B\nC"}));
    EXPECT_EQ(SplitFKeyLabel(u""), (FKeyLabel{}));

    // Sixteen controls show three outcomes: indexes 0 to 11 get the source's labels, 12 to 14 get
    // empty ones that wipe old text, and 15 gets no value at all. An empty label and no value are
    // therefore different results.
    const auto withSource = PlanFKeyLabels(16, [](int key) { return u"F" + Utf8ToWide(std::to_string(key + 1)) + u"\nkey"; });
    ASSERT_EQ(withSource.size(), 16u);
    EXPECT_EQ(withSource[0], (FKeyLabel{u"F1", u"key"}));
    EXPECT_EQ(withSource[11], (FKeyLabel{u"F12", u"key"}));
    for (size_t i = 12; i < 15; ++i)
        EXPECT_EQ(withSource[i], FKeyLabel{}) << i;
    EXPECT_FALSE(withSource[15].has_value());

    // An empty function stands for no source; the twelve keys are then given empty labels.
    const auto without = PlanFKeyLabels(12, {});
    ASSERT_EQ(without.size(), 12u);
    for (const auto& label : without)
        EXPECT_EQ(label, FKeyLabel{});

    // A bar with fewer controls is labelled as far as it goes.
    EXPECT_EQ(PlanFKeyLabels(3, [](int) { return WString(u"x"); }).size(), 3u);

    // A megabyte label passes whole; the bar decides how much it shows.
    const WString huge(1 << 20, u'a');
    EXPECT_EQ(PlanFKeyLabels(1, [&](int) { return huge; })[0]->caption.size(), huge.size());
}

TEST(QuickLaunchList, ProgramsFoundOnThePathTakeThePositions)
{
    TempTree tree;
    tree.Folder("bin");
    tree.Folder("bin/folder-program");
    tree.File("bin/kate", "#!/bin/sh\n", 0755);
    tree.File("bin/meld", "#!/bin/sh\n", 0755);
    tree.File("bin/notexec", "x", 0644);
    tree.File("bin/tool one", "#!/bin/sh\n", 0755);
    // The pipe has execute permission but is not a regular file, so a check of the permission bits
    // alone would take it for a program.
    ASSERT_EQ(::mkfifo(tree.Path("bin/fifo").c_str(), 0755), 0);
    // The missing folder comes first to show that the search goes on to the next one.
    const std::string path = "/nonexistent-folder:" + tree.Path("bin");
    // Binds the search to the test's own path, so the result does not depend on the programs
    // installed on the machine.
    const ProgramLookup lookup = [&](const WString& program) { return FindProgram(program, path); };
    const WString bin = Utf8ToWide(tree.Path("bin"));

    struct Case
    {
        const char* what;
        WString console, editor, compare;
        std::vector<ExternalCommand> commands;
        std::vector<UINT> ids;
        // One number per external command: its index among the resulting entries, or -1 when it
        // was not found.
        std::vector<int> positions;
    };
    // Ids belong to the candidate and not to its place on the bar: with B missing, C keeps 35051 +
    // 2 = 35053 but moves up to position 1. In the last row only "tool one" is found, as the sixth
    // command, so its id is 35056; its space does not split the name.
    const Case cases[] = {
        {"empty console path", u"", u"kate", u"meld", {}, {33241, 33242}, {}},
        {"editor missing: compare moves up", u"", u"no-such-editor", u"meld", {}, {33242}, {}},
        {"full paths", bin + u"/kate", u"", bin + u"/missing", {}, {33240}, {}},
        {"external command missing is skipped",
         u"",
         u"",
         u"",
         {Command(u"A", u"kate"), Command(u"B", u"missing"), Command(u"C", u"meld")},
         {35051, 35053},
         {0, -1, 1}},
        {"hostile programs are only looked at",
         u"",
         u"",
         u"",
         {Command(u"a&b\tc\nd", u"-rf"), Command(u"x", u"$(id)"), Command(u"y", u"notexec"),
          Command(u"z", u"folder-program"), Command(u"f", u"fifo"), Command(u"blank", u"tool one"),
          Command(u"dir", bin)},
         {35056},
         {-1, -1, -1, -1, -1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> positions;
        const auto candidates = MakeLaunchCandidates(u"Console", c.console, u"Editor", c.editor,
                                                     u"Comparator", c.compare, c.commands);
        // The number of commands sets the length of the positions, so commands that got no
        // candidate can be marked as well.
        const auto entries = ResolveLaunchList(candidates, lookup, c.commands.size(), &positions);
        EXPECT_EQ(Ids(entries), c.ids) << c.what;
        EXPECT_EQ(positions, c.positions) << c.what;
    }
    // The found path is the one run later.
    EXPECT_EQ(FindProgram(u"kate", path), bin + u"/kate");
    // No ".exe" is guessed.
    EXPECT_FALSE(FindProgram(u"kate.exe", path));
    // An empty name must not match the folder itself.
    EXPECT_FALSE(FindProgram(u"", path));
}

TEST(QuickLaunchList, CommandsPastTheIdBlockGetNothing)
{
    std::vector<ExternalCommand> commands(1000, Command(u"sh", u"/bin/sh"));
    const auto candidates = MakeLaunchCandidates(u"", u"", u"", u"", u"", u"", commands);
    // The three programs are listed even with empty paths, as it is the lookup that drops them.
    // The last external id is 35051 + 50 = 35101, so the block holds 51 commands.
    ASSERT_EQ(candidates.size(), 3u + kRunTimeIdBlock);
    EXPECT_EQ(candidates.back().nID, 35101u);
    std::vector<int> positions;
    // This lookup finds whatever it is given, so only the id block limits the result.
    const auto entries = ResolveLaunchList(
        candidates, [](const WString& p) { return std::optional<WString>(p); }, commands.size(),
        &positions);
    // The three programs come first on the bar.
    EXPECT_EQ(positions[50], 53);
    // Command 51 is the first one without an id; it gets -1 just as a missing program does.
    EXPECT_EQ(positions[51], -1);
    EXPECT_EQ(positions[999], -1);
    (void)entries;

    EXPECT_EQ(GetDriveButtonId(0), 35151u);
    // Drives have 51 ids, 35151 to 35201, and 0 tells the caller that a drive has no button id.
    EXPECT_EQ(GetDriveButtonId(50), 35201u);
    // Drive 100 would have taken the drive bar's first id.
    EXPECT_EQ(GetDriveButtonId(51), 0u);
}
