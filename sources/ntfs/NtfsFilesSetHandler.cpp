/*
 * Collects the runs of many streams in four parallel arrays, puts them in reading order and turns
 * them into a list of blocks for the cache to read ahead. A stream's runs and its information are
 * linked only by the id. Room must be reserved before runs are added, and the runs sorted before
 * they are indexed, because a change of id between neighbours is what marks the next file.
 * Regrouping and run counts rely on that index.
 */
#include "sources/ntfs/NtfsFilesSetHandler.h"

#include "base/LogManager.h"
#include "base/TypedSorts.h"
#include "sources/ntfs/ICacheFileReader.h"
#include "sources/ntfs/NtfsRecords.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{
// A refused allocation gives null instead of an exception, and a count of 0 still gives one
// element, so null can only mean failure. The elements start uninitialised.
template <typename T> std::unique_ptr<T[]> NewArray(uint64_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count ? count : 1]);
}
} // namespace

NtfsFilesSetHandler::NtfsFilesSetHandler(uint64_t clusterSize, ICacheFileReader* cache)
    : m_nClusterSize(clusterSize), m_pCache(cache)
{
}

NtfsFilesSetHandler::~NtfsFilesSetHandler() = default;

bool NtfsFilesSetHandler::ReserveRuns(uint32_t n)
{
    if (uint64_t(m_nRuns) + n <= m_nCapacity)
        return true;
    // The sum is taken in 64 bits so it cannot wrap before the check below. With no runs held and
    // 10 asked for, the capacity becomes 10 + 1048576 = 1048586.
    const uint64_t capacity = uint64_t(m_nRuns) + n + kGrowRuns;
    if (!VARKEL_CHECK(capacity <= UINT32_MAX))
        return false;
    // All four new arrays must exist before a member changes, which is what keeps the old runs
    // intact on a refusal.
    auto lcn = NewArray<uint64_t>(capacity);
    auto length = NewArray<uint64_t>(capacity);
    auto vcn = NewArray<uint64_t>(capacity);
    auto id = NewArray<uint32_t>(capacity);
    if (!VARKEL_CHECK(lcn && length && vcn && id))
        return false;
    // On the first growth m_nRuns is 0 and the old pointers are null, so nothing is copied.
    std::copy_n(m_pOffset.get(), m_nRuns, lcn.get());
    std::copy_n(m_pLength.get(), m_nRuns, length.get());
    std::copy_n(m_pVCNNum.get(), m_nRuns, vcn.get());
    std::copy_n(m_pId.get(), m_nRuns, id.get());
    m_pOffset = std::move(lcn);
    m_pLength = std::move(length);
    m_pVCNNum = std::move(vcn);
    m_pId = std::move(id);
    m_nCapacity = uint32_t(capacity);
    return true;
}

void NtfsFilesSetHandler::AddRun(uint64_t lcn, uint64_t length, uint64_t vcn, uint32_t id)
{
    const bool bAddBlockCheck = m_nRuns < m_nCapacity;
    VARKEL_ASSERT(bAddBlockCheck);
    if (!bAddBlockCheck)
        return;
    m_pOffset[m_nRuns] = lcn;
    m_pLength[m_nRuns] = length;
    m_pVCNNum[m_nRuns] = vcn;
    m_pId[m_nRuns] = id;
    ++m_nRuns;
}

void NtfsFilesSetHandler::AddFileInfo(uint32_t id, uint64_t nRealSize, uint16_t compressionUnit,
                                      uint16_t nPackFlag, uint64_t creation, uint64_t modification,
                                      uint64_t last_access, uint32_t access_flags)
{
    // An entry already there is left untouched, so its old values can be compared before they are
    // overwritten.
    auto [it, added] = m_mapFilesInfo.try_emplace(id);
    NtfsStreamInfo& fileInfo = it->second;
    if (!added)
    {
        // The same stream met again in an extension record: its extents
        // should agree on everything but the pack flags of a later extent.
        VARKEL_ASSERT(fileInfo.m_nRealSize == nRealSize);
        VARKEL_ASSERT(fileInfo.creation == creation);
        VARKEL_ASSERT(fileInfo.modification == modification);
        VARKEL_ASSERT(fileInfo.last_access == last_access);
        VARKEL_ASSERT(fileInfo.access_flags == access_flags);
    }
    fileInfo.m_nRealSize = nRealSize;
    fileInfo.m_nCompressionUnit = compressionUnit;
    fileInfo.creation = creation;
    fileInfo.modification = modification;
    fileInfo.last_access = last_access;
    fileInfo.access_flags = access_flags;
    // Flags of 0 count as not set yet: a stream first met with 0 takes the flags of a later
    // extent, while a later 0 changes nothing and is not reported.
    if (fileInfo.m_nPackFlag == 0)
        fileInfo.m_nPackFlag = nPackFlag;
    else if (nPackFlag != 0)
        VARKEL_ASSERT(fileInfo.m_nPackFlag == nPackFlag);
}

