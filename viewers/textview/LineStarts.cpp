/*
 * Keeps a long list of ascending positions, a byte offset and optionally a character offset for
 * each entry, compactly enough for very large documents. Entries sit in blocks that hold 64-bit
 * bases and 32-bit distances from them, so an edit mostly rewrites one block and shifts the bases
 * of the later ones. Reads go from an index to its block and add base and distance; searches by
 * value pick a block by its base and then look inside it. Nothing here sorts entries, so they must
 * be added in ascending order for the searches to work. A separate pool under a lock cuts large
 * pieces of memory into equal blocks.
 */
#include "viewers/textview/LineStarts.h"

#include "platform/LargeMemory.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace
{
// Blocks of line starts in pieces of this size (huge pages from 4 MiB on);
// a piece goes back to the system when none of its blocks is in use.
constexpr size_t kPieceBytes = size_t(4) << 20;
// The division rounds down, so a remainder too small for a whole block would stay unused at the
// end of a piece.
constexpr uint32_t kPieceBlocks = uint32_t(kPieceBytes / kLineStartsBlockBytes);

// Pieces are keyed by their start address, which lets a returned block find its piece from its
// pointer alone. The one mutex covers the map, the counters and the hint.
class BlockPieces
{
public:
    void* Take()
    {
        std::lock_guard lock(m_cs);
        // The hint may name a piece that is full or already released; the lookup by key copes with
        // both, and the scan over the pieces runs only when the hint is of no use.
        auto it = m_pieces.find(m_roomy);
        if (it == m_pieces.end() || !HasRoom(it->second))
        {
            it = std::find_if(m_pieces.begin(), m_pieces.end(),
                              [](const auto& p) { return HasRoom(p.second); });
            if (it == m_pieces.end())
            {
                void* memory = AllocateLargeMemory(kPieceBytes);
                if (!memory)
                    throw std::bad_alloc();
                it = m_pieces.emplace(reinterpret_cast<uintptr_t>(memory), Piece{}).first;
            }
            m_roomy = it->first;
        }
        Piece& piece = it->second;
        ++piece.used;
        uint32_t slot;
        // Returned blocks are reused first, the latest one first, so untouched room at the end of
        // a piece is used only when needed.
        if (!piece.freed.empty())
        {
            slot = piece.freed.back();
            piece.freed.pop_back();
        }
        else
            slot = piece.fresh++;
        return reinterpret_cast<void*>(it->first + size_t(slot) * kLineStartsBlockBytes);
    }

    void Give(void* block)
    {
        const auto at = reinterpret_cast<uintptr_t>(block);
        std::lock_guard lock(m_cs);
        // Finds the first piece that starts after the block, then steps back to the one holding
        // it. With pieces at 0x400000 and 0xC00000, a block at 0x500000 finds the second and steps
        // back to the first.
        auto it = m_pieces.upper_bound(at);
        if (it == m_pieces.begin())
            return; // not reached: every block came from a piece
        --it;
        Piece& piece = it->second;
        // When the last block comes back the whole piece goes, and its list of returned slots with
        // it, so this slot need not be recorded.
        if (--piece.used == 0)
        {
            FreeLargeMemory(reinterpret_cast<void*>(it->first), kPieceBytes);
            m_pieces.erase(it);
            return;
        }
        piece.freed.push_back(uint32_t((at - it->first) / kLineStartsBlockBytes));
    }

private:
    struct Piece
    {
        // Blocks handed out and not yet returned; it equals fresh minus the length of freed.
        uint32_t used = 0;
        uint32_t fresh = 0; // blocks from here on were never handed out
        std::vector<uint32_t> freed;
    };
    static bool HasRoom(const Piece& p) { return p.fresh < kPieceBlocks || !p.freed.empty(); }

    std::mutex m_cs;
    std::map<uintptr_t, Piece> m_pieces;
    uintptr_t m_roomy = 0; // a piece that had room at the last look
};

// Never destroyed: blocks of documents still open at exit go back to it
// from static destructors.
BlockPieces& Pieces()
{
    // The language guarantees that concurrent first calls create only one pool.
    static BlockPieces* pieces = new BlockPieces;
    return *pieces;
}
} // namespace

// Running out of memory is reported by std::bad_alloc, not by a null result.
void* TakeLineStartsBlock()
{
    return Pieces().Take();
}

void GiveLineStartsBlock(void* block)
{
    if (block)
        Pieces().Give(block);
}

void LineStarts::Reset(bool twoColumns)
{
    m_blocks.clear();
    // Clearing alone keeps the capacity of the block array; this asks for it to be released as
    // well.
    m_blocks.shrink_to_fit();
    m_size = 0;
    m_twoColumns = twoColumns;
    m_lastBlock = 0;
}

