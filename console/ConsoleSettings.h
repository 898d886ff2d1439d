// The settings of one embedded console: a set of small settings groups
// with a common base, created with built-in defaults for each console and
// kept for its life (no file holds them). The console handler reads how to
// start and refresh the console; the console view reads colours, font and
// behaviour, and its font commands are the only ones that change anything.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

using COLORREF = uint32_t;

class SettingsBase
{
public:
    virtual ~SettingsBase() = default;
    // Puts every value back to its built-in default.
    virtual void SetDefaults() = 0;
};

class ConsoleSettings : public SettingsBase
{
public:
    ConsoleSettings() { SetDefaults(); }
    void SetDefaults() override;

    WString strShell;                 // "shell": empty takes $SHELL, else /bin/sh
    WString strInitDir;               // "init_dir"
    DWORD dwRefreshInterval = 0;      // "refresh", ms: the hook's idle refresh
    DWORD dwChangeRefreshInterval = 0; // "change_refresh", ms: the wait after output
    DWORD dwRows = 0;                 // "rows"
    DWORD dwColumns = 0;              // "columns"
    DWORD dwBufferRows = 0;           // "buffer_rows": 0 is the window's height
    DWORD dwBufferColumns = 0;        // "buffer_columns": 0 is the window's width
    bool bStartHidden = false;        // "start_hidden"
    bool bSaveSize = false;           // "save_size"
    COLORREF defaultConsoleColors[16] = {};
    COLORREF consoleColors[16] = {};
};

class FontSettings : public SettingsBase
{
public:
    FontSettings() { SetDefaults(); }
    void SetDefaults() override;

    WString strName;      // "name"
    DWORD dwSize = 0;     // "size", points
    bool bBold = false;   // "bold"
    bool bItalic = false; // "italic"
    // "smoothing": 0 the desktop's default, 1 no antialiasing, 2 subpixel.
    DWORD dwSmoothing = 0;
    bool bUseColor = false;  // "use": the font colour replaces the table's
    COLORREF crFontColor = 0; // "color"
};

class WindowSettings : public SettingsBase
{
public:
    WindowSettings() { SetDefaults(); }
    void SetDefaults() override;

    WString strTitle;
    WString strIcon;
    bool bUseTabIcon = false;
    bool bUseConsoleTitle = false;
    bool bShowCommand = false;
    bool bShowCommandInTabs = false;
    bool bUseTabTitles = false;
    DWORD dwTrimTabTitles = 0;
};

class ControlsSettings : public SettingsBase
{
public:
    ControlsSettings() { SetDefaults(); }
    void SetDefaults() override;

    bool bShowMenu = false;
    bool bShowToolbar = false;
    bool bShowStatusbar = false;
    bool bShowTabs = false;
    bool bHideSingleTab = false;
    bool bShowScrollbars = false;
};

class StylesSettings : public SettingsBase
{
public:
    StylesSettings() { SetDefaults(); }
    void SetDefaults() override;

    bool bCaption = false;
    bool bResizable = false;
    bool bTaskbarButton = false;
    bool bBorder = false;
    DWORD dwInsideBorder = 0; // "inside_border", pixels around the grid
    bool bTrayIcon = false;
    COLORREF crSelectionColor = 0;
};

class PositionSettings : public SettingsBase
{
public:
    PositionSettings() { SetDefaults(); }
    void SetDefaults() override;

    int32_t nX = 0;
    int32_t nY = 0;
    bool bSavePosition = false;
    int32_t nZOrder = 0;
    int32_t nDocked = 0;
    int32_t nSnapDistance = 0;
};

class TransparencySettings : public SettingsBase
{
public:
    TransparencySettings() { SetDefaults(); }
    void SetDefaults() override;

    DWORD dwType = 0;
    uint8_t byActiveAlpha = 0;
    uint8_t byInactiveAlpha = 0;
    COLORREF crColorKey = 0;
};

class AppearanceSettings : public SettingsBase
{
public:
    void SetDefaults() override;

    FontSettings fontSettings;
    WindowSettings windowSettings;
    ControlsSettings controlsSettings;
    StylesSettings stylesSettings;
    PositionSettings positionSettings;
    TransparencySettings transparencySettings;
};

class CopyPasteSettings : public SettingsBase
{
public:
    CopyPasteSettings() { SetDefaults(); }
    void SetDefaults() override;

    bool bCopyOnSelect = false;
    bool bClearOnCopy = false;
    bool bNoWrap = false;
    bool bTrimSpaces = false;
    DWORD dwCopyNewlineChar = 0;
};

class ScrollSettings : public SettingsBase
{
public:
    ScrollSettings() { SetDefaults(); }
    void SetDefaults() override;

    DWORD dwPageScrollRows = 0; // 0: the window's height (or width)
};

class TabHighlightSettings : public SettingsBase
{
public:
    TabHighlightSettings() { SetDefaults(); }
    void SetDefaults() override;

    DWORD dwFlashes = 0;
    bool bStayHighlighted = false;
};

class BehaviorSettings : public SettingsBase
{
public:
    void SetDefaults() override;

    CopyPasteSettings copyPasteSettings;
    ScrollSettings scrollSettings;
    TabHighlightSettings tabHighlightSettings;
};

class HotKeys : public SettingsBase
{
public:
    HotKeys() { SetDefaults(); }
    void SetDefaults() override;

    // With Scroll Lock on, the page and arrow keys scroll the view.
    bool bUseScrollLock = false;
};

class MouseSettings : public SettingsBase
{
public:
    void SetDefaults() override {}
};

// The one tab of a console view.
struct TabData
{
    WString strTitle = u"Console";
    WString strIcon;
    WString strShell;
    WString strInitDir;
    DWORD dwCursorStyle = 5;
    COLORREF crCursorColor = 0xC0C0C0;
    bool bImageBackground = false;
    COLORREF crBackgroundColor = 0;
};

class TabSettings : public SettingsBase
{
public:
    void SetDefaults() override;

    std::vector<TabData> tabDataVector;
    WString strDefaultShell;
    WString strDefaultInitDir;
};

// One console's settings.
class ConsoleSettingsSet
{
public:
    ConsoleSettings consoleSettings;
    AppearanceSettings appearanceSettings;
    BehaviorSettings behaviorSettings;
    HotKeys hotKeys;
    MouseSettings mouseSettings;
    TabSettings tabSettings;
};

// The tab record a view builds for its console: title "Console", the
// settings' shell and start folder, cursor 5 in light grey, and the
// background colour the view paints with.
TabData MakeConsoleTabData(const ConsoleSettingsSet& settings, COLORREF background);