const NtfsStreamInfo& NtfsFilesSetHandler::GetFileInfo(uint32_t id) const
{
    auto it = m_mapFilesInfo.find(id);
    return it == m_mapFilesInfo.end() ? m_emptyInfo : it->second;
}

bool NtfsFilesSetHandler::SortRuns()
{
    if (m_nRuns == 0)
    {
        m_nFiles = 0;
        return false;
    }
    uint64_t* lcn = m_pOffset.get();
    uint64_t* length = m_pLength.get();
    uint64_t* vcn = m_pVCNNum.get();
    uint32_t* id = m_pId.get();
    // Sorts in place by index. Each swap moves all four arrays together, since a run is nothing
    // but the same index in each of them.
    sorts_detail::QuickSortIndexed(
        m_nRuns,
        [&](ptrdiff_t a, ptrdiff_t b)
        {
            if (id[a] != id[b])
                return id[a] < id[b] ? -1 : 1;
            // Compared rather than subtracted, because the difference of two unsigned 64-bit VCNs
            // has no usable sign.
            return vcn[a] < vcn[b] ? -1 : vcn[a] > vcn[b] ? 1 : 0;
        },
        [&](ptrdiff_t a, ptrdiff_t b)
        {
            std::swap(lcn[a], lcn[b]);
            std::swap(length[a], length[b]);
            std::swap(vcn[a], vcn[b]);
            std::swap(id[a], id[b]);
        });
    return true;
}

bool NtfsFilesSetHandler::IndexFiles()
{
    m_nFiles = 0;
    if (m_nRuns == 0)
        return false;
    // Counts the changes of id between neighbours: ids 5 5 7 7 7 9 give 3 files, whose first runs
    // are 0, 2 and 5.
    uint32_t files = 1;
    for (uint32_t i = 1; i < m_nRuns; ++i)
        if (m_pId[i] != m_pId[i - 1])
            ++files;
    m_nFiles = files;
    VARKEL_ASSERT(m_mapFilesInfo.size() >= m_nFiles);
    m_pFileLcn = NewArray<uint64_t>(m_nFiles);
    m_pFileFirstRun = NewArray<uint32_t>(m_nFiles);
    if (!VARKEL_CHECK(m_pFileLcn && m_pFileFirstRun))
    {
        m_nFiles = 0;
        return false;
    }
    uint32_t nFile = 0;
    m_pFileFirstRun[0] = 0;
    // A file that starts with a hole begins at all ones and is lowered by its first real run. One
    // made of holes only keeps all ones, so an ascending sort by LCN puts it last.
    m_pFileLcn[0] = m_pOffset[0];
    for (uint32_t i = 1; i < m_nRuns; ++i)
    {
        if (m_pId[i] != m_pId[i - 1])
        {
            ++nFile;
            m_pFileFirstRun[nFile] = i;
            m_pFileLcn[nFile] = m_pOffset[i];
        }
        // Holes are all ones, so they never are the lowest.
        else if (m_pOffset[i] < m_pFileLcn[nFile])
            m_pFileLcn[nFile] = m_pOffset[i];
    }
    VARKEL_ASSERT(nFile + 1 == m_nFiles);
    return true;
}

uint32_t NtfsFilesSetHandler::FileRunCount(uint32_t f) const
{
    if (!VARKEL_CHECK(f < m_nFiles))
        return 0;
    const uint32_t first = m_pFileFirstRun[f];
    // Scans to the next change of id, which works before and after RegroupRuns because
    // neighbouring files have different ids.
    uint32_t end = first;
    while (end < m_nRuns && m_pId[end] == m_pId[first])
        ++end;
    return end - first;
}

bool NtfsFilesSetHandler::RegroupRuns()
{
    // The new arrays have the full capacity, not just the runs in use, so m_nCapacity still holds
    // once they replace the old ones.
    auto lcn = NewArray<uint64_t>(m_nCapacity);
    auto length = NewArray<uint64_t>(m_nCapacity);
    auto vcn = NewArray<uint64_t>(m_nCapacity);
    auto id = NewArray<uint32_t>(m_nCapacity);
    if (!VARKEL_CHECK(lcn && length && vcn && id))
        return false;
    uint32_t out = 0;
    for (uint32_t f = 0; f < m_nFiles; ++f)
    {
        const uint32_t first = m_pFileFirstRun[f];
        // Must be counted before the file's index entry changes below, as the count reads the old
        // arrays from the old start.
        const uint32_t count = FileRunCount(f);
        // Each file is placed once; a damaged index must not overrun.
        if (!VARKEL_CHECK(count <= m_nRuns - out))
            return false;
        std::copy_n(m_pOffset.get() + first, count, lcn.get() + out);
        std::copy_n(m_pLength.get() + first, count, length.get() + out);
        std::copy_n(m_pVCNNum.get() + first, count, vcn.get() + out);
        std::copy_n(m_pId.get() + first, count, id.get() + out);
        // Files starting at runs 3 and 0, with 2 and 3 runs, now start at 0 and 2.
        m_pFileFirstRun[f] = out;
        out += count;
    }
    VARKEL_ASSERT(out == m_nRuns);
    m_pOffset = std::move(lcn);
    m_pLength = std::move(length);
    m_pVCNNum = std::move(vcn);
    m_pId = std::move(id);
    m_nRuns = out;
    return true;
}

