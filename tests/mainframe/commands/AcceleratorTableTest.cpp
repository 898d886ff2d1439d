/*
 * Checks the main window's keyboard table against a hand-written list of its bindings. The lookups
 * go through MainTable, which fetches the table for IDR_MAINFRAME, and ask for a command by
 * modifiers and key. Function keys are checked by a formula and the rest by kOtherBindings; a
 * count and a duplicate check then rule out unlisted entries. The last test covers the second
 * lookup, used while a text field has the focus, which holds back the editing keys.
 */
#include "mainframe/commands/AcceleratorTable.h"
#include "platform/Ids.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
constexpr BYTE A = FALT;
constexpr BYTE C = FCONTROL;
constexpr BYTE S = FSHIFT;

const std::vector<ACCEL>& MainTable()
{
    const std::vector<ACCEL>* table = FindAcceleratorTable(IDR_MAINFRAME);
    // EXPECT is used because the ASSERT macros need a function that returns void. After a failure
    // the empty table lets the lookups run and fail one by one instead of reading through null.
    EXPECT_NE(table, nullptr);
    // Static, so that the reference returned stays valid after the function ends.
    static const std::vector<ACCEL> empty;
    return table ? *table : empty;
}

UINT Lookup(BYTE modifiers, WORD key)
{
    return FindAcceleratorCommand(MainTable(), modifiers, key);
}

struct Binding
{
    // Only the Alt, Ctrl and Shift flags; FVIRTKEY is left out.
    BYTE modifiers;
    // A virtual-key code. For letters and digits it equals the character code of the capital
    // letter or digit, so '1' and 'A' can stand beside VK_ names.
    WORD key;
    UINT cmd;
};

// Everything but the function keys, as the keyboard table lists it.
const Binding kOtherBindings[] = {
    {C, '1', 33216},          {C, '2', 33217},           {C, '3', 33218},
    {C, '4', 33219},          {C, '5', 33220},           {C, '6', 33221},
    {C, '7', 33222},          {C, '8', 33223},           {C, '9', 33224},
    {C, '0', 33225},          {C | A, '1', 33351},       {C | A, '2', 33352},
    {C | A, '3', 33353},      {C | A, '4', 33354},       {C | A, '5', 33355},
    {C | A, '6', 33356},      {C | A, '7', 33357},       {C | A, '8', 33358},
    {C | A, '9', 33359},      {C | A, '0', 33360},       {C | S, '0', 33251},
    {C | S, '1', 33252},      {C | S, '2', 33253},       {C | S, '3', 33254},
    {C | S, '4', 33255},      {C | S, '5', 33256},       {C | S, '6', 33257},
    {C | S, '7', 33258},      {C | S, '8', 33259},       {C | S, '9', 33260},
    {A, '1', 59409},          {A, '2', 59408},           {A, '3', 59410},
    {A, '4', 59411},          {A, '5', 33758},           {C, 'A', 57642},
    {A, 'A', 33315},          {C, 'C', 57634},           {C | A, 'C', 33366},
    {C, 'D', 33052},          {C, 'E', 32955},           {C, 'F', 57636},
    {C | S, 'F', 32928},      {C, 'G', 33425},           {C, 'H', 57641},
    {C, 'I', 33516},          {C | S, 'I', 33362},       {C, 'L', 33033},
    {C | S, 'L', 33537},      {C, 'M', 32954},           {C, 'N', 33107},
    {C | S, 'N', 33109},      {C, 'O', 57601},           {C, 'P', 57607},
    {C, 'Q', 33078},          {C | A, 'Q', 33022},       {C, 'R', 32971},
    {C, 'S', 57603},          {C, 'T', 33053},           {C, 'U', 33125},
    {C | S, 'U', 33513},      {C, 'V', 57637},           {C, 'X', 57635},
    {C, 'Y', 57644},          {C, 'Z', 57643},           {C, VK_ADD, 33662},
    {C | S, VK_ADD, 33732},   {A, VK_BACK, 57643},       {S, VK_DELETE, 57635},
    {C, VK_INSERT, 57634},    {S, VK_INSERT, 57637},     {0, VK_ESCAPE, 32792},
    {C, VK_SPACE, 33340},     {C, VK_RETURN, 33394},     {A, VK_RETURN, 33386},
    {S, VK_RETURN, 33363},    {A | S, VK_RETURN, 33750}, {C, VK_NEXT, 33247},
    {C, VK_PRIOR, 33248},     {A, VK_LEFT, 32784},       {A, VK_RIGHT, 32783},
    {A, VK_UP, 32970},        {A, VK_DOWN, 33250},       {C, VK_LEFT, 33208},
    {C, VK_RIGHT, 33209},     {C | A, VK_LEFT, 33167},   {C | A, VK_RIGHT, 33168},
    {C | A, VK_UP, 33169},    {C | A, VK_DOWN, 33170},   {A | S, VK_LEFT, 33155},
    {A | S, VK_RIGHT, 33156}, {A | S, VK_UP, 33157},     {A | S, VK_DOWN, 33158},
};
} // namespace

