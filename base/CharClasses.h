// The wide-character classes the text matchers share: which characters make
// up a word for the whole-word tests, and which count as decimal digits for
// the '#' wildcard. Both follow Unicode (letters of every script are word
// characters), looked up in tables made when the program is built.
#pragma once

#include "platform/WinTypes.h"

bool IsAlnumWSlow(WChar c);
bool IsDigitWSlow(WChar c);

// Letters and decimal digits of any script.
inline bool IsAlnumW(WChar c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    return IsAlnumWSlow(c);
}

// The same for any code point, those above U+FFFF included.
bool IsAlnumCodePoint(uint32_t c);

// Decimal digits of any script (general category Nd).
inline bool IsDigitW(WChar c)
{
    if (c < 0x80)
        return c >= u'0' && c <= u'9';
    return IsDigitWSlow(c);
}
