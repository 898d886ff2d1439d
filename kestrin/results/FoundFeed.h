// FoundFeed: the rows of a search as it finds them, for a view that shows
// them while the walk goes on. The search's result set puts each row it
// adds here (ResultStructure::SetFoundFeed); the view takes what came since
// it last looked. Both hold the feed, so rows put just before a search
// stops are still there to be taken after the search is gone.
#pragma once

#include "base/Types.h"
#include "kestrin/tree/RecordBlocks.h"

#include <mutex>
#include <vector>

// A row as it was found: the names of its path from its start path on, its
// rank keys and its "TimeSize" words (the result's rows may still be
// renumbered and put in order afterwards).
struct FoundRow
{
    std::vector<WString> names;
    bool scored = false;
    bool hasExtra = false;
    uint32_t k = 0;
    double prob = 0.0;
    uint32_t extra = 0;
    bool hasTimeSize = false;
    uint32_t timeSize[TimeSizeWord::Count] = {};
};

class FoundFeed
{
public:
    void Put(FoundRow&& row)
    {
        std::lock_guard lock(m_cs);
        m_rows.push_back(std::move(row));
    }
    // The rows put since the last call, in the order they were put.
    std::vector<FoundRow> Take()
    {
        std::lock_guard lock(m_cs);
        std::vector<FoundRow> taken;
        taken.swap(m_rows);
        return taken;
    }

private:
    std::mutex m_cs;
    std::vector<FoundRow> m_rows;
};
