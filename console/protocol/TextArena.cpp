/*
 * Keeps UTF-16 texts of varying length in one shared block, as a chain of sized blocks that lies
 * inside the mapping itself. There is no index: allocation, lookup and counting walk from the
 * first header, adding each size to reach the next. The public methods take the block's lock and
 * look through a fresh ArenaView, so no arena state is cached between calls. Format has to run
 * before the others, which refuse an arena without a valid header. Neighbouring free blocks are
 * merged by a later allocation, not by Free.
 */
#include "console/protocol/TextArena.h"

#include "console/protocol/SharedBlock.h"

#include <cstring>

namespace
{
// The arena: a header, then blocks up to the end, each a header of its own
// (its size including the header, a multiple of 8, and its state) followed
// by its text.
struct ArenaHeader
{
    uint32_t magic;
    uint32_t size;
    uint32_t reserved[2];
};
struct BlockHeader
{
    uint32_t size;
    uint32_t state;
};
constexpr uint32_t kArenaMagic = 0x414E5241; // "ARNA"
constexpr uint32_t kFree = 0x45455246;       // "FREE"
constexpr uint32_t kUsed = 0x44455355;       // "USED"
constexpr uint32_t kFirstBlock = sizeof(ArenaHeader);
constexpr uint32_t kBlockHeader = sizeof(BlockHeader);
static_assert(kFirstBlock % 8 == 0 && kBlockHeader == 8);

// Headers are copied out and the copy is tested, so the values checked are the values used. The
// class takes no lock, and SetHeader and Text check nothing: the caller must hold the lock and
// pass a position already known to fit.
class ArenaView
{
public:
    explicit ArenaView(SharedBlock& block)
        : m_base(static_cast<uint8_t*>(block.View())), m_size(uint32_t(block.Size()))
    {
    }

    bool Valid() const
    {
        // The size test also protects Header, whose subtraction from m_size would wrap on an arena
        // smaller than 8 bytes.
        if (!m_base || m_size < kFirstBlock + kBlockHeader)
            return false;
        ArenaHeader header;
        std::memcpy(&header, m_base, sizeof header);
        return header.magic == kArenaMagic && header.size == m_size;
    }

    // The header at `at`, when it is one that fits the arena.
    bool Header(uint32_t at, BlockHeader& header) const
    {
        if (at < kFirstBlock || at % 8 != 0 || at > m_size - kBlockHeader)
            return false;
        std::memcpy(&header, m_base + at, sizeof header);
        // A size of at least 8 keeps every walk moving forward, and a block that ends within the
        // arena keeps `at + size` from overflowing.
        return header.size >= kBlockHeader && header.size % 8 == 0 &&
               header.size <= m_size - at && (header.state == kFree || header.state == kUsed);
    }
    void SetHeader(uint32_t at, uint32_t size, uint32_t state)
    {
        const BlockHeader header{size, state};
        std::memcpy(m_base + at, &header, sizeof header);
    }

    // The block whose text starts at `offset`, found by walking from the
    // first block, so an offset into the middle of something never counts.
    bool FindUsed(DWORD offset, uint32_t& at, BlockHeader& header) const
    {
        if (offset < kFirstBlock + kBlockHeader || offset >= m_size)
            return false;
        for (uint32_t walk = kFirstBlock; walk < m_size; walk += header.size)
        {
            if (!Header(walk, header))
                return false;
            if (walk + kBlockHeader == offset)
            {
                at = walk;
                return header.state == kUsed;
            }
            // The walk has passed the offset, so it points inside a block. With a first block of
            // 24 bytes at 16, texts start at 24 and 48, and an offset of 30 is refused at the
            // second step.
            if (walk + kBlockHeader > offset)
                return false;
        }
        return false;
    }

    const WChar* Text(uint32_t at) const
    {
        return reinterpret_cast<const WChar*>(m_base + at + kBlockHeader);
    }
    WChar* Text(uint32_t at) { return reinterpret_cast<WChar*>(m_base + at + kBlockHeader); }
    uint32_t Size() const { return m_size; }

private:
    uint8_t* m_base;
    uint32_t m_size;
};
} // namespace

bool TextArena::Format()
{
    SharedBlock::Lock lock(m_block);
    ArenaView view(m_block);
    // Offsets and sizes are 32-bit, so a larger mapping is refused. The pages of both headers are
    // reserved before they are written.
    if (!lock.Locked() || !m_block.HasView() || m_block.Size() < kFirstBlock + kBlockHeader ||
        m_block.Size() > UINT32_MAX || !m_block.Memory().Reserve(0, kFirstBlock + kBlockHeader))
        return false;
    const ArenaHeader header{kArenaMagic, uint32_t(m_block.Size()), {0, 0}};
    std::memcpy(m_block.View(), &header, sizeof header);
    // All the rest becomes one free block: 134217712 bytes in an arena of 128 MiB. Formatting
    // again therefore forgets every text.
    view.SetHeader(kFirstBlock, view.Size() - kFirstBlock, kFree);
    return true;
}

