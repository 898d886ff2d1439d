// ResultStructure: one result set. A row per hit, kept as parallel arrays
// (index id, resource id and, for ranked searches, the score keys), each row
// naming a record of one of the resource trees (Index2File) that the
// structure owns. The search processors fill it on the job's worker thread;
// the job then ranks, groups or orders it; the result views read it row by
// row on the UI thread, possibly while the walk is still adding; result
// documents save it into their files and load it back (Save, Load).
//
// Row 0 is a sentinel (index id 255, resource id all ones) that never moves;
// results are rows 1 .. GetResult() - 1. Index id 255 means "no tree".
//
// Every add, row accessor and bookkeeping call holds one re-entrant lock, so
// reading may overlap filling. The whole-set operations (sorts, grouping,
// filtering, Save, Load) take the lock as well but are meant to run when no
// other thread uses the structure.
//
// Per-row facts that processors store in the records (sizes, times,
// attributes, checksums) are read through the named blocks "TimeSize",
// "CRC32" and "MD5Sum"; a row whose tree lacks a block reads zeros.
#pragma once

#include "base/MemoryCounter.h"
#include "base/Types.h"
#include "kestrin/results/FoundFeed.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/tree/RecordBlocks.h"
#include "platform/LargeMemory.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class ByteInStream;
class ByteOutStream;
class ResourceFilterI;

class ResultStructure : public IMemoryCounter
{
public:
    static constexpr uint8_t cUChMax = 255;
    // Rows added beyond a request when the arrays grow.
    static constexpr uint32_t kGrowSlack = 10000;
    static constexpr uint32_t kBlockCacheSize = 100;

    ResultStructure();
    ~ResultStructure() override;
    ResultStructure(const ResultStructure&) = delete;
    ResultStructure& operator=(const ResultStructure&) = delete;

    size_t GetDataMemoryUsage() const override;

    // Frees every row (the sentinel too) and every owned tree; only Load
    // and the destructor use it.
    void Clear();
    uint32_t GetResult() const;
    uint32_t GetResultMax() const;
    // Room for extra more rows; score arrays are carried over, made or freed
    // as asked, but only when the arrays grow.
    void Reserve(uint32_t extra, bool useScores, bool useExtraKey);
    // Makes or frees the score arrays for the whole capacity now.
    void SetUseProbs(bool useScores, bool useExtraKey);
    bool HasScores() const;
    bool HasExtraKey() const;

    // Registers the tree and takes ownership; false for null, for a tree
    // already registered and beyond 255 trees.
    bool AddIndex2File(Index2FileBase* tree);
    Index2FileBase* GetIndex2File(uint32_t indexId) const;
    uint32_t GetIndex2FileSize() const;
    // The tree's index id, or -1.
    int32_t FindIndex2File(const Index2FileBase* tree) const;

    // Adds write the row at GetResult(); hold leaves it a scratch row that
    // the next add overwrites.
    void Add(uint8_t indexId, uint32_t resourceId, bool hold);
    void AddScored(uint8_t indexId, uint32_t resourceId, uint32_t k, double prob, uint32_t extra,
                   bool hasExtra, bool hold);
    // count rows of one tree at once; score arrays that exist take the
    // values given (null arrays give 0).
    void AddBlock(uint32_t count, const uint32_t* resourceIds, const uint32_t* k,
                  const double* probs, const uint32_t* extra, Index2FileBase* tree);
    // Whether a (non-scratch) row names this record of this tree; constant
    // time (the set is rebuilt once after rows were dropped or renumbered).
    bool HasRow(uint8_t indexId, uint32_t resourceId);
    // After a start path's walk: orders its rows from first on and lets its
    // tree renumber them densely. Returns GetResult().
    uint32_t PackResults(uint32_t first);
    // The tree of indexId had its records from first on moved: record
    // first + i is now newIds[i]. Rows naming them follow.
    void RenumberRecords(uint8_t indexId, uint32_t first, const std::vector<uint32_t>& newIds);

    // The set's lock, held across many accessor calls (each takes it again
    // at little cost). A pass over many rows holds it a block of rows at a
    // time, so that other threads never wait longer than a block.
    std::unique_lock<std::recursive_mutex> Hold() const
    {
        return std::unique_lock<std::recursive_mutex>(m_cs);
    }

