// In-place sorts of parallel arrays: the keys are sorted ascending and every
// exchange is applied to the values too. Quicksort with a median-of-three
// pivot, insertion sort for short ranges, recursion only into the smaller
// half so the stack stays logarithmic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace sorts_detail
{
template <typename K, typename V, typename Less>
void InsertionSort(K* keys, V* values, ptrdiff_t lo, ptrdiff_t hi, Less less)
{
    for (ptrdiff_t i = lo + 1; i <= hi; ++i)
    {
        K k = keys[i];
        V v = values[i];
        ptrdiff_t j = i - 1;
        while (j >= lo && less(k, keys[j]))
        {
            keys[j + 1] = keys[j];
            values[j + 1] = values[j];
            --j;
        }
        keys[j + 1] = k;
        values[j + 1] = v;
    }
}

template <typename K, typename V, typename Less>
void QuickSort(K* keys, V* values, ptrdiff_t lo, ptrdiff_t hi, Less less)
{
    while (hi - lo > 16)
    {
        const ptrdiff_t mid = lo + (hi - lo) / 2;
        auto swapAt = [&](ptrdiff_t a, ptrdiff_t b) {
            std::swap(keys[a], keys[b]);
            std::swap(values[a], values[b]);
        };
        if (less(keys[mid], keys[lo]))
            swapAt(mid, lo);
        if (less(keys[hi], keys[lo]))
            swapAt(hi, lo);
        if (less(keys[hi], keys[mid]))
            swapAt(hi, mid);
        const K pivot = keys[mid];
        ptrdiff_t i = lo, j = hi;
        while (i <= j)
        {
            while (less(keys[i], pivot))
                ++i;
            while (less(pivot, keys[j]))
                --j;
            if (i <= j)
            {
                swapAt(i, j);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i)
        {
            QuickSort(keys, values, lo, j, less);
            lo = i;
        }
        else
        {
            QuickSort(keys, values, i, hi, less);
            hi = j;
        }
    }
    InsertionSort(keys, values, lo, hi, less);
}
} // namespace sorts_detail

template <typename K, typename V, typename Less>
void CoSort(K* keys, V* values, size_t count, Less less)
{
    if (count < 2 || !keys || !values)
        return;
    sorts_detail::QuickSort(keys, values, 0, static_cast<ptrdiff_t>(count) - 1, less);
}

template <typename K, typename V> void CoSortAsc(K* keys, V* values, size_t count)
{
    CoSort(keys, values, count, [](const K& a, const K& b) { return a < b; });
}

// 64-bit keys ascending, each 32-bit value moving with its key.
void CoSortUInt64Asc(uint64_t* keys, uint32_t* values, size_t count);
// 32-bit keys ascending (unsigned comparison), values following.
void SortKeysWithValues(uint32_t* keys, uint32_t* values, size_t count);