// Needs i below m_size: the blocks cover the indexes from 0 without gaps, so the search then ends
// at least one block in and the subtraction of 1 cannot wrap.
size_t LineStarts::BlockOf(uint64_t i) const
{
    // Neighbouring reads tend to hit the same block. The remembered number is checked against the
    // block's current range, so a stale one only costs a search.
    if (m_lastBlock < m_blocks.size())
    {
        const Block& b = m_blocks[m_lastBlock];
        if (i >= b.first && i < b.first + b.bytes.size())
            return m_lastBlock;
    }
    // With blocks starting at entries 0, 100 and 250, index 120 stops at the third block, and one
    // less gives the second.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), i,
                               [](uint64_t v, const Block& b) { return v < b.first; });
    m_lastBlock = size_t(it - m_blocks.begin()) - 1;
    return m_lastBlock;
}

uint64_t LineStarts::ByteAt(uint64_t i) const
{
    if (i >= m_size)
        return 0;
    const Block& b = m_blocks[BlockOf(i)];
    return b.byteBase + b.bytes[size_t(i - b.first)];
}

uint64_t LineStarts::CharAt(uint64_t i) const
{
    if (!m_twoColumns)
        return ByteAt(i);
    if (i >= m_size)
        return 0;
    const Block& b = m_blocks[BlockOf(i)];
    return b.charBase + b.chars[size_t(i - b.first)];
}

// In a list with one column chr repeats byte, so code that handles whole entries, such as Splice,
// need not tell the two cases apart.
LineStarts::Entry LineStarts::At(uint64_t i) const
{
    if (i >= m_size)
        return {};
    const Block& b = m_blocks[BlockOf(i)];
    const size_t k = size_t(i - b.first);
    const uint64_t byte = b.byteBase + b.bytes[k];
    return {byte, m_twoColumns ? b.charBase + b.chars[k] : byte};
}

// Shared by appending and repacking. With a byteBase of 1000, an entry at 1040 is stored as 40,
// while one at 4294968296 is 4294967296 away, one more than 32 bits hold, and starts a new block.
// The first entry of a new block is its base, so its stored offset is 0.
bool LineStarts::PushInto(std::vector<Block>& blocks, uint64_t index, const Entry& e) const
{
    const uint64_t chr = m_twoColumns ? e.chr : e.byte;
    Block* b = blocks.empty() ? nullptr : &blocks.back();
    // A new block when this one is full or the offset would not fit.
    if (!b || b->bytes.size() >= kBlockEntries || e.byte - b->byteBase > UINT32_MAX ||
        chr - b->charBase > UINT32_MAX || e.byte < b->byteBase || chr < b->charBase)
    {
        blocks.emplace_back();
        b = &blocks.back();
        b->first = index;
        b->byteBase = e.byte;
        b->charBase = chr;
        b->bytes.reserve(kBlockEntries);
        if (m_twoColumns)
            b->chars.reserve(kBlockEntries);
    }
    b->bytes.push_back(uint32_t(e.byte - b->byteBase));
    if (m_twoColumns)
        b->chars.push_back(uint32_t(chr - b->charBase));
    return true;
}

bool LineStarts::AppendToNewBlock(uint64_t byte, uint64_t chr)
{
    if (m_size >= m_maxEntries)
        return false;
    try
    {
        PushInto(m_blocks, m_size, {byte, chr});
    }
    catch (const std::bad_alloc&)
    {
        // Blocks reserve their room when made, so only making one can fail;
        // one that was added empty is taken back.
        if (!m_blocks.empty() && m_blocks.back().bytes.empty())
            m_blocks.pop_back();
        return false;
    }
    ++m_size;
    return true;
}

