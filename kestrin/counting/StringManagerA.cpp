/*
 * Packs strings end to end into chunks of one size. AddString appends to the last chunk and opens
 * a new one when a string does not fit, so earlier chunks get no more strings and only the last
 * needs a fill mark. Save and Load keep the chunk size and order, so the chunk and offset that
 * Locate reports for a string still hold in the reloaded pool, though the pointers themselves
 * change.
 */
#include "kestrin/counting/StringManagerA.h"

#include "base/ByteStream.h"

#include <cstring>

void StringManagerA::Clear()
{
    for (char* chunk : m_chunks)
        delete[] chunk;
    m_chunks.clear();
    m_nChunkSize = 0;
    m_nUsed = 0;
}

void StringManagerA::Init(uint32_t chunkSize)
{
    Clear();
    m_nChunkSize = chunkSize;
    if (chunkSize > 0)
        AddChunk();
}

void StringManagerA::AddChunk()
{
    m_chunks.push_back(new char[m_nChunkSize]());
    m_nUsed = 0;
}

const char* StringManagerA::AddString(const char* text, uint32_t length)
{
    if (m_nChunkSize == 0)
        Init(kDefaultChunkSize);
    if (uint64_t(length) + 1 > m_nChunkSize)
        return nullptr;
    // The terminating 0 needs room too: with chunks of 16 bytes and 10 used, 5 characters just fit
    // (10 + 5 + 1 = 16), while 6 open a new chunk and leave the old tail zero.
    if (uint64_t(m_nUsed) + length + 1 > m_nChunkSize)
        AddChunk();
    char* p = m_chunks.back() + m_nUsed;
    if (length > 0)
        std::memcpy(p, text, length);
    p[length] = 0;
    m_nUsed += length + 1;
    return p;
}

bool StringManagerA::Locate(const char* p, uint32_t& chunk, uint32_t& offset) const
{
    for (size_t i = m_chunks.size(); i-- > 0;)
    {
        const char* start = m_chunks[i];
        if (p >= start && p < start + m_nChunkSize)
        {
            chunk = uint32_t(i);
            offset = uint32_t(p - start);
            return true;
        }
    }
    return false;
}

bool StringManagerA::Save(ByteOutStream& out) const
{
    const auto n = uint32_t(m_chunks.size());
    if (!out.WriteUInt32(m_nChunkSize) || !out.WriteUInt32(n))
        return false;
    if (n == 0)
        return true;
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (!out.Write(m_chunks[i], m_nChunkSize))
            return false;
    return out.WriteUInt32(m_nUsed) && out.Write(m_chunks.back(), m_nUsed);
}

bool StringManagerA::Load(ByteInStream& in)
{
    Clear();
    uint32_t size = 0, count = 0;
    if (!in.ReadUInt32(size) || !in.ReadUInt32(count))
        return false;
    if (count == 0)
    {
        m_nChunkSize = size <= kMaxLoadChunkSize ? size : 0;
        return true;
    }
    if (size == 0 || size > kMaxLoadChunkSize)
        return false;
    // The whole chunks are in the stream: a count it cannot back is refused
    // before anything is allocated for it.
    const uint64_t remaining = in.GetRemaining();
    // The 4 is the used-bytes field before the last chunk. Three chunks of 1000 bytes need at
    // least 2 * 1000 + 4 = 2004 bytes here; the last chunk's own bytes are checked when they are
    // read.
    if (remaining != ByteInStream::kUnknownRemaining &&
        (uint64_t(count) - 1) * size + 4 > remaining)
        return false;
    m_nChunkSize = size;
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        AddChunk();
        if (!in.Read(m_chunks.back(), size))
        {
            Clear();
            return false;
        }
    }
    uint32_t used = 0;
    if (!in.ReadUInt32(used) || used > size)
    {
        Clear();
        return false;
    }
    AddChunk();
    if (!in.Read(m_chunks.back(), used))
    {
        Clear();
        return false;
    }
    // Set only now because AddChunk puts the fill mark back to 0; the next string goes right after
    // the loaded bytes.
    m_nUsed = used;
    return true;
}

size_t StringManagerA::GetDataMemoryUsage() const
{
    return m_chunks.size() * size_t(m_nChunkSize) + m_chunks.capacity() * sizeof(char*);
}
