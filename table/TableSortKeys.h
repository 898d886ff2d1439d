// The row orders of a table column's header-click sort, for text and
// unsigned columns of many rows.
//
// A comparison sort of a text column asks the collator for every one of its
// n log n comparisons; these sorts ask it once per row for the cell's sort
// key (on a few threads), then order fixed-size prefixes of those keys with
// a stable radix sort and break ties on the rest of the key. The order is
// the one the comparison sorts give: case-blind collation, null cells first,
// equal keys in their prior order ascending and descending exactly reversed.
//
//   std::vector<const WChar*> cells = ...;   // cells[i] of rows[i]
//   if (!SortRowsByTextKeys(cells.data(), rows, n, ascending))
//       ... the comparison sort (this one could not get its memory)
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Reorders rows[0..n) by cells[i] (the text of rows[i], null for an empty
// cell) under CompareNoCasePtr's collation. False, leaving rows as they
// were, when the memory for the keys could not be had.
bool SortRowsByTextKeys(const WChar* const* cells, uint32_t* rows, size_t n, bool ascending);

// Reorders rows[0..n) by keys[i], the unsigned value of rows[i]'s cell.
// False, leaving rows as they were, when the memory could not be had.
bool SortRowsByUnsignedKeys(const uint64_t* keys, uint32_t* rows, size_t n, bool ascending);

// The value an unsigned column sorts a cell by when the cell is a plain run
// of at most 19 decimal digits (every such run fits 64 bits); false for
// any other cell, whose value the general reading gives.
bool ReadPlainUnsignedKey(const WChar* cell, uint64_t& value);
