/*
 * Writes and reads a build's files at explicit positions, and keeps the first error code of each
 * file until its next Create. RegionReader serves merge reads from windows filled out of an
 * IndexTempFile, so a failed read shows in that file's error. IndexOutFile gathers bytes in a
 * buffer, and its position equals the bytes written out plus the bytes buffered. Its calls run
 * Create, Write, PatchAt for earlier bytes, then Commit or Abandon; either of these closes it, and
 * writing again needs another Create.
 */
#include "kestrin/index/IndexFiles.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
constexpr size_t kOutBufferSize = 1 << 20;
constexpr size_t kMinWindow = 16 << 10;
constexpr size_t kMaxWindow = 1 << 20;
// More regions than this share windows (a region then rereads what another
// pushed out; only tiny level-1 buffers make that many).
constexpr size_t kMaxWindows = 4096;

} // namespace

void IndexBuildError::Set(const WString& operation, int code, const WString& path)
{
    if (IsSet())
        return;
    m_strOperation = operation;
    // Zero means no error to IsSet, so an unknown code is kept as EIO; otherwise this failure
    // would not count and a later one would take its place.
    m_nCode = code != 0 ? code : EIO;
    m_strPath = path;
}

void LogIndexTooLarge(const WString& path)
{
    LogLine(u"Index: " + path + u" would need positions past 4 GiB; the build is refused.",
            LOG_ERROR);
}

WString MakePrivateFolder(const WString& parent, const WString& prefix)
{
    FileHandle folder(OpenFolder(NativePath(parent)));
    std::string name;
    if (!folder.IsValid() || !CreatePrivateFolderInFolder(folder.Get(), NativePath(prefix), name))
        return WString();
    return parent + Utf8ToWide(name) + u"/";
}

bool IndexTempFile::Create(const WString& path)
{
    Remove();
    m_strPath = path;
    m_nError = 0;
    m_nSize = 0;
    m_fd.Reset(OpenFileForWrite(NativePath(path), OpenMode::CreateNew, 0600));
    if (!m_fd.IsValid())
    {
        m_nError = errno;
        return false;
    }
    return true;
}

bool IndexTempFile::WriteAt(uint64_t pos, const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (!m_fd.IsValid() || ::WriteAt(m_fd.Get(), data, size, pos) != int64_t(size))
    {
        if (m_nError == 0)
            m_nError = m_fd.IsValid() ? errno : EBADF;
        return false;
    }
    m_nSize = std::max(m_nSize, pos + size);
    return true;
}

bool IndexTempFile::ReadAt(uint64_t pos, void* data, size_t size)
{
    if (size == 0)
        return true;
    const int64_t got = m_fd.IsValid() ? ::ReadAt(m_fd.Get(), data, size, pos) : -1;
    if (got == int64_t(size))
        return true;
    // A short read sets no errno, so it is reported as EIO; only a negative result has a system
    // code to keep.
    if (m_nError == 0)
        m_nError = got < 0 && m_fd.IsValid() ? errno : EIO;
    return false;
}

void IndexTempFile::Remove()
{
    // The open descriptor marks that there is a file to delete, so a second call does nothing.
    if (!m_fd.IsValid())
        return;
    m_fd.Reset();
    RemoveFile(NativePath(m_strPath));
}

RegionReader::RegionReader(IndexTempFile& file, const std::vector<uint64_t>& regionStarts,
                           size_t budget)
    : m_file(file), m_vecStarts(regionStarts)
{
    const size_t regions = std::max<size_t>(regionStarts.size(), 1);
    m_vecWindows.resize(std::min(regions, kMaxWindows));
    // The share is clamped: 64 MiB over 100 regions gives 671088 bytes a window, while over 10000
    // regions it would be 6710 and is raised to 16384.
    m_nWindowSize = std::clamp(budget / regions, kMinWindow, kMaxWindow);
}

RegionReader::Window& RegionReader::WindowFor(uint64_t pos)
{
    // The region of pos is the last start not above it: with starts 0, 100 and 250, position 100
    // gives region 1. A position before the first start, or an empty list, falls to region 0.
    const auto it = std::upper_bound(m_vecStarts.begin(), m_vecStarts.end(), pos);
    const size_t region = it == m_vecStarts.begin() ? 0 : size_t(it - m_vecStarts.begin()) - 1;
    return m_vecWindows[region % m_vecWindows.size()];
}