TEST(AcceleratorTable, FunctionKeysFollowTheBlockFormula)
{
    // Block k: none, Alt, Shift, Ctrl, Alt+Shift, Ctrl+Alt, Ctrl+Shift, all.
    const BYTE blocks[8] = {0, A, S, C, A | S, C | A, C | S, C | A | S};
    // Each block has 12 ids, so the id is 33548 plus 12 per block plus the key's offset. Ctrl+F5
    // is block 3, offset 4: 33548 + 36 + 4 = 33588.
    for (int k = 0; k < 8; ++k)
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(Lookup(blocks[k], WORD(VK_F1 + n - 1)), UINT(33548 + 12 * k + (n - 1)))
                << "block " << k << " F" << n;
    // The last id written out as a number, so an error in the formula itself would show: 33548 +
    // 84 + 11 = 33643.
    EXPECT_EQ(Lookup(C | A | S, VK_F12), 33643u);
}

TEST(AcceleratorTable, EveryOtherBindingAsListed)
{
    for (const Binding& b : kOtherBindings)
        EXPECT_EQ(Lookup(b.modifiers, b.key), b.cmd)
            << "key " << b.key << " mods " << int(b.modifiers);
}

TEST(AcceleratorTable, HoldsExactlyTheListedBindingsEachOnce)
{
    const std::vector<ACCEL>& table = MainTable();
    // Eight blocks of twelve function keys make 96. With the lookups above finding the listed
    // bindings and no combination bound twice, an equal count leaves no room for an unlisted one.
    EXPECT_EQ(table.size(), 96u + std::size(kOtherBindings));
    EXPECT_EQ(table.size(), 189u);
    std::set<std::pair<BYTE, WORD>> seen;
    for (const ACCEL& entry : table)
    {
        EXPECT_TRUE(entry.fVirt & FVIRTKEY);
        // Masking leaves only the three modifiers, so two entries that differ in other flag bits
        // still count as the same combination. The second of a returned pair is false when the
        // combination was already in the set.
        EXPECT_TRUE(seen.emplace(BYTE(entry.fVirt & (A | C | S)), entry.key).second)
            << "bound twice: key " << entry.key << " mods " << int(entry.fVirt);
    }
}

TEST(AcceleratorTable, CombinationsOutsideTheTableGiveNothing)
{
    // Modifiers must match exactly: 'A' is bound with Ctrl and with Alt but not alone, and 'Z'
    // with Ctrl alone. Alt with a digit ends at 5.
    EXPECT_EQ(Lookup(0, 'A'), 0u);
    EXPECT_EQ(Lookup(C | A | S, 'Z'), 0u);
    EXPECT_EQ(Lookup(A, '6'), 0u);
    EXPECT_EQ(Lookup(0, VK_RETURN), 0u);
    EXPECT_EQ(Lookup(C, VK_SUBTRACT), 0u);
    // The flag that marks virtual keys does not matter.
    EXPECT_EQ(Lookup(FVIRTKEY | C, 'R'), 32971u);
    // An id without a table gives null, which differs from a table that has no match.
    EXPECT_EQ(FindAcceleratorTable(129), nullptr);
}

// In a text field: the table's keys give their commands, the editing keys
// stay with the field (0), and keys the table does not bind stay too.
TEST(AcceleratorTable, FieldKeysGoToTheWindowExceptTheEditingKeys)
{
    struct Case
    {
        BYTE modifiers;
        WORD key;
        UINT cmd;
    };
    // The choice hangs on the keys, not on the command: Alt+Backspace and Ctrl+Z are both bound to
    // 57643, yet only Ctrl+Z is kept by the field. Likewise Ctrl+Left is bound in the table but
    // gives 0 here, while Alt+Left still reaches the window.
    const Case cases[] = {
        // The window's: Qt's fields would take these as Emacs-style moves.
        {C, 'E', 32955},
        {C, 'F', 57636},
        {C, 'D', 33052},
        {C, 'H', 57641},
        {C, 'U', 33125},
        {C, 'M', 32954},
        {C | S, 'F', 32928},
        {0, WORD(VK_F1 + 2), 33550},
        {A, WORD(VK_F1 + 6), 33566},
        {0, VK_ESCAPE, 32792},
        {A, VK_LEFT, 32784},
        {A, VK_UP, 32970},
        {C | A, VK_LEFT, 33167},
        {C, VK_SPACE, 33340},
        {C, VK_RETURN, 33394},
        {A, VK_BACK, 57643},
        {C, '1', 33216},
        // The field's: clipboard, undo and redo, select all.
        {C, 'A', 0},
        {C, 'C', 0},
        {C, 'V', 0},
        {C, 'X', 0},
        {C, 'Y', 0},
        {C, 'Z', 0},
        {C, VK_INSERT, 0},
        {S, VK_INSERT, 0},
        {S, VK_DELETE, 0},
        // Caret moves, by word and selecting.
        {0, VK_HOME, 0},
        {S, VK_END, 0},
        {C, VK_LEFT, 0},
        {C, VK_RIGHT, 0},
        {C | S, VK_RIGHT, 0},
        {0, VK_DOWN, 0},
        {0, VK_BACK, 0},
        {0, VK_DELETE, 0},
        // Not in the table at all.
        {0, 'E', 0},
        {0, VK_RETURN, 0},
        {C, 'K', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFieldAcceleratorCommand(MainTable(), c.modifiers, c.key), c.cmd)
            << "key " << c.key << " mods " << int(c.modifiers);
}
