// The selection after a folder is listed anew: it holds only rows the user
// chose that are still there, and the focus sits on a row that exists.
#include "ListFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Names are the rows' identities, as paths are a folder listing's.
class KeyedModel : public NamesModel
{
public:
    using NamesModel::NamesModel;
    // GetRowKey is asked by row, but the names are stored by item index, so the row has to be
    // translated first.
    WString GetRowKey(uint32_t row) override { return m_names[GetItemIndex(row)]; }
};

std::vector<WString> Names(std::initializer_list<const char*> names)
{
    std::vector<WString> out;
    for (const char* name : names)
        out.push_back(Utf8ToWide(name));
    return out;
}

// Reads the selection back as names, so that a case can be checked whatever rows the names moved
// to. Blocks are half-open: {1, 3} yields rows 1 and 2. Being a set, the result would hide a name
// selected twice, which is why the relisting cases compare GetSelectedCount as well.
std::set<std::string> SelectedNames(CListCtrlCore& list, NamesModel& model)
{
    std::set<std::string> names;
    for (const SelectedBlock& block : list.GetSelectedBlocks())
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd; ++row)
            names.insert(WideToUtf8(model.m_names[model.GetItemIndex(row)]));
    return names;
}

// A negative row means there is no focus and gives "-", and it must be tested before the cast to
// uint32_t, which would turn -1 into a huge row number.
std::string FocusedName(CListCtrlCore& list, NamesModel& model)
{
    const int32_t row = list.GetFocusedItem();
    return row < 0 ? "-" : WideToUtf8(model.m_names[model.GetItemIndex(uint32_t(row))]);
}

// The list chooses rows by name, the model is listed anew, and the list
// rebinds as a panel does after a refresh.
void Relist(RecordingList& list, NamesModel& model, std::vector<WString> after)
{
    // The order matters. The keys have to be taken while the model still holds the old names, and
    // they can only be looked up once the new ones are in. The rebinding passes false where the
    // first binding passes true, and the selection and focus just found must survive it, as the
    // tests read them afterwards.
    list.RememberRows();
    model.SetNames(std::move(after));
    list.FindRememberedRows();
    list.SetResultDisplayStructure(&model, false);
}

// Turns names into selected blocks and a focused row. It indexes m_names by row directly, so it
// counts on the model showing its names in the order they were given.
void Choose(RecordingList& list, NamesModel& model, const std::set<std::string>& selected,
            const std::string& focused)
{
    SelectedBlocks blocks;
    for (uint32_t row = 0; row < model.m_names.size(); ++row)
    {
        const std::string name = WideToUtf8(model.m_names[row]);
        if (name == focused)
            list.SetFocusedItem(int32_t(row));
        if (!selected.count(name))
            continue;
        // A row that directly follows the last block extends it, so neighbours end up in one
        // block: rows 3 and 4 first give {3, 4}, then {3, 5}.
        if (!blocks.empty() && blocks.back().nIndexEnd == row)
            ++blocks.back().nIndexEnd;
        else
            blocks.push_back({row, row + 1});
    }
    list.Blocks().SetSelectedBlocks(blocks);
}

