// Case mappings and word classes of every UTF-16 code unit, made from ICU
// when the program is built (base/tables/MakeUnicodeTables.cpp): Unicode's
// simple mappings, with those that leave the plane and lone surrogates kept
// as they are; letters and decimal digits of every script. Constant data, so
// a process folds case and splits words without loading ICU or building a
// table first.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

extern const WChar kUnicodeLower[65536];
extern const WChar kUnicodeUpper[65536];
extern const uint64_t kUnicodeAlnumBits[1024];
extern const uint64_t kUnicodeDigitBits[1024];
// The characters of the bytes of windows-1252, the default 8-bit page, as
// ICU reads them (U+FFFD for the five bytes it leaves undefined).
extern const WChar kWindows1252ToWide[256];
// The rank of each printable ASCII character in English's case-blind order
// (a letter's two cases share one), 0 for the rest: texts made of ranked
// characters alone order rank by rank, the shorter of two where one begins
// the other first, exactly as ICU's collator orders them.
extern const uint8_t kPlainNoCaseRank[128];

inline bool UnicodeBit(const uint64_t* bits, WChar c)
{
    return (bits[c / 64] >> (c % 64)) & 1;
}
