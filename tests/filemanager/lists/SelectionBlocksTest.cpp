/*
 * Checks the arithmetic on selections kept as half-open blocks of rows. A table runs single
 * operations from a given selection and compares both the answer and the resulting blocks, written
 * out by Show so that a failure is readable. Further tests cover locking and very large row
 * counts. The last one applies thousands of pseudo-random operations to the blocks and to a plain
 * array of flags side by side, and after each step requires the blocks to be in normal form and to
 * agree with the flags row by row.
 */
#include "filemanager/lists/SelectionBlocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Writes the blocks in order as half-open ranges, so {{0, 2}, {4, 6}} becomes "[0,2)[4,6)". An
// empty selection becomes "{}", so it stands out in a failure message.
std::string Show(const SelectedBlocks& blocks)
{
    std::string s;
    for (const SelectedBlock& b : blocks)
        s += "[" + std::to_string(b.nIndexBegin) + "," + std::to_string(b.nIndexEnd) + ")";
    return s.empty() ? "{}" : s;
}

// Names the call the test's switch makes for a case. Toggle and Only are the same method,
// ToggleItemSelection, with its flag true or false.
enum class Op
{
    Add,
    Remove,
    Toggle,
    Only,
    Invert,
    SelectAll,
    Clip,
};

struct Case
{
    const char* name;
    SelectedBlocks before;
    Op op;
    uint32_t a, b; // range, row or first selectable row
    uint32_t count;
    // Not simply whether something changed. Adding rows already selected, or removing rows that
    // are not, still answers true; an empty range or one wholly past the count answers false.
    // SelectAll and Clip do answer false when the selection is already as wanted.
    bool answer;
    const char* after;
};

