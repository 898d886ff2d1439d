/*
 * Finds the master file table of an NTFS volume and reads its records by number. Opening loads the
 * boot sector, then record 0, whose DATA runs become blocks mapping record numbers to clusters;
 * extension records named in its attribute list add further blocks. SetRecordNumber turns a number
 * into a byte offset with block and run index, and both read methods work from that shared
 * position. Single records and batches have separate buffers but pass the same damage check.
 * Read-ahead is planned from the same blocks and needs an open volume.
 */
#include "sources/ntfs/MFTNtfsFileHandler.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "sources/ntfs/ICacheFileReader.h"
#include "sources/ntfs/NtfsRecords.h"

#include <algorithm>
#include <cstring>

using namespace Ntfs;

namespace
{
// The spider's read buffer size, for a handler that was lent none.
constexpr uint32_t kOwnReadBufferSize = 0x1000000;
constexpr uint32_t kBootBufferSize = 4608;
} // namespace

MFTNtfsFileHandler::MFTNtfsFileHandler(ICacheFileReader& cache) : m_cache(cache)
{
    m_pMFTRec = m_recordBuffer.Reserve(4096);
}

// ParseMftRecord casts what AddVCNBlock returns to MFTNtfsVCNBlock, so blocks have to be made as
// this type.
std::unique_ptr<NtfsVCNBlock> MFTNtfsFileHandler::NewVCNBlock()
{
    return std::make_unique<MFTNtfsVCNBlock>();
}

void MFTNtfsFileHandler::SetReadBuffer(BYTE* buffer, uint32_t size)
{
    m_pReadBuffer = buffer;
    m_nReadBufferSize = buffer ? size : 0;
}

// The handler's own 16 MiB are reserved only when no buffer was lent. The size is set even if
// Reserve gives null, so callers test the pointer.
BYTE* MFTNtfsFileHandler::ReadBuffer(uint32_t& size)
{
    if (m_pReadBuffer)
    {
        size = m_nReadBufferSize;
        return m_pReadBuffer;
    }
    size = kOwnReadBufferSize;
    return m_ownReadBuffer.Reserve(kOwnReadBufferSize);
}

// Only forgets the handle, which came from m_volumeHolder. Blocks and batch stay until the next
// OpenVolume clears them.
bool MFTNtfsFileHandler::CloseVolume()
{
    const bool open = m_hVolume != INVALID_HANDLE_VALUE;
    m_hVolume = INVALID_HANDLE_VALUE;
    return open;
}

HANDLE MFTNtfsFileHandler::OpenVolume(const WString& path)
{
    CloseVolume();
    ClearVCNBlocks();
    // An empty range keeps records of the volume before from being served out of the batch.
    m_nBatchFirst = m_nBatchEnd = 0;
    m_nMftDataSize = 0;
    const HANDLE handle = m_volumeHolder.GetVolumeHandle(path);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    m_cache.Open(handle);
    const auto fail = [this]
    {
        ClearVCNBlocks();
        return INVALID_HANDLE_VALUE;
    };
    if (!LoadBootSector())
        return fail();
    ResetPosition();
    const BYTE* pMFTRec = ReadRecord();
    if (!pMFTRec || !VARKEL_CHECK(IsRecordInUse(pMFTRec)) || !ParseMftRecord(pMFTRec) ||
        !ReadMftExtensions())
        return fail();
    // Has to follow the extensions: ParseMftRecord numbers an extent from the last record of the
    // block before, which must still be untrimmed.
    LimitToDataSize();
    const uint64_t nRecSave = 0;
    if (!SetRecordNumber(nRecSave) || !VARKEL_CHECK(nRecSave == m_nMFTRecNumber))
        return fail();
    // Set only after every step succeeded, so a failed open leaves the handle invalid and
    // PrepareMftReadAhead refuses to run.
    m_hVolume = handle;
    return handle;
}

