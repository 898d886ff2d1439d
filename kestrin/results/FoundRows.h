// FoundRows: a result set made of the rows a search found (FoundFeed), for
// a view that shows a search's hits while
// its walk goes on. The rows come in the order they were found; their path
// names are recorded in one tree of the result, each folder once, with the
// rows' rank keys and "TimeSize" words, so the view shows them as it shows
// the search's own result.
#pragma once

#include "kestrin/results/ResultStructure.h"

#include <string>
#include <unordered_map>
#include <vector>

class FoundRows
{
public:
    // Adds to `into` (a new, empty result set): its tree is made at the
    // first rows.
    explicit FoundRows(ResultStructure& into) : m_into(into) {}

    void Add(const std::vector<FoundRow>& rows);

private:
    // The record of the name below parent, made when it is not there yet.
    uint32_t RecordOf(const WString& name, uint32_t parent);

    ResultStructure& m_into;
    Index2FileBase* m_pTree = nullptr;
    uint8_t m_nIndexId = 255;
    Index2FileBase::Block m_timeSize;
    // Folders recorded, by parent record and name.
    std::unordered_map<std::u16string, uint32_t> m_records;
    std::u16string m_key;
};