// On failure out may hold part of the entries; Splice passes a local list and drops it.
bool LineStarts::Pack(const std::vector<Entry>& entries, uint64_t first,
                      std::vector<Block>& out) const
{
    try
    {
        for (size_t k = 0; k < entries.size(); ++k)
            PushInto(out, first + k, entries[k]);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Replaces entries first up to but not including last, and shifts those from last on by the
// deltas. The new entries are final positions and are not shifted. In a one-column list 0, 10, 20,
// 30, replacing entry 1 by 10 and 15 with a byteDelta of 5 gives 0, 10, 15, 25, 35. A false result
// leaves the stored entries as they were.
bool LineStarts::Splice(uint64_t first, uint64_t last, const std::vector<Entry>& entries,
                        int64_t byteDelta, int64_t charDelta)
{
    if (first > last || last > m_size)
        return false;
    const uint64_t newSize = m_size - (last - first) + entries.size();
    if (newSize > m_maxEntries)
        return false;
    // With one column the character bases mirror the byte bases, so both must move by the same
    // amount.
    if (!m_twoColumns)
        charDelta = byteDelta;
    const int64_t countDelta = int64_t(entries.size()) - int64_t(last - first);
    if (!m_blocks.empty() && first < m_size)
    {
        // The cheap way: if the change fits in one block, the later blocks only need new bases.
        // Otherwise the touched blocks are unpacked, merged and packed again below.
        const size_t block = BlockOf(first);
        if (SpliceInBlock(block, first, last, entries, byteDelta, charDelta))
        {
            MoveBlocks(block + 1, countDelta, byteDelta, charDelta);
            m_size = newSize;
            return true;
        }
    }
    // The blocks the change touches: from the one holding `first` (or the
    // last one, when entries are added at the end) to the one holding the
    // entry before `last`.
    size_t from = m_blocks.size(), to = m_blocks.size();
    if (!m_blocks.empty())
    {
        from = first < m_size ? BlockOf(first) : m_blocks.size() - 1;
        to = last > first ? BlockOf(last - 1) : from;
        to = std::max(to, from);
    }
    std::vector<Entry> merged;
    uint64_t mergedFirst = first;
    try
    {
        if (from < m_blocks.size())
        {
            const Block& a = m_blocks[from];
            const Block& z = m_blocks[to];
            mergedFirst = a.first;
            // Room for the old entries plus the new ones is an upper bound, since replaced entries
            // are not copied.
            merged.reserve(size_t(z.first + z.bytes.size() - a.first) + entries.size());
            for (uint64_t i = a.first; i < first; ++i)
                merged.push_back(At(i));
            merged.insert(merged.end(), entries.begin(), entries.end());
            for (uint64_t i = last; i < z.first + z.bytes.size(); ++i)
            {
                Entry e = At(i);
                e.byte = uint64_t(int64_t(e.byte) + byteDelta);
                e.chr = uint64_t(int64_t(e.chr) + charDelta);
                merged.push_back(e);
            }
        }
        else
            merged = entries;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    std::vector<Block> packed;
    if (!Pack(merged, mergedFirst, packed))
        return false;
    const size_t after = from < m_blocks.size() ? to + 1 : m_blocks.size();
    const size_t replaced = after - std::min(from, m_blocks.size());
    try
    {
        // Everything that may run out of memory comes before the first change to m_blocks. With
        // this room reserved, the insert below does not have to grow the array.
        m_blocks.reserve(m_blocks.size() - replaced + packed.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const size_t at = std::min(from, m_blocks.size());
    m_blocks.erase(m_blocks.begin() + ptrdiff_t(at), m_blocks.begin() + ptrdiff_t(after));
    m_blocks.insert(m_blocks.begin() + ptrdiff_t(at), std::make_move_iterator(packed.begin()),
                    std::make_move_iterator(packed.end()));
    MoveBlocks(at + packed.size(), countDelta, byteDelta, charDelta);
    m_size = newSize;
    m_lastBlock = 0;
    return true;
}

// Makes all its checks and reserves before it changes an offset, so after false Splice can still
// repack from intact data.
bool LineStarts::SpliceInBlock(size_t index, uint64_t first, uint64_t last,
                               const std::vector<Entry>& entries, int64_t byteDelta,
                               int64_t charDelta)
{
    Block& b = m_blocks[index];
    const size_t count = b.bytes.size();
    const size_t lo = size_t(first - b.first);
    // The replaced range must end within this block; ending exactly at its end is allowed.
    if (first < b.first || last - b.first > count)
        return false;
    const size_t hi = size_t(last - b.first);
    const size_t n = entries.size();
    // Blocks stay small enough that an edit moves few offsets; an emptied
    // block would have no first entry.
    const size_t newCount = count - (hi - lo) + n;
    if (newCount == 0 || newCount > 2 * kBlockEntries)
        return false;
    // The block's bases are its first entry: an edit that would move that
    // entry repacks the block.
    if (lo == 0 &&
        (n == 0 || entries[0].byte != b.byteBase || (m_twoColumns && entries[0].chr != b.charBase)))
        return false;
    auto fits = [](uint64_t value, uint64_t base)
    { return value >= base && value - base <= UINT32_MAX; };
    for (const Entry& e : entries)
        if (!fits(e.byte, b.byteBase) || (m_twoColumns && !fits(e.chr, b.charBase)))
            return false;
    // Offsets grow along the block: its first and last moved ones bound the rest.
    auto tailFits = [&](const Offsets& offsets, int64_t delta)
    {
        // With hi equal to count no entry moves, and offsets[hi] would lie past the end, so that
        // test comes first.
        return hi == count || (int64_t(offsets[hi]) + delta >= 0 &&
                               int64_t(offsets[count - 1]) + delta <= int64_t(UINT32_MAX));
    };
    if (!tailFits(b.bytes, byteDelta) || (m_twoColumns && !tailFits(b.chars, charDelta)))
        return false;
    try
    {
        b.bytes.reserve(newCount);
        if (m_twoColumns)
            b.chars.reserve(newCount);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Nothing below allocates: both columns change or neither.
    auto splice = [&](Offsets& offsets, int64_t delta, uint64_t base, uint64_t Entry::*column)
    {
        // Every moved offset was checked to fit: the 32-bit sum wraps to it.
        const uint32_t move = uint32_t(uint64_t(delta));
        // The tail is shifted while its entries still have their old indexes; only then is the gap
        // widened or narrowed. Replacing one entry at 2 by three inserts two zeros at 3, and the
        // loop below then fills 2 to 4.
        for (size_t k = hi; k < count; ++k)
            offsets[k] += move;
        if (n > hi - lo)
            offsets.insert(offsets.begin() + ptrdiff_t(hi), n - (hi - lo), 0);
        else
            offsets.erase(offsets.begin() + ptrdiff_t(lo + n), offsets.begin() + ptrdiff_t(hi));
        for (size_t k = 0; k < n; ++k)
            offsets[lo + k] = uint32_t(entries[k].*column - base);
    };
    splice(b.bytes, byteDelta, b.byteBase, &Entry::byte);
    if (m_twoColumns)
        splice(b.chars, charDelta, b.charBase, &Entry::chr);
    return true;
}

// Stored offsets are relative, so a whole block moves by changing its first index and its bases,
// whatever number of entries it holds.
void LineStarts::MoveBlocks(size_t index, int64_t countDelta, int64_t byteDelta, int64_t charDelta)
{
    for (size_t k = index; k < m_blocks.size(); ++k)
    {
        Block& b = m_blocks[k];
        b.first = uint64_t(int64_t(b.first) + countDelta);
        b.byteBase = uint64_t(int64_t(b.byteBase) + byteDelta);
        b.charBase = uint64_t(int64_t(b.charBase) + charDelta);
    }
}

void LineStarts::Truncate(uint64_t i)
{
    if (i >= m_size)
        return;
    // Blocks starting at or after i go whole. The block left at the end starts before i, so it
    // keeps at least one entry and no empty block remains. With starts 0, 100 and 250, cutting at
    // 100 leaves the first block with 100 entries.
    while (!m_blocks.empty() && m_blocks.back().first >= i)
        m_blocks.pop_back();
    if (!m_blocks.empty())
    {
        Block& b = m_blocks.back();
        b.bytes.resize(size_t(i - b.first));
        if (m_twoColumns)
            b.chars.resize(size_t(i - b.first));
    }
    m_size = i;
    m_lastBlock = 0;
}

// Gives the index of the last entry at or below value, the later one among equals. The result is
// kNone when value lies before the first entry or the entry found has an index below lowest.
uint64_t LineStarts::Find(uint64_t value, uint64_t lowest, bool byChar) const
{
    if (m_size == 0 || lowest >= m_size)
        return kNone;
    // Without a character column the search falls back to byte offsets.
    byChar = byChar && m_twoColumns;
    auto base = [byChar](const Block& b) { return byChar ? b.charBase : b.byteBase; };
    // The last block whose first entry is at most the value.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), value,
                               [&](uint64_t v, const Block& b) { return v < base(b); });
    if (it == m_blocks.begin())
        return kNone;
    const Block& b = *(it - 1);
    const Offsets& offsets = byChar ? b.chars : b.bytes;
    const uint64_t relative = value - base(b);
    // A value too far past the base for 32 bits is clamped, which selects the last entry of the
    // block.
    const uint32_t key = relative > UINT32_MAX ? UINT32_MAX : uint32_t(relative);
    const size_t k =
        size_t(std::upper_bound(offsets.begin(), offsets.end(), key) - offsets.begin());
    // The first offset is 0, so k is at least 1. With base 1000 and offsets 0, 40 and 90, value
    // 1050 gives key 50 and k 2, hence the second entry of the block.
    const uint64_t found = b.first + k - 1;
    return found < lowest ? kNone : found;
}

uint64_t LineStarts::FindByChar(uint64_t value, uint64_t lowest) const
{
    return Find(value, lowest, true);
}

uint64_t LineStarts::FindByByte(uint64_t value, uint64_t lowest) const
{
    return Find(value, lowest, false);
}

uint64_t LineStarts::MemoryBytes() const
{
    // Counts capacity rather than size, so room reserved for later entries is included.
    uint64_t total = m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        total += (b.bytes.capacity() + b.chars.capacity()) * sizeof(uint32_t);
    return total;
}