bool MFTNtfsFileHandler::LoadBootSector()
{
    LockedBuffer boot;
    BYTE* sector = boot.Reserve(kBootBufferSize);
    if (!sector || m_cache.ReadDirect(sector, NtfsBootSector::kSize, 0) < NtfsBootSector::kSize)
        return false;
    m_bootNtfs = NtfsBootSector();
    m_bootNtfs.Load(sector);
    if (!m_bootNtfs.HasNtfsId())
        return false;
    const uint64_t cluster = m_bootNtfs.ClusterSize();
    const uint64_t record = cluster ? m_bootNtfs.RecordSize() : 0;
    if (cluster == 0 || record == 0)
        return false;
    // Byte offsets of clusters must stay below 2^63.
    const uint64_t volumeClusters =
        std::min(m_bootNtfs.ClusterCount(), uint64_t(INT64_MAX) / cluster);
    // Keeps the product in ResetPosition in range. With 4096-byte clusters the limit is at most
    // 2^51 - 1 clusters.
    if (!VARKEL_CHECK(m_bootNtfs.mft_lcn < volumeClusters))
        return false;
    BYTE* recordBuffer = m_recordBuffer.Reserve(uint32_t(record));
    BYTE* batchBuffer = m_batchBuffer.Reserve(uint32_t(record) * kBatchRecords);
    if (!VARKEL_CHECK(recordBuffer != nullptr && batchBuffer != nullptr))
        return false;
    m_pMFTRec = recordBuffer;
    m_nClusterSize = uint32_t(cluster);
    m_nRecordSize = uint32_t(record);
    m_nBatchSize = m_nRecordSize * kBatchRecords;
    m_nVolumeClusters = volumeClusters;
    return true;
}

bool MFTNtfsFileHandler::ReadMftExtensions()
{
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    // False is taken as no list to follow: the base record then describes the whole table.
    if (!CollectAttributeListEntries(m_pMFTRec, m_nRecordSize, 0, entries, list))
        return true;
    if (!list.runs.empty())
    {
        uint32_t size = 0;
        BYTE* buffer = ReadBuffer(size);
        if (!buffer ||
            !ReadAttributeListEntries(m_nClusterSize, m_cache, buffer, size, 0, entries, list))
            return false;
    }
    std::sort(entries.begin(), entries.end(), CompareListEntries);
    // Only the DATA extents matter, each extension record once: a record
    // that also holds the $MFT's name or bitmap extent is listed again.
    std::vector<uint64_t> done;
    // Each record parsed here continues the numbering of the last block, so the order of this loop
    // decides which record numbers an extent gets. Record 0 is left out because OpenVolume has
    // parsed it already.
    for (const AttrListEntry& entry : entries)
    {
        if (entry.type != AT_DATA || entry.record == 0 ||
            std::find(done.begin(), done.end(), entry.record) != done.end())
            continue;
        done.push_back(entry.record);
        // Looks only through the blocks added so far, so an extension record has to lie in an
        // extent loaded before it; otherwise opening fails.
        if (!VARKEL_CHECK(SetRecordNumber(entry.record)))
            return false;
        const BYTE* record = ReadRecord();
        if (!record || !ParseMftRecord(record))
            return false;
    }
    return true;
}

// Changes only the record ranges, not the runs. With a total of 100, a block of records 64 to 127
// is cut to 64 to 99, and one of 128 to 191 becomes 128 to 127, an empty range.
void MFTNtfsFileHandler::LimitToDataSize()
{
    // Clusters allocated past the data size hold no records yet.
    const uint64_t total = m_nMftDataSize / m_nRecordSize;
    for (uint32_t i = 0; i < GetBlockCount(); ++i)
    {
        MFTNtfsVCNBlock* block = GetBlock(i);
        if (block->m_nFirstRecord >= total)
            block->m_nLastRecord = block->m_nFirstRecord - 1;
        else if (block->m_nLastRecord >= total)
            block->m_nLastRecord = total - 1;
    }
}