TEST(SelectionBlocks, Operations)
{
    // Blocks that touch must become one: adding [5,10) to [0,5)[10,12) leaves only [0,12). Ranges
    // are cut to the count before use, so adding [8,30) to ten rows selects [8,10).
    const Case cases[] = {
        {"add bridges two blocks", {{0, 5}, {10, 12}}, Op::Add, 5, 10, 20, true, "[0,12)"},
        {"add inside a block", {{0, 12}}, Op::Add, 3, 4, 20, true, "[0,12)"},
        {"add between, apart", {{0, 2}, {10, 12}}, Op::Add, 4, 6, 20, true, "[0,2)[4,6)[10,12)"},
        {"add touching the end", {{0, 2}}, Op::Add, 2, 4, 20, true, "[0,4)"},
        {"add over several",
         {{1, 2}, {3, 4}, {5, 6}, {9, 10}},
         Op::Add,
         0,
         7,
         20,
         true,
         "[0,7)[9,10)"},
        {"add cut to the count", {}, Op::Add, 8, 30, 10, true, "[8,10)"},
        {"add past the count", {}, Op::Add, 10, 30, 10, false, "{}"},
        {"add empty range", {{0, 1}}, Op::Add, 5, 5, 10, false, "[0,1)"},
        {"remove splits", {{0, 12}}, Op::Remove, 3, 4, 20, true, "[0,3)[4,12)"},
        {"remove cuts both ends",
         {{0, 4}, {5, 6}, {8, 12}},
         Op::Remove,
         2,
         10,
         20,
         true,
         "[0,2)[10,12)"},
        {"remove a whole block", {{2, 4}}, Op::Remove, 2, 4, 20, true, "{}"},
        {"remove from nothing", {{2, 4}}, Op::Remove, 5, 9, 20, true, "[2,4)"},
        {"toggle splits", {{5, 10}}, Op::Toggle, 7, 0, 20, true, "[5,7)[8,10)"},
        {"toggle joins", {{5, 10}, {11, 12}}, Op::Toggle, 10, 0, 20, true, "[5,12)"},
        {"toggle a block's first row", {{5, 10}}, Op::Toggle, 5, 0, 20, true, "[6,10)"},
        {"toggle a lone row off", {{5, 6}}, Op::Toggle, 5, 0, 20, true, "{}"},
        {"toggle at the count", {{5, 6}}, Op::Toggle, 20, 0, 20, false, "[5,6)"},
        {"only: unselected row", {{0, 3}}, Op::Only, 7, 0, 20, true, "[7,8)"},
        {"only: selected row empties", {{0, 3}}, Op::Only, 1, 0, 20, true, "{}"},
        {"invert inner", {{1, 3}}, Op::Invert, 0, 0, 5, true, "[0,1)[3,5)"},
        {"invert head", {{0, 4}}, Op::Invert, 0, 0, 5, true, "[4,5)"},
        {"invert nothing", {}, Op::Invert, 0, 0, 5, true, "[0,5)"},
        {"invert all", {{0, 5}}, Op::Invert, 0, 0, 5, true, "{}"},
        {"select all from the first selectable", {{2, 3}}, Op::SelectAll, 1, 0, 5, true, "[1,5)"},
        {"select all already exact", {{1, 5}}, Op::SelectAll, 1, 0, 5, false, "[1,5)"},
        {"select all of nothing", {{0, 1}}, Op::SelectAll, 0, 0, 0, true, "{}"},
        {"clip cuts a block", {{0, 2}, {4, 9}, {12, 14}}, Op::Clip, 0, 0, 6, true, "[0,2)[4,6)"},
        {"clip drops a block", {{0, 2}, {6, 9}}, Op::Clip, 0, 0, 6, true, "[0,2)"},
        {"clip keeps what fits", {{0, 2}, {4, 6}}, Op::Clip, 0, 0, 6, false, "[0,2)[4,6)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSelectionBlocks blocks;
        blocks.SetSelectedBlocks(c.before);
        bool answer = false;
        switch (c.op)
        {
        case Op::Add:
            answer = blocks.AddSelectionRange(c.a, c.b, c.count);
            break;
        case Op::Remove:
            answer = blocks.RemoveSelectionRange(c.a, c.b, c.count);
            break;
        case Op::Toggle:
            answer = blocks.ToggleItemSelection(c.a, true, c.count);
            break;
        case Op::Only:
            // Without the toggle flag the other rows are dropped too. An unselected row becomes
            // the whole selection, so row 7 turns [0,3) into [7,8), while a row already selected
            // leaves nothing.
            answer = blocks.ToggleItemSelection(c.a, false, c.count);
            break;
        case Op::Invert:
            answer = blocks.InvertSelection(c.count);
            break;
        case Op::SelectAll:
            // Rows before the first selectable one are left out: from row 1 of five the result is
            // [1,5), not [0,5).
            answer = blocks.SelectAll(c.a, c.count);
            break;
        case Op::Clip:
            answer = blocks.ClipToCount(c.count);
            break;
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(Show(blocks.GetSelectedBlocks()), c.after);
        // No operation may leave the blocks locked behind it, or the next change would be refused.
        EXPECT_FALSE(blocks.IsLocked());
    }
}

TEST(SelectionBlocks, RefusedWhileLocked)
{
    CSelectionBlocks blocks;
    blocks.SetSelectedBlocks({{2, 4}});
    {
        CSelectionBlocks::Lock lock(blocks);
        {
            // The end of the inner lock must not open the outer one, so locks have to be counted;
            // a plain flag would already be cleared here.
            CSelectionBlocks::Lock nested(blocks);
        }
        EXPECT_TRUE(blocks.IsLocked());
        EXPECT_FALSE(blocks.AddSelectionRange(0, 10, 10));
        EXPECT_FALSE(blocks.RemoveSelectionRange(0, 10, 10));
        EXPECT_FALSE(blocks.ToggleItemSelection(3, true, 10));
        EXPECT_FALSE(blocks.InvertSelection(10));
        EXPECT_FALSE(blocks.SelectAll(0, 10));
        EXPECT_FALSE(blocks.Clear());
        EXPECT_FALSE(blocks.ClipToCount(3));
        // Reading is refused as well: row 3 lies in [2,4), yet it reports as unselected until the
        // lock is gone.
        EXPECT_FALSE(blocks.IsItemSelected(3));
    }
    EXPECT_FALSE(blocks.IsLocked());
    EXPECT_EQ(Show(blocks.GetSelectedBlocks()), "[2,4)");
    EXPECT_TRUE(blocks.IsItemSelected(3));
}

TEST(SelectionBlocks, CountIsSixtyFourBit)
{
    CSelectionBlocks blocks;
    // The largest count a uint32_t can hold. The last row is then UINT32_MAX - 1, and the end of
    // the block, UINT32_MAX, still fits in its field.
    ASSERT_TRUE(blocks.SelectAll(0, UINT32_MAX));
    EXPECT_EQ(blocks.GetSelectedCount(), uint64_t{UINT32_MAX});
    EXPECT_TRUE(blocks.ToggleItemSelection(UINT32_MAX - 1, true, UINT32_MAX));
    EXPECT_EQ(blocks.GetSelectedCount(), uint64_t{UINT32_MAX} - 1);
    EXPECT_FALSE(blocks.ClipToCount(UINT32_MAX));
}

// Random operations against a plain row-by-row selection: the blocks stay
// sorted, disjoint and merged, and select exactly the same rows.
TEST(SelectionBlocks, MatchesRowByRowSelection)
{
    constexpr uint32_t kRows = 64;
    // The seed is fixed, so a failing step comes up again on the next run.
    std::mt19937 random(34);
    CSelectionBlocks blocks;
    std::vector<bool> rows(kRows, false);
    for (int step = 0; step < 5000; ++step)
    {
        // Starts run up to 67 and lengths from 0 to 11, so empty ranges and ranges partly or
        // wholly past the 64 rows come up too.
        const uint32_t a = random() % (kRows + 4);
        const uint32_t b = a + random() % 12;
        switch (random() % 5)
        {
        case 0:
            blocks.AddSelectionRange(a, b, kRows);
            for (uint32_t r = a; r < b && r < kRows; ++r)
                rows[r] = true;
            break;
        case 1:
            blocks.RemoveSelectionRange(a, b, kRows);
            for (uint32_t r = a; r < b && r < kRows; ++r)
                rows[r] = false;
            break;
        case 2:
            // A row at or past the count is refused, and the answer then also keeps rows[a] from
            // being indexed past its end.
            if (blocks.ToggleItemSelection(a, true, kRows))
                rows[a] = !rows[a];
            break;
        case 3:
            if (step % 7 == 0)
            {
                blocks.InvertSelection(kRows);
                rows.flip();
            }
            break;
        default:
            // The blocks never reach beyond kRows, so this clip must change nothing and the flags
            // are left as they are.
            blocks.ClipToCount(kRows);
            break;
        }
        const SelectedBlocks& list = blocks.GetSelectedBlocks();
        uint64_t selected = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            ASSERT_LT(list[i].nIndexBegin, list[i].nIndexEnd) << Show(list);
            if (i > 0)
            {
                // Strictly less, so at least one unselected row lies between two blocks.
                // [0,2)[2,4) would select the right rows and still fail, because it should have
                // been merged.
                ASSERT_LT(list[i - 1].nIndexEnd, list[i].nIndexBegin) << Show(list);
            }
        }
        for (uint32_t r = 0; r < kRows; ++r)
        {
            ASSERT_EQ(blocks.IsItemSelected(r), bool(rows[r])) << "row " << r << " " << Show(list);
            selected += rows[r];
        }
        ASSERT_EQ(blocks.GetSelectedCount(), selected);
    }
}
} // namespace
