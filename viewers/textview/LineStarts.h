// The start of every line of a text, in bytes and in characters, with one
// more entry at the end for the text's length: the arrays of a line index.
//
// Starts are 64-bit but stored as 32-bit offsets from the first start of a
// block of a few thousand lines, so a text of any size costs 4 bytes per
// line and column. An edit replaces the entries of the lines it touched and
// moves every later start by the same amount; the move changes one number
// per block, so it costs little even for a file of millions of lines.
//
// A single-column array (format 0, where bytes are characters) answers the
// same value for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// The offsets of a full block (the size a build reserves) are taken from
// memory the process maps in pieces of a few MB, backed by huge pages where
// the system offers them: a build of tens of millions of lines then faults
// once per huge page instead of once per page, which on a virtual machine
// costs more than the scan itself. Other sizes come from the heap.
void* TakeLineStartsBlock();
void GiveLineStartsBlock(void* block);
constexpr size_t kLineStartsBlockBytes = 4096 * sizeof(uint32_t);

template <class T> struct LineStartsAllocator
{
    using value_type = T;
    LineStartsAllocator() = default;
    template <class U> LineStartsAllocator(const LineStartsAllocator<U>&) {}

    T* allocate(size_t n)
    {
        if (n * sizeof(T) == kLineStartsBlockBytes)
            return static_cast<T*>(TakeLineStartsBlock());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) == kLineStartsBlockBytes)
            GiveLineStartsBlock(p);
        else
            ::operator delete(p);
    }
    friend bool operator==(const LineStartsAllocator&, const LineStartsAllocator&) { return true; }
    friend bool operator!=(const LineStartsAllocator&, const LineStartsAllocator&) { return false; }
};

class LineStarts
{
public:
    struct Entry
    {
        uint64_t byte = 0;
        uint64_t chr = 0;
    };
    static constexpr uint64_t kNone = ~uint64_t(0);

    explicit LineStarts(bool twoColumns = false) : m_twoColumns(twoColumns) {}

    // Empties the array and chooses its columns.
    void Reset(bool twoColumns);
    bool IsTwoColumns() const { return m_twoColumns; }
    uint64_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    uint64_t ByteAt(uint64_t i) const;
    uint64_t CharAt(uint64_t i) const;
    Entry At(uint64_t i) const;

    // Adds an entry at the end (not below the last one). False when the
    // array cannot grow; it is then unchanged.
    bool Append(uint64_t byte, uint64_t chr)
    {
        // The usual case, once per line of a build: room in the last block
        // and offsets that fit.
        if (m_size < m_maxEntries && !m_blocks.empty())
        {
            Block& b = m_blocks.back();
            const uint64_t c = m_twoColumns ? chr : byte;
            if (b.bytes.size() < kBlockEntries && byte >= b.byteBase && c >= b.charBase &&
                byte - b.byteBase <= UINT32_MAX && c - b.charBase <= UINT32_MAX)
            {
                b.bytes.push_back(uint32_t(byte - b.byteBase));
                if (m_twoColumns)
                    b.chars.push_back(uint32_t(c - b.charBase));
                ++m_size;
                return true;
            }
        }
        return AppendToNewBlock(byte, chr);
    }
    // Replaces entries [first, last) by the given ones and adds the deltas
    // to every entry from last on. False (nothing changed) when the array
    // cannot hold the result.
    bool Splice(uint64_t first, uint64_t last, const std::vector<Entry>& entries, int64_t byteDelta,
                int64_t charDelta);
    // Drops the entries from i on.
    void Truncate(uint64_t i);
    // Hands f(i, entry) every entry in order: a pass over all lines without
    // a lookup per entry.
    template <class F> void ForEachEntry(F&& f) const
    {
        uint64_t i = 0;
        for (const Block& b : m_blocks)
            for (size_t k = 0; k < b.bytes.size(); ++k, ++i)
            {
                const uint64_t byte = b.byteBase + b.bytes[k];
                f(i, Entry{byte, m_twoColumns ? b.charBase + b.chars[k] : byte});
            }
    }

    // Hands f(first, count, byteBase, bytes, charBase, chars) each block in
    // order: entries first .. first + count - 1 are byteBase + bytes[k] and
    // charBase + chars[k] (chars is bytes, charBase byteBase, with one
    // column); a pass that may look at a block as a whole.
    template <class F> void ForEachBlock(F&& f) const
    {
        for (const Block& b : m_blocks)
        {
            const uint32_t* bytes = b.bytes.data();
            f(b.first, b.bytes.size(), b.byteBase, bytes, m_twoColumns ? b.charBase : b.byteBase,
              m_twoColumns ? b.chars.data() : bytes);
        }
    }

    // The last entry whose character (byte) value is at most the value,
    // looking no lower than `lowest`; kNone when there is none.
    uint64_t FindByChar(uint64_t value, uint64_t lowest = 0) const;
    uint64_t FindByByte(uint64_t value, uint64_t lowest = 0) const;

    // The most entries the array may hold: lets a test see a build that
    // runs out of memory.
    void SetMaxEntries(uint64_t maxEntries) { m_maxEntries = maxEntries; }
    // Bytes of memory the entries take.
    uint64_t MemoryBytes() const;

private:
    using Offsets = std::vector<uint32_t, LineStartsAllocator<uint32_t>>;
    struct Block
    {
        uint64_t first = 0; // index of the block's first entry
        uint64_t byteBase = 0;
        uint64_t charBase = 0;
        Offsets bytes; // offsets from the bases
        Offsets chars; // empty with one column
    };
    static constexpr size_t kBlockEntries = kLineStartsBlockBytes / sizeof(uint32_t);

    size_t BlockOf(uint64_t i) const;
    bool AppendToNewBlock(uint64_t byte, uint64_t chr);
    uint64_t Find(uint64_t value, uint64_t lowest, bool byChar) const;
    // Packs entries into blocks numbered from `first`.
    bool Pack(const std::vector<Entry>& entries, uint64_t first, std::vector<Block>& out) const;
    bool PushInto(std::vector<Block>& blocks, uint64_t index, const Entry& e) const;
    // The usual edit, done inside the one block that holds it; false (and
    // nothing changed) when the block cannot take it.
    bool SpliceInBlock(size_t index, uint64_t first, uint64_t last,
                       const std::vector<Entry>& entries, int64_t byteDelta, int64_t charDelta);
    // Moves the blocks from `index` on.
    void MoveBlocks(size_t index, int64_t countDelta, int64_t byteDelta, int64_t charDelta);

    std::vector<Block> m_blocks;
    uint64_t m_size = 0;
    bool m_twoColumns = false;
    uint64_t m_maxEntries = kNone;
    mutable size_t m_lastBlock = 0; // where the last lookup ended
};
