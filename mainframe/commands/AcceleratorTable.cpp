#include "mainframe/commands/AcceleratorTable.h"

#include "platform/Ids.h"

namespace
{
constexpr BYTE V = FVIRTKEY;
constexpr BYTE A = FALT;
constexpr BYTE Ct = FCONTROL;
constexpr BYTE Sh = FSHIFT;

std::vector<ACCEL> BuildMainAccelerators()
{
    std::vector<ACCEL> table;
    table.reserve(189);
    // F1..F12 with each of the eight modifier sets, in the order of the
    // function-key command blocks.
    const BYTE blocks[8] = {
        0, A, Sh, Ct, BYTE(A | Sh), BYTE(Ct | A), BYTE(Ct | Sh), BYTE(Ct | A | Sh)};
    for (int k = 0; k < 8; ++k)
        for (int n = 1; n <= 12; ++n)
            table.push_back(
                {BYTE(V | blocks[k]), WORD(VK_F1 + n - 1), WORD(ID_FKEY_FIRST + 12 * k + (n - 1))});
    // Digits: Ctrl+Shift+0 comes before Ctrl+Shift+1's id, Ctrl+0 and
    // Ctrl+Alt+0 after their nines.
    for (int d = 1; d <= 9; ++d)
    {
        table.push_back({BYTE(V | Ct), WORD('0' + d), WORD(33216 + d - 1)});
        table.push_back({BYTE(V | Ct | A), WORD('0' + d), WORD(33351 + d - 1)});
        table.push_back({BYTE(V | Ct | Sh), WORD('0' + d), WORD(33252 + d - 1)});
    }
    table.push_back({BYTE(V | Ct), '0', 33225});
    table.push_back({BYTE(V | Ct | A), '0', 33360});
    table.push_back({BYTE(V | Ct | Sh), '0', 33251});
    const WORD altDigits[5] = {59409, 59408, 59410, 59411, 33758};
    for (int d = 1; d <= 5; ++d)
        table.push_back({BYTE(V | A), WORD('0' + d), altDigits[d - 1]});

    const ACCEL rest[] = {
        // Letters.
        {V | Ct, 'A', 57642},
        {V | A, 'A', 33315},
        {V | Ct, 'C', 57634},
        {V | Ct | A, 'C', 33366},
        {V | Ct, 'D', 33052},
        {V | Ct, 'E', 32955},
        {V | Ct, 'F', 57636},
        {V | Ct | Sh, 'F', 32928},
        {V | Ct, 'G', 33425},
        {V | Ct, 'H', 57641},
        {V | Ct, 'I', 33516},
        {V | Ct | Sh, 'I', 33362},
        {V | Ct, 'L', 33033},
        {V | Ct | Sh, 'L', 33537},
        {V | Ct, 'M', 32954},
        {V | Ct, 'N', 33107},
        {V | Ct | Sh, 'N', 33109},
        {V | Ct, 'O', 57601},
        {V | Ct, 'P', 57607},
        {V | Ct, 'Q', 33078},
        {V | Ct | A, 'Q', 33022},
        {V | Ct, 'R', 32971},
        {V | Ct, 'S', 57603},
        {V | Ct, 'T', 33053},
        {V | Ct, 'U', 33125},
        {V | Ct | Sh, 'U', 33513},
        {V | Ct, 'V', 57637},
        {V | Ct, 'X', 57635},
        {V | Ct, 'Y', 57644},
        {V | Ct, 'Z', 57643},
        // Other keys.
        {V | Ct, VK_ADD, 33662},
        {V | Ct | Sh, VK_ADD, 33732},
        {V | A, VK_BACK, 57643},
        {V | Sh, VK_DELETE, 57635},
        {V | Ct, VK_INSERT, 57634},
        {V | Sh, VK_INSERT, 57637},
        {V, VK_ESCAPE, 32792},
        {V | Ct, VK_SPACE, 33340},
        {V | Ct, VK_RETURN, 33394},
        {V | A, VK_RETURN, 33386},
        {V | Sh, VK_RETURN, 33363},
        {V | A | Sh, VK_RETURN, 33750},
        {V | Ct, VK_NEXT, 33247},
        {V | Ct, VK_PRIOR, 33248},
        {V | A, VK_LEFT, 32784},
        {V | A, VK_RIGHT, 32783},
        {V | A, VK_UP, 32970},
        {V | A, VK_DOWN, 33250},
        {V | Ct, VK_LEFT, 33208},
        {V | Ct, VK_RIGHT, 33209},
        {V | Ct | A, VK_LEFT, 33167},
        {V | Ct | A, VK_RIGHT, 33168},
        {V | Ct | A, VK_UP, 33169},
        {V | Ct | A, VK_DOWN, 33170},
        {V | A | Sh, VK_LEFT, 33155},
        {V | A | Sh, VK_RIGHT, 33156},
        {V | A | Sh, VK_UP, 33157},
        {V | A | Sh, VK_DOWN, 33158},
    };
    table.insert(table.end(), std::begin(rest), std::end(rest));
    return table;
}
} // namespace

const std::vector<ACCEL>* FindAcceleratorTable(UINT nTableId)
{
    static const std::vector<ACCEL> mainTable = BuildMainAccelerators();
    return nTableId == IDR_MAINFRAME ? &mainTable : nullptr;
}

UINT FindAcceleratorCommand(const std::vector<ACCEL>& table, BYTE modifiers, WORD key)
{
    const BYTE wanted = modifiers & (FALT | FCONTROL | FSHIFT);
    for (const ACCEL& entry : table)
        if (entry.key == key && (entry.fVirt & (FALT | FCONTROL | FSHIFT)) == wanted)
            return entry.cmd;
    return 0;
}

bool IsTextEditKey(BYTE modifiers, WORD key)
{
    const BYTE mods = modifiers & (FALT | FCONTROL | FSHIFT);
    const bool ctrlOnly = mods == FCONTROL;
    switch (key)
    {
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Y':
    case 'Z':
        return ctrlOnly || (key == 'Z' && mods == (FCONTROL | FSHIFT));
    // Caret moves: plain, selecting (Shift), by word (Ctrl) or both; Alt
    // with them is the window's (back, forward, up).
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return (mods & FALT) == 0;
    case VK_BACK:
    case VK_DELETE:
        return (mods & FALT) == 0;
    // The clipboard's older keys: Ctrl+Insert copies, Shift+Insert pastes.
    case VK_INSERT:
        return mods == FCONTROL || mods == FSHIFT;
    default:
        return false;
    }
}

UINT FindFieldAcceleratorCommand(const std::vector<ACCEL>& table, BYTE modifiers, WORD key)
{
    if (IsTextEditKey(modifiers, key))
        return 0;
    return FindAcceleratorCommand(table, modifiers, key);
}
