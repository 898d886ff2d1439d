// The search without an index run over a folder the way a search job runs
// it, and what it leaves: its rows (path and rank keys) before and after
// ranking, their find-data words and the tree's records that the rows need.
// Serial runs the walk that records everything on one thread (a processor
// that needs every record), which the walk on several threads must match.
// Without times the search is not joined by the processor that stores the
// find-data words, so its walk reads no more of a file than it needs.
#pragma once

#include "tests/kestrin/DiskEngine.h"

#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/RPSizeCollector.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

struct SearchQuery
{
    const char* text;
    bool matchCase;
    bool wholeWord;
    uint32_t mode;
    const char16_t* mask;
    bool namesOnly = false; // a listing by name (no text)
};

struct SearchOutcome
{
    std::vector<std::string> rows;    // path and rank keys, in row order after the walk
    std::vector<std::string> ranked;  // the same after ranking
    std::vector<std::string> words;   // the rows' find-data words, but for the access time
    std::vector<std::string> records; // the tree's records (by id) that rows need
    size_t treeSize = 0;
};

inline std::string SearchRowText(ResultStructure& holder, uint32_t r)
{
    WString p;
    holder.GetResourcePath(p, r);
    std::ostringstream row;
    row << WideToUtf8(p) << ' ' << holder.GetExtraKey(r) << ' ' << holder.GetK(r) << ' '
        << holder.GetProb(r);
    return row.str();
}

inline SearchOutcome RunSearch(DiskEngine& engine, const std::string& root, const SearchQuery& q,
                               uint32_t threads, bool serial, bool withTimes = true)
{
    WalkRunner& runner = engine.m_runner;
    runner.m_nReadThreads = threads;
    CFileFilterInfo criteria;
    criteria.m_strMask = q.mask;
    runner.SetFileCriteria(criteria);
    ResultStructure holder;
    RPSearchEnum search;
    RPTimeSize times;
    RPSizeCollector collector;
    search.SetQuery(q.text, q.matchCase, q.wholeWord, q.mode);
    search.SetNamesOnly(q.namesOnly);
    ResourceProcessorComposite composite;
    if (withTimes)
        composite.AddChild(&times);
    composite.AddChild(&search);
    if (serial)
        composite.AddChild(&collector);
    EXPECT_EQ(composite.GetRecordNeed(), serial ? IResourceProcessor::RecordNeed::Every
                                                : IResourceProcessor::RecordNeed::Kept);
    Index2FileBase* tree = CreateIndex2File(uint8_t(composite.GetBlockSize()));
    holder.AddIndex2File(tree);
    search.SetResultHolder(&holder);
    search.SetFlushPosition(holder.GetResult());
    SpiderProcessor spider(nullptr);
    spider.SetStartPaths({Utf8ToWide(root)});
    runner.RunSpider(spider, composite, tree);
    search.FlushResults();

    SearchOutcome out;
    out.treeSize = tree->GetSize();
    std::set<uint32_t> needed;
    const Index2FileBase::Block block =
        withTimes ? tree->GetBlock(kBlockTimeSize) : Index2FileBase::Block();
    for (uint32_t r = 1; r < holder.GetResult(); ++r)
    {
        out.rows.push_back(SearchRowText(holder, r));
        // Reading a file may change its access time.
        std::ostringstream words;
        for (uint32_t k = 0; k < block.m_nLen; ++k)
            if (k != TimeSizeWord::LastAccessLow && k != TimeSizeWord::LastAccessLow + 1)
                words << ' ' << tree->GetWord(holder.GetResourceId(r), uint8_t(block.m_nStart + k));
        out.words.push_back(words.str());
        for (uint32_t id = holder.GetResourceId(r); id != cUIMax; id = tree->GetParent(id))
            needed.insert(id);
    }
    holder.SortByRank();
    for (uint32_t r = 1; r < holder.GetResult(); ++r)
        out.ranked.push_back(SearchRowText(holder, r));
    for (uint32_t id = 0; id < tree->GetSize(); ++id)
        if (needed.count(id) || tree->GetParent(id) == cUIMax)
            out.records.push_back(WideToUtf8(tree->GetResourcePath(id)));
    return out;
}

// The walk on several threads against the serial one. Words: the find-data
// words too (not of items whose times are those of their reading, as in a
// compressed tar).
inline void ExpectSerialOutcome(const std::string& root, const SearchQuery& q,
                                const SearchOutcome& serial, DiskEngine& engine, uint32_t threads,
                                bool words = true, bool withTimes = true)
{
    SCOPED_TRACE(threads);
    const SearchOutcome shared = RunSearch(engine, root, q, threads, false, withTimes);
    EXPECT_EQ(shared.rows, serial.rows);
    EXPECT_EQ(shared.ranked, serial.ranked);
    if (words)
    {
        EXPECT_EQ(shared.words, serial.words);
    }
    EXPECT_EQ(shared.records, serial.records);
    // Nothing else is recorded.
    EXPECT_EQ(shared.treeSize, shared.records.size());
}
