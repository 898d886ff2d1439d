// StringManagerA: a pool of byte strings, the narrow twin of StringManager.
// Each string is copied once, with a terminating 0, into a large zero-filled
// chunk and never moves, so callers keep plain pointers to it. A string
// never straddles two chunks. The saved form:
//   u32 C (chunk size in bytes), u32 N (chunks);
//   when N > 0: chunks 0..N-2 whole (C bytes each), u32 U (bytes used in the
//   last chunk), then those U bytes.
#pragma once

#include "base/MemoryCounter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteInStream;
class ByteOutStream;

class StringManagerA : public IMemoryCounter
{
public:
    // The chunk size a pool takes when its first string arrives uninitialised.
    static constexpr uint32_t kDefaultChunkSize = 65536;

    StringManagerA() = default;
    ~StringManagerA() override { Clear(); }
    StringManagerA(const StringManagerA&) = delete;
    StringManagerA& operator=(const StringManagerA&) = delete;

    // Frees everything, sets the chunk size and allocates the first chunk.
    void Init(uint32_t chunkSize);
    void Clear();

    // Stores length bytes and a 0; null when they do not fit in one chunk.
    const char* AddString(const char* text, uint32_t length);
    // The chunk holding p and p's offset in it; false when p is not in the
    // pool.
    bool Locate(const char* p, uint32_t& chunk, uint32_t& offset) const;

    bool Save(ByteOutStream& out) const;
    // Replaces the pool with a saved one; false, and the pool left empty,
    // when the stream is cut short or breaks the format (a chunk size of 0
    // or above kMaxLoadChunkSize, more bytes used than a chunk holds).
    bool Load(ByteInStream& in);
    static constexpr uint32_t kMaxLoadChunkSize = 64u << 20;

    size_t GetDataMemoryUsage() const override;
    size_t GetChunkCount() const { return m_chunks.size(); }
    const char* GetChunk(size_t i) const { return m_chunks[i]; }
    // Bytes of chunk i that hold strings: whole chunks but the last.
    uint32_t GetChunkUsed(size_t i) const
    {
        return i + 1 < m_chunks.size() ? m_nChunkSize : GetUsedInLastChunk();
    }
    uint32_t GetUsedInLastChunk() const { return m_chunks.empty() ? 0 : m_nUsed; }

private:
    void AddChunk();

    uint32_t m_nChunkSize = 0;
    std::vector<char*> m_chunks;
    // Bytes used in the last chunk.
    uint32_t m_nUsed = 0;
};
