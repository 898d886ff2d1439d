// Trimming the item-picture cache: entries keyed by shown row, each with the
// time it was last drawn. Above the cache's limit the oldest entries go,
// down to the kept number, except those of the visible rows, which are
// renewed and stay. The windowed list's entries hold the pictures; this
// part sees only their rows and times.
#pragma once

#include "base/TypedSorts.h"
#include "filemanager/lists/VisibleRange.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

class CItemImageTrimmer
{
public:
    // Entries the trimming keeps besides the visible rows.
    static constexpr uint32_t kCacheKeep = 50;
    static constexpr uint32_t kDefaultCacheMax = 800;

    CItemImageTrimmer()
        : m_pTimes(new uint32_t[VisibleRange::kValCheck]),
          m_pRows(new uint32_t[VisibleRange::kValCheck])
    {
    }

    // The limit above which the cache is trimmed, from the setting: never
    // below twice the kept number.
    static uint32_t CacheMaxFromSetting(uint32_t setting)
    {
        return std::max(setting, 2 * kCacheKeep);
    }

    // Entry needs a uint32_t m_tLastUse. Visible rows [first, last] among the
    // oldest are renewed with now; the others among the oldest are erased
    // (their pictures freed with them).
    template <class Entry>
    void TrimItemImageCache(std::map<uint32_t, Entry>& cache, uint32_t first, uint32_t last,
                            uint32_t now)
    {
        if (cache.size() <= kCacheKeep)
            return;
        const size_t stop = CheckedStop(cache.size());
        size_t n = 0;
        for (auto it = cache.begin(); it != cache.end() && n < stop; ++it, ++n)
        {
            m_pTimes[n] = it->second.m_tLastUse;
            m_pRows[n] = it->first;
        }
        SortKeysWithValues(m_pTimes.get(), m_pRows.get(), n);
        const size_t oldest = cache.size() - kCacheKeep;
        for (size_t i = 0; i < oldest && i < n; ++i)
        {
            const uint32_t row = m_pRows[i];
            if (row >= first && row <= last)
                cache[row].m_tLastUse = now;
            else
                cache.erase(row);
        }
    }

private:
    // The entries the scratch arrays can take; more is reported.
    static size_t CheckedStop(size_t size);

    std::unique_ptr<uint32_t[]> m_pTimes;
    std::unique_ptr<uint32_t[]> m_pRows;
};