bool MFTNtfsFileHandler::ParseMftRecord(const BYTE* record)
{
    for (const BYTE* attr = NextAttribute(record, m_nRecordSize); attr;
         attr = NextAttribute(record, m_nRecordSize, attr))
    {
        if (AttrType(attr) != AT_DATA)
            continue;
        if (!AttrIsNonResident(attr))
        {
            VARKEL_ASSERT(0);
            continue;
        }
        uint32_t count = 0;
        uint64_t clusters = 0;
        // Sized from the runs before anything is allocated for them.
        if (!CountRuns(attr, count, clusters) || !VARKEL_CHECK(clusters <= m_nVolumeClusters))
            return false;
        // NTFS keeps the stream's sizes in the extent that starts at VCN 0; later extents do not
        // carry them.
        if (AttrStartVcn(attr) == 0)
            m_nMftDataSize = AttrDataSize(attr);
        // Read before AddVCNBlock changes which block is last. For the first block UINT64_MAX plus
        // one wraps to 0, so numbering starts at record 0.
        const uint64_t previousLast =
            GetBlockCount() > 0 ? GetBlock(GetBlockCount() - 1)->m_nLastRecord : UINT64_MAX;
        auto* block = static_cast<MFTNtfsVCNBlock*>(AddVCNBlock());
        if (!VARKEL_CHECK(block->Reserve(count)))
        {
            m_pBlocks.pop_back();
            return false;
        }
        MappingPairsReader runs(attr);
        uint64_t length;
        int64_t delta;
        bool hasOffset;
        // Run offsets are signed differences from the real run before: 100, 50, -30 give the LCNs
        // 100, 150, 120.
        uint64_t lcn = 0;
        while (runs.Next(length, delta, hasOffset))
        {
            if (delta == 0)
            {
                // The hole keeps its length, so records behind it keep their numbers, and the
                // running LCN stays unchanged.
                block->AddRun(UINT64_MAX, length);
                continue;
            }
            // The running LCN and the run's end must stay on the volume.
            const uint64_t next = lcn + uint64_t(delta);
            // The sum is unsigned, so leaving the range shows as a wrap: from LCN 100 a delta of
            // -130 gives a huge value, which is not below 100. Once next is known to be on the
            // volume, the subtraction for the length cannot wrap.
            if (!VARKEL_CHECK(delta > 0 ? next > lcn && next < m_nVolumeClusters : next < lcn) ||
                !VARKEL_CHECK(length <= m_nVolumeClusters - next))
            {
                m_pBlocks.pop_back();
                return false;
            }
            lcn = next;
            block->AddRun(lcn, length);
        }
        // The loop ends the same way for a finished and for a broken run list; a broken one must
        // not leave a partly filled block behind.
        if (runs.Failed())
        {
            m_pBlocks.pop_back();
            return false;
        }
        // Example: a first extent of 256 clusters of 4096 bytes with 1024-byte records holds
        // records 0 to 1023, and the next extent starts at 1024.
        block->m_nFirstRecord = previousLast + 1;
        block->m_nLastRecord =
            block->m_nFirstRecord + clusters * m_nClusterSize / m_nRecordSize - 1;
    }
    return true;
}

// Places record 0 from the boot sector alone, which lets OpenVolume read it before any block
// exists.
void MFTNtfsFileHandler::ResetPosition()
{
    m_nMFTRecNumber = 0;
    m_nMFTByteOffset = m_bootNtfs.mft_lcn * m_nClusterSize;
    m_nBlock = 0;
    m_nSubBlock = 0;
}

