#include "filemanager/lists/RowsMemo.h"

#include "jobs/model/DataDisplay4Base.h"

#include <algorithm>
#include <unordered_map>

namespace
{
constexpr uint32_t kNotFound = UINT32_MAX;
// How far on either side of its likely place a moved row is looked for.
constexpr int64_t kLooksAround = 4;

// Ascending rows, repeats allowed, as blocks of adjacent rows.
SelectedBlocks BlocksOfRows(std::vector<uint32_t>& rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    SelectedBlocks blocks;
    for (uint32_t row : rows)
    {
        if (!blocks.empty() && blocks.back().nIndexEnd == row)
            ++blocks.back().nIndexEnd;
        else
            blocks.push_back({row, row + 1});
    }
    return blocks;
}
} // namespace

void CRowsMemo::Clear()
{
    m_vecRows.clear();
    m_nFocused = -1;
    m_strFocusedKey.clear();
    m_bKeyed = false;
}

void CRowsMemo::Remember(CDataDisplay4Base& model, const SelectedBlocks& blocks, int32_t focused)
{
    Clear();
    const uint32_t count = model.GetItemCount();
    for (const SelectedBlock& block : blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && row < count; ++row)
        {
            WString key = model.GetRowKey(row);
            m_bKeyed = m_bKeyed || !key.empty();
            m_vecRows.emplace_back(row, std::move(key));
        }
    if (focused >= 0 && uint32_t(focused) < count)
    {
        m_nFocused = focused;
        m_strFocusedKey = model.GetRowKey(uint32_t(focused));
        m_bKeyed = m_bKeyed || !m_strFocusedKey.empty();
    }
}

CRowsMemo CRowsMemo::Within(const SelectedBlocks& blocks) const
{
    CRowsMemo part;
    part.m_bKeyed = m_bKeyed;
    for (const auto& entry : m_vecRows)
    {
        const auto block = std::upper_bound(blocks.begin(), blocks.end(), entry.first,
                                            [](uint32_t row, const SelectedBlock& b)
                                            { return row < b.nIndexEnd; });
        if (block != blocks.end() && block->nIndexBegin <= entry.first)
            part.m_vecRows.push_back(entry);
    }
    return part;
}

void CRowsMemo::Find(CDataDisplay4Base& model, SelectedBlocks& blocks, int32_t& focused) const
{
    const uint32_t count = model.GetItemCount();
    std::vector<uint32_t> rows;
    rows.reserve(m_vecRows.size());
    focused = -1;
    if (!m_bKeyed)
    {
        // Rows without identity keep their numbers, as far as they reach.
        for (const auto& [row, key] : m_vecRows)
            if (row < count)
                rows.push_back(row);
        blocks = BlocksOfRows(rows);
        if (m_nFocused >= 0 && count > 0)
            focused = int32_t(std::min(uint32_t(m_nFocused), count - 1));
        return;
    }

    // Most rows of a refresh stay where they were, or moved by as many rows
    // as were removed or added above them, which changes little from one
    // chosen row to the next: a row is looked for at its old place, then
    // moved as the row found before it was, then a few rows around that.
    // The looks are bounded in all (rows that are gone find nothing near);
    // the rows still not found are looked up in one pass over the new rows.
    std::unordered_map<WString, uint32_t> missing;
    const auto holds = [&](int64_t row, const WString& key)
    { return row >= 0 && row < int64_t(count) && model.GetRowKey(uint32_t(row)) == key; };
    int64_t shift = 0;
    size_t looksLeft = count / 4 + 16;
    const auto near = [&](uint32_t row, const WString& key) -> int64_t
    {
        if (key.empty())
            return -1;
        if (holds(row, key))
        {
            shift = 0;
            return row;
        }
        const int64_t guess = int64_t(row) + shift;
        for (int64_t away = 0; away <= kLooksAround; ++away)
            for (const int64_t at : {guess - away, guess + away})
            {
                if (at == int64_t(row))
                    continue;
                if (looksLeft == 0)
                    return -1;
                --looksLeft;
                if (holds(at, key))
                {
                    shift = at - int64_t(row);
                    return at;
                }
                if (away == 0)
                    break;
            }
        return -1;
    };
    for (const auto& [row, key] : m_vecRows)
    {
        if (const int64_t found = near(row, key); found >= 0)
            rows.push_back(uint32_t(found));
        else if (!key.empty())
            missing.emplace(key, kNotFound);
    }
    bool focusFound = false;
    if (m_nFocused >= 0)
    {
        if (const int64_t found = near(uint32_t(m_nFocused), m_strFocusedKey); found >= 0)
        {
            focused = int32_t(found);
            focusFound = true;
        }
        else if (!m_strFocusedKey.empty())
            missing.emplace(m_strFocusedKey, kNotFound);
    }

    size_t unresolved = missing.size();
    for (uint32_t row = 0; row < count && unresolved > 0; ++row)
    {
        auto it = missing.find(model.GetRowKey(row));
        if (it == missing.end() || it->second != kNotFound)
            continue;
        it->second = row;
        --unresolved;
    }
    for (const auto& [row, key] : m_vecRows)
        if (!key.empty())
            if (auto it = missing.find(key); it != missing.end() && it->second != kNotFound)
                rows.push_back(it->second);
    blocks = BlocksOfRows(rows);

    if (m_nFocused < 0 || focusFound)
        return;
    if (auto it = missing.find(m_strFocusedKey); it != missing.end() && it->second != kNotFound)
        focused = int32_t(it->second);
    else if (count > 0)
        focused = int32_t(std::min(uint32_t(m_nFocused), count - 1));
}
