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

size_t TableLineReader::FindLineEnd(size_t from) const
{
    const char* data = m_buffer;
    if (m_nUnit == 1)
    {
        const void* feed = std::memchr(data + from, '\n', m_nLen - from);
        const size_t limit = feed ? size_t(static_cast<const char*>(feed) - data) : m_nLen;
        // A carriage return counts only before the feed: one search each,
        // over the line alone.
        const void* cr = std::memchr(data + from, '\r', limit - from);
        if (cr)
            return size_t(static_cast<const char*>(cr) - data);
        return feed ? limit : std::string_view::npos;
    }
    // A 16-bit unit 000A or 000D at an even distance from the line's start.
    const size_t zero = m_bBigEndian ? 0 : 1;
    for (size_t i = from + ((from - m_nPos) & 1); i + 1 < m_nLen; i += 2)
        if (data[i + zero] == 0 && (data[i + 1 - zero] == '\n' || data[i + 1 - zero] == '\r'))
            return i;
    return std::string_view::npos;
}

bool TableLineReader::UnitIs(size_t at, char c) const
{
    if (at + m_nUnit > m_nLen)
        return false;
    if (m_nUnit == 1)
        return m_buffer[at] == c;
    return m_bBigEndian ? m_buffer[at] == 0 && m_buffer[at + 1] == c
                        : m_buffer[at] == c && m_buffer[at + 1] == 0;
}

bool TableLineReader::Next(std::string_view& line, TableLineEnd& lineEnd)
{
    size_t hit = std::string_view::npos;
    bool more = true;
    for (;;)
    {
        hit = FindLineEnd(m_nSearched);
        if (hit == std::string_view::npos)
        {
            // The last unit of a UTF-16 buffer may be the first half of one.
            m_nSearched = m_nLen - ((m_nLen - m_nPos) & (m_nUnit - 1));
            if (!Fill())
                break;
            continue;
        }
        // A carriage return at the end of what is read: the next unit tells
        // a CR LF from a CR alone.
        if (more && UnitIs(hit, '\r') && hit + 2 * m_nUnit > m_nLen)
        {
            m_nSearched = hit;
            more = Fill();
            continue;
        }
        break;
    }
    size_t end = 0;
    size_t next = 0;
    lineEnd = TableLineEnd::None;
    if (hit != std::string_view::npos)
    {
        end = hit;
        if (!UnitIs(hit, '\r'))
            lineEnd = TableLineEnd::Lf;
        else if (UnitIs(hit + m_nUnit, '\n'))
            lineEnd = TableLineEnd::CrLf;
        else
            lineEnd = TableLineEnd::Cr;
        next = hit + (lineEnd == TableLineEnd::CrLf ? 2 : 1) * m_nUnit;
    }
    else
    {
        if (m_nError || m_nPos >= m_nLen)
            return false;
        end = next = m_nLen;
    }
    m_bLastFeed = hit != std::string_view::npos;
    line = std::string_view(m_buffer + m_nPos, end - m_nPos);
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
