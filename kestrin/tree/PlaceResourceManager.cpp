/*
 * Finds a record by dividing its index: the quotient picks the chunk, the remainder the slot, and
 * the stride turns the slot into a byte offset. Reads check that the chunk exists and otherwise
 * answer as an empty record would, while the writing methods rely on Resize having made the chunk.
 * Capacity is not stored but worked out from the chunk count and m_nLastSize. Reorder fills
 * replacement chunks and puts them in place at the end.
 */
#include "kestrin/tree/PlaceResourceManager.h"

#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

// The stride is rounded up to 8 bytes so that the name pointer at the start of a record stays
// aligned: 4 words need 8 + 4 * 5 = 28 bytes and take 32.
PlaceResourceManager::PlaceResourceManager(uint32_t words)
    : m_nWords(words),
      m_nStride((sizeof(const WChar*) + sizeof(uint32_t) * (1 + size_t(words)) + 7) / 8 * 8)
{
}

PlaceResourceManager::~PlaceResourceManager() = default;

std::unique_ptr<PlaceResourceManager::ChunkData> PlaceResourceManager::NewChunk() const
{
    auto chunk = std::make_unique<ChunkData>();
    static_assert(~cUIMax == 0, "a zeroed parent slot must read as no parent");
    chunk->records.reset(static_cast<uint8_t*>(std::calloc(m_nChunkSize, m_nStride)));
    if (!chunk->records)
        throw std::bad_alloc();
    return chunk;
}

uint32_t PlaceResourceManager::GetCapacity() const
{
    if (m_chunks.empty())
        return m_nLastSize;
    return uint32_t(m_chunks.size() - 1) * m_nChunkSize + m_nLastSize;
}

void PlaceResourceManager::Resize(uint32_t count)
{
    // A multiple of the chunk size still gets one more chunk with no records in use: 200,000 gives
    // 3 chunks and a last size of 0, which GetCapacity turns back into 2 * 100,000 + 0.
    const size_t chunks = count / m_nChunkSize + 1;
    if (m_chunks.size() > chunks)
        m_chunks.resize(chunks);
    while (m_chunks.size() < chunks)
        m_chunks.push_back(NewChunk());
    m_nLastSize = count % m_nChunkSize;
}

void PlaceResourceManager::FreeAll()
{
    m_chunks.clear();
    m_nLastSize = 0;
}

void PlaceResourceManager::FreeChunksFrom(size_t first)
{
    if (first < m_chunks.size())
        m_chunks.resize(first);
}

uint32_t PlaceResourceManager::GetParent(uint32_t i) const
{
    return Exists(i) ? ~ParentIn(Record(i)) : cUIMax;
}

const WChar* PlaceResourceManager::GetName(uint32_t i) const
{
    return Exists(i) ? NameIn(Record(i)) : nullptr;
}

uint32_t PlaceResourceManager::GetWord(uint32_t i, uint32_t j) const
{
    if (!Exists(i) || j >= m_nWords)
        return 0;
    return WordsIn(Record(i))[j];
}

void PlaceResourceManager::PrefaultAhead(uint32_t i)
{
    constexpr size_t kStretch = 64 * 1024;
    if (!Exists(i) || i < kStretch / m_nStride)
        return;
    const size_t offset = size_t(i % m_nChunkSize) * m_nStride;
    // Lets through just the first record that starts in a stretch. With a stride of 48, record
    // 1365 at offset 65,520 returns here, while record 1366 at 65,568 lies 32 bytes into the
    // second stretch and backs it from 65,536 on.
    if (offset % kStretch >= m_nStride)
        return;
    const size_t start = offset - offset % kStretch;
    const size_t chunkBytes = size_t(m_nChunkSize) * m_nStride;
    PrefaultMemory(Chunk(i).records.get() + start, std::min(kStretch, chunkBytes - start));
}

void PlaceResourceManager::ClearRecord(uint32_t i)
{
    Parent(i) = cUIMax;
    Name(i) = nullptr;
    std::fill_n(Words(i), m_nWords, 0u);
}

void PlaceResourceManager::CopyRecord(uint32_t to, uint32_t from)
{
    Parent(to) = Parent(from);
    Name(to) = Name(from);
    if (m_nWords)
        std::memcpy(Words(to), Words(from), m_nWords * sizeof(uint32_t));
}

void PlaceResourceManager::Reorder(uint32_t first, const uint32_t* newPlaces)
{
    const uint32_t capacity = GetCapacity();
    const size_t firstChunk = first / m_nChunkSize;
    if (firstChunk >= m_chunks.size())
        return;

    // Fresh chunks for every chunk from the one that holds first on; the
    // records of that chunk below first keep their places.
    std::vector<std::unique_ptr<ChunkData>> fresh;
    // The new chunks are allocated before anything is replaced, so a bad_alloc here leaves the
    // store as it was.
    for (size_t c = firstChunk; c < m_chunks.size(); ++c)
        fresh.push_back(NewChunk());
    auto freshChunk = [&](uint32_t i) -> ChunkData&
    { return *fresh[i / m_nChunkSize - firstChunk]; };
    const uint32_t chunkStart = uint32_t(firstChunk) * m_nChunkSize;
    for (uint32_t i = chunkStart; i < first; ++i)
    {
        uint8_t* to = RecordIn(freshChunk(i), i % m_nChunkSize);
        VARKEL_ASSERT(NameIn(to) == nullptr);
        std::memcpy(to, Record(i), m_nStride);
    }

    for (uint32_t k = first; k < capacity; ++k)
    {
        const uint32_t p = newPlaces[k];
        // Comes before the range check, which would report a deliberately dropped record as an
        // error.
        if (p == cUIMax)
            continue;
        if (p >= capacity)
        {
            ReportAssertion(u"nProcNum < nSize", u"PlaceResourceManager", __LINE__);
            continue;
        }
        if (p < first)
        {
            ReportAssertion(u"nProcessNumStart <= nProcNum", u"PlaceResourceManager", __LINE__);
            continue;
        }
        uint8_t* to = RecordIn(freshChunk(p), p % m_nChunkSize);
        // A slot of a zeroed chunk has a null name until a named record lands in it, so a name
        // here means that two records were sent to one place. The first one stays.
        if (NameIn(to) != nullptr)
        {
            ReportAssertion(u"chainNew.m_name == 0", u"PlaceResourceManager", __LINE__);
            continue;
        }
        if (Name(k) == nullptr)
            ReportAssertion(u"chainOld.m_name != 0", u"PlaceResourceManager", __LINE__);
        // The parent index travels unchanged: if the parent moves too, the record still holds its
        // old place.
        std::memcpy(to, Record(k), m_nStride);
    }
    for (size_t c = 0; c < fresh.size(); ++c)
        m_chunks[firstChunk + c] = std::move(fresh[c]);
}

uint64_t PlaceResourceManager::GetDataMemoryUsage() const
{
    return uint64_t(m_chunks.size()) * m_nChunkSize * m_nStride +
           m_chunks.capacity() * sizeof(void*);
}