namespace
{
// The allocation, with the arena's lock held.
DWORD AllocateLocked(ArenaView& view, SharedMemory& memory, size_t chars)
{
    // This bound on `chars` keeps the doubling below from overflowing.
    if (!view.Valid() || chars >= view.Size() / 2)
        return 0;
    // Header, text and terminator, rounded up to a multiple of 8: 5 characters need 8 + 12 = 20
    // bytes and take 24.
    const uint64_t need = (uint64_t(kBlockHeader) + (chars + 1) * 2 + 7) / 8 * 8;
    if (need > view.Size() - kFirstBlock)
        return 0;
    BlockHeader header;
    for (uint32_t at = kFirstBlock; at < view.Size(); at += header.size)
    {
        if (!view.Header(at, header))
            return 0;
        if (header.state != kFree)
            continue;
        // Free neighbours merge into one as the walk meets them.
        BlockHeader next;
        while (at + header.size < view.Size() && view.Header(at + header.size, next) &&
               next.state == kFree)
        {
            // The merged size is written at once, so it stays even when the block is still too
            // small and the search moves on.
            header.size += next.size;
            view.SetHeader(at, header.size, kFree);
        }
        if (header.size < need)
            continue;
        // A remainder under 16 bytes would hold a header but no text, so it stays with this block:
        // 24 bytes needed from 32 take all 32, while from 40 they leave a free block of 16.
        const bool split = header.size - need >= 16;
        const uint32_t used = split ? uint32_t(need) : header.size;
        // Pages first: a write into a page the memory file system cannot
        // give would kill the process.
        if (!memory.Reserve(at, used + (split ? kBlockHeader : 0)))
            return 0;
        // The remainder gets its header while the old size still covers it. If the process dies
        // between the two writes, the chain still leads to the end of the arena.
        if (split)
            view.SetHeader(at + used, header.size - used, kFree);
        view.SetHeader(at, used, kUsed);
        return at + kBlockHeader;
    }
    return 0;
}
} // namespace

DWORD TextArena::Allocate(size_t chars)
{
    SharedBlock::Lock lock(m_block);
    ArenaView view(m_block);
    return lock.Locked() ? AllocateLocked(view, m_block.Memory(), chars) : 0;
}

DWORD TextArena::WriteText(WStringView text)
{
    SharedBlock::Lock lock(m_block);
    ArenaView view(m_block);
    if (!lock.Locked())
        return 0;
    // The lock is already held, hence AllocateLocked and not Allocate. It stays held until the
    // terminator is written, so the other side's locked reads never meet half a text.
    const DWORD offset = AllocateLocked(view, m_block.Memory(), text.size());
    if (offset == 0)
        return 0;
    WChar* target = view.Text(offset - kBlockHeader);
    std::memcpy(target, text.data(), text.size() * 2);
    target[text.size()] = 0;
    return offset;
}

namespace
{
// Runs `use` on the allocated text at `offset`, with the arena's lock held;
// false when there is no such text.
template <class Use> bool UseText(SharedBlock& block, DWORD offset, Use use)
{
    SharedBlock::Lock lock(block);
    ArenaView view(block);
    uint32_t at = 0;
    BlockHeader header;
    // A recovered lock counts as locked, so after a holder's death the header checks decide what
    // can still be used.
    if (!lock.Locked() || !view.Valid() || !view.FindUsed(offset, at, header))
        return false;
    return use(view, at, header);
}
} // namespace

bool TextArena::ReadText(DWORD offset, DWORD length, WString& text)
{
    return UseText(m_block, offset,
                   [&](ArenaView& view, uint32_t at, const BlockHeader& header)
                   {
                       // Exactly `length` characters, then the terminator.
                       const uint64_t room = (header.size - kBlockHeader) / 2;
                       // The room test must come first, as it keeps `begin[length]` inside the
                       // block, and it is done in 64 bits so that a length of 0xFFFFFFFF does not
                       // wrap to 0. Room includes the rounding: a 24-byte block has 8 units, even
                       // for a text of 5.
                       const WChar* begin = view.Text(at);
                       if (uint64_t(length) + 1 > room || begin[length] != 0 ||
                           std::char_traits<WChar>::find(begin, length, 0) != nullptr)
                           return false;
                       text.assign(begin, length);
                       return true;
                   });
}

bool TextArena::ReadText(DWORD offset, WString& text)
{
    return UseText(m_block, offset,
                   [&](ArenaView& view, uint32_t at, const BlockHeader& header)
                   {
                       const WChar* begin = view.Text(at);
                       const WChar* end = std::char_traits<WChar>::find(
                           begin, (header.size - kBlockHeader) / 2, 0);
                       if (!end)
                           return false;
                       text.assign(begin, size_t(end - begin));
                       return true;
                   });
}

bool TextArena::Free(DWORD offset)
{
    return UseText(m_block, offset,
                   [this](ArenaView& view, uint32_t at, const BlockHeader& header)
                   {
                       // The header stays because later walks step over it; only the bytes behind
                       // it are given back. The caller must forget the offset, since a later
                       // allocation may hand out the same number.
                       view.SetHeader(at, header.size, kFree);
                       m_block.Memory().Discard(at + kBlockHeader, header.size - kBlockHeader);
                       return true;
                   });
}

size_t TextArena::CountTexts()
{
    SharedBlock::Lock lock(m_block);
    ArenaView view(m_block);
    if (!lock.Locked() || !view.Valid())
        return 0;
    size_t count = 0;
    BlockHeader header;
    // A damaged header ends the walk, and the count then covers only the texts before it.
    for (uint32_t at = kFirstBlock; at < view.Size() && view.Header(at, header); at += header.size)
        count += header.state == kUsed;
    return count;
}
