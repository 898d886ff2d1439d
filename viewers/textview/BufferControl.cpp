/*
 * Keeps bytes in one fixed-size block, filled from the front by Append and read back by offset
 * through DataAt and SpanAt. Allocate picks the heap or the large-page allocator, and the deleter
 * kept with the block repeats that choice on release. The bounds checks rely on m_length staying
 * at or below m_capacity.
 */
#include "viewers/textview/BufferControl.h"

#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <cstring>
#include <new>

BufferControl::BufferControl(uint64_t capacity, uint32_t id) : m_id(id)
{
    Allocate(capacity);
    // Allocate leaves the length at full capacity; appending has to start from 0.
    m_length = 0;
}

BufferControl::~BufferControl() = default;

namespace
{
// From this size on the storage comes from the large-page allocator.
constexpr size_t kLargeStorage = size_t(2) << 20;
} // namespace

void BufferStorageRelease::operator()(uint8_t* data) const
{
    if (large)
        FreeLargeMemory(data, size);
    else
        delete[] data;
}

bool BufferControl::Allocate(uint64_t capacity)
{
    // A window set again over a file keeps its memory.
    if (m_storage && capacity == m_capacity)
    {
        m_length = capacity;
        return true;
    }
    // The old block goes first, so the two never coexist and a failure below leaves an empty
    // buffer.
    m_storage.reset();
    m_capacity = 0;
    m_length = 0;
    if (capacity == 0)
        return true;
    if (capacity > kMaxCapacity)
        return false;
    const size_t size = size_t(capacity);
    const bool large = size >= kLargeStorage;
    uint8_t* data =
        large ? static_cast<uint8_t*>(AllocateLargeMemory(size)) : new (std::nothrow) uint8_t[size];
    if (!data)
        return false;
    m_storage =
        std::unique_ptr<uint8_t[], BufferStorageRelease>(data, BufferStorageRelease{size, large});
    m_capacity = capacity;
    m_length = capacity;
    return true;
}

void BufferControl::Close() {}

WString BufferControl::GetFileName() const
{
    return WString();
}

WIN32_FIND_DATAW BufferControl::GetFileFindData() const
{
    return WIN32_FIND_DATAW();
}

bool BufferControl::IsOpen() const
{
    return false;
}

bool BufferControl::IsWhole() const
{
    return true;
}

bool BufferControl::CanAppend(uint64_t count) const
{
    // Subtracting avoids the overflow that m_length + count could have: with capacity 10 and
    // length 7, 3 bytes fit and 4 don't.
    return count <= m_capacity - m_length;
}

void BufferControl::Append(const void* bytes, uint64_t count)
{
    if (!CanAppend(count))
    {
        ReportAssertion(u"length + count <= capacity", u"BufferControl", __LINE__);
        return;
    }
    // With capacity 0 there is no storage, and memcpy must not get a null pointer even for 0
    // bytes.
    if (count > 0)
        std::memcpy(m_storage.get() + m_length, bytes, size_t(count));
    m_length += count;
}

const uint8_t* BufferControl::DataAt(uint64_t offset, uint64_t count)
{
    // An empty range at exactly m_length passes here, whereas SpanAt answers null there.
    if (offset > m_length || count > m_length - offset)
    {
        ReportAssertion(u"offset + len <= m_length", u"textview/BufferControl", __LINE__);
        return nullptr;
    }
    return m_storage.get() + offset;
}

const uint8_t* BufferControl::SpanAt(uint64_t offset, uint64_t& available, bool)
{
    if (offset >= m_length)
    {
        available = 0;
        return nullptr;
    }
    available = m_length - offset;
    return m_storage.get() + offset;
}

uint64_t BufferControl::CopyToFile(uint64_t, uint64_t, int)
{
    return 0;
}
