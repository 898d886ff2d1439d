#include "base/TypedSorts.h"

void CoSortUInt64Asc(uint64_t* keys, uint32_t* values, size_t count)
{
    CoSortAsc(keys, values, count);
}

void SortKeysWithValues(uint32_t* keys, uint32_t* values, size_t count)
{
    CoSortAsc(keys, values, count);
}
