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
    std::copy(std::begin(kConsolePalette), std::end(kConsolePalette), defaultConsoleColors);
    std::copy(std::begin(defaultConsoleColors), std::end(defaultConsoleColors), consoleColors);
}
