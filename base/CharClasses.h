// The wide-character classes the text matchers share: which characters make
// up a word for the whole-word tests, and which count as decimal digits for
// the '#' wildcard. Both follow Unicode (letters of every script are word
// characters), looked up in tables built once per process.
#pragma once

#include "platform/WinTypes.h"

// Letters and decimal digits of any script.
bool IsAlnumW(WChar c);
// Decimal digits of any script (general category Nd).
bool IsDigitW(WChar c);
