// The orderings of a result set. ResultStructure keeps its rows as parallel
// arrays, so each ordering is an in-place sort over the key arrays and the
// arrays that move with them: every exchange swaps one element of each. All
// share the quicksort of the typed sorts (median of three, selection for
// ranges of eight or fewer, explicit stack, no allocation); each has its own
// fixed list of keys, compared ascending, the first key that differs
// deciding. Callers pass the arrays from row 1, so the sentinel row never
// moves.
//
// In the members with several score keys a null score array is left out of
// the comparison and not moved. The ranking without an extra key is
// SortParallelKeys of the typed sorts.
#pragma once

#include "base/Types.h"

#include <cstddef>
#include <cstdint>

// Ranking: extra key, k, probability, resource id, index id.
void SortRankWithExtraKey(uint32_t* extra, uint32_t* k, double* prob, uint32_t* resourceIds,
                          uint8_t* indexIds, size_t count);
// Content groups: A then B as unsigned 64-bit numbers; ids move along.
void SortDigests(uint64_t* a, uint64_t* b, uint32_t* resourceIds, uint8_t* indexIds, size_t count);
// Kind, then name without regard to case (a missing name first); names are
// compared as texts, so equal names from one pool become neighbours.
void SortKindAndName(uint8_t* kind, const WChar** names, uint32_t* resourceIds, uint8_t* indexIds,
                     size_t count);
// The packing orders: resource id first, then the score keys present, then
// index id.
void SortRangeWithExtraKey(uint32_t* resourceIds, uint32_t* extra, uint32_t* k, double* prob,
                           uint8_t* indexIds, size_t count);
void SortRangeWithScores(uint32_t* resourceIds, uint32_t* k, double* prob, uint8_t* indexIds,
                         size_t count);
void SortRangeIds(uint32_t* resourceIds, uint8_t* indexIds, size_t count);
