/*
 * Builds the main window's key bindings once, as a flat list of modifiers, key and command, and
 * answers which command a key press gives. Function keys and most digits get their ids by
 * arithmetic from the first id of a block; the other keys are listed one by one. A lookup scans
 * the list from the front and wants exactly the same modifiers. A press made in a text field first
 * passes a filter for editing keys, so the field keeps those and the table is asked about the
 * rest.
 */
#include "mainframe/commands/AcceleratorTable.h"

#include "platform/CommandIds.h"
#include "platform/Ids.h"

namespace
{
// Being constants, these let the entries of rest say V | Ct without a cast: braces refuse to
// narrow an int to BYTE unless it is a constant that fits. Entries computed in the loops need the
// explicit BYTE and WORD.
constexpr BYTE V = FVIRTKEY;
constexpr BYTE A = FALT;
constexpr BYTE Ct = FCONTROL;
constexpr BYTE Sh = FSHIFT;

std::vector<ACCEL> BuildMainAccelerators()
{
    std::vector<ACCEL> table;
    // 96 function-key entries, 30 digits with Ctrl, 5 with Alt and the 58 of rest make 189. A sum
    // that is out of date costs at most a reallocation or some spare room.
    table.reserve(189);
    // F1..F12 with each of the eight modifier sets, in the order of the
    // function-key command blocks.
    const BYTE blocks[8] = {
        0, A, Sh, Ct, BYTE(A | Sh), BYTE(Ct | A), BYTE(Ct | Sh), BYTE(Ct | A | Sh)};
    // k picks the modifier set and n the key: Ctrl+F2 has k = 3 and n = 2, so its id is
    // ID_FKEY_FIRST + 36 + 1. Reordering the sets would give the keys other commands.
    for (int k = 0; k < 8; ++k)
        for (int n = 1; n <= 12; ++n)
            table.push_back(
                {BYTE(V | blocks[k]), WORD(VK_F1 + n - 1), WORD(ID_FKEY_FIRST + 12 * k + (n - 1))});
    // Digits: Ctrl+Shift+0 comes before Ctrl+Shift+1's id, Ctrl+0 and
    // Ctrl+Alt+0 after their nines.
    for (int d = 1; d <= 9; ++d)
    {
        table.push_back({BYTE(V | Ct), WORD('0' + d), WORD(ID_COLUMN_FILTER_FIRST + d - 1)});
        table.push_back({BYTE(V | Ct | A), WORD('0' + d), WORD(ID_HOT_PATH_FIRST + d - 1)});
        table.push_back({BYTE(V | Ct | Sh), WORD('0' + d), WORD(ID_SORT_ORDER_FIRST + d)});
    }
    table.push_back({BYTE(V | Ct), '0', ID_COLUMN_FILTER_LAST});
    table.push_back({BYTE(V | Ct | A), '0', ID_HOT_PATH_LAST});
    table.push_back({BYTE(V | Ct | Sh), '0', ID_SORT_ORDER_FIRST});
    // Listed singly because the ids do not run with the keys: the View menu shows 59409 for Alt+1
    // but 59408 for Alt+2.
    const WORD altDigits[5] = {
        ID_VIEW_FILES_EXPLORER_VIEW_LARGE_ICON, ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON,
        ID_VIEW_FILES_EXPLORER_VIEW_LIST, ID_VIEW_FILES_EXPLORER_VIEW_DETAILS,
        ID_VIEW_FILES_EXPLORER_VIEW_IMAGES};
    for (int d = 1; d <= 5; ++d)
        table.push_back({BYTE(V | A), WORD('0' + d), altDigits[d - 1]});

    const ACCEL rest[] = {
        // Letters.
        {V | Ct, 'A', ID_EDIT_SELECT_ALL},
        {V | A, 'A', ID_TOOLS_FILES_MANAGE_CHANGE_ATTRIBUTES},
        {V | Ct, 'C', ID_EDIT_COPY},
        {V | Ct | A, 'C', ID_EDIT_COPY_PATH},
        {V | Ct, 'D', ID_VIEW_VIEWER},
        {V | Ct, 'E', ID_VIEW_FILES_EXPLORER},
        {V | Ct, 'F', ID_EDIT_FIND_AND_REPLACE_QUICK_FIND},
        {V | Ct | Sh, 'F', ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER},
        {V | Ct, 'G', ID_EDIT_GO_TO},
        {V | Ct, 'H', ID_EDIT_REPLACE},
        {V | Ct, 'I', ID_EDIT_ADVANCED_INCREMENTAL_SEARCH},
        {V | Ct | Sh, 'I', ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION},
        {V | Ct, 'L', ID_VIEW_FLAT_MODE},
        {V | Ct | Sh, 'L', ID_EDIT_ADVANCED_MAKE_LOWERCASE},
        {V | Ct, 'M', ID_NEW_FILE_MANAGER},
        {V | Ct, 'N', ID_FILE_NEW_FILE},
        {V | Ct | Sh, 'N', ID_FILE_NEW_STREAM},
        {V | Ct, 'O', ID_FILE_OPEN},
        {V | Ct, 'P', ID_FILE_PRINT},
        {V | Ct, 'Q', ID_VIEW_FILTERBAR},
        {V | Ct | A, 'Q', ID_VIEW_CLEAR_FILTER},
        {V | Ct, 'R', ID_VIEW_REFRESH},
        {V | Ct, 'S', ID_FILE_SAVE},
        {V | Ct, 'T', ID_VIEW_EDITOR},
        {V | Ct, 'U', ID_NEW_CONSOLE},
        {V | Ct | Sh, 'U', ID_EDIT_ADVANCED_MAKE_UPPERCASE},
        {V | Ct, 'V', ID_EDIT_PASTE},
        {V | Ct, 'X', ID_EDIT_CUT},
        {V | Ct, 'Y', ID_EDIT_REDO},
        {V | Ct, 'Z', ID_EDIT_UNDO},
        // Other keys.
        {V | Ct, VK_ADD, ID_TOOLS_TABLE_ADD_ROW},
        {V | Ct | Sh, VK_ADD, ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL},
        {V | A, VK_BACK, ID_EDIT_UNDO},
        {V | Sh, VK_DELETE, ID_EDIT_CUT},
        {V | Ct, VK_INSERT, ID_EDIT_COPY},
        {V | Sh, VK_INSERT, ID_EDIT_PASTE},
        {V, VK_ESCAPE, ID_TOOLS_SEARCH_PROJECT_INDEX_STOP},
        {V | Ct, VK_SPACE, ID_LIST_BACKGROUND_MENU},
        {V | Ct, VK_RETURN, ID_TOOLS_FILES_MANAGE_PUT_SELECTED_NAME_IN_CONSOLE},
        {V | A, VK_RETURN, ID_TOOLS_FILES_MANAGE_SHOW_PROPERTIES},
        {V | Sh, VK_RETURN, ID_TOOLS_FILES_MANAGE_STEP_INTO},
        {V | A | Sh, VK_RETURN, ID_VIEW_FULL_SCREEN},
        {V | Ct, VK_NEXT, ID_OPEN_FOCUSED},
        {V | Ct, VK_PRIOR, ID_UP_ONE_LEVEL_KEY},
        {V | A, VK_LEFT, ID_VIEW_GO_TO_BACK},
        {V | A, VK_RIGHT, ID_VIEW_GO_TO_FORWARD},
        {V | A, VK_UP, ID_VIEW_GO_TO_UP_ONE_LEVEL},
        {V | A, VK_DOWN, ID_OPEN_FOCUSED_ALT},
        {V | Ct, VK_LEFT, ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT},
        {V | Ct, VK_RIGHT, ID_WINDOW_HANDLE_MOVE_SPLITTER_RIGHT},
        {V | Ct | A, VK_LEFT, ID_WINDOW_HANDLE_RESIZE_LEFT},
        {V | Ct | A, VK_RIGHT, ID_WINDOW_HANDLE_RESIZE_RIGHT},
        {V | Ct | A, VK_UP, ID_WINDOW_HANDLE_RESIZE_UP},
        {V | Ct | A, VK_DOWN, ID_WINDOW_HANDLE_RESIZE_DOWN},
        {V | A | Sh, VK_LEFT, ID_WINDOW_HANDLE_MOVE_LEFT},
        {V | A | Sh, VK_RIGHT, ID_WINDOW_HANDLE_MOVE_RIGHT},
        {V | A | Sh, VK_UP, ID_WINDOW_HANDLE_MOVE_UP},
        {V | A | Sh, VK_DOWN, ID_WINDOW_HANDLE_MOVE_DOWN},
    };
    table.insert(table.end(), std::begin(rest), std::end(rest));
    return table;
}
} // namespace

