// A stream for tests that delivers a fixed list of blocks.
#pragma once

#include "kestrin/streams/DataStreamI.h"

#include <cstring>
#include <string>
#include <vector>

// Open and ResetBuffer go back to the first block and ReadBlock moves on by one, so a stream can
// be read again. The counters record how often it was opened and closed.
class BlockStream : public DataStreamI
{
public:
    explicit BlockStream(std::vector<std::string> blocks, bool opens = true)
        : m_blocks(std::move(blocks)), m_opens(opens)
    {
        // The size is the sum of the blocks: "0123", "4567" and "89" give 10.
        uint64_t size = 0;
        for (const auto& b : m_blocks)
            size += b.size();
        m_nSize = size;
        m_strName = u"page.html";
    }

    bool Open() override
    {
        ++m_opened;
        ResetBuffer();
        return m_opens;
    }
    void ResetBuffer() override
    {
        // The base buffer and the block index are reset together; otherwise reading would go on
        // from a later block with an empty buffer.
        DataStreamI::ResetBuffer();
        m_next = 0;
    }
    bool Close(bool completed) override
    {
        ++m_closed;
        m_lastCompleted = completed;
        return true;
    }
    // Claims more forever when told to (a misbehaving source).
    bool HasMore() override { return m_endless || m_next < m_blocks.size(); }
    bool KnowsItsEnd() const override { return true; }
    uint32_t ReadBlock(uint64_t&, int) override
    {
        // With m_endless set, HasMore still says true here, so a reader meets an empty read
        // despite the promise of more.
        if (m_next >= m_blocks.size())
            return 0;
        const std::string& b = m_blocks[m_next++];
        m_pBuff->Reserve(uint32_t(b.size() + 1));
        std::memcpy(m_pBuff->m_pData, b.data(), b.size());
        return uint32_t(b.size());
    }

    std::vector<std::string> m_blocks;
    bool m_opens;
    bool m_endless = false;
    size_t m_next = 0;
    int m_opened = 0;
    int m_closed = 0;
    bool m_lastCompleted = false;
};
