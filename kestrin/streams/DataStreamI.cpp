/*
 * Serves C-style reads, stepping back and seeking from the blocks that a derived stream's
 * ReadBlock puts in the buffer. Read hands out the bytes between m_nBuffRead and m_nBuffOut and
 * asks for a new block once the two meet, while m_nPosition counts what was consumed across
 * blocks. StepBack leaves its byte either in the block or in m_nPushedBack, which the next Read
 * empties first. Seek resets and skips forward, so ResetBuffer must make the source readable from
 * its start again.
 */
#include "kestrin/streams/DataStreamI.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/streams/CopyHookI.h"

#include <algorithm>
#include <cstring>

namespace
{
void ReportUnsupported()
{
    ReportAssertion(u"0", u"DataStreamI", __LINE__);
}
} // namespace

DataStreamI::DataStreamI() : m_pBuff(&m_buff) {}

DataStreamI::~DataStreamI()
{
    m_buff.Free();
}

uint32_t DataStreamI::DeliverBlock(uint32_t size)
{
    m_nBuffOut = size;
    if (m_pCopyData && size > 0)
    {
        // The hook gets a local count, so whatever it does to it, the reads keep the block's full
        // size.
        uint32_t written = size;
        m_pCopyData->WriteData(written, GetBufferData());
    }
    return size;
}

int64_t DataStreamI::Tell()
{
    return m_nPosition;
}

size_t DataStreamI::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    if (m_nPosition > int64_t(m_nSize))
        return 0;
    // Clamping keeps the product below from wrapping round to a small byte count.
    if (count > SIZE_MAX / elementSize)
        count = SIZE_MAX / elementSize;
    const size_t wanted = elementSize * count;
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t got = TakePushedBack(out);
    while (got < wanted && (m_nBuffRead < m_nBuffOut || HasMore()))
    {
        if (m_nBuffRead >= m_nBuffOut)
        {
            // The last byte must be saved before ReadBlock refills the buffer, or StepBack could
            // not cross the boundary.
            BYTE* old = GetBufferData();
            m_nPrevBlockLast = (old && m_nBuffOut > 0) ? old[m_nBuffOut - 1] : -1;
            m_nBuffRead = 0;
            uint64_t request = kBlockRequest;
            m_nBuffOut = ReadBlock(request, 0);
            if (m_nBuffOut == 0)
                break;
        }
        if (m_nBuffRead > m_nBuffOut)
        {
            ReportAssertion(u"m_nBuffRead <= m_nBuffOut", u"DataStreamI", __LINE__);
            break;
        }
        const size_t take = std::min<size_t>(m_nBuffOut - m_nBuffRead, wanted - got);
        if (out)
            std::memcpy(out + got, GetBufferData() + m_nBuffRead, take);
        m_nBuffRead += uint32_t(take);
        got += take;
    }
    m_nPosition += int64_t(got);
    // A trailing part of an element is consumed but not counted: 10 bytes left, read as elements
    // of 4, return 2 and move the position by 10.
    return got / elementSize;
}

size_t DataStreamI::TakePushedBack(BYTE* out)
{
    if (m_nPushedBack < 0)
        return 0;
    if (out)
        out[0] = BYTE(m_nPushedBack);
    m_nPushedBack = -1;
    return 1;
}

int DataStreamI::GetChar()
{
    BYTE b = 0;
    // Widening from BYTE keeps 0xFF as 255, distinct from the -1 for no byte.
    return Read(&b, 1, 1) == 1 ? int(b) : -1;
}

int DataStreamI::ReadChar()
{
    return GetChar();
}

size_t DataStreamI::Write(const void*, size_t, size_t)
{
    ReportUnsupported();
    return 0;
}

// The value is only echoed; the byte read again is the stream's own. With blocks of 4 bytes and 5
// bytes consumed, the first call lowers m_nBuffRead from 1 to 0, the second puts the old block's
// last byte in m_nPushedBack, and a third returns -1.
int DataStreamI::StepBack(int value)
{
    const int64_t back = m_nPosition - 1;
    if (back < 0 || back > int64_t(m_nSize))
        return -1;
    if (m_nPushedBack >= 0)
        return -1;
    if (m_nBuffRead > 0)
        --m_nBuffRead;
    else if (m_nPrevBlockLast >= 0)
    {
        // The byte lies in the block before: serve it again from memory.
        m_nPushedBack = m_nPrevBlockLast;
        m_nPrevBlockLast = -1;
    }
    else
        return -1;
    m_nPosition = back;
    return value;
}

bool DataStreamI::IsEOF()
{
    return m_nPushedBack < 0 && m_nBuffRead >= m_nBuffOut && !HasMore();
}

bool DataStreamI::SeekTarget(int64_t offset, int origin, int64_t current, uint64_t size,
                             uint64_t unknownSize, int64_t& target)
{
    switch (origin)
    {
    case 0:
        target = offset;
        return true;
    case 1:
        target = current + offset;
        return true;
    case 2:
        target = int64_t(size) + offset;
        return size != unknownSize;
    // The target stays untouched here, which Seek relies on to keep its position for an unknown
    // origin.
    default:
        return false;
    }
}

int DataStreamI::Seek(int64_t offset, int origin)
{
    int64_t target = m_nPosition; // an unknown origin stays where it is
    if (!SeekTarget(offset, origin, m_nPosition, m_nSize, kUnknownStreamSize, target) &&
        origin == 2)
        return -1;
    if (target < 0)
        return -1;
    // Negative targets have already returned with the position intact; from here on the stream is
    // read again from its start.
    ResetBuffer();
    if (int64_t(Read(nullptr, 1, size_t(target))) != target)
        return -1;
    m_nPosition = target;
    return 0;
}

int DataStreamI::Rewind()
{
    ResetBuffer();
    return 0;
}

void DataStreamI::ResetBuffer()
{
    m_nPosition = 0;
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    m_nReadOffset = 0;
    m_nPrevBlockLast = -1;
    m_nPushedBack = -1;
    m_bHasNext = true;
}

void DataStreamI::ForgetReading()
{
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    // Only the stream's own buffer is freed below; one given through SetBuffer is just let go.
    m_pBuff = &m_buff;
    m_buff.Free();
    m_bHasNext = false;
    m_nReadOffset = 0;
    m_pCopyData = nullptr;
    m_nPosition = 0;
    m_nPrevBlockLast = -1;
    m_nPushedBack = -1;
}

void DataStreamI::SetBuffer(LockedBuffer* buffer)
{
    m_pBuff = buffer;
}

LockedBuffer* DataStreamI::GetBuffer()
{
    return m_pBuff;
}

BYTE* DataStreamI::GetBufferData()
{
    if (!m_pBuff)
    {
        ReportAssertion(u"0 != m_pBuff", u"DataStreamI", __LINE__);
        return nullptr;
    }
    return m_pBuff->GetData();
}

uint32_t DataStreamI::GetBufferCapacity()
{
    if (!m_pBuff)
    {
        ReportAssertion(u"0 != m_pBuff", u"DataStreamI", __LINE__);
        return 0;
    }
    return m_pBuff->GetSize();
}

DataStreamI* DataStreamI::Reset()
{
    ResetBuffer();
    return this;
}

void DataStreamI::SetFindData(const WIN32_FIND_DATAW& data)
{
    m_findData = data;
    m_bHasFindData = true;
}

int DataStreamI::FetchFindData(WIN32_FIND_DATAW& data)
{
    if (m_bHasFindData)
    {
        data = m_findData;
        return 0;
    }
    // The result is not kept in m_findData, so the next call looks it up again.
    return GetFindData(m_strFullName, data) ? 0 : -1;
}
