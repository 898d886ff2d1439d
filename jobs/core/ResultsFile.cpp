#include "jobs/core/ResultsFile.h"

#include "base/ByteStream.h"
#include "base/FileQueries.h"
#include "kestrin/index/IndexFiles.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// Reads a file front to back through a buffer; knows how much is left, so
// that the block's loader refuses counts the file cannot hold before it
// allocates for them.
class FileInStream final : public ByteInStream
{
public:
    FileInStream(int fd, uint64_t size) : m_fd(fd), m_nSize(size), m_buffer(kBufferSize) {}

    bool Read(void* data, size_t size) override
    {
        auto* out = static_cast<uint8_t*>(data);
        // Large arrays go straight from the file to their place.
        if (m_nBufferPos == m_nBufferEnd && size >= m_buffer.size())
        {
            if (ReadAt(m_fd, out, size, m_nPos) != int64_t(size))
                return false;
            m_nPos += size;
            return true;
        }
        while (size > 0)
        {
            if (m_nBufferPos == m_nBufferEnd && !Fill())
                return false;
            const size_t n = std::min(size, m_nBufferEnd - m_nBufferPos);
            std::memcpy(out, m_buffer.data() + m_nBufferPos, n);
            m_nBufferPos += n;
            m_nPos += n;
            out += n;
            size -= n;
        }
        return true;
    }
    uint64_t GetRemaining() const override { return m_nSize > m_nPos ? m_nSize - m_nPos : 0; }

private:
    static constexpr size_t kBufferSize = 1 << 20;

    bool Fill()
    {
        const uint64_t at = m_nPos;
        const int64_t got = ReadAt(m_fd, m_buffer.data(), m_buffer.size(), at);
        if (got <= 0)
            return false;
        m_nBufferPos = 0;
        m_nBufferEnd = size_t(got);
        return true;
    }

    int m_fd;
    uint64_t m_nSize;
    uint64_t m_nPos = 0;
    std::vector<uint8_t> m_buffer;
    size_t m_nBufferPos = 0;
    size_t m_nBufferEnd = 0;
};
} // namespace

bool WriteResultsFile(const WString& path, bool flat, ResultStructure* result,
                      ResultsFileError& error)
{
    IndexOutFile out;
    if (!out.Create(path))
    {
        error.m_strOperation = u"CreateFile";
        error.m_nCode = out.GetError();
        return false;
    }
    bool written = out.WriteUInt8(flat ? 1 : 0);
    if (written && result)
        written = result->Save(out);
    if (!written || !out.Commit())
    {
        error.m_strOperation = u"WriteFile";
        error.m_nCode = out.GetError() != 0 ? out.GetError() : EIO;
        out.Abandon();
        return false;
    }
    return true;
}

bool ReadResultsFile(const WString& path, bool& flat, std::unique_ptr<ResultStructure>& result)
{
    FileHandle file(OpenFileForRead(NativePath(path)));
    FileStatus status;
    if (!file.IsValid() || !GetOpenFileStatus(file.Get(), status))
        return false;
    FileInStream in(file.Get(), status.size);
    uint8_t flag = 0;
    if (!in.ReadUInt8(flag) || flag > 1)
        return false;
    auto loaded = std::make_unique<ResultStructure>();
    // The flag alone is what a document without a result saves.
    if (in.GetRemaining() != 0 && (!loaded->Load(in) || in.GetRemaining() != 0))
        return false;
    // Something may have been appended after the size was taken.
    uint8_t extra = 0;
    if (in.Read(&extra, 1))
        return false;
    flat = flag == 1;
    result = std::move(loaded);
    return true;
}
