#include "base/CharClasses.h"

#include <unicode/uchar.h>

#include <bitset>

namespace
{
struct ClassTables
{
    std::bitset<65536> alnum;
    std::bitset<65536> digit;

    ClassTables()
    {
        for (uint32_t c = 0; c < 65536; ++c)
        {
            // Lone surrogates (undecodable bytes of file names) are never word characters.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const auto cp = static_cast<UChar32>(c);
            digit[c] = u_isdigit(cp);
            alnum[c] = u_isalpha(cp) || u_isdigit(cp);
        }
    }
};

const ClassTables& Tables()
{
    static const ClassTables tables;
    return tables;
}
} // namespace

bool IsAlnumWSlow(WChar c)
{
    return Tables().alnum[c];
}
bool IsDigitWSlow(WChar c)
{
    return Tables().digit[c];
}

bool IsAlnumCodePoint(uint32_t c)
{
    if (c <= 0xFFFF)
        return IsAlnumW(static_cast<WChar>(c));
    const auto cp = static_cast<UChar32>(c);
    return c <= 0x10FFFF && (u_isalpha(cp) || u_isdigit(cp));
}
