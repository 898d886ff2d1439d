#include "table/TableLineReader.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"

#include <cerrno>
#include <cstring>

namespace
{
// The first block is small, so that the first rows of a huge file come at
// once; later blocks are large, so that a long read costs few calls.
constexpr size_t kFirstBlock = 256 * 1024;
constexpr size_t kBlock = 4 * 1024 * 1024;
} // namespace

int TableLineReader::Open(const WString& path)
{
    if (path.empty())
        return ENOENT;
    m_fd.Reset(OpenFileForRead(NativePath(path)));
    if (!m_fd.IsValid())
        return errno != 0 ? errno : EIO;
    FileStatus status;
    m_nSize = GetOpenFileStatus(m_fd.Get(), status) ? status.size : 0;
    m_buffer = std::make_unique_for_overwrite<char[]>(kFirstBlock);
    m_nCapacity = kFirstBlock;
    return 0;
}

TableLineReader::Mark TableLineReader::ReadMark()
{
    while (m_nLen < 3 && Fill())
    {
    }
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.get());
    if (m_nLen >= 2 && b[0] == 0xFF && b[1] == 0xFE)
    {
        m_nPos = m_nSearched = 2;
        m_nConsumed = 2;
        m_nUnit = 2;
        return Mark::Utf16;
    }
    if (m_nLen >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    {
        m_nPos = m_nSearched = 3;
        m_nConsumed = 3;
        return Mark::Utf8;
    }
    return Mark::None;
}

bool TableLineReader::Fill()
{
    if (m_bEof || m_nError || !m_fd.IsValid())
        return false;
    if (m_nPos > 0)
    {
        // What is left moves to the front; the line in reading stays whole.
        std::memmove(m_buffer.get(), m_buffer.get() + m_nPos, m_nLen - m_nPos);
        m_nLen -= m_nPos;
        m_nSearched -= m_nPos;
        m_nPos = 0;
    }
    if (m_nLen == m_nCapacity)
    {
        // A line longer than the block: the buffer doubles, as long as the line.
        const size_t capacity = m_nCapacity < kBlock ? kBlock : m_nCapacity * 2;
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(grown.get(), m_buffer.get(), m_nLen);
        m_buffer = std::move(grown);
        m_nCapacity = capacity;
    }
    const int64_t n =
        ReadAt(m_fd.Get(), m_buffer.get() + m_nLen, m_nCapacity - m_nLen, m_nReadOffset);
    if (n < 0)
    {
        m_nError = errno != 0 ? errno : EIO;
        return false;
    }
    if (n == 0)
    {
        m_bEof = true;
        return false;
    }
    m_nLen += size_t(n);
    m_nReadOffset += uint64_t(n);
    return true;
}

size_t TableLineReader::FindLineFeed(size_t from) const
{
    const char* data = m_buffer.get();
    if (m_nUnit == 1)
    {
        const void* hit = std::memchr(data + from, '\n', m_nLen - from);
        return hit ? size_t(static_cast<const char*>(hit) - data) : std::string_view::npos;
    }
    // A 16-bit unit 0A 00 at an even distance from the line's start.
    for (size_t i = from + ((from - m_nPos) & 1); i + 1 < m_nLen; i += 2)
        if (data[i] == '\n' && data[i + 1] == 0)
            return i;
    return std::string_view::npos;
}

bool TableLineReader::Next(std::string_view& line, bool& crlf)
{
    size_t feed = std::string_view::npos;
    for (;;)
    {
        feed = FindLineFeed(m_nSearched);
        if (feed != std::string_view::npos)
            break;
        // The last unit of a UTF-16 buffer may be the first half of a feed.
        m_nSearched = m_nLen - ((m_nLen - m_nPos) & (m_nUnit - 1));
        if (!Fill())
            break;
    }
    const char* data = m_buffer.get();
    size_t end = 0;
    size_t next = 0;
    if (feed != std::string_view::npos)
    {
        end = feed;
        next = feed + m_nUnit;
    }
    else
    {
        if (m_nError || m_nPos >= m_nLen)
            return false;
        end = next = m_nLen;
    }
    crlf = false;
    if (feed != std::string_view::npos && end >= m_nPos + m_nUnit)
    {
        const bool cr = m_nUnit == 1 ? data[end - 1] == '\r'
                                     : data[end - 2] == '\r' && data[end - 1] == 0;
        if (cr)
        {
            crlf = true;
            end -= m_nUnit;
        }
    }
    line = std::string_view(data + m_nPos, end - m_nPos);
    m_nConsumed += next - m_nPos;
    m_nPos = m_nSearched = next;
    return true;
}

bool TableLineReader::AtEnd()
{
    while (m_nPos >= m_nLen)
    {
        if (!Fill())
            return m_nPos >= m_nLen;
    }
    return false;
}
