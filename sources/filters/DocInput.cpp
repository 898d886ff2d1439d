/*
 * Buffers a data stream behind a 64 KB window while keeping two positions: the reader's own and
 * the one the stream was left at. Reads, end tests and steps back are answered from the window
 * when the position lies in it; otherwise the stream is placed at the reader's position and the
 * window is loaded again. Code that moves the stream must record where it ended up, because the
 * next placement skips the seek when the two positions agree.
 */
#include "sources/filters/DocInput.h"

#include "kestrin/streams/DataStreamI.h"

#include <algorithm>
#include <cstring>
#include <limits>

StreamInput::StreamInput(DataStreamI* stream)
    : m_pStream(stream), m_window(new BYTE[kWindow]), m_nPos(stream ? stream->Tell() : 0),
      m_nStreamPos(m_nPos)
{
    // Set here because m_nWindowStart is declared, and so initialised, before m_nPos.
    m_nWindowStart = m_nPos;
}

bool StreamInput::PlaceStream(int64_t position)
{
    if (!m_pStream)
        return false;
    if (position == m_nStreamPos)
        return true;
    if (m_pStream->Seek(position, 0) != 0)
    {
        // A failed seek may still have moved the stream, so its real position is asked for again.
        m_nStreamPos = m_pStream->Tell();
        return false;
    }
    m_nStreamPos = position;
    return true;
}

bool StreamInput::Fill()
{
    // The old window is dropped first, so a failure leaves an empty window at the position rather
    // than stale bytes.
    m_nWindowStart = m_nPos;
    m_nWindowSize = 0;
    if (!PlaceStream(m_nPos))
        return false;
    const size_t n = m_pStream->Read(m_window.get(), 1, kWindow);
    m_nWindowSize = uint32_t(n);
    m_nStreamPos = m_nPos + int64_t(n);
    return n > 0;
}

size_t StreamInput::Read(void* buffer, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > std::numeric_limits<size_t>::max() / size)
        count = std::numeric_limits<size_t>::max() / size;
    const size_t wanted = size * count;
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t got = 0;
    while (got < wanted)
    {
        const int64_t windowEnd = m_nWindowStart + m_nWindowSize;
        if (m_nPos >= m_nWindowStart && m_nPos < windowEnd)
        {
            const size_t n = std::min<size_t>(size_t(windowEnd - m_nPos), wanted - got);
            std::memcpy(out + got, m_window.get() + (m_nPos - m_nWindowStart), n);
            got += n;
            m_nPos += int64_t(n);
            continue;
        }
        // The window keeps its old range here, so a later seek back into it still needs no read.
        if (wanted - got >= kWindow)
        {
            // A large read goes straight into the caller's buffer.
            if (!PlaceStream(m_nPos))
                break;
            const size_t n = m_pStream->Read(out + got, 1, wanted - got);
            m_nStreamPos = m_nPos + int64_t(n);
            got += n;
            m_nPos += int64_t(n);
            if (n == 0)
                break;
            continue;
        }
        if (!Fill())
            break;
    }
    // Only whole elements are counted, but the position moves past a partial one: with 10 bytes
    // left and a size of 4, the result is 2 and the position advances by 10.
    return got / size;
}

int StreamInput::GetCharSlow()
{
    if (!Fill())
        return -1;
    return m_window[size_t(m_nPos++ - m_nWindowStart)];
}

int StreamInput::StepBack(int value)
{
    if (m_nPos <= 0)
        return -1;
    // The window's end counts as inside, since after its last byte is read that byte is still
    // there to give back.
    if (m_nPos > m_nWindowStart && m_nPos <= m_nWindowStart + m_nWindowSize)
    {
        --m_nPos;
        return value;
    }
    return Seek(m_nPos - 1, 0) == 0 ? value : -1;
}

bool StreamInput::IsEOF()
{
    if (m_nPos >= m_nWindowStart && m_nPos < m_nWindowStart + m_nWindowSize)
        return false;
    // Looks ahead by loading the window, so the end is reported before a read has come up short.
    return !Fill();
}

int StreamInput::Seek(int64_t offset, int origin)
{
    if (!m_pStream)
        return -1;
    if (origin == 2)
    {
        // Only the stream knows where it ends.
        const int result = m_pStream->Seek(offset, 2);
        m_nStreamPos = m_pStream->Tell();
        if (result != 0)
            return -1;
        m_nPos = m_nStreamPos;
        m_nWindowStart = m_nPos;
        m_nWindowSize = 0;
        return 0;
    }
    int64_t target = 0;
    if (!DataStreamI::SeekTarget(offset, origin, m_nPos, 0, 0, target) || target < 0)
        return -1;
    // A target just past the last loaded byte is accepted too; the next read then loads the window
    // from there.
    if (target >= m_nWindowStart && target <= m_nWindowStart + m_nWindowSize)
    {
        m_nPos = target;
        return 0;
    }
    if (!PlaceStream(target))
        return -1;
    m_nPos = target;
    m_nWindowStart = target;
    m_nWindowSize = 0;
    return 0;
}

bool StreamInput::Skip(uint64_t count)
{
    if (count > uint64_t(std::numeric_limits<int64_t>::max() - m_nPos))
        return false;
    const int64_t target = m_nPos + int64_t(count);
    if (Seek(target, 0) != 0)
        return false;
    // A stream that cannot tell its end accepts any seek: the byte before
    // the target must be there.
    if (count > 0)
    {
        // Reading the byte before the target also restores the position: a skip of 50 from 100
        // seeks to 150, then to 149, and the read ends at 150.
        BYTE b;
        if (Seek(target - 1, 0) != 0 || Read(&b, 1, 1) != 1)
            return false;
    }
    return true;
}
