#include "viewers/textview/FileBufferControl.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/HandleCalls.h"
#include "viewers/textview/RetryFileCalls.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{
constexpr uint64_t kSectorMask = ~uint64_t(511);

std::string LastNativeComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

FileBufferControl::FileBufferControl(const WString& path, uint32_t id)
    : BufferControl(0, id), m_path(path)
{
    SetWindow(kWindowSize);
}

FileBufferControl::~FileBufferControl()
{
    // Only a keep-open walk that was never finished leaves the file open;
    // nobody is left to answer a box about it now.
    if (IsOpen())
        CloseFileChecked(m_handle);
}

void FileBufferControl::SetWindow(uint64_t size)
{
    m_findData = WIN32_FIND_DATAW();
    const std::string native = NativePath(m_path);
    FileStatus status;
    if (!native.empty() && GetFileStatus(native, status, true))
    {
        FillFindData(status, LastNativeComponent(native), m_findData);
        if (!m_bSourceKnown)
        {
            m_bSourceKnown = true;
            m_sourceDevice = status.device;
            m_sourceInode = status.inode;
            m_sourceSize = status.size;
            m_bSourceIsDevice = S_ISBLK(status.mode);
        }
        if (S_ISBLK(status.mode))
        {
            // A volume: its size is the device's, the find data has none.
            FileHandle device(OpenBlockDeviceForRead(native));
            uint64_t deviceSize = 0;
            if (device.IsValid() && GetBlockDeviceSize(device.Get(), deviceSize))
                m_fileSize = deviceSize;
            m_flagsAndAttributes = 0;
        }
        else
        {
            m_fileSize = FindDataSize(m_findData);
            m_flagsAndAttributes = m_findData.dwFileAttributes;
        }
    }
    m_whole = false;
    // The new storage holds nothing yet; an old window offset would make
    // the next in-window read answer whatever the allocation left there.
    m_offset = kUnknown;
    m_windowBytes = 0;
    for (SideWindow& side : m_side)
        side.offset = kUnknown;
    m_mainLastUse = 0;
    Allocate(std::min(m_fileSize, size));
    if (m_fileSize > size)
        return;
    m_flagsAndAttributes |= FILE_FLAG_RANDOM_ACCESS;
    const bool wasOpen = IsOpen();
    if (!wasOpen && !Open())
        return;
    if (m_capacity == m_fileSize && ReadWindow(0, m_fileSize) && m_fileSize < (uint64_t(1) << 32))
    {
        m_whole = true;
        Close();
        return;
    }
    // A file this call opened is not left open by a failed read.
    if (!wasOpen)
        Close();
}

bool FileBufferControl::Open()
{
    if (m_bSourceChanged)
        return false;
    m_handle = RetryCreateFile(m_path, nullptr, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               m_creationDisposition, m_flagsAndAttributes);
    if (IsOpen() && !IsSameSource())
    {
        m_bSourceChanged = true;
        Close();
        LogLine(u"The file changed while it was shown: " + m_path, LOG_ERROR);
    }
    return IsOpen();
}

bool FileBufferControl::IsSameSource()
{
    FileStatus now;
    if (!m_bSourceKnown || !GetOpenFileStatus(m_handle, now))
        return true;
    if (now.device != m_sourceDevice || now.inode != m_sourceInode)
        return false;
    return m_bSourceIsDevice || now.size >= m_sourceSize;
}

bool FileBufferControl::CanOpen()
{
    if (IsOpen())
        return true;
    if (!Open())
        return false;
    Close();
    return true;
}

bool FileBufferControl::ReadAt(uint64_t start, uint8_t* destination, uint64_t count)
{
    if (!RetrySetFilePointer(m_path, m_handle, nullptr, start))
        return false;
    size_t read = 0;
    if (!RetryReadFile(m_path, m_handle, nullptr, destination, size_t(count), &read))
        return false;
    // Less than the file held when it was sized: it was cut short since.
    if (read != count)
        m_bSourceChanged = true;
    return read == count;
}

bool FileBufferControl::ReadWindow(uint64_t start, uint64_t count)
{
    m_offset = kUnknown;
    m_windowBytes = 0;
    if (count > m_capacity || !ReadAt(start, m_storage.get(), count))
        return false;
    m_offset = start;
    m_windowBytes = count;
    return true;
}

const uint8_t* FileBufferControl::InWindow(uint64_t offset, uint64_t count) const
{
    if (m_offset == kUnknown || offset < m_offset)
        return nullptr;
    const uint64_t inside = offset - m_offset;
    if (inside > m_windowBytes || count > m_windowBytes - inside)
        return nullptr;
    return m_storage.get() + inside;
}

const uint8_t* FileBufferControl::InSideWindow(uint64_t offset, uint64_t count)
{
    for (SideWindow& side : m_side)
    {
        if (side.offset == kUnknown || offset < side.offset)
            continue;
        const uint64_t inside = offset - side.offset;
        if (inside > side.bytes || count > side.bytes - inside)
            continue;
        side.lastUse = ++m_useClock;
        return side.data.data() + inside;
    }
    return nullptr;
}

