// The folder a console starts in when nothing else names one: the folder
// of the file panel the user works in, which the main window keeps here as
// the panel moves. Empty when no panel has shown a folder.
#pragma once

#include "platform/WinTypes.h"

void SetConsoleStartFolder(const WString& folder);
WString GetConsoleStartFolder();
