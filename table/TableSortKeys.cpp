#include "table/TableSortKeys.h"

#include "base/Strings.h"
#include "table/TableParts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
// One row in the radix sort: the first eight bytes of its key (big-endian,
// so that integer order is byte order) and its prior position.
struct Entry
{
    uint64_t prefix;
    uint32_t prior;
};

// Stable LSD radix sort of the entries by prefix; `spare` is as long as
// `entries`. A byte that is the same in every prefix costs no pass.
void RadixSortByPrefix(Entry* entries, Entry* spare, size_t n)
{
    size_t counts[8][256] = {};
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t p = entries[i].prefix;
        for (int b = 0; b < 8; ++b)
            ++counts[b][(p >> (8 * b)) & 0xFF];
    }
    Entry* from = entries;
    Entry* to = spare;
    for (int b = 0; b < 8; ++b)
    {
        size_t* count = counts[b];
        if (count[(from[0].prefix >> (8 * b)) & 0xFF] == n)
            continue;
        size_t sum = 0;
        for (int v = 0; v < 256; ++v)
        {
            const size_t c = count[v];
            count[v] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries)
        std::copy(from, from + n, entries);
}

// rows[k] becomes the row that stood at entries[k].prior, read in the
// direction asked for (descending is the exact reverse). The spare entries
// the radix sort is done with hold the rows as they were.
void ApplyOrder(const Entry* entries, Entry* spare, uint32_t* rows, size_t n, bool ascending)
{
    static_assert(sizeof(Entry) >= sizeof(uint32_t));
    auto* before = reinterpret_cast<uint32_t*>(spare);
    RunInTableParts(n, [&](size_t, size_t first, size_t last)
                    { std::copy(rows + first, rows + last, before + first); });
    RunInTableParts(n,
                    [&](size_t, size_t first, size_t last)
                    {
                        for (size_t k = first; k < last; ++k)
                            rows[k] = before[entries[ascending ? k : n - 1 - k].prior];
                    });
}

uint64_t PrefixOf(const uint8_t* key)
{
    uint64_t prefix = 0;
    int b = 0;
    // Keys end in their only 0 byte: the bytes after it count as 0.
    for (; b < 8 && key[b] != 0; ++b)
        prefix = prefix << 8 | key[b];
    return prefix << (8 * (8 - b));
}
} // namespace

bool SortRowsByTextKeys(const WChar* const* cells, uint32_t* rows, size_t n, bool ascending)
{
    if (n < 2 || !cells || !rows)
        return true;
    try
    {
        std::unique_ptr<Entry[]> entries(new Entry[n]);
        // Written by the parts, every one; no pass of zeros first.
        const auto keys = std::make_unique_for_overwrite<const uint8_t*[]>(n);
        // Each part keeps its keys in a buffer of its own; a part that runs
        // out of memory leaves its flag for the calling thread to see.
        std::vector<std::vector<uint8_t>> buffers(CountTableParts(n));
        std::vector<uint8_t> failed(buffers.size(), 0);
        RunInTableParts(n,
                        [&](size_t slot, size_t first, size_t last)
                        {
                            std::vector<uint8_t>& buffer = buffers[slot];
                            try
                            {
                                std::vector<size_t> starts(last - first);
                                buffer.reserve((last - first) * 24);
                                for (size_t i = first; i < last; ++i)
                                {
                                    if (i + 8 < last && cells[i + 8])
                                        __builtin_prefetch(cells[i + 8]);
                                    if (cells[i])
                                        starts[i - first] = AppendNoCaseSortKey(cells[i], buffer);
                                }
                                for (size_t i = first; i < last; ++i)
                                {
                                    const uint8_t* key =
                                        cells[i] ? buffer.data() + starts[i - first] : nullptr;
                                    keys[i] = key;
                                    entries[i] = {key ? PrefixOf(key) : 0, uint32_t(i)};
                                }
                            }
                            catch (const std::bad_alloc&)
                            {
                                failed[slot] = 1;
                            }
                        });
        if (std::find(failed.begin(), failed.end(), 1) != failed.end())
            return false;
        std::unique_ptr<Entry[]> spare(new Entry[n]);
        RadixSortByPrefix(entries.get(), spare.get(), n);
        // Runs of one prefix are in prior order; those whose keys go on
        // past the prefix (or that hold null cells) are ordered by the rest.
        const auto rest = [&](const Entry& a, const Entry& b)
        {
            const uint8_t* ka = keys[a.prior];
            const uint8_t* kb = keys[b.prior];
            if (!ka || !kb)
            {
                if (!ka != !kb)
                    return !ka;
            }
            else
            {
                const size_t skip = (a.prefix & 0xFF) != 0 ? 8 : 0;
                if (const int c = std::strcmp(reinterpret_cast<const char*>(ka) + skip,
                                              reinterpret_cast<const char*>(kb) + skip))
                    return c < 0;
            }
            return a.prior < b.prior;
        };
        for (size_t i = 0; i < n;)
        {
            size_t j = i + 1;
            while (j < n && entries[j].prefix == entries[i].prefix)
                ++j;
            if (j - i > 1 && ((entries[i].prefix & 0xFF) != 0 || entries[i].prefix == 0))
                std::sort(entries.get() + i, entries.get() + j, rest);
            i = j;
        }
        ApplyOrder(entries.get(), spare.get(), rows, n, ascending);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool SortRowsByUnsignedKeys(const uint64_t* keys, uint32_t* rows, size_t n, bool ascending)
{
    if (n < 2 || !keys || !rows)
        return true;
    try
    {
        std::unique_ptr<Entry[]> entries(new Entry[n]);
        std::unique_ptr<Entry[]> spare(new Entry[n]);
        RunInTableParts(n,
                        [&](size_t, size_t first, size_t last)
                        {
                            for (size_t i = first; i < last; ++i)
                                entries[i] = {keys[i], uint32_t(i)};
                        });
        RadixSortByPrefix(entries.get(), spare.get(), n);
        ApplyOrder(entries.get(), spare.get(), rows, n, ascending);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ReadPlainUnsignedKey(const WChar* cell, uint64_t& value)
{
    if (!cell)
        return false;
    uint64_t v = 0;
    size_t i = 0;
    for (; cell[i] != 0; ++i)
    {
        const WChar c = cell[i];
        if (c < u'0' || c > u'9' || i == 19)
            return false;
        v = v * 10 + uint64_t(c - u'0');
    }
    if (i == 0)
        return false;
    value = v;
    return true;
}
