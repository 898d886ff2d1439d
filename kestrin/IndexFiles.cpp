/*
 * Gives an index build its files: private working folders, temporary files read back through one
 * window per region, and a buffered output file. The output grows under a hidden temporary name,
 * may be patched at positions already written, and takes its final name only in Commit, after a
 * sync; Abandon drops it instead. The temporary and output files each keep the first error code
 * they meet, and the output refuses further writes once it has one.
 */
#include "kestrin/IndexFiles.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace
{
constexpr size_t kOutBufferSize = 1 << 20;
constexpr size_t kMinWindow = 16 << 10;
constexpr size_t kMaxWindow = 1 << 20;
// More regions than this share windows (a region then rereads what another
// pushed out; only tiny level-1 buffers make that many).
constexpr size_t kMaxWindows = 4096;
constexpr int kNameAttempts = 64;

// Ten digits of five bits each use 50 of the 64 random bits. The generator is per thread, so
// concurrent builds need no lock.
WString RandomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char16_t digits[] = u"0123456789abcdefghijklmnopqrstuv";
    uint64_t bits = generator();
    WString suffix;
    for (int i = 0; i < 10; ++i, bits >>= 5)
        suffix.push_back(digits[bits & 31]);
    return suffix;
}
} // namespace

// Only the first error is kept, as later ones are often its consequences. A code of 0 becomes EIO
// so that a failure never reads as success.
void IndexBuildError::Set(const WString& operation, int code, const WString& path)
{
    if (IsSet())
        return;
    m_strOperation = operation;
    m_nCode = code != 0 ? code : EIO;
    m_strPath = path;
}

void LogIndexTooLarge(const WString& path)
{
    LogLine(u"Index: " + path + u" would need positions past 4 GiB; the build is refused.",
            LOG_ERROR);
}

// The parent must end in a slash, because the name is appended directly; the returned path ends in
// one too. Only a name collision is retried, and an empty string means failure.
WString MakePrivateFolder(const WString& parent, const WString& prefix)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        WString path = parent + prefix + RandomSuffix();
        // mkdir fails on anything already there, a link included, so the
        // folder is always new and ours.
        if (MakeFolder(NativePath(path), 0700))
            return path + u"/";
        if (errno != EEXIST)
            return WString();
    }
    return WString();
}

bool IndexTempFile::Create(const WString& path)
{
    // The previous file must go before m_strPath is overwritten, since Remove deletes by that
    // path.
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
    // The size is the furthest byte written: 10 bytes at 100 make it 110, and rewriting position 0
    // later leaves it there.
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
    // A short read sets no errno, so it is recorded as EIO.
    if (m_nError == 0)
        m_nError = got < 0 && m_fd.IsValid() ? errno : EIO;
    return false;
}

void IndexTempFile::Remove()
{
    // Without an open descriptor nothing is deleted, so a Create that failed because the name was
    // taken leaves the other file alone.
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
    // The budget is shared evenly within limits: 64 MiB over 256 regions gives 256 KiB each, while
    // 8192 regions would give 8 KiB and are raised to 16 KiB.
    m_nWindowSize = std::clamp(budget / regions, kMinWindow, kMaxWindow);
}

// The starts must be sorted ascending. With starts 0, 100 and 200, position 150 finds 200 as the
// first greater start and so belongs to region 1.
RegionReader::Window& RegionReader::WindowFor(uint64_t pos)
{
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
        // A request larger than a window bypasses it and leaves its contents in place for later
        // small reads.
        if (size > m_nWindowSize)
            return m_file.ReadAt(pos, data, size) ? size : 0;
        if (!w.m_pData)
            w.m_pData.reset(new unsigned char[m_nWindowSize]);
        const size_t length = size_t(std::min<uint64_t>(m_nWindowSize, end - pos));
        // The window is refilled from pos onward, which suits regions read forwards. Its length
        // stays 0 until the read succeeds, so a failed read cannot leave stale bytes that look
        // valid.
        w.m_nStart = pos;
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
    // file system and a crash leaves nothing that looks like an index.
    const WString folder = path.substr(0, path.rfind(u'/') + 1);
    const WString name = ExtractFileName(path);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        m_strTempPath = folder + u"." + name + u"." + RandomSuffix() + u".tmp";
        m_fd.Reset(OpenFileForWrite(NativePath(m_strTempPath), OpenMode::CreateNew, 0666));
        if (m_fd.IsValid())
            return true;
        if (errno != EEXIST)
            break;
    }
    m_strTempPath.clear();
    return Fail(errno);
}

bool IndexOutFile::Fail(int code)
{
    if (m_nError == 0)
        m_nError = code != 0 ? code : EIO;
    return false;
}

// m_nWritten counts bytes already in the file, while m_nPos also includes those still buffered;
// the two agree after a flush.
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
    if (m_buffer.size() + size <= kOutBufferSize)
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    else
    {
        if (!FlushBuffer())
            return false;
        // The buffer is empty here, so a block of 1 MiB or more goes straight to the file in
        // order, and a smaller one starts the next buffer.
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
    // Flushing first puts every byte up to m_nPos in the file, so a later flush cannot overwrite
    // the patch. A patch may replace written bytes but not extend the file, and the append
    // position does not move.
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
        // Takes effect only when no error was recorded before, as when Commit is called without an
        // open file.
        return Fail(EBADF);
    }
    // The data is synced before the rename, so the final name does not come to stand for contents
    // that a crash could still lose.
    if (!SyncFileData(m_fd.Get()))
    {
        // The code is saved before Abandon, whose own file calls may change errno.
        Fail(errno);
        Abandon();
        return false;
    }
    m_fd.Reset();
    if (!RenameItem(NativePath(m_strTempPath), NativePath(m_strPath)))
    {
        Fail(errno);
        RemoveFile(NativePath(m_strTempPath));
        m_strTempPath.clear();
        return false;
    }
    m_strTempPath.clear();
    return true;
}

// After a successful Commit the temporary path is empty, so calling this deletes nothing.
void IndexOutFile::Abandon()
{
    m_fd.Reset();
    if (!m_strTempPath.empty())
        RemoveFile(NativePath(m_strTempPath));
    m_strTempPath.clear();
}