    // Rows. Positions are row numbers below GetResult().
    uint8_t GetIndexId(uint32_t position) const;
    uint32_t GetResourceId(uint32_t position) const;
    uint32_t GetK(uint32_t position) const;
    double GetProb(uint32_t position) const;
    uint32_t GetExtraKey(uint32_t position) const;
    void GetResourcePath(WString& path, uint32_t position);
    const WChar* GetResourceName(uint32_t position);
    void SetResourceName(uint32_t position, const WString& name);
    bool GetPathNames(uint32_t position, std::vector<const WChar*>& names);
    void GetIndexName(WString& name, uint32_t position);
    uint64_t GetSize(uint32_t position);
    // A row whose tree keeps no time and size words (a listing made without
    // them) still takes a size given later, e.g. a folder's total: it is
    // kept beside the tree, and GetSize and GetSizeSet answer it.
    void SetSize(uint32_t position, uint64_t size);
    // Whether the row has a size: words in its tree, or one given later.
    bool GetSizeSet(uint32_t position, uint64_t& size);
    uint32_t GetAttributes(uint32_t position);
    void SetAttributes(uint32_t position, uint32_t attributes);
    FILETIME GetLastAccessTime(uint32_t position)
    {
        return ReadTime(position, TimeSizeWord::LastAccessLow);
    }
    void SetLastAccessTime(uint32_t position, const FILETIME& t)
    {
        WriteTime(position, TimeSizeWord::LastAccessLow, t);
    }
    FILETIME GetCreationTime(uint32_t position)
    {
        return ReadTime(position, TimeSizeWord::CreationLow);
    }
    void SetCreationTime(uint32_t position, const FILETIME& t)
    {
        WriteTime(position, TimeSizeWord::CreationLow, t);
    }
    FILETIME GetLastWriteTime(uint32_t position)
    {
        return ReadTime(position, TimeSizeWord::LastWriteLow);
    }
    void SetLastWriteTime(uint32_t position, const FILETIME& t)
    {
        WriteTime(position, TimeSizeWord::LastWriteLow, t);
    }
    uint32_t GetCRC32(uint32_t position);
    void GetCRC32Text(WString& text, uint32_t position);
    // Words 3, 2, 1, 0 of "MD5Sum", each little-endian.
    void GetMD5(uint8_t digest[16], uint32_t position);
    void GetMD5Text(WString& text, uint32_t position);

    // Whole-set operations.
    void SortByRank();
    // Sorts the rows by their "MD5Sum" digest and, with a minimum above 1,
    // keeps the runs of at least minimum equal digests. Rows without a
    // digest (the "no digest" mark, or no block) sort last and never form
    // a run.
    void KeepMD5Groups(uint32_t minimum);
    // The same over other keys of the rows' files: the size, the last write
    // time and size, or the CRC-32 with the size (from "TimeSize" and
    // "CRC32"). Folders, links and devices, records without find data and
    // files without a checksum never join a group. firstRows, when given, receives the first row of
    // each run kept (of each run, with a minimum of 0 or 1).
    enum class DuplicateKey
    {
        Size,
        TimeSize,
        CRC32,
        MD5,
    };
    void KeepDuplicateGroups(DuplicateKey key, uint32_t minimum,
                             std::vector<uint32_t>* firstRows = nullptr);
    // After KeepMD5Groups with a minimum above 1: which group of equal
    // digests the row belongs to, numbered from 1 in row order as they were
    // kept (a later sort, filter or removal of rows leaves each file its
    // number); 0 for a row of no group, or when the set was not grouped.
    uint32_t GetDuplicateGroup(uint32_t position);
    bool HasDuplicateGroups() const;
    void SortByKindAndName();
    void SortRange(uint32_t first, uint32_t count);
    void RemapResourceIds();
    bool ApplyFileFilter(const ResourceFilterI* filter);
    void EnableBlockCache();
    void ClearBlockCache();

    // The results block, its addresses without their passwords (the
    // structure in memory keeps them). Save answers whether every byte was
    // written; Load refuses a block that is cut short or inconsistent and
    // then leaves the structure as a new one (sentinel row only).
    bool Save(ByteOutStream& out);
    bool Load(ByteInStream& in);

    // From now on every row added (not a scratch row) is also put into the
    // feed as it was found; null stops that.
    void SetFoundFeed(std::shared_ptr<FoundFeed> feed);

