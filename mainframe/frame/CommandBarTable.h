// The main window's command bars as data: the fifteen bars in the order the
// frame creates them, with their title strings, button lists, docking and
// first visibility, and the pictures of the toolbar buttons.
#pragma once

#include "platform/CommandIds.h"
#include "platform/WinTypes.h"

#include <QIcon>
#include <QString>

#include <vector>

// Where a bar goes when it is created.
enum class BarDocking
{
    Top,     // the menu bar
    NewRow,  // at the top, on a row of its own
    RightOf, // beside the bar numbered m_nRightOf, in its row
    Bottom,
};

struct CommandBarInfo
{
    int m_nNumber;               // 1..15, the creation order
    UINT m_nTitleId;             // string id of the title
    const WChar* m_pszKey;       // its key
    UINT m_nBarId;               // toolbar resource or bar id; the bar's object name
    std::vector<UINT> m_buttons; // 0 is a separator
    BarDocking m_docking;
    int m_nRightOf;
    bool m_bShown;
};

// Bar ids of the bars whose buttons the program makes at run time.
constexpr UINT kQuickLaunchBarId = 328;
constexpr UINT kQuickDrivesBarId = 372;
constexpr UINT kFunctionKeysBarId = 220;

// Commands that become controls on a bar rather than buttons.
constexpr UINT ID_PROJECT_POPUP = 155;

const std::vector<CommandBarInfo>& GetCommandBarTable();

// The picture of a command's button: a desktop icon where an obvious one
// exists, else a null icon (the button then shows its text).
QIcon GetCommandIcon(UINT nID);
// The button text: the main menu's text of the command without "&" and the
// key part; a short name for the commands the menu does not hold.
QString GetCommandButtonText(UINT nID);
