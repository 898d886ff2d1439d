// The type text a file list shows for an extension ("TXT" → "Text
// Document"), with the fallbacks for extensions the table lacks.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// extension: upper case, without the dot.
WString GetFileTypeText(const WString& extension, uint32_t attributes);
