/*
 * Serves byte ranges of an index from an open file or from borrowed memory, and layers a
 * sequential reader over either. Both sources check a range against a size fixed beforehand, then
 * read, map or point into the bytes. The stream keeps its own position and calls only the source's
 * ReadAt, so it works alike over both.
 */
#include "kestrin/search/IndexSource.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileMapping.h"
#include "platform/FileStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
constexpr size_t kStreamBuffer = 64 * 1024;
} // namespace

bool IndexFileSource::Open(const WString& path)
{
    m_fd.Reset(OpenFileForRead(NativePath(path)));
    if (!m_fd.IsValid())
        return false;
    FileStatus status;
    if (!GetOpenFileStatus(m_fd.Get(), status))
    {
        m_fd.Reset();
        return false;
    }
    // Later range checks use this size, so growth after opening goes unseen.
    m_nSize = status.size;
    return true;
}

bool IndexFileSource::ReadAt(uint64_t pos, void* data, size_t size)
{
    // Subtracting avoids the wrap that pos + size could have: with 100 bytes, pos 90 and size 20,
    // 20 > 10 fails.
    if (pos > m_nSize || size > m_nSize - pos)
        return false;
    if (size == 0)
        return true;
    return ::ReadAt(m_fd.Get(), data, size, pos) == int64_t(size);
}

std::shared_ptr<const void> IndexFileSource::Keep(uint64_t pos, size_t size, const uint8_t*& data)
{
    data = nullptr;
    if (pos > m_nSize || size > m_nSize - pos || size == 0)
        return nullptr;
    // Its own mapping, apart from the one View reuses.
    auto view = std::make_shared<FileMapping>();
    if (!view->Map(m_fd.Get(), pos, size))
        return nullptr;
    data = view->GetData();
    return view;
}

std::shared_ptr<const void> IndexMemorySource::Keep(uint64_t pos, size_t size, const uint8_t*& data)
{
    data = View(pos, size);
    if (!data)
        return nullptr;
    // The empty deleter frees nothing; the holder is non-null only to signal success.
    return std::shared_ptr<const void>(data, [](const void*) {});
}

const uint8_t* IndexMemorySource::View(uint64_t pos, size_t size)
{
    if (pos > m_nSize || size > m_nSize - pos || size == 0)
        return nullptr;
    return m_pData + pos;
}

bool IndexMemorySource::ReadAt(uint64_t pos, void* data, size_t size)
{
    if (pos > m_nSize || size > m_nSize - pos)
        return false;
    if (size > 0)
        std::memcpy(data, m_pData + pos, size);
    return true;
}

IndexSourceStream::IndexSourceStream(IndexSource& source, uint64_t from, uint64_t to)
    : m_source(source), m_nPos(from), m_nEnd(std::max(from, to))
{
}

bool IndexSourceStream::Read(void* data, size_t size)
{
    // Refusing first leaves the position untouched; m_nPos never passes m_nEnd, so the subtraction
    // cannot wrap.
    if (size > m_nEnd - m_nPos)
        return false;
    auto* out = static_cast<uint8_t*>(data);
    while (size > 0)
    {
        if (m_nPos >= m_nBufferPos && m_nPos < m_nBufferPos + m_nFilled)
        {
            const size_t at = size_t(m_nPos - m_nBufferPos);
            const size_t n = std::min(size, m_nFilled - at);
            std::memcpy(out, m_buffer.data() + at, n);
            out += n;
            size -= n;
            m_nPos += n;
            continue;
        }
        // Large reads skip the buffer.
        if (size >= kStreamBuffer)
        {
            if (!m_source.ReadAt(m_nPos, out, size))
                return false;
            m_nPos += size;
            return true;
        }
        m_buffer.resize(kStreamBuffer);
        // A refill stops at the region's end yet covers the rest of this request, which is below
        // 64 KB and already known to fit.
        m_nFilled = size_t(std::min<uint64_t>(kStreamBuffer, m_nEnd - m_nPos));
        m_nBufferPos = m_nPos;
        if (!m_source.ReadAt(m_nPos, m_buffer.data(), m_nFilled))
        {
            // The failed read may have overwritten the buffer, so its old range must not match
            // again.
            m_nFilled = 0;
            return false;
        }
    }
    return true;
}
