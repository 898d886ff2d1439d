/*
 * Turns batches of found rows into rows of a result set by rebuilding their paths as records of
 * one tree. The first batch that is not empty creates the tree, and its first row decides for the
 * whole set whether TimeSize words, scores and an extra key exist. For each row the folder names
 * are walked from the start path down through a map, so shared folders get one record, and the
 * last name becomes the record that the result row points to.
 */
#include "kestrin/results/FoundRows.h"

#include "kestrin/tree/RecordBlocks.h"

void FoundRows::Add(const std::vector<FoundRow>& rows)
{
    if (rows.empty())
        return;
    auto held = m_into.Hold();
    if (!m_pTree)
    {
        const bool timeSize = rows.front().hasTimeSize;
        m_pTree = CreateIndex2File(uint8_t(timeSize ? uint32_t(TimeSizeWord::Count) : 1u));
        if (timeSize)
            m_timeSize.m_nStart = m_pTree->AllocateBlock(kBlockTimeSize, TimeSizeWord::Count);
        if (!m_into.AddIndex2File(m_pTree))
        {
            // The set did not take the tree, so it is still owned here; the null pointer lets the
            // next batch try again.
            delete m_pTree;
            m_pTree = nullptr;
            return;
        }
        m_nIndexId = uint8_t(m_into.FindIndex2File(m_pTree));
        m_into.SetUseProbs(rows.front().scored, rows.front().hasExtra);
    }
    for (const FoundRow& row : rows)
    {
        if (row.names.empty())
            continue;
        uint32_t record = cUIMax;
        for (size_t i = 0; i + 1 < row.names.size(); ++i)
            record = RecordOf(row.names[i], record);
        // The row's own name is recorded anew: a resource is found once.
        record = m_pTree->AddResource(row.names.back(), record);
        if (record == cUIMax)
            continue;
        if (row.hasTimeSize && m_timeSize.m_nStart != cUIMax)
            for (uint32_t k = 0; k < TimeSizeWord::Count; ++k)
                m_pTree->SetWord(record, row.timeSize[k], uint8_t(m_timeSize.m_nStart + k));
        if (m_into.HasScores())
        {
            m_into.Reserve(1, true, m_into.HasExtraKey());
            m_into.AddScored(m_nIndexId, record, row.k, row.prob, row.extra,
                             m_into.HasExtraKey(), false);
        }
        else
        {
            m_into.Reserve(1, false, false);
            m_into.Add(m_nIndexId, record, false);
        }
    }
}

uint32_t FoundRows::RecordOf(const WString& name, uint32_t parent)
{
    // The parent's 32-bit record number fills the first two UTF-16 units of the key, so the same
    // folder name below two parents gives two different keys.
    m_key.assign(reinterpret_cast<const char16_t*>(&parent), 2);
    m_key.append(name.begin(), name.end());
    const auto found = m_records.find(m_key);
    if (found != m_records.end())
        return found->second;
    const uint32_t record = m_pTree->AddResource(name, parent);
    m_records.emplace(m_key, record);
    return record;
}
