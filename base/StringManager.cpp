#include "base/StringManager.h"

#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

StringManager::~StringManager()
{
    Clear();
}

WChar* StringManager::AllocateBlock() const
{
    // calloc: large blocks come zeroed from the kernel, untouched pages cost nothing.
    void* p = std::calloc(m_nBlockSize, sizeof(WChar));
    if (!p)
        throw std::bad_alloc();
    return static_cast<WChar*>(p);
}

void StringManager::Init(uint32_t blockSize)
{
    Clear();
    m_nBlockSize = blockSize;
    if (blockSize > 0)
        AddBlock();
}

void StringManager::AddBlock()
{
    WChar* block = AllocateBlock();
    // A pool past its first block is a large one, whose blocks fill up: one
    // call backs a block's pages instead of a fault for each of them.
    if (!m_blocks.empty())
        PrefaultMemory(block, size_t(m_nBlockSize) * sizeof(WChar));
    try
    {
        m_blocks.push_back(block);
    }
    catch (...)
    {
        std::free(block);
        throw;
    }
    m_pCurrent = block;
}

void StringManager::Clear()
{
    for (WChar* block : m_blocks)
        std::free(block);
    m_blocks.clear();
    m_nBlockSize = 0;
    m_pCurrent = nullptr;
}

uint32_t StringManager::GetUsedInLastBlock() const
{
    return m_blocks.empty() ? 0 : static_cast<uint32_t>(m_pCurrent - m_blocks.back());
}

WChar* StringManager::AddString(const WChar* text, size_t length)
{
    if (m_blocks.empty())
    {
        if (m_nBlockSize == 0)
            m_nBlockSize = kDefaultBlockSize;
    }
    // Checked before any block is made, so a refused text leaves no trace.
    if (length >= m_nBlockSize || (text == nullptr && length > 0))
    {
        VARKEL_ASSERT(length < m_nBlockSize);
        return nullptr;
    }
    if (m_blocks.empty())
        AddBlock();
    // Reaching the end exactly also opens a new block: saved pools rely on the
    // last character of every block being 0.
    const size_t used = static_cast<size_t>(m_pCurrent - m_blocks.back());
    if (used + length + 1 >= m_nBlockSize)
        AddBlock();
    WChar* result = m_pCurrent;
    if (length > 0)
        std::memcpy(result, text, length * sizeof(WChar));
    result[length] = 0;
    m_pCurrent += length + 1;
    return result;
}

bool StringManager::Save(ByteOutStream& out) const
{
    return Save(out, {});
}

bool StringManager::Save(ByteOutStream& out, const Replacements& replaced) const
{
    const uint32_t count = static_cast<uint32_t>(m_blocks.size());
    if (!out.WriteUInt32(m_nBlockSize) || !out.WriteUInt32(count))
        return false;
    if (count == 0)
        return true;
    std::vector<WChar> copy;
    // A block as the stream gets it: itself, or a copy with its replaced
    // strings written over.
    const auto shown = [&](uint32_t i, uint32_t size) -> const WChar*
    {
        const WChar* block = m_blocks[i];
        bool copied = false;
        for (const auto& [text, with] : replaced)
        {
            if (text < block || text >= block + size)
                continue;
            const size_t at = size_t(text - block);
            size_t length = 0;
            while (at + length < size && text[length] != 0)
                ++length;
            if (with.size() > length)
                continue;
            if (!copied)
                copy.assign(block, block + size);
            copied = true;
            std::fill(copy.begin() + ptrdiff_t(at), copy.begin() + ptrdiff_t(at + length), WChar(0));
            std::copy(with.begin(), with.end(), copy.begin() + ptrdiff_t(at));
        }
        return copied ? copy.data() : block;
    };
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        if (!out.WriteUtf16(shown(i, m_nBlockSize), m_nBlockSize))
            return false;
    }
    const uint32_t used = GetUsedInLastBlock();
    return out.WriteUInt32(used) && out.WriteUtf16(shown(count - 1, used), used);
}

bool StringManager::Load(ByteInStream& in)
{
    Clear();
    uint32_t blockSize = 0, count = 0;
    if (!in.ReadUInt32(blockSize) || !in.ReadUInt32(count) || blockSize > kMaxLoadedBlockSize)
        return false;
    try
    {
        if (count == 0)
        {
            Init(blockSize);
            return true;
        }
        if (blockSize == 0)
            return false;
        // The whole blocks and the used count must be there before anything
        // is allocated for them.
        const uint64_t remaining = in.GetRemaining();
        const uint64_t fullBlocks = uint64_t(count) - 1;
        const uint64_t blockBytes = uint64_t(blockSize) * 2;
        if (fullBlocks > 0 && blockBytes > remaining / fullBlocks)
            return false;
        if (remaining < 4 || fullBlocks * blockBytes > remaining - 4)
            return false;
        m_nBlockSize = blockSize;
        // Blocks are allocated only as their bytes arrive, so even a stream of
        // unknown length cannot make the pool allocate far beyond its size.
        for (uint32_t i = 0; i + 1 < count; ++i)
        {
            AddBlock();
            // A full block always ends with 0 (strings never reach its last
            // character); without it a string could run past the block.
            if (!in.ReadUtf16(m_pCurrent, blockSize) || m_pCurrent[blockSize - 1] != 0)
            {
                Clear();
                return false;
            }
        }
        uint32_t used = 0;
        if (!in.ReadUInt32(used) || used > blockSize)
        {
            Clear();
            return false;
        }
        AddBlock();
        if (!in.ReadUtf16(m_pCurrent, used) || (used > 0 && m_pCurrent[used - 1] != 0))
        {
            Clear();
            return false;
        }
        m_pCurrent += used;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        Clear();
        return false;
    }
}

size_t StringManager::GetDataMemoryUsage() const
{
    return m_blocks.capacity() * sizeof(WChar*) + m_blocks.size() * size_t(m_nBlockSize) * 2;
}
