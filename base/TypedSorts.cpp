/*
 * Sorts parallel arrays in place by giving an index-based quicksort two callbacks: one compares
 * the elements at two positions, the other swaps them in each array given. The CoSort functions
 * here only choose a key comparison and a direction for CoSortRows, while SortUInt32Array and
 * SortParallelKeys supply their own callbacks. SortKeysWithValues instead uses the header's key
 * and value quicksort. Neither quicksort keeps equal keys in their old order, so where that order
 * matters a prior array has to settle it.
 */
#include "base/TypedSorts.h"

#include "base/Strings.h"

#include <utility>

namespace
{
template <typename T> int Order(const T& a, const T& b)
{
    // Compares instead of subtracting, which would wrap: 1 - 4000000000 in 32 bits is 294967297,
    // which looks greater.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One member of the family: keys compared by compareKeys, then (when prior
// is given) by prior position; Desc negates the whole relation.
template <bool Descending, typename Key, typename CompareKeys>
void CoSortRows(Key* keys, uint32_t* prior, uint32_t* rows, size_t n, CompareKeys compareKeys)
{
    // Without keys nothing moves, so prior and rows stay as they were.
    if (n < 2 || !keys)
        return;
    sorts_detail::QuickSortIndexed(
        n,
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            int c = compareKeys(keys[i], keys[j]);
            // Prior positions travel with their keys, so they still tell the starting order after
            // many swaps. Keys {5, 5} with prior {0, 1} stay so ascending and become prior {1, 0}
            // descending, because the negation below covers the tie-break too.
            if (c == 0 && prior)
                c = Order(prior[i], prior[j]);
            return Descending ? -c : c;
        },
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            std::swap(keys[i], keys[j]);
            if (prior)
                std::swap(prior[i], prior[j]);
            if (rows)
                std::swap(rows[i], rows[j]);
        });
}

int CompareDigests(const DigestKey& a, const DigestKey& b)
{
    // Starts at the most significant word: {9, 0, 0, 1} sorts before {0, 0, 0, 2} because w[3]
    // decides first.
    for (int k = 3; k >= 0; --k)
        if (const int c = Order(a.w[k], b.w[k]))
            return c;
    return 0;
}

template <typename T> int CompareValues(const T& a, const T& b)
{
    return Order(a, b);
}

// NaN compares as 0: without it the order of a NaN is no order at all and a
// sort's result depends on where the NaN stood.
int CompareDoubles(const double& a, const double& b)
{
    // Only a NaN differs from itself. The stored key is not changed: {2, NaN, -1} comes out as
    // {-1, NaN, 2}, and a NaN beside a real 0 is a tie left to prior.
    return Order(a != a ? 0.0 : a, b != b ? 0.0 : b);
}
} // namespace

void CoSortStringsAsc(const WChar** keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareNoCasePtr);
}

void CoSortStringsDesc(const WChar** keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareNoCasePtr);
}

void CoSortUInt64Asc(uint64_t* keys, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, nullptr, rows, n, CompareValues<uint64_t>);
}

void CoSortUInt64Desc(uint64_t* keys, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, nullptr, rows, n, CompareValues<uint64_t>);
}

void CoSortUInt64PtrAsc(uint64_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareValues<uint64_t>);
}

void CoSortUInt64PtrDesc(uint64_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareValues<uint64_t>);
}

void CoSortRowsAsc(uint32_t* rows, uint32_t* prior, size_t n)
{
    // The rows go in as keys and the rows argument stays null; passing the array twice would swap
    // each pair and then swap it back.
    CoSortRows<false>(rows, prior, nullptr, n, CompareValues<uint32_t>);
}

void CoSortRowsDesc(uint32_t* rows, uint32_t* prior, size_t n)
{
    CoSortRows<true>(rows, prior, nullptr, n, CompareValues<uint32_t>);
}

void CoSortPathsAsc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n,
                    const WChar* const* runs)
{
    // Only the offsets in keys are moved; the runs they point into stay in place.
    CoSortRows<false>(keys, prior, rows, n,
                      [runs](uint32_t a, uint32_t b) { return CompareStringLists(a, b, runs); });
}

void CoSortPathsDesc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n,
                     const WChar* const* runs)
{
    CoSortRows<true>(keys, prior, rows, n,
                     [runs](uint32_t a, uint32_t b) { return CompareStringLists(a, b, runs); });
}

void CoSortDigestsAsc(DigestKey* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareDigests);
}

void CoSortDigestsDesc(DigestKey* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareDigests);
}

void CoSortUInt32Asc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareValues<uint32_t>);
}

void CoSortUInt32Desc(uint32_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareValues<uint32_t>);
}

void CoSortInt64Asc(int64_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareValues<int64_t>);
}

void CoSortInt64Desc(int64_t* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareValues<int64_t>);
}

void CoSortDoubleAsc(double* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<false>(keys, prior, rows, n, CompareDoubles);
}

void CoSortDoubleDesc(double* keys, uint32_t* prior, uint32_t* rows, size_t n)
{
    CoSortRows<true>(keys, prior, rows, n, CompareDoubles);
}

void SortKeysWithValues(uint32_t* keys, uint32_t* values, size_t count)
{
    // Leaves the keys unsorted when values is null, and promises no order among equal keys.
    CoSortAsc(keys, values, count);
}

void SortUInt32Array(uint32_t* values, size_t count)
{
    if (!values)
        return;
    sorts_detail::QuickSortIndexed(
        count,
        [values](ptrdiff_t i, ptrdiff_t j)
        { return values[i] < values[j] ? -1 : (values[j] < values[i] ? 1 : 0); },
        [values](ptrdiff_t i, ptrdiff_t j) { std::swap(values[i], values[j]); });
}

void SortParallelKeys(uint32_t* keys, double* scores, uint32_t* ids, uint8_t* flags, size_t count)
{
    // Keys and scores are both required; if either is null, none of the arrays is touched.
    if (!keys || !scores)
        return;
    auto cmp3 = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            int c = cmp3(keys[i], keys[j]);
            if (c == 0)
                c = cmp3(scores[i], scores[j]);
            // Missing ids pass the tie on to flags. With equal keys and scores, ids {9, 3} put the
            // second element first.
            if (c == 0 && ids)
                c = cmp3(ids[i], ids[j]);
            if (c == 0 && flags)
                c = cmp3(flags[i], flags[j]);
            return c;
        },
        [&](ptrdiff_t i, ptrdiff_t j)
        {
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
        // Must come before the string compare, as it is what ends the loop. For the runs "a", null
        // and "a", "b", null, the second step compares null with "b" and returns 0 - 1 = -1; two
        // nulls together return 0.
        if (!x || !y)
            return (x ? 1 : 0) - (y ? 1 : 0);
        if (const int c = CompareNoCasePtr(x, y))
            return c;
    }
}
