// The system's own text for an errno value, as error boxes show it.
#pragma once

#include <string>

// "Permission denied" for EACCES; empty for a value the system has no text
// for. The text is the C library's English description, whatever the locale.
std::string GetErrnoText(int code);
