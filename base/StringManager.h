// A pool of wide strings: each stored string is copied once into a large
// zero-filled block, ends with a 0 character and never moves until the pool
// is cleared, so callers keep plain pointers to it for the pool's lifetime.
// One allocation per block, no per-string header.
//
// The pool saves to and loads from a byte stream in a fixed layout that index
// and results files embed:
//   u32 B (block size in characters), u32 N (blocks);
//   when N > 0: blocks 0..N-2 whole (B UTF-16LE units each), u32 U (units used
//   in the last block), then those U units.
// Loading keeps every string at the same offset of the same block.
#pragma once

#include "base/ByteStream.h"
#include "base/MemoryCounter.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class StringManager : public IMemoryCounter
{
public:
    // The block size a pool takes when its first string arrives uninitialised.
    static constexpr uint32_t kDefaultBlockSize = 0x10000;
    // The largest block size a loaded pool may ask for (32 MiB per block): a
    // block is allocated whole, so a few damaged bytes must not be able to
    // ask for gigabytes.
    static constexpr uint32_t kMaxLoadedBlockSize = 1u << 24;

    StringManager() = default;
    ~StringManager() override;
    StringManager(const StringManager&) = delete;
    StringManager& operator=(const StringManager&) = delete;

    // Frees everything, sets the block size and allocates the first block. A
    // size of 0 leaves the pool empty, to take the default size on first use.
    void Init(uint32_t blockSize);
    // Appends one zero-filled block and makes it current.
    void AddBlock();
    // Frees every block: block size 0, no blocks.
    void Clear();

    // Stores a copy of length characters plus a 0 and returns it. Null when
    // the text and its terminator do not fit in one block (nothing changes).
    WChar* AddString(const WChar* text, size_t length);

    bool Save(ByteOutStream& out) const;
    // The same with some pooled strings written as others no longer than
    // they are, the rest of each one's place as 0s (which a loaded pool
    // skips): `replaced` pairs a string of the pool with what the stream
    // gets for it. The pool itself does not change.
    using Replacements = std::vector<std::pair<const WChar*, WString>>;
    bool Save(ByteOutStream& out, const Replacements& replaced) const;
    // False when the stream is cut short or breaks the format's limits; the
    // pool is then left empty and usable.
    bool Load(ByteInStream& in);

    size_t GetDataMemoryUsage() const override;

    uint32_t GetBlockSize() const { return m_nBlockSize; }
    size_t GetBlockCount() const { return m_blocks.size(); }
    const WChar* GetBlock(size_t index) const { return m_blocks[index]; }
    // Characters used in the last block (0 without blocks).
    uint32_t GetUsedInLastBlock() const;

private:
    WChar* AllocateBlock() const;

    uint32_t m_nBlockSize = 0;
    std::vector<WChar*> m_blocks;
    WChar* m_pCurrent = nullptr;
};