TEST(RowsMemo, TheSelectionFollowsItsRowsThroughARelisting)
{
    struct Case
    {
        const char* what;
        std::vector<WString> before;
        std::set<std::string> selected;
        std::string focused;
        std::vector<WString> after;
        std::set<std::string> keptSelected;
        std::string keptFocus;
    };
    // A chosen row is found again by name or dropped. When the focused row itself is gone, the
    // expected focus is the row that now has its number, or the last row if there are fewer. In
    // the first case c.txt was row 6 and four rows remain, so the focus lands on row 3, b5; after
    // the rename it stays at row 2, now bb.
    const Case cases[] = {
        {"moved out: no row slides into the selection",
         Names({"..", "b1", "b2", "b3", "b4", "b5", "c.txt"}), {"b1", "b4", "c.txt"}, "c.txt",
         Names({"..", "b2", "b3", "b5"}), {}, "b5"},
        {"rows above removed", Names({"..", "a", "b", "c", "d"}), {"c", "d"}, "c",
         Names({"..", "c", "d"}), {"c", "d"}, "c"},
        {"rows added above", Names({"..", "m", "n"}), {"n"}, "m", Names({"..", "a", "b", "m", "n"}),
         {"n"}, "m"},
        {"a chosen row removed between two kept", Names({"..", "a", "b", "c", "d"}),
         {"a", "b", "c"}, "b", Names({"..", "a", "c", "d"}), {"a", "c"}, "c"},
        {"a move where one item failed", Names({"..", "x", "y", "z"}), {"x", "y", "z"}, "z",
         Names({"..", "y"}), {"y"}, "y"},
        {"renamed by another program", Names({"..", "a", "b", "c"}), {"b"}, "b",
         Names({"..", "a", "bb", "c"}), {}, "bb"},
        {"nothing changed", Names({"..", "a", "b"}), {"..", "b"}, "a", Names({"..", "a", "b"}),
         {"..", "b"}, "a"},
        {"the last rows gone", Names({"..", "a", "b", "c"}), {}, "c", Names({"..", "a"}), {}, "a"},
        {"everything gone", Names({"a", "b"}), {"a"}, "b", {}, {}, "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KeyedModel model(c.before);
        RecordingList list;
        list.SetResultDisplayStructure(&model, true);
        Choose(list, model, c.selected, c.focused);
        Relist(list, model, c.after);
        EXPECT_EQ(SelectedNames(list, model), c.keptSelected);
        EXPECT_EQ(FocusedName(list, model), c.keptFocus);
        EXPECT_EQ(list.GetSelectedCount(), c.keptSelected.size());
    }
}

// The plain NamesModel lacks the GetRowKey override of KeyedModel, so the rows are matched by
// number although every name differs. Four rows remain of five: block {3, 5} is cut to {3, 4} and
// the focus moves from row 4 to row 3.
TEST(RowsMemo, RowsWithoutIdentityKeepTheirNumbersWithinTheCount)
{
    NamesModel model(Names({"a", "b", "c", "d", "e"}));
    RecordingList list;
    list.SetResultDisplayStructure(&model, true);
    list.Blocks().SetSelectedBlocks({{1, 2}, {3, 5}});
    list.SetFocusedItem(4);
    Relist(list, model, Names({"p", "q", "r", "s"}));
    EXPECT_EQ(list.GetSelectedBlocks(), (SelectedBlocks{{1, 2}, {3, 4}}));
    EXPECT_EQ(list.GetFocusedItem(), 3);
}

TEST(RowsMemo, TenThousandChosenAmongAHundredThousand)
{
    std::vector<WString> before;
    for (int i = 0; i < 100000; ++i)
        before.push_back(u"f" + Utf8ToWide(std::to_string(i)));
    // Every tenth row chosen; another program removes rows: a few here and
    // there (the rows move a little each), a long run at the top (they all
    // move far), or most of them (the chosen ones mostly gone).
    const struct
    {
        const char* what;
        bool (*removed)(int);
    } cases[] = {
        {"every seventh", [](int i) { return i % 7 == 0; }},
        {"the first 30,000", [](int i) { return i < 30000; }},
        {"all but every 97th", [](int i) { return i % 97 != 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KeyedModel model(before);
        RecordingList list;
        list.SetResultDisplayStructure(&model, true);
        SelectedBlocks chosen;
        // The chosen rows never touch, so this makes 10,000 blocks of one row each.
        for (uint32_t row = 0; row < 100000; row += 10)
            chosen.push_back({row, row + 1});
        list.Blocks().SetSelectedBlocks(chosen);
        std::vector<WString> after;
        size_t expected = 0;
        for (int i = 0; i < 100000; ++i)
            if (!c.removed(i))
            {
                after.push_back(before[size_t(i)]);
                // The comparison adds 1 for each chosen row that survives. That gives 8571 for the
                // first case, since 1429 of the 10,000 are also multiples of 7, then 7000 and 104.
                expected += i % 10 == 0;
            }
        Relist(list, model, after);
        EXPECT_EQ(list.GetSelectedCount(), expected);
        for (const std::string& name : SelectedNames(list, model))
        {
            // The number after the "f" is the row's place in the first listing, so it tells
            // whether this row was chosen and kept wherever it stands now. The right count alone
            // could still be made up of the wrong rows.
            const int i = std::stoi(name.substr(1));
            EXPECT_TRUE(i % 10 == 0 && !c.removed(i)) << name;
        }
    }
}

TEST(RowsMemo, WithinKeepsOnlyTheRowsOfTheBlocks)
{
    KeyedModel model(Names({"a", "b", "c", "d", "e"}));
    CRowsMemo memo;
    // Remembers a, b, d and e as selected and c, at row 2, as focused. Rows 1 to 3 are then kept:
    // a and e fall outside, and c lies inside but was never selected.
    memo.Remember(model, {{0, 2}, {3, 5}}, 2);
    const CRowsMemo part = memo.Within({{1, 4}});
    model.SetNames(Names({"e", "d", "c", "b", "a"}));
    SelectedBlocks found;
    // Starts as a valid row, so the -1 expected below has to be written by Find.
    int32_t focused = 0;
    part.Find(model, found, focused);
    // b and d, now at rows 3 and 1; the focus is not part of it.
    EXPECT_EQ(found, (SelectedBlocks{{1, 2}, {3, 4}}));
    EXPECT_EQ(focused, -1);
}
} // namespace
