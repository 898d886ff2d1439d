// The type text a file list shows for an extension ("CSV" → "CSV
// document"): the system's MIME database's name for it when the program
// has given a source of those names, else the built-in table; with the
// fallbacks for extensions neither knows.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>

// extension: upper case, without the dot.
WString GetFileTypeText(const WString& extension, uint32_t attributes);

// The source of type names: the name of the type of a file with that
// extension (lower case, without the dot), empty when it knows none. Called
// from any thread; each extension is asked once. An empty function goes
// back to the built-in table.
void SetFileTypeTextSource(std::function<WString(const WString& extension)> source);
