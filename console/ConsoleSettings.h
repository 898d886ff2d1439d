// The settings of one embedded console: a set of small settings groups
// with a common base, created with built-in defaults for each console and
// kept for its life (no file holds them). The console handler reads how to
// start and refresh the console; the console view reads colours, font and
// behaviour.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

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

// One console's settings.
class ConsoleSettingsSet
{
public:
    ConsoleSettings consoleSettings;
};
