/*
 * Sorts the parallel arrays of a result set in place, through one indexed quicksort that is given
 * a comparison and an exchange of two positions. The orderings that compare every array they move
 * share SortByKeys, where the argument order is the key order. Digests and names have their own
 * comparisons, because there the id arrays move along without being compared.
 */
#include "kestrin/results/ResultSorts.h"

#include "base/Strings.h"
#include "base/TypedSorts.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
template <typename T> int Cmp(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Three-way comparison of element i and j over a list of optional arrays.
template <typename T> int CmpAt(const T* arr, ptrdiff_t i, ptrdiff_t j)
{
    // A missing array counts as equal, so the decision passes to the next key.
    return arr ? Cmp(arr[i], arr[j]) : 0;
}

template <typename T> void SwapAt(T* arr, ptrdiff_t i, ptrdiff_t j)
{
    if (arr)
        std::swap(arr[i], arr[j]);
}

// Sorts count elements; each key array (null ones skipped) is compared in
// the order given, and every array is swapped.
template <typename... Arrays> void SortByKeys(size_t count, Arrays*... arrays)
{
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            // The fold keeps the first result that is not 0 and reads no later array after it:
            // rows (5, 1) and (5, 3) give 0 on the first key and -1 on the second.
            int c = 0;
            ((c = c != 0 ? c : CmpAt(arrays, i, j)), ...);
            return c;
        },
        [&](ptrdiff_t i, ptrdiff_t j) { (SwapAt(arrays, i, j), ...); });
}
} // namespace

void SortRankWithExtraKey(uint32_t* extra, uint32_t* k, double* prob, uint32_t* resourceIds,
                          uint8_t* indexIds, size_t count)
{
    SortByKeys(count, extra, k, prob, resourceIds, indexIds);
}

void SortDigests(uint64_t* a, uint64_t* b, uint32_t* resourceIds, uint8_t* indexIds, size_t count)
{
    if (!a || !b)
        return;
    // Rows with equal digests compare as equal whatever their ids, so their order within a group
    // is not defined.
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            const int c = Cmp(a[i], a[j]);
            return c != 0 ? c : Cmp(b[i], b[j]);
        },
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            std::swap(a[i], a[j]);
            std::swap(b[i], b[j]);
            SwapAt(resourceIds, i, j);
            SwapAt(indexIds, i, j);
        });
}

void SortKindAndName(uint8_t* kind, const WChar** names, uint32_t* resourceIds, uint8_t* indexIds,
                     size_t count)
{
    if (!kind || !names)
        return;
    // Each name is collated once into a key: a sort then compares bytes
    // where it would collate both names again on every comparison.
    std::vector<uint8_t> keys;
    // keyOf[i] is where the key of name i starts in keys. An exchange swaps these offsets together
    // with the names, while the key bytes stay where they are.
    std::vector<size_t> keyOf(count);
    AppendNoCaseSortKeys(names, count, keys, keyOf.data());
    const auto key = [&](ptrdiff_t i) { return reinterpret_cast<const char*>(&keys[keyOf[i]]); };
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            const int c = Cmp(kind[i], kind[j]);
            if (c != 0)
                return c;
            const WChar* a = names[i];
            const WChar* b = names[j];
            // A missing name is settled here, before its key would be read, and two pointers to
            // the same text need no key comparison.
            if (!a || !b || a == b)
                return CompareNoCasePtr(a, b);
            const int k = std::strcmp(key(i), key(j));
            return k < 0 ? -1 : (k > 0 ? 1 : 0);
        },
        [&](ptrdiff_t i, ptrdiff_t j)
        {
            std::swap(kind[i], kind[j]);
            std::swap(names[i], names[j]);
            std::swap(keyOf[i], keyOf[j]);
            SwapAt(resourceIds, i, j);
            SwapAt(indexIds, i, j);
        });
}

void SortRangeWithExtraKey(uint32_t* resourceIds, uint32_t* extra, uint32_t* k, double* prob,
                           uint8_t* indexIds, size_t count)
{
    SortByKeys(count, resourceIds, extra, k, prob, indexIds);
}

void SortRangeWithScores(uint32_t* resourceIds, uint32_t* k, double* prob, uint8_t* indexIds,
                         size_t count)
{
    SortByKeys(count, resourceIds, k, prob, indexIds);
}

void SortRangeIds(uint32_t* resourceIds, uint8_t* indexIds, size_t count)
{
    SortByKeys(count, resourceIds, indexIds);
}
