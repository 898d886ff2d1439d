#include "base/TypedSorts.h"

#include "base/Strings.h"

#include <utility>

void CoSortUInt64Asc(uint64_t* keys, uint32_t* values, size_t count)
{
    CoSortAsc(keys, values, count);
}

void SortKeysWithValues(uint32_t* keys, uint32_t* values, size_t count)
{
    CoSortAsc(keys, values, count);
}

void SortUInt32Array(uint32_t* values, size_t count)
{
    if (!values)
        return;
    sorts_detail::QuickSortIndexed(
        count,
        [values](ptrdiff_t i, ptrdiff_t j) {
            return values[i] < values[j] ? -1 : (values[j] < values[i] ? 1 : 0);
        },
        [values](ptrdiff_t i, ptrdiff_t j) { std::swap(values[i], values[j]); });
}

void SortParallelKeys(uint32_t* keys, double* scores, uint32_t* ids, uint8_t* flags, size_t count)
{
    if (!keys || !scores)
        return;
    auto cmp3 = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t i, ptrdiff_t j) {
            int c = cmp3(keys[i], keys[j]);
            if (c == 0)
                c = cmp3(scores[i], scores[j]);
            if (c == 0 && ids)
                c = cmp3(ids[i], ids[j]);
            if (c == 0 && flags)
                c = cmp3(flags[i], flags[j]);
            return c;
        },
        [&](ptrdiff_t i, ptrdiff_t j) {
            std::swap(keys[i], keys[j]);
            std::swap(scores[i], scores[j]);
            if (ids)
                std::swap(ids[i], ids[j]);
            if (flags)
                std::swap(flags[i], flags[j]);
        });
}

int CompareStringLists(uint32_t a, uint32_t b, const WChar* const* lists)
{
    for (;; ++a, ++b)
    {
        const WChar* x = lists[a];
        const WChar* y = lists[b];
        if (!x || !y)
            return (x ? 1 : 0) - (y ? 1 : 0);
        if (const int c = CompareNoCasePtr(x, y))
            return c;
    }
}