    // The searched paths joined by ";".
    void SetSearchPaths(const WString& paths);
    WString GetSearchPaths() const;

    // Block positions of a tree, through the cache while it is enabled.
    Index2FileBase::Block FindMD5SumBlock(uint8_t indexId);
    Index2FileBase::Block FindCRC32Block(uint8_t indexId);
    Index2FileBase::Block FindTimeSizeBlock(uint8_t indexId);

private:
    enum CachedBlock
    {
        CacheMD5 = 0,
        CacheCRC32 = 1,
        CacheTimeSize = 2,
    };

    void InitSentinel();
    void FreeRows();
    // The tree of a row, or null (nothing reported) for id 255; an unknown id
    // is reported with the given text.
    Index2FileBase* TreeOfRow(uint32_t position, const WChar* report) const;
    // The same for a row that must name a record: a row without a tree is
    // reported too.
    Index2FileBase* TreeOfRowOrReport(uint32_t position) const;
    bool ValidPosition(uint32_t position) const;
    Index2FileBase::Block FindBlock(uint8_t indexId, CachedBlock which, const WChar* name);
    uint32_t ReadTimeSizeWord(uint32_t position, uint32_t word);
    void WriteTimeSizeWord(uint32_t position, uint32_t word, uint32_t value);
    // A FILETIME in "TimeSize" words low and low + 1.
    FILETIME ReadTime(uint32_t position, uint32_t low);
    void WriteTime(uint32_t position, uint32_t low, const FILETIME& time);
    // Every word of the block in hexadecimal.
    void BlockText(WString& text, uint32_t position, CachedBlock which);
    void EnsureRoom();
    // Writes the row at m_nResult (the score values into the arrays that
    // exist) and, unless held, counts it.
    void PutRow(uint8_t indexId, uint32_t resourceId, uint32_t k, double prob, uint32_t extra,
                bool hold);
    // Moves row from to row to in every array.
    void MoveRow(uint32_t from, uint32_t to);
    // Sorts the rows by (a, b) and, with a minimum above 1, keeps the runs
    // of equal keys of at least minimum rows; kNoGroupKey in both is no key.
    static constexpr uint64_t kNoGroupKey = ~uint64_t(0);
    void KeepEqualRuns(std::vector<uint64_t>& a, std::vector<uint64_t>& b, uint32_t minimum,
                       std::vector<uint32_t>* firstRows);
    void CollectMD5Keys(std::vector<uint64_t>& a, std::vector<uint64_t>& b);
    void MarkRow(uint8_t indexId, uint32_t resourceId);
    // Puts the row at position into the feed, when there is one.
    void NoteFound(uint32_t position);
    void RebuildMarks();

    // The row arrays come zeroed (NewZeroedArray): the room a reservation
    // adds beyond the rows (10,000 rows at least) then costs no page until
    // rows are written there, which matters for a search of a few hits.
    template <typename T>
    using RowArray = ZeroedArray<T>;
    template <typename T>
    static RowArray<T> Regrow(const T* old, uint32_t keep, uint32_t capacity, T fill);

    mutable std::recursive_mutex m_cs;
    uint32_t m_nResult = 0;
    uint32_t m_nResultMax = 0;
    RowArray<uint8_t> m_pIndexId;
    RowArray<uint32_t> m_pResourceId;
    RowArray<uint32_t> m_pK;
    RowArray<double> m_pProb;
    RowArray<uint32_t> m_pExtraKey;
    // (start, length) per index id for "MD5Sum", "CRC32" and "TimeSize";
    // m_nBlockCache entries each, 0 when the cache is off.
    std::unique_ptr<Index2FileBase::Block[]> m_blockCache[3];
    uint32_t m_nBlockCache = 0;
    std::vector<Index2FileBase*> m_vecIndex2File;
    // Sizes given to rows of trees without time and size words, by index id
    // (high half) and record.
    std::unordered_map<uint64_t, uint64_t> m_sizesBeside;
    WString m_strSearchPaths;
    std::shared_ptr<FoundFeed> m_pFoundFeed;
    // Which records have a row, per index id; rebuilt after rows were
    // dropped or renumbered.
    std::vector<std::vector<uint64_t>> m_rowMarks;
    bool m_bMarksValid = true;
    // The group number of each digest kept by KeepMD5Groups.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> m_duplicateGroups;
};
