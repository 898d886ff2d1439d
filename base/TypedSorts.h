// In-place sorts of parallel arrays: the keys are sorted ascending and every
// exchange is applied to the values too. Quicksort with a median-of-three
// pivot, insertion sort (or selection sort) for short ranges, the smaller
// half first so the stack stays logarithmic. Also the compare of
// null-terminated runs of string pointers that the result store sorts by.
#pragma once

#include "platform/WinTypes.h"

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
        auto swapAt = [&](ptrdiff_t a, ptrdiff_t b)
        {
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

// The quicksort of the C run time's qsort over indexes: compare(i, j) answers
// <0, 0 or >0 for the elements at i and j, swap(i, j) exchanges them in every
// array. Ranges of 8 or fewer are finished by selection (largest to the end);
// larger ones are split around the median of the first, middle and last
// element, and the larger part waits on an explicit stack.
template <typename Compare, typename Swap>
void QuickSortIndexed(size_t count, Compare compare, Swap swap)
{
    if (count < 2)
        return;
    // The larger part waits on the stack and work goes on with the smaller,
    // at most half the range. So each range on the stack is at most half the
    // one pushed before it, and only ranges above 8 entries push: below 2^32
    // entries no more than 30 ever wait.
    constexpr int kStackDepth = 30;
    ptrdiff_t loStack[kStackDepth], hiStack[kStackDepth];
    int depth = 0;
    ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(count) - 1;
    for (;;)
    {
        const ptrdiff_t size = hi - lo + 1;
        if (size <= 8)
        {
            for (ptrdiff_t end = hi; end > lo; --end)
            {
                ptrdiff_t max = lo;
                for (ptrdiff_t p = lo + 1; p <= end; ++p)
                {
                    if (compare(p, max) > 0)
                        max = p;
                }
                if (max != end)
                    swap(max, end);
            }
        }
        else
        {
            ptrdiff_t mid = lo + size / 2;
            if (compare(lo, mid) > 0)
                swap(lo, mid);
            if (compare(lo, hi) > 0)
                swap(lo, hi);
            if (compare(mid, hi) > 0)
                swap(mid, hi);
            ptrdiff_t loGuy = lo, hiGuy = hi;
            for (;;)
            {
                if (mid > loGuy)
                {
                    do
                        ++loGuy;
                    while (loGuy < mid && compare(loGuy, mid) <= 0);
                }
                if (mid <= loGuy)
                {
                    do
                        ++loGuy;
                    while (loGuy <= hi && compare(loGuy, mid) <= 0);
                }
                do
                    --hiGuy;
                while (hiGuy > mid && compare(hiGuy, mid) > 0);
                if (hiGuy < loGuy)
                    break;
                swap(loGuy, hiGuy);
                // The pivot is tracked by index and follows its element.
                if (mid == hiGuy)
                    mid = loGuy;
            }
            ++hiGuy;
            if (mid < hiGuy)
            {
                do
                    --hiGuy;
                while (hiGuy > mid && compare(hiGuy, mid) == 0);
            }
            if (mid >= hiGuy)
            {
                do
                    --hiGuy;
                while (hiGuy > lo && compare(hiGuy, mid) == 0);
            }
            // Left part [lo, hiGuy], right part [loGuy, hi].
            if (hiGuy - lo >= hi - loGuy)
            {
                if (lo < hiGuy)
                {
                    loStack[depth] = lo;
                    hiStack[depth] = hiGuy;
                    ++depth;
                }
                if (loGuy < hi)
                {
                    lo = loGuy;
                    continue;
                }
            }
            else
            {
                if (loGuy < hi)
                {
                    loStack[depth] = loGuy;
                    hiStack[depth] = hi;
                    ++depth;
                }
                if (lo < hiGuy)
                {
                    hi = hiGuy;
                    continue;
                }
            }
        }
        if (depth == 0)
            return;
        --depth;
        lo = loStack[depth];
        hi = hiStack[depth];
    }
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

// The co-sorts of result rows. Each orders its keys and moves the prior
// positions (0..n-1 when the sort starts, which break ties between equal
// keys) and the rows along with them. Asc puts smaller (key, prior) pairs
// first; Desc reverses both, so its result is exactly Asc's reversed. The
// two 64-bit members without prior positions leave equal keys in the
// algorithm's order. Strings compare without regard to case, null first;
// paths are offsets of null-ended runs in `runs`, compared element by
// element, a run that is a prefix of another first.
struct DigestKey
{
    uint32_t w[4]; // w[3] most significant: the order of the digest's text
};

void CoSortStringsAsc(const WChar** keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortStringsDesc(const WChar** keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortUInt64Asc(uint64_t* keys, uint32_t* rows, size_t n);
void CoSortUInt64Desc(uint64_t* keys, uint32_t* rows, size_t n);
void CoSortUInt64PtrAsc(uint64_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortUInt64PtrDesc(uint64_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
// The rows are their own keys.
void CoSortRowsAsc(uint32_t* rows, uint32_t* prior, size_t n);
void CoSortRowsDesc(uint32_t* rows, uint32_t* prior, size_t n);
void CoSortPathsAsc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n,
                    const WChar* const* runs);
void CoSortPathsDesc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n,
                     const WChar* const* runs);
void CoSortDigestsAsc(DigestKey* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortDigestsDesc(DigestKey* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortUInt32Asc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortUInt32Desc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
// Signed 64-bit and floating-point keys (the table's number columns). A NaN
// key sorts as 0, so that it has one place however the others fall.
void CoSortInt64Asc(int64_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortInt64Desc(int64_t* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortDoubleAsc(double* keys, uint32_t* prior, uint32_t* rows, size_t n);
void CoSortDoubleDesc(double* keys, uint32_t* prior, uint32_t* rows, size_t n);
// 32-bit keys ascending (unsigned comparison), values following.
void SortKeysWithValues(uint32_t* keys, uint32_t* values, size_t count);

// Unsigned 32-bit values ascending, in place.
void SortUInt32Array(uint32_t* values, size_t count);
// Four parallel arrays sorted together: by key (unsigned), then score, then id
// (only when ids is given), then flag (only when flags is given). Every swap
// moves the elements of all given arrays.
void SortParallelKeys(uint32_t* keys, double* scores, uint32_t* ids, uint8_t* flags, size_t count);

// Compares the two runs of one array that start at a and at b, each ending
// at a null pointer, element by element without regard to case; the first
// difference decides, and a run that ends first sorts first.
int CompareStringLists(uint32_t a, uint32_t b, const WChar* const* lists);
