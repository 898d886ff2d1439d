/*
 * Reads a regular file at an explicit offset that the stream keeps itself, so Seek only changes
 * its own state and Read advances the offset by the bytes received.
 */
#include "email/JInputStream.h"

#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <climits>

bool JFileInputStream::Open(const WString& path)
{
    Close();
    if (path.empty())
        return false;
    const std::string name = WideToUtf8(path);
    // Only a regular file is opened at all: a FIFO would wait for a writer.
    FileStatus status;
    if (!GetFileStatus(name, status, true) || !status.IsRegular())
        return false;
    m_file.Reset(OpenFileForRead(name));
    if (!m_file.IsValid())
        return false;
    FileStatus opened;
    if (!GetOpenFileStatus(m_file.Get(), opened))
    {
        m_file.Reset();
        return false;
    }
    // The size comes from the open handle, so it belongs to the file being read even if the path
    // was replaced since the first check.
    m_nSize = opened.size;
    m_nPosition = 0;
    return true;
}

bool JFileInputStream::Seek(uint64_t position)
{
    if (!m_file.IsValid() || position > uint64_t(INT64_MAX))
        return false;
    m_nPosition = position;
    m_bEnd = false;
    return true;
}

int64_t JFileInputStream::Read(void* buffer, size_t count)
{
    if (!m_file.IsValid())
        return -1;
    if (count > size_t(INT32_MAX))
        count = size_t(INT32_MAX);
    const int64_t n = ReadAt(m_file.Get(), buffer, count, m_nPosition);
    // A request for zero bytes can return 0 anywhere in the file, so it does not mark the end.
    if (n <= 0 && count > 0)
        m_bEnd = true;
    if (n < 0)
        return -1;
    m_nPosition += uint64_t(n);
    return n;
}

void JFileInputStream::Close()
{
    m_file.Reset();
    m_nSize = 0;
    m_nPosition = 0;
    m_bEnd = false;
}