size_t RegionReader::ReadSome(uint64_t pos, void* data, size_t size)
{
    const uint64_t end = m_file.GetSize();
    if (pos >= end)
        return 0;
    size = size_t(std::min<uint64_t>(size, end - pos));
    Window& w = WindowFor(pos);
    if (pos < w.m_nStart || pos + size > w.m_nStart + w.m_nLength)
    {
        if (size > m_nWindowSize)
            return m_file.ReadAt(pos, data, size) ? size : 0;
        if (!w.m_pData)
            w.m_pData.reset(new unsigned char[m_nWindowSize]);
        const size_t length = size_t(std::min<uint64_t>(m_nWindowSize, end - pos));
        w.m_nStart = pos;
        // Empty until the read succeeds, so a failed read cannot leave the window claiming bytes
        // it does not hold.
        w.m_nLength = 0;
        if (!m_file.ReadAt(pos, w.m_pData.get(), length))
            return 0;
        w.m_nLength = length;
    }
    std::memcpy(data, w.m_pData.get() + (pos - w.m_nStart), size);
    return size;
}

bool RegionReader::Read(uint64_t pos, void* data, size_t size)
{
    return size == 0 || ReadSome(pos, data, size) == size;
}

bool IndexOutFile::Create(const WString& path)
{
    Abandon();
    m_strPath = path;
    m_nError = 0;
    m_nWritten = m_nPos = 0;
    m_buffer.clear();
    m_buffer.reserve(kOutBufferSize);
    // A hidden name beside the target, so that the rename stays inside one
    // folder and a crash leaves nothing that looks like an index.
    const size_t slash = path.rfind(u'/');
    const WString folder = slash == WString::npos ? u"." : path.substr(0, slash + 1);
    m_strName = NativePath(path.substr(slash == WString::npos ? 0 : slash + 1));
    m_folder.Reset(OpenFolder(NativePath(folder)));
    if (m_folder.IsValid())
    {
        // What a build that died left beside the index goes first.
        RemoveStaleTemporariesOf(m_folder.Get(), m_strName);
        m_fd.Reset(CreateTempFileInFolder(m_folder.Get(), m_strName, 0600, m_strTempName));
    }
    if (m_fd.IsValid())
        return true;
    // Saved first, since closing the folder may change errno.
    const int code = errno;
    m_strTempName.clear();
    m_folder.Reset();
    return Fail(code);
}

bool IndexOutFile::Fail(int code)
{
    if (m_nError == 0)
        m_nError = code != 0 ? code : EIO;
    return false;
}

bool IndexOutFile::FlushBuffer()
{
    if (m_buffer.empty())
        return true;
    if (::WriteAt(m_fd.Get(), m_buffer.data(), m_buffer.size(), m_nWritten) !=
        int64_t(m_buffer.size()))
        return Fail(errno);
    m_nWritten += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool IndexOutFile::Write(const void* data, size_t size)
{
    if (m_nError != 0)
        return false;
    if (!m_fd.IsValid())
        return Fail(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 1000000 bytes buffered, 100000 more would pass 1048576, so the buffer is written out
    // and the new bytes start the next one. A block of 1 MiB or more skips the buffer.
    if (m_buffer.size() + size <= kOutBufferSize)
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    else
    {
        if (!FlushBuffer())
            return false;
        if (size >= kOutBufferSize)
        {
            if (::WriteAt(m_fd.Get(), bytes, size, m_nWritten) != int64_t(size))
                return Fail(errno);
            m_nWritten += size;
        }
        else
            m_buffer.assign(bytes, bytes + size);
    }
    m_nPos += size;
    return true;
}

bool IndexOutFile::PatchAt(uint64_t pos, const void* data, size_t size)
{
    // The buffer goes out first: bytes still in it would otherwise overwrite the patch at a later
    // flush.
    if (m_nError != 0 || !FlushBuffer())
        return false;
    if (pos + size > m_nPos)
        return Fail(EINVAL);
    if (::WriteAt(m_fd.Get(), data, size, pos) != int64_t(size))
        return Fail(errno);
    return true;
}

bool IndexOutFile::Commit()
{
    if (m_nError != 0 || !m_fd.IsValid() || !FlushBuffer())
    {
        Abandon();
        // Fail keeps an earlier error, so EBADF is reported only when none was recorded, as for a
        // file never created.
        return Fail(EBADF);
    }
    // The data is synced before the rename, or a crash could leave the target's name on incomplete
    // contents.
    if (!SyncFileData(m_fd.Get()) ||
        !RenameInFolder(m_folder.Get(), m_strTempName, m_strName, true))
    {
        Fail(errno);
        Abandon();
        return false;
    }
    // The new name reaches the disk as well as the bytes behind it.
    SyncFolder(m_folder.Get());
    m_fd.Reset();
    m_folder.Reset();
    // With no temporary name left, the destructor's Abandon has nothing to delete.
    m_strTempName.clear();
    return true;
}

void IndexOutFile::Abandon()
{
    m_fd.Reset();
    // The name is removed relative to the folder handle, so that handle is closed last.
    if (!m_strTempName.empty())
        RemoveFile(PathRef(m_folder.Get(), m_strTempName));
    m_strTempName.clear();
    m_folder.Reset();
}
