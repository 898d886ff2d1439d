// Byte streams the mail reader reads through: an abstract stream, a file
// stream over the file system, and a buffer in front of any stream that
// also splits it into lines.
//
//   JFileInputStream file;
//   if (file.Open(path)) {
//       JBufferedInputStream<JInputStream, 65535> in(&file);
//       std::string line;
//       while (!in.IsEof()) in.ReadLine(line, 32767);
//   }
//
// Positions and sizes are 64-bit, so messages above 2 GiB seek correctly.
#pragma once

#include "platform/FileHandle.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class JInputStream
{
public:
    virtual ~JInputStream() = default;

    // Moves to an absolute byte position; true on success.
    virtual bool Seek(uint64_t position) = 0;
    // Reads and drops up to `count` bytes, stopping at the end.
    virtual void Skip(uint64_t count)
    {
        for (uint64_t i = 0; i < count && ReadByte() >= 0; ++i)
        {
        }
    }
    virtual uint64_t GetSize() = 0;
    // Fills the buffer with up to `count` bytes: the bytes read, or -1 on error.
    virtual int64_t Read(void* buffer, size_t count) = 0;
    // The next byte (0-255), or -1 when none is left.
    virtual int ReadByte()
    {
        unsigned char c = 0;
        return Read(&c, 1) == 1 ? c : -1;
    }
    // The next line into `line` (see JBufferedInputStream); the bytes stored.
    virtual size_t ReadLine(std::string& line, size_t capacity)
    {
        line.clear();
        return 0;
    }
    virtual bool IsEof() { return true; }
    // Bytes consumed so far, or -1 when the stream cannot tell.
    virtual int64_t GetPosition() { return -1; }
    bool Rewind() { return Seek(0); }
    virtual void Close() {}
};

// A file read through the file system. Only regular files open: a folder,
// a FIFO or a device is refused before anything opens it.
class JFileInputStream : public JInputStream
{
public:
    bool Open(const WString& path);

    bool Seek(uint64_t position) override;
    uint64_t GetSize() override { return m_nSize; }
    int64_t Read(void* buffer, size_t count) override;
    bool IsEof() override { return m_bEnd || m_nPosition >= m_nSize; }
    int64_t GetPosition() override { return int64_t(m_nPosition); }
    void Close() override;

private:
    FileHandle m_file;
    uint64_t m_nSize = 0;
    uint64_t m_nPosition = 0;
    bool m_bEnd = false; // a read found nothing (the file shrank) or failed
};

// A buffer of `Size` bytes in front of a stream it does not own.
template <class Base, size_t Size> class JBufferedInputStream : public Base
{
public:
    explicit JBufferedInputStream(Base* inner) : m_pInner(inner), m_buffer(Size) {}

    bool Seek(uint64_t position) override
    {
        // Inside the bytes now held only the read index moves.
        const uint64_t bufferStart = m_nPosition - m_nIndex;
        if (position >= bufferStart && position <= bufferStart + m_nCount)
        {
            m_nIndex = size_t(position - bufferStart);
            m_nPosition = position;
            return true;
        }
        m_nIndex = m_nCount = 0;
        m_nPosition = position;
        m_bDrained = false;
        return m_pInner->Seek(position);
    }
    void Skip(uint64_t count) override
    {
        for (uint64_t i = 0; i < count && ReadByte() >= 0; ++i)
        {
        }
    }
    uint64_t GetSize() override { return m_pInner->GetSize(); }

    int64_t Read(void* buffer, size_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        size_t copied = 0;
        while (copied < count)
        {
            if (m_nIndex == m_nCount && !Refill())
                break;
            const size_t n = std::min(count - copied, m_nCount - m_nIndex);
            std::memcpy(out + copied, m_buffer.data() + m_nIndex, n);
            m_nIndex += n;
            m_nPosition += n;
            copied += n;
        }
        return int64_t(copied);
    }

    int ReadByte() override
    {
        if (m_nIndex == m_nCount && !Refill())
            return -1;
        ++m_nPosition;
        return static_cast<unsigned char>(m_buffer[m_nIndex++]);
    }

    // The next line with its line end ("\r\n", "\r" or "\n" as written; a
    // CR LF split between two refills is still one line end). At most
    // capacity - 3 bytes of the line itself are stored: a longer line is
    // cut there and its rest read and dropped, so it never comes back as a
    // line of its own; its line end is still stored. At the end of the
    // stream the bytes gathered so far come back, possibly none.
    size_t ReadLine(std::string& line, size_t capacity) override
    {
        return ReadLineImpl(line, capacity, nullptr);
    }

    // The next line as ReadLine gives it, except that a line longer than
    // capacity - 3 bytes comes in pieces of that size: `whole` is false while
    // the line goes on, and the next calls give its rest (the last piece
    // with the line end).
    size_t ReadLinePart(std::string& line, size_t capacity, bool& whole)
    {
        return ReadLineImpl(line, capacity, &whole);
    }

    // Also true once the inner stream gave nothing more (a file cut short
    // while read), so that no reader loops on an end that never comes.
    bool IsEof() override { return m_nIndex == m_nCount && (m_bDrained || m_pInner->IsEof()); }
    int64_t GetPosition() override { return int64_t(m_nPosition); }
    void Close() override {}

private:
    size_t ReadLineImpl(std::string& line, size_t capacity, bool* whole)
    {
        line.clear();
        if (whole)
            *whole = true;
        const size_t room = capacity > 3 ? capacity - 3 : 0;
        for (;;)
        {
            if (m_nIndex == m_nCount && !Refill())
                return line.size();
            const char* start = m_buffer.data() + m_nIndex;
            const char* end = m_buffer.data() + m_nCount;
            // The first line end: a line feed, or a carriage return before it.
            const char* p = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
            if (!p)
                p = end;
            if (const void* cr = std::memchr(start, '\r', size_t(p - start)))
                p = static_cast<const char*>(cr);
            const size_t n = size_t(p - start);
            if (whole && room > 0 && line.size() + n > room)
            {
                // A piece of a long line; the rest stays for the next call.
                const size_t take = room - line.size();
                line.append(start, take);
                m_nIndex += take;
                m_nPosition += take;
                *whole = false;
                return line.size();
            }
            if (line.size() < room)
                line.append(start, std::min(n, room - line.size()));
            m_nIndex += n;
            m_nPosition += n;
            if (p == end)
                continue;
            ++m_nIndex;
            ++m_nPosition;
            if (*p == '\n')
            {
                line.push_back('\n');
                return line.size();
            }
            // A carriage return: one line end with a line feed right after it.
            if (m_nIndex == m_nCount)
                Refill();
            if (m_nIndex < m_nCount && m_buffer[m_nIndex] == '\n')
            {
                ++m_nIndex;
                ++m_nPosition;
                line.append("\r\n");
            }
            else
                line.push_back('\r');
            return line.size();
        }
    }

    bool Refill()
    {
        m_nIndex = m_nCount = 0;
        const int64_t n = m_pInner->Read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
        {
            m_bDrained = true;
            return false;
        }
        m_nCount = size_t(n);
        return true;
    }

    Base* m_pInner;
    std::vector<char> m_buffer;
    size_t m_nIndex = 0;     // next byte to hand out
    size_t m_nCount = 0;     // valid bytes in the buffer
    uint64_t m_nPosition = 0; // bytes consumed
    bool m_bDrained = false;  // the inner stream gave nothing at the last refill
};
