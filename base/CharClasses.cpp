#include "base/CharClasses.h"

#include "base/UnicodeLibrary.h"
#include "base/UnicodeTables.h"

bool IsAlnumWSlow(WChar c)
{
    return UnicodeBit(kUnicodeAlnumBits, c);
}
bool IsDigitWSlow(WChar c)
{
    return UnicodeBit(kUnicodeDigitBits, c);
}

bool IsAlnumCodePoint(uint32_t c)
{
    if (c <= 0xFFFF)
        return IsAlnumW(static_cast<WChar>(c));
    if (c > 0x10FFFF)
        return false;
    // Beyond the plane the tables do not reach; without ICU such characters
    // are taken as separators.
    const IcuApi* icu = LoadIcuApi();
    const auto cp = static_cast<UChar32>(c);
    return icu && (icu->u_isalpha(cp) || icu->u_isdigit(cp));
}
