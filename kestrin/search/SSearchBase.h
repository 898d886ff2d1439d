// SSearchBase: what the index search does with one mounted index once the
// query is counted: decode the posting lists of the query's symbols,
// intersect them starting from the rarest, and score every resource that
// is left. The result is the candidate arrays (resource, score as k and p
// meaning p * 8^k, missing symbols), which the search hands to its result
// holder as one block per index.
//
// Strict (tolerance 0): a resource must contain every query symbol.
// Tolerant (tolerance m > 0): it may lack up to m of them; the first m + 1
// symbols are merged as a union, the rest as an intersection that keeps a
// candidate while it lacks no more than m. A query symbol the index does not
// know at all is lacked by every resource: the strict search finds nothing,
// the tolerant one counts it against every candidate's tolerance.
//
// A symbol's score in a resource with N symbols in all, c of them this
// symbol, counted q times in the query, is (N / c - 1)^q (ScoreKeys.h);
// a resource's score is the product over the query's symbols.
//
// Posting lists are read whole into the decode buffer, which starts at
// 1,500,000 bytes and grows for a longer list. Every list is checked as it
// is decoded: postings in ascending order, counts above 0, resources inside
// the tree, as many as the directory says, ending where the list ends. A
// list that fails marks its index damaged (the index's error tells why)
// and the search passes over that index.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class MountedIndex;
class ResultStructure;
class SCounterI;
struct IndexDirectoryEntry;

class SSearchBase
{
public:
    static constexpr uint32_t kDecodeBufferSize = 1500000;

    SSearchBase();
    virtual ~SSearchBase();
    SSearchBase(const SSearchBase&) = delete;
    SSearchBase& operator=(const SSearchBase&) = delete;

    // The query bytes are in the ANSI code page; always true.
    virtual bool Search(const std::string& query) = 0;
    virtual void MountIndexes() = 0;
    // Not owned.
    virtual void SetResultHolder(ResultStructure* holder);

    // How many query symbols a result may lack; 0 is the strict search.
    void SetMaxMissing(uint32_t missing) { m_nMaxMissing = missing; }
    uint32_t GetDecodeBufferSize() const { return m_nMax; }

protected:
    // Candidates of the query counter's symbols in one index. False when
    // the index proved damaged (its error is set); the candidates are then
    // empty.
    bool Intersect(SCounterI& query, MountedIndex& index);
    // Every record of the index's tree, unscored (scored: k 1, p 0).
    void AllRecords(MountedIndex& index, bool scored);

    // Candidate arrays, m_nResult in use.
    uint32_t m_nResult = 0;
    std::vector<uint32_t> m_vecResource;
    std::vector<uint32_t> m_vecK;
    std::vector<double> m_vecProb;
    std::vector<uint32_t> m_vecMissing;
    ResultStructure* m_pResultHolder = nullptr;
    uint32_t m_nMaxMissing = 0;

private:
    struct QuerySymbol
    {
        uint32_t m_nSymbol;
        uint32_t m_nCount;
    };

    // The list as (resource, count) pairs into pairs; false when damaged.
    bool Decode(MountedIndex& index, const IndexDirectoryEntry& entry,
                std::vector<uint32_t>& pairs);
    // The score of one posting of a symbol counted q times in the query.
    void SymbolScore(MountedIndex& index, uint32_t resource, uint32_t count, uint32_t q,
                     uint64_t& k, double& p) const;
    void SetCandidates(MountedIndex& index, const std::vector<uint32_t>& pairs, uint32_t q);
    // Merges list B of a symbol into the candidates; union adds B's other
    // resources as candidates that lacked the symbols before (handled).
    void MergeUnion(MountedIndex& index, uint32_t q, uint32_t handled);
    void MergeIntersect(MountedIndex& index, uint32_t q, uint32_t tolerance);
    void Resize(uint32_t count);

    std::vector<uint32_t> m_vecB;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    uint32_t m_nMax = kDecodeBufferSize;
    std::vector<QuerySymbol> m_vecQuery;
    // Scratch arrays of the union merge.
    std::vector<uint32_t> m_vecResource2;
    std::vector<uint32_t> m_vecK2;
    std::vector<double> m_vecProb2;
    std::vector<uint32_t> m_vecMissing2;
};