// PlanReadAhead calls this once without arrays to count and once more to fill, so both passes must
// make the same decisions. The arrays need room for the count of the first pass.
uint64_t NtfsFilesSetHandler::WalkCacheBlocks(uint32_t first, uint64_t blockClusters,
                                              uint64_t* offsets, uint64_t* lengths) const
{
    uint64_t count = 0;
    bool open = false;
    uint64_t blockOffset = 0;
    uint64_t nBlockLength = 0;
    const auto close = [&]
    {
        if (!open)
            return;
        VARKEL_ASSERT(nBlockLength > 0);
        if (offsets)
        {
            offsets[count] = blockOffset;
            lengths[count] = nBlockLength;
        }
        ++count;
        open = false;
    };
    // With blocks of 16 clusters and one open at LCN 100 with 10 clusters, a run of 6 at 110 joins
    // it; a run of 7 there starts a new block.
    const auto place = [&](uint64_t lcn, uint64_t length)
    {
        if (length == 0)
            return;
        // A run that continues the open block joins it while the block
        // stays within the block size.
        if (open && lcn - blockOffset == nBlockLength && length <= blockClusters - nBlockLength)
        {
            nBlockLength += length;
            return;
        }
        close();
        // A run of 40 clusters at LCN 1000 with a limit of 16 closes blocks at 1000 and 1016 and
        // leaves 8 clusters open at 1032. A piece of exactly the limit stays open, so no empty
        // block is ever opened.
        while (length > blockClusters)
        {
            blockOffset = lcn;
            nBlockLength = blockClusters;
            open = true;
            close();
            lcn += blockClusters;
            length -= blockClusters;
        }
        blockOffset = lcn;
        nBlockLength = length;
        open = true;
    };
    // Runs that repeat the LCN of the run before (an extent met twice) are
    // read once, with the larger length.
    bool pending = false;
    // Each run is held back one step, since its length is only final once the next run has another
    // LCN.
    uint64_t pendingLcn = 0;
    uint64_t pendingLength = 0;
    for (uint32_t i = first; i < m_nRuns; ++i)
    {
        const uint64_t lcn = m_pOffset[i];
        // The read-ahead ends at the first hole; what follows is read
        // directly. A run whose end does not fit in 64 bits ends it too.
        if (lcn == kHoleLcn || !VARKEL_CHECK(m_pLength[i] <= UINT64_MAX - lcn))
            break;
        if (pending && lcn == pendingLcn)
        {
            pendingLength = std::max(pendingLength, m_pLength[i]);
            continue;
        }
        if (pending)
            place(pendingLcn, pendingLength);
        pending = true;
        pendingLcn = lcn;
        pendingLength = m_pLength[i];
    }
    // Also reached when a hole ends the loop, so the last run before it is still planned.
    if (pending)
        place(pendingLcn, pendingLength);
    close();
    return count;
}

bool NtfsFilesSetHandler::PlanReadAhead()
{
    if (!VARKEL_CHECK(m_pCache != nullptr) || !VARKEL_CHECK(m_nClusterSize > 0))
        return false;
    uint32_t first = 0;
    while (first < m_nRuns && m_pLength[first] == 0)
        ++first;
    if (first == m_nRuns)
        return false;
    // The block limit in whole clusters: the smaller of the cache size and its largest block. With
    // 4096-byte clusters and a largest block of 65536 bytes, that is at most 16.
    uint64_t nBlockLengthMax = m_pCache->GetCacheSize() / m_nClusterSize;
    if (nBlockLengthMax * m_nClusterSize > m_pCache->GetMaxBlockSize())
        nBlockLengthMax = m_pCache->GetMaxBlockSize() / m_nClusterSize;
    // Clusters above 64 KiB are still read ahead one at a time.
    nBlockLengthMax = std::max<uint64_t>(nBlockLengthMax, 1);
    VARKEL_ASSERT(nBlockLengthMax > 0);

    // Counted first because AllocBlocks must be told the number of blocks; a count beyond 32 bits
    // is refused before the cast could cut it.
    const uint64_t nCacheBlocks = WalkCacheBlocks(first, nBlockLengthMax, nullptr, nullptr);
    m_pCache->Reset();
    uint64_t* pOffset = nullptr;
    uint64_t* pLength = nullptr;
    if (nCacheBlocks > UINT32_MAX ||
        !m_pCache->AllocBlocks(uint32_t(nCacheBlocks), pOffset, pLength))
        return false;
    const uint64_t nCacheBlocksTest = WalkCacheBlocks(first, nBlockLengthMax, pOffset, pLength);
    VARKEL_ASSERT(nCacheBlocksTest == nCacheBlocks);
    // Started only after the second pass has filled the block arrays.
    m_pCache->Start(m_nClusterSize);
    return true;
}
