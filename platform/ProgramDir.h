// Where the running program lives.
#pragma once

#include "platform/WinTypes.h"

// The folder of the running program file, without a trailing '/'.
WString GetProgramDir();
// The full path of the running program file.
WString GetProgramPath();