// Walks the runs of the block holding the record. With 4096-byte clusters, 1024-byte records and
// runs of 2 and 4 clusters, record 10 skips the 8 records of the first run and lies 2048 bytes
// into the second. On failure the old position stays.
bool MFTNtfsFileHandler::SetRecordNumber(uint64_t n)
{
    for (uint32_t b = 0; b < GetBlockCount(); ++b)
    {
        const MFTNtfsVCNBlock* block = GetBlock(b);
        if (!block->HoldsRecord(n))
            continue;
        uint64_t rest = n - block->m_nFirstRecord;
        for (uint32_t r = 0; r < block->m_nAddPointer; ++r)
        {
            const uint64_t records = block->m_pLength[r] * m_nClusterSize / m_nRecordSize;
            if (rest >= records)
            {
                rest -= records;
                continue;
            }
            const uint64_t lcn = block->m_pOffset[r];
            // A hole has no place on the disk: a read there fails.
            m_nMFTByteOffset =
                lcn == UINT64_MAX ? UINT64_MAX : lcn * m_nClusterSize + rest * m_nRecordSize;
            m_nMFTRecNumber = n;
            m_nBlock = b;
            m_nSubBlock = r;
            return true;
        }
        return false;
    }
    return false;
}

bool MFTNtfsFileHandler::ApplyFixups(BYTE* record) const
{
    // The qualified name reaches the free function; unqualified, the member would call itself.
    return ::ApplyFixups(record, m_nRecordSize);
}

void MFTNtfsFileHandler::CheckRecord(BYTE* record, uint64_t n)
{
    if (!HasFileSignature(record))
        return;
    const WChar* damage = nullptr;
    // Fixups come first because they restore the sector ends that the attribute check may read.
    // Attributes are checked only for records in use.
    if (!ApplyFixups(record))
        damage = u"update sequence";
    else if (IsRecordInUse(record) && !HasSoundAttributes(record, m_nRecordSize))
        damage = u"attribute";
    if (!damage)
        return;
    // Without its FILE signature the record no longer passes as a valid one. The set of damaged
    // numbers keeps a record read again from being logged twice.
    std::memcpy(record, "BAAD", 4);
    if (m_damaged.insert(n).second)
        LogLine(u"MFT record " + UInt64ToStr(n) + u" is damaged (" + damage + u"): skipped",
                LOG_ERROR);
}

// The result lies in the shared record buffer and holds until the next call. A damaged record is
// still returned, marked BAAD; null means only a failed read or no record size yet.
BYTE* MFTNtfsFileHandler::ReadRecord()
{
    if (m_nRecordSize == 0 ||
        m_cache.ReadDirect(m_pMFTRec, m_nRecordSize, m_nMFTByteOffset) < m_nRecordSize)
        return nullptr;
    CheckRecord(m_pMFTRec, m_nMFTRecNumber);
    return m_pMFTRec;
}

// Serves the current record from the batch if it is there, else reads a new batch starting at that
// record. The pointer is good until the next batch is read.
BYTE* MFTNtfsFileHandler::ReadRecordBatched(bool readAhead)
{
    BYTE* batch = m_batchBuffer.GetData();
    if (IsInBatch(m_nMFTRecNumber))
        return batch + (m_nMFTRecNumber - m_nBatchFirst) * m_nRecordSize;
    // Emptied before the buffer is overwritten, so a failed or short read cannot leave old record
    // numbers over new bytes.
    m_nBatchFirst = m_nBatchEnd = 0;
    if (!VARKEL_CHECK(m_nBlock < GetBlockCount()))
        return nullptr;
    const MFTNtfsVCNBlock* pBlock = GetBlock(m_nBlock);
    if (!VARKEL_CHECK(m_nSubBlock < pBlock->m_nAddPointer) ||
        !VARKEL_CHECK(pBlock->m_pOffset[m_nSubBlock] != UINT64_MAX))
        return nullptr;
    const uint64_t offset = pBlock->m_pOffset[m_nSubBlock] * m_nClusterSize;
    const uint64_t length = pBlock->m_pLength[m_nSubBlock] * m_nClusterSize;
    // Cut at the end of the run and of the records the extent holds.
    uint64_t nReadSize = std::min<uint64_t>(m_nBatchSize, offset + length - m_nMFTByteOffset);
    const uint64_t recordsLeft = pBlock->m_nLastRecord - m_nMFTRecNumber + 1;
    // Rounded down to whole records: 1536 bytes left in a run give one record of 1024. Less than
    // one record left gives 0 and no read.
    nReadSize = std::min(nReadSize, recordsLeft * m_nRecordSize) / m_nRecordSize * m_nRecordSize;
    VARKEL_ASSERT(m_nMFTByteOffset + nReadSize <= offset + length);
    if (nReadSize == 0)
        return nullptr;
    const uint32_t got = readAhead
                             ? m_cache.Read(batch, uint32_t(nReadSize), m_nMFTByteOffset)
                             : m_cache.ReadDirect(batch, uint32_t(nReadSize), m_nMFTByteOffset);
    if (got < nReadSize)
        return nullptr;
    const uint64_t records = nReadSize / m_nRecordSize;
    // Done once per batch, since fixups change the records in place; later hits return them as
    // they are.
    for (uint64_t i = 0; i < records; ++i)
        CheckRecord(batch + i * m_nRecordSize, m_nMFTRecNumber + i);
    m_nBatchFirst = m_nMFTRecNumber;
    m_nBatchEnd = m_nMFTRecNumber + records;
    return batch;
}

