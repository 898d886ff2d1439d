#include "table/TableLineReader.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/LargeMemory.h"

#include <cerrno>
#include <cstring>

namespace
{
// The first block is small, so that the first rows of a huge file come at
// once; later blocks are large, so that a long read costs few calls.
constexpr size_t kFirstBlock = 256 * 1024;
constexpr size_t kBlock = 4 * 1024 * 1024;
} // namespace

TableLineReader::~TableLineReader()
{
    FreeLargeMemory(m_buffer, m_nCapacity);
}

int TableLineReader::Open(const WString& path)
{
    if (path.empty())
        return ENOENT;
    m_fd.Reset(OpenFileForRead(NativePath(path)));
    if (!m_fd.IsValid())
        return errno != 0 ? errno : EIO;
    FileStatus status;
    m_nSize = GetOpenFileStatus(m_fd.Get(), status) ? status.size : 0;
    m_buffer = static_cast<char*>(AllocateLargeMemory(kFirstBlock));
    if (!m_buffer)
        return ENOMEM;
    m_nCapacity = kFirstBlock;
    return 0;
}

std::string_view TableLineReader::Peek(size_t most)
{
    while (m_nLen - m_nPos < most && Fill())
    {
    }
    return std::string_view(m_buffer + m_nPos, std::min(most, m_nLen - m_nPos));
}

TableLineReader::Mark TableLineReader::ReadMark()
{
    const std::string_view head = Peek(3);
    const auto b = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    size_t skip = 0;
    Mark mark = Mark::None;
    if (head.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
    {
        mark = Mark::Utf16;
        skip = 2;
        SetUtf16(false);
    }
    else if (head.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
    {
        mark = Mark::Utf16Be;
        skip = 2;
        SetUtf16(true);
    }
    else if (head.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
    {
        mark = Mark::Utf8;
        skip = 3;
    }
    m_nPos = m_nSearched = skip;
    m_nConsumed = m_nLineOffset = skip;
    return mark;
}

void TableLineReader::SetUtf16(bool bigEndian)
{
    m_nUnit = 2;
    m_bBigEndian = bigEndian;
}

bool TableLineReader::Fill()
{
    if (m_bEof || m_nError || !m_fd.IsValid())
        return false;
    if (m_nPos > 0)
    {
        // What is left moves to the front; the line in reading stays whole.
        std::memmove(m_buffer, m_buffer + m_nPos, m_nLen - m_nPos);
        m_nLen -= m_nPos;
        m_nSearched -= m_nPos;
        m_nPos = 0;
    }
    if (m_nLen == m_nCapacity)
    {
        // A line longer than the block: the buffer grows by half, as long as
        // the line, in place.
        const size_t capacity =
            m_nCapacity < kBlock ? kBlock : m_nCapacity + (m_nCapacity / 2 + kBlock - 1) / kBlock * kBlock;
        void* grown = ResizeLargeMemory(m_buffer, m_nCapacity, capacity);
        if (!grown)
        {
            m_nError = ENOMEM;
            return false;
        }
        m_buffer = static_cast<char*>(grown);
        m_nCapacity = capacity;
    }
    const int64_t n = ReadAt(m_fd.Get(), m_buffer + m_nLen, m_nCapacity - m_nLen, m_nReadOffset);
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
    const char* data = m_buffer;
    if (m_nUnit == 1)
    {
        const void* hit = std::memchr(data + from, '\n', m_nLen - from);
        return hit ? size_t(static_cast<const char*>(hit) - data) : std::string_view::npos;
    }
    // A 16-bit unit 000A at an even distance from the line's start.
    const char low = m_bBigEndian ? 0 : '\n';
    const char high = m_bBigEndian ? '\n' : 0;
    for (size_t i = from + ((from - m_nPos) & 1); i + 1 < m_nLen; i += 2)
        if (data[i] == low && data[i + 1] == high)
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
    const char* data = m_buffer;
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
        bool cr = false;
        if (m_nUnit == 1)
            cr = data[end - 1] == '\r';
        else if (m_bBigEndian)
            cr = data[end - 2] == 0 && data[end - 1] == '\r';
        else
            cr = data[end - 2] == '\r' && data[end - 1] == 0;
        if (cr)
        {
            crlf = true;
            end -= m_nUnit;
        }
    }
    m_bLastFeed = feed != std::string_view::npos;
    line = std::string_view(data + m_nPos, end - m_nPos);
    m_nLineOffset = m_nConsumed;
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
