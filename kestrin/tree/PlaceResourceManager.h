// The record store behind the resource tree.
//
// Records live in chunks of exactly 100,000, allocated whole (zeroed memory
// that costs nothing until written), so a record never moves when the store
// grows. A record is a parent index, n symbol
// words and a pooled name; a new record has no parent (cUIMax), words 0 and
// no name. Reads of a record whose chunk does not exist see such an empty
// record (the sentinel) instead of failing.
#pragma once

#include "base/Types.h"

#include <cstdlib>
#include <memory>
#include <vector>

class PlaceResourceManager
{
public:
    static constexpr uint32_t m_nChunkSize = 100000;

    explicit PlaceResourceManager(uint32_t words);
    ~PlaceResourceManager();
    PlaceResourceManager(const PlaceResourceManager&) = delete;
    PlaceResourceManager& operator=(const PlaceResourceManager&) = delete;

    uint32_t GetWordCount() const { return m_nWords; }
    // (chunks - 1) x chunk size + records of the last chunk.
    uint32_t GetCapacity() const;
    size_t GetChunkCount() const { return m_chunks.size(); }
    void SetLastSize(uint32_t n) { m_nLastSize = n; }

    // Exactly count / chunk size + 1 chunks; the last one holds count mod
    // chunk size records. Surplus chunks are freed, missing ones made new.
    void Resize(uint32_t count);
    // Frees every chunk.
    void FreeAll();
    // Frees the chunks from index first on.
    void FreeChunksFrom(size_t first);

    bool Exists(uint32_t i) const { return i / m_nChunkSize < m_chunks.size(); }
    // Reads that fall outside the chunks see the sentinel.
    uint32_t GetParent(uint32_t i) const;
    const WChar* GetName(uint32_t i) const;
    uint32_t GetWord(uint32_t i, uint32_t j) const;
    // A record's parent as it is stored: complemented, so that the zeroed
    // memory of a new chunk reads as "no parent" (cUIMax) without a pass
    // that writes every slot of it.
    class ParentRef
    {
    public:
        explicit ParentRef(uint32_t& stored) : m_stored(stored) {}
        ParentRef(const ParentRef&) = default;
        operator uint32_t() const { return ~m_stored; }
        ParentRef& operator=(uint32_t parent)
        {
            m_stored = ~parent;
            return *this;
        }
        ParentRef& operator=(const ParentRef& other)
        {
            m_stored = other.m_stored;
            return *this;
        }

    private:
        uint32_t& m_stored;
    };

    // Writable access; the record's chunk must exist.
    ParentRef Parent(uint32_t i) { return ParentRef(ParentIn(Record(i))); }
    const WChar*& Name(uint32_t i) { return NameIn(Record(i)); }
    uint32_t* Words(uint32_t i) { return WordsIn(Record(i)); }
    // Record i is about to be written as the next of records appended in
    // order: when it opens a new 64 KiB stretch of its chunk, the stretch's
    // pages are backed in one call instead of a fault each. The first
    // stretch of the first chunk stays lazy, for the many small trees.
    void PrefaultAhead(uint32_t i);
    // Makes record i new again.
    void ClearRecord(uint32_t i);
    // Copies record from into record to (both must exist).
    void CopyRecord(uint32_t to, uint32_t from);

    // Moves every record k >= first to newPlaces[k] (cUIMax drops it);
    // records below first stay.
    void Reorder(uint32_t first, const uint32_t* newPlaces);

    uint64_t GetDataMemoryUsage() const;

private:
    // The zeroed arrays come from calloc: a chunk's untouched tail then
    // costs no memory, which matters for the many trees far smaller than a
    // chunk (a loaded index or result, a small walk).
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };
    // A chunk's records lie side by side, each its name, its parent
    // (complemented, see ParentRef) and its words: reading a record touches
    // one place, not three arrays, which matters for the trees read a
    // record at a time (an index searched on demand).
    struct ChunkData
    {
        std::unique_ptr<uint8_t[], FreeDeleter> records;
    };
    std::unique_ptr<ChunkData> NewChunk() const;
    ChunkData& Chunk(uint32_t i) { return *m_chunks[i / m_nChunkSize]; }
    const ChunkData& Chunk(uint32_t i) const { return *m_chunks[i / m_nChunkSize]; }
    uint8_t* RecordIn(const ChunkData& chunk, uint32_t slot) const
    {
        return chunk.records.get() + size_t(slot) * m_nStride;
    }
    uint8_t* Record(uint32_t i) const { return RecordIn(Chunk(i), i % m_nChunkSize); }
    static const WChar*& NameIn(uint8_t* record)
    {
        return *reinterpret_cast<const WChar**>(record);
    }
    static uint32_t& ParentIn(uint8_t* record)
    {
        return *reinterpret_cast<uint32_t*>(record + sizeof(const WChar*));
    }
    static uint32_t* WordsIn(uint8_t* record)
    {
        return reinterpret_cast<uint32_t*>(record + sizeof(const WChar*) + sizeof(uint32_t));
    }

    uint32_t m_nWords;
    // Bytes per record, a whole number of pointers.
    size_t m_nStride;
    std::vector<std::unique_ptr<ChunkData>> m_chunks;
    uint32_t m_nLastSize = 0;
};