const uint8_t* FileBufferControl::ReadSideWindow(uint64_t offset, uint64_t count)
{
    SideWindow* oldest = &m_side[0];
    for (SideWindow& side : m_side)
        if (side.offset == kUnknown || side.lastUse < oldest->lastUse)
        {
            oldest = &side;
            if (side.offset == kUnknown)
                break;
        }
    oldest->offset = kUnknown;
    oldest->bytes = 0;
    uint64_t start = offset & kSectorMask;
    if (offset - start > kSideWindowSize - count)
        start = offset;
    const uint64_t bytes = std::min(kSideWindowSize, m_fileSize - start);
    if (oldest->data.size() < kSideWindowSize)
        oldest->data.resize(size_t(kSideWindowSize));
    if (!ReadAt(start, oldest->data.data(), bytes))
        return nullptr;
    oldest->offset = start;
    oldest->bytes = bytes;
    oldest->lastUse = ++m_useClock;
    return oldest->data.data() + (offset - start);
}

void FileBufferControl::Close()
{
    if (IsOpen())
        RetryCloseHandle(m_path, &m_handle, nullptr);
}

WString FileBufferControl::GetFileName() const
{
    return m_path;
}

WIN32_FIND_DATAW FileBufferControl::GetFileFindData() const
{
    return m_findData;
}

bool FileBufferControl::IsOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool FileBufferControl::IsWhole() const
{
    return m_whole;
}

bool FileBufferControl::CanAppend(uint64_t) const
{
    return false;
}

void FileBufferControl::Append(const void*, uint64_t)
{
    ReportAssertion(u"false", u"BufferControl", __LINE__);
}

const uint8_t* FileBufferControl::DataAt(uint64_t offset, uint64_t count)
{
    if (count > m_length)
        ReportAssertion(u"len <= m_length", u"BufferControl", __LINE__);
    // A range that is not wholly inside the file has no address: answering
    // one would hand out bytes past the window.
    if (offset > m_fileSize || count > m_fileSize - offset)
    {
        ReportAssertion(u"offset + len <= m_fileSize", u"BufferControl", __LINE__);
        return nullptr;
    }
    if (const uint8_t* inside = InWindow(offset, count))
    {
        m_mainLastUse = ++m_useClock;
        return inside;
    }
    if (const uint8_t* inside = InSideWindow(offset, count))
        return inside;
    if (count == 0 || count > m_capacity)
        return nullptr;
    if (!IsOpen() && !Open())
        return nullptr;
    bool mainOldest = true;
    for (const SideWindow& side : m_side)
        mainOldest = mainOldest && side.offset != kUnknown && side.lastUse > m_mainLastUse;
    if (m_offset != kUnknown && !mainOldest && count <= kSideWindowSize / 2)
    {
        // The main window is still in use elsewhere: it stays.
        const uint8_t* side = ReadSideWindow(offset, count);
        Close();
        return side;
    }
    m_mainLastUse = ++m_useClock;
    // The window starts at a multiple of 512 unless the range would then
    // pass its end.
    uint64_t start = offset & kSectorMask;
    if (offset - start > m_capacity - count)
        start = offset;
    const bool read = ReadWindow(start, std::min(m_capacity, m_fileSize - start));
    Close();
    return read ? InWindow(offset, count) : nullptr;
}

const uint8_t* FileBufferControl::SpanAt(uint64_t offset, uint64_t& available, bool keepOpen)
{
    available = 0;
    if (offset >= m_fileSize)
        return nullptr;
    if (m_whole)
    {
        if (m_offset != 0)
            ReportAssertion(u"m_offset == 0", u"BufferControl", __LINE__);
        available = m_fileSize - offset;
        return m_storage.get() + offset;
    }
    if (!IsOpen())
    {
        // Reopened: the file may have changed since, so its size is read
        // again. A file that now fits is read whole and closed, and its
        // old spans are not served from it.
        if (!Open())
            return nullptr;
        SetWindow(m_capacity);
        if (m_whole)
            return nullptr;
        if (offset >= m_fileSize)
        {
            if (!keepOpen)
                Close();
            return nullptr;
        }
    }
    else if (const uint8_t* inside = InWindow(offset, 1))
    {
        // A walk that holds the file open goes on in the window it read.
        available = m_windowBytes - (offset - m_offset);
        return inside;
    }
    const uint64_t start = offset & kSectorMask;
    m_length = m_capacity;
    const uint64_t count = std::min(m_capacity, m_fileSize - start);
    const bool read = count > 0 && ReadWindow(start, count);
    if (!keepOpen)
        Close();
    if (!read)
        return nullptr;
    available = count - (offset - start);
    return m_storage.get() + (offset - start);
}

uint64_t FileBufferControl::CopyToFile(uint64_t offset, uint64_t count, int out)
{
    // Only inside a walk that SpanAt opened (and so checked the file for);
    // whatever cannot be copied here goes through SpanAt and its boxes.
    if (!IsOpen() || m_whole || offset >= m_fileSize)
        return 0;
    const int64_t copied =
        CopyFileRange(m_handle, offset, out, std::min(count, m_fileSize - offset));
    return copied > 0 ? uint64_t(copied) : 0;
}