uint64_t MFTNtfsFileHandler::GetRecordCount() const
{
    uint64_t count = 0;
    for (uint32_t i = 0; i < GetBlockCount(); ++i)
        count += GetBlock(i)->RecordCount();
    return count;
}

bool MFTNtfsFileHandler::PrepareMftReadAhead()
{
    if (m_hVolume == INVALID_HANDLE_VALUE)
        return false;
    uint64_t nCacheBlockSize = m_cache.GetCacheSize() / m_nClusterSize;
    if (nCacheBlockSize * m_nClusterSize > m_cache.GetMaxBlockSize())
        nCacheBlockSize = m_cache.GetMaxBlockSize() / m_nClusterSize;
    // Clusters above 64 KiB still make pieces of one cluster.
    nCacheBlockSize = std::max<uint64_t>(nCacheBlockSize, 1);
    // This pass counts the pieces and the one below fills them in, so both must skip the same
    // holes and cut alike. Pieces of 16 clusters split a run of 40 into 16, 16 and 8, and (40 +
    // 15) / 16 counts 3.
    uint64_t nCacheBlocks = 0;
    for (uint32_t b = 0; b < GetBlockCount(); ++b)
    {
        const MFTNtfsVCNBlock* block = GetBlock(b);
        for (uint32_t r = 0; r < block->m_nAddPointer; ++r)
            if (block->m_pOffset[r] != UINT64_MAX)
                nCacheBlocks += (block->m_pLength[r] + nCacheBlockSize - 1) / nCacheBlockSize;
    }
    m_cache.Reset();
    uint64_t* pOffset = nullptr;
    uint64_t* pLength = nullptr;
    if (nCacheBlocks > UINT32_MAX || !m_cache.AllocBlocks(uint32_t(nCacheBlocks), pOffset, pLength))
        return false;
    uint64_t nCacheBlocksTest = 0;
    for (uint32_t b = 0; b < GetBlockCount(); ++b)
    {
        const MFTNtfsVCNBlock* block = GetBlock(b);
        for (uint32_t r = 0; r < block->m_nAddPointer; ++r)
        {
            if (block->m_pOffset[r] == UINT64_MAX)
                continue;
            for (uint64_t done = 0; done < block->m_pLength[r]; done += nCacheBlockSize)
            {
                pOffset[nCacheBlocksTest] = block->m_pOffset[r] + done;
                pLength[nCacheBlocksTest] = std::min(nCacheBlockSize, block->m_pLength[r] - done);
                VARKEL_ASSERT(pLength[nCacheBlocksTest] <= nCacheBlockSize);
                ++nCacheBlocksTest;
            }
        }
    }
    VARKEL_ASSERT(nCacheBlocksTest == nCacheBlocks);
    // The plan was filled in clusters, so the cluster size is the unit that turns it into bytes.
    m_cache.Start(m_nClusterSize);
    return true;
}
