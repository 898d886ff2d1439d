/*
 * Puts built-in values into the settings groups and builds the tab record of a view. Leaf groups
 * that hold values run SetDefaults from their constructors, so a console's set is usable as soon
 * as it exists, and a later call resets it in place. The appearance and behaviour groups hold no
 * values of their own and pass the call on to the groups inside them. MakeConsoleTabData then
 * reads the shell and start folder out of a finished set.
 */
#include "console/ConsoleSettings.h"

#include "console/protocol/ConsolePalette.h"

#include <algorithm>

void ConsoleSettings::SetDefaults()
{
    strShell.clear();
    strInitDir.clear();
    dwRefreshInterval = 100;
    dwChangeRefreshInterval = 10;
    dwRows = 25;
    dwColumns = 80;
    dwBufferRows = 0;
    dwBufferColumns = 0;
    bStartHidden = true;
    bSaveSize = false;
    // The palette goes into the default table first because the second copy reads from that table.
    // Reversed, the current colours would receive the old defaults.
    std::copy(std::begin(kConsolePalette), std::end(kConsolePalette), defaultConsoleColors);
    std::copy(std::begin(defaultConsoleColors), std::end(defaultConsoleColors), consoleColors);
}

void FontSettings::SetDefaults()
{
    strName = u"Courier New";
    dwSize = 10;
    bBold = false;
    bItalic = false;
    dwSmoothing = 0;
    bUseColor = false;
    crFontColor = 0;
}

void WindowSettings::SetDefaults()
{
    strTitle = u"Console";
    strIcon.clear();
    bUseTabIcon = false;
    bUseConsoleTitle = false;
    bShowCommand = true;
    bShowCommandInTabs = true;
    bUseTabTitles = false;
    dwTrimTabTitles = 0;
}

void ControlsSettings::SetDefaults()
{
    bShowMenu = true;
    bShowToolbar = true;
    bShowStatusbar = true;
    bShowTabs = true;
    bHideSingleTab = false;
    bShowScrollbars = true;
}

void StylesSettings::SetDefaults()
{
    bCaption = true;
    bResizable = true;
    bTaskbarButton = true;
    bBorder = true;
    dwInsideBorder = 2;
    bTrayIcon = false;
    crSelectionColor = ConsoleRgb(255, 255, 255);
}

void PositionSettings::SetDefaults()
{
    nX = -1;
    nY = -1;
    bSavePosition = false;
    nZOrder = 0;
    nDocked = -1;
    nSnapDistance = -1;
}

void TransparencySettings::SetDefaults()
{
    dwType = 0;
    byActiveAlpha = 255;
    byInactiveAlpha = 255;
    crColorKey = 0;
}

// Each nested group has to be named here. One left out would still start with its defaults through
// its constructor, but would keep changed values on a reset.
void AppearanceSettings::SetDefaults()
{
    fontSettings.SetDefaults();
    windowSettings.SetDefaults();
    controlsSettings.SetDefaults();
    stylesSettings.SetDefaults();
    positionSettings.SetDefaults();
    transparencySettings.SetDefaults();
}

void CopyPasteSettings::SetDefaults()
{
    bCopyOnSelect = false;
    bClearOnCopy = true;
    bNoWrap = false;
    bTrimSpaces = false;
    dwCopyNewlineChar = 0;
}

void ScrollSettings::SetDefaults()
{
    dwPageScrollRows = 0;
}

void TabHighlightSettings::SetDefaults()
{
    dwFlashes = 0;
    bStayHighlighted = false;
}

void BehaviorSettings::SetDefaults()
{
    copyPasteSettings.SetDefaults();
    scrollSettings.SetDefaults();
    tabHighlightSettings.SetDefaults();
}

void HotKeys::SetDefaults()
{
    bUseScrollLock = false;
}

void TabSettings::SetDefaults()
{
    tabDataVector.clear();
    strDefaultShell.clear();
    strDefaultInitDir.clear();
}

// Title, icon and cursor keep the initial values of TabData. The strings are copied, so later
// changes to the settings don't reach a tab already made.
TabData MakeConsoleTabData(const ConsoleSettingsSet& settings, COLORREF background)
{
    TabData tab;
    tab.strShell = settings.consoleSettings.strShell;
    tab.strInitDir = settings.consoleSettings.strInitDir;
    tab.crBackgroundColor = background;
    return tab;
}
