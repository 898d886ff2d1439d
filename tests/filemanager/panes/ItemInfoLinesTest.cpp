// The item-information pane's rules: its lines, how they flow, its height,
// the volume figures and the in-place rename.
#include "filemanager/panes/ItemInfoLines.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <sstream>

namespace
{
std::vector<bool> Flags(std::initializer_list<int> on)
{
    std::vector<bool> flags(255, false);
    for (int part : on)
        flags[size_t(part)] = true;
    return flags;
}

bool Exists(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

TEST(ItemInfoLines, TheFlagsChooseTheLines)
{
    const VolumeFigures figures{1234567, 9876543210, 1000};
    struct Case
    {
        std::vector<bool> flags;
        bool withFigures;
        std::vector<std::string> texts;
        int nameLine;
        int typeLine;
    };
    const Case cases[] = {
        {Flags({}), true, {}, -1, -1},
        {Flags({infopane::Name, infopane::Type}), true, {"", "a.txt", "", "Text"}, 1, 3},
        {Flags({infopane::Type, infopane::Total}),
         true,
         {"", "Text", "Total size of the volume [ /data ]: ", "9,876,543,210"},
         -1,
         1},
        // Without figures (statvfs failed) the volume parts are left out.
        {Flags({infopane::Name, infopane::UserFree, infopane::Free}), false, {"", "a.txt"}, 1, -1},
        {Flags({infopane::UserFree, infopane::Free}),
         true,
         {"Available to you on the volume [ /data ]: ", "1,234,567",
          "Free space on the volume [ /data ]: ", "1,000"},
         -1,
         -1},
    };
    for (const Case& c : cases)
    {
        const ItemInfoLines lines =
            BuildItemInfoLines(c.flags, u"/data", c.withFigures ? std::optional(figures) : std::nullopt,
                               u"a.txt", u"Text");
        std::vector<std::string> texts;
        for (const WString& t : lines.texts)
            texts.push_back(WideToUtf8(t));
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(lines.nameLine, c.nameLine);
        EXPECT_EQ(lines.typeLine, c.typeLine);
        if (c.nameLine >= 0)
        {
            EXPECT_TRUE(lines.editable[size_t(c.nameLine)]);
        }
    }
    // A name holding a line break is drawn on one line.
    const ItemInfoLines odd = BuildItemInfoLines(Flags({infopane::Name}), u"/", std::nullopt,
                                                 u"two\nlines", u"");
    EXPECT_EQ(odd.texts[1], u"two\\nlines");
}

TEST(ItemInfoLines, PairsFlowIntoColumnsAsWideAsTheirWidestPair)
{
    // Three pairs, rows 10 high: label widths 0/30/20, values 50/10/60.
    const std::vector<PaneSize> sizes = {{0, 10}, {50, 10}, {30, 10}, {10, 10}, {20, 10}, {60, 10}};
    const auto oneColumn = LayoutItemInfoLines(sizes, 35);
    EXPECT_EQ(oneColumn[2].y, 10);
    EXPECT_EQ(oneColumn[3].x, 30);
    EXPECT_EQ(oneColumn[5].y, 20);

    const auto twoColumns = LayoutItemInfoLines(sizes, 25);  // two rows per column
    EXPECT_EQ(twoColumns[4].x, 50);  // the first column's widest pair is 50
    EXPECT_EQ(twoColumns[4].y, 0);
    EXPECT_EQ(twoColumns[5].x, 70);

    // Lower than one row: one pair per column, and no division by zero.
    const auto low = LayoutItemInfoLines(sizes, 3);
    EXPECT_EQ(low[2].x, 50);
    EXPECT_EQ(low[4].x, 90);
    EXPECT_EQ(LayoutItemInfoLines({{5, 0}, {5, 0}}, 40)[1].x, 0);
}

TEST(ItemInfoLines, TheHeightFollowsTheDragWithinItsLimits)
{
    EXPECT_EQ(infopane::DraggedHeight(50, 100, 70), 80);
    EXPECT_EQ(infopane::DraggedHeight(50, 100, 200), 1);
    EXPECT_EQ(infopane::DraggedHeight(50, 0, -1000), 300);
}

TEST(ItemInfoLines, VolumeFiguresAreThoseStatReports)
{
    TempTree tree;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Free space moves while others write: compare a quiet reading.
        auto statFigures = [&] {
            FILE* pipe = ::popen(("stat -f -c '%a %b %f %S' '" + tree.Root() + "'").c_str(), "r");
            char buffer[256] = {};
            const size_t n = pipe ? fread(buffer, 1, sizeof buffer - 1, pipe) : 0;
            if (pipe)
                ::pclose(pipe);
            std::istringstream in(std::string(buffer, n));
            uint64_t avail = 0, blocks = 0, bfree = 0, size = 0;
            in >> avail >> blocks >> bfree >> size;
            return VolumeFigures{avail * size, blocks * size, bfree * size};
        };
        const VolumeFigures before = statFigures();
        const std::optional<VolumeFigures> ours = ReadVolumeFigures(tree.Root());
        const VolumeFigures after = statFigures();
        ASSERT_TRUE(ours.has_value());
        ASSERT_GT(ours->total, 0u);
        // A moment of writing between the readings can come and go within
        // them: a difference is looked at again, and stands only at the end.
        const bool moved = before.free != after.free || before.userFree != after.userFree ||
                           ours->free != before.free || ours->userFree != before.userFree;
        if (moved && attempt < 4)
            continue;
        EXPECT_EQ(ours->total, before.total);
        if (!moved)
        {
            EXPECT_EQ(ours->free, before.free);
            EXPECT_EQ(ours->userFree, before.userFree);
            break;
        }
        // Still moving on a busy disk: within a thousandth of what stat saw,
        // which still tells a wrong unit or field apart.
        const auto near = [](uint64_t a, uint64_t b) {
            return (a > b ? a - b : b - a) <= std::max(a, b) / 1000;
        };
        EXPECT_TRUE(near(ours->free, before.free)) << ours->free << " " << before.free;
        EXPECT_TRUE(near(ours->userFree, before.userFree)) << ours->userFree << " " << before.userFree;
        break;
    }
    EXPECT_FALSE(ReadVolumeFigures(tree.Path("missing")).has_value());
}

TEST(ItemInfoLines, RenameStaysInTheFolderAndNeverReplaces)
{
    TempTree tree;
    tree.File("a.txt", "A");
    tree.File("taken.txt", "T");
    const WString a = Utf8ToWide(tree.Path("a.txt"));
    WString newPath;

    EXPECT_EQ(RenameItemInPane(a, u"x/y", newPath), PaneRenameResult::BadName);
    EXPECT_EQ(RenameItemInPane(a, u"..", newPath), PaneRenameResult::BadName);
    EXPECT_EQ(RenameItemInPane(a, u"a.txt", newPath), PaneRenameResult::Unchanged);
    EXPECT_EQ(RenameItemInPane(u"ftp://h/a.txt", u"b.txt", newPath), PaneRenameResult::NotLocal);

    EXPECT_EQ(RenameItemInPane(a, u"taken.txt", newPath), PaneRenameResult::Failed);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(Exists(tree.Path("a.txt")));
    EXPECT_TRUE(Exists(tree.Path("taken.txt")));

    ASSERT_EQ(RenameItemInPane(a, u"b.txt", newPath), PaneRenameResult::Renamed);
    EXPECT_EQ(WideToUtf8(newPath), tree.Path("b.txt"));
    EXPECT_FALSE(Exists(tree.Path("a.txt")));
    EXPECT_TRUE(Exists(tree.Path("b.txt")));
}