const std::vector<ACCEL>* FindAcceleratorTable(UINT nTableId)
{
    // Built on the first call, whatever id that call asks for, and kept until the program ends, so
    // a caller may hold on to the pointer.
    static const std::vector<ACCEL> mainTable = BuildMainAccelerators();
    return nTableId == IDR_MAINFRAME ? &mainTable : nullptr;
}

UINT FindAcceleratorCommand(const std::vector<ACCEL>& table, BYTE modifiers, WORD key)
{
    // Both sides are masked, so FVIRTKEY cannot spoil a match, but an extra modifier does:
    // Ctrl+Shift+Left finds neither Ctrl+Left nor Alt+Shift+Left and gives 0. Of two entries with
    // the same combination the earlier would win.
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
        // Ctrl+Shift+Z stays with the field as well. Ctrl+Alt+C fails both tests, so the table's
        // copy-path command can still be given from a field.
        return ctrlOnly || (key == 'Z' && mods == (FCONTROL | FSHIFT));
    // Caret moves: plain, selecting (Shift), by word (Ctrl) or both; Alt
    // with them is the window's (back, forward, up).
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // Ctrl+Left stays with the field here, although the table binds it to the splitter.
        return (mods & FALT) == 0;
    case VK_BACK:
    case VK_DELETE:
        // Alt+Backspace goes on to the table, which binds it to undo; Shift+Delete stays with the
        // field even though the table binds it to cut.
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
    // The filter has to come first, because the table binds many of the same keys: Ctrl+C would
    // otherwise run the window's copy command, while Ctrl+F is no editing key and goes on to the
    // lookup.
    if (IsTextEditKey(modifiers, key))
        return 0;
    return FindAcceleratorCommand(table, modifiers, key);
}
