// The arithmetic of the go-to-offset dialog without its window: the unit the
// number counts in (bytes, words, double words or the sectors of a whole
// drive), the order in which the unit button steps through them, and the
// offset a number names counted from the beginning, the current position or
// the end. Every result lies within 0 .. size; nothing overflows.
//
//   uint64_t unit = GoToUnitBytes(u"DWord&s", 0);            // 4
//   uint64_t offset = ComputeGoToOffset(10, unit, kGoToFromEnd, caret, size);
#pragma once

#include "base/Types.h"

#include <cstdint>

// The origins of the "relative to" list, in its order.
enum GoToOrigin : int
{
    kGoToFromBeginning = 0,
    kGoToFromCurrent = 1,
    kGoToBackFromCurrent = 2,
    kGoToBackFromEnd = 3,
};

// The unit button's captions.
extern const WChar* const kGoToUnitBytes;
extern const WChar* const kGoToUnitWords;
extern const WChar* const kGoToUnitDWords;
extern const WChar* const kGoToUnitSectors;

// The caption after this one: bytes, words, double words, then sectors for
// a whole drive and bytes again otherwise; anything else goes back to bytes.
// Captions compare without regard to case.
WString NextGoToUnitCaption(const WString& caption, bool drive);
// The bytes one unit of the caption holds; sectors take the sector size,
// and count as bytes when that is unknown (0).
uint64_t GoToUnitBytes(const WString& caption, uint64_t sectorSize);
// value units as bytes, saturating at 2^64 - 1, placed from the origin and
// kept within 0 .. size.
uint64_t ComputeGoToOffset(uint64_t value, uint64_t unitBytes, int origin, uint64_t current,
                           uint64_t size);
