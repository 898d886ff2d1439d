// The names of file types from the system's MIME database ("CSV
// document"), as the file lists show them.
#pragma once

#include "platform/WinTypes.h"

// The name of the type of a file with that extension (without the dot);
// empty when the database knows none, or when there is no database.
WString GetMimeTypeName(const WString& extension);

// Makes the file lists take their type names from the MIME database.
void UseMimeTypeNames();
