// The MFT of one NTFS volume: opens the raw volume read-only, learns where
// the MFT lies from its own record 0 and the extension records its
// ATTRIBUTE_LIST names, maps record numbers to byte offsets, and reads
// records one at a time or 10000 at a time with their fixups applied, from
// the read-ahead of the whole MFT when the whole volume is scanned.
//
//   CacheSequentialFilesSet cache;
//   MFTNtfsFileHandler mft(cache);
//   if (mft.OpenVolume(u"/data/v.img") == INVALID_HANDLE_VALUE) ...;
//   mft.PrepareMftReadAhead();
//   for (uint64_t r = 0; r < mft.GetRecordCount(); ++r)
//       if (mft.SetRecordNumber(r))
//           if (const BYTE* rec = mft.ReadRecordBatched(true)) ...;
//
// A record whose signature is not "FILE" (the zeroed records past the end of
// a young MFT, or one marked "BAAD") is handed out as it is, without fixups:
// IsRecordInUse says it is not in use. A damaged record (its update
// sequence does not match, or an attribute does not lie inside it) is
// marked "BAAD" the same way, as NTFS marks the records it finds torn, and
// named once in the log: readers pass it over and read every other record.
#pragma once

#include "base/LockedBuffer.h"
#include "platform/WinFileConstants.h"
#include "sources/ntfs/NtfsFileHandler.h"
#include "sources/ntfs/NtfsLayout.h"
#include "sources/ntfs/VolumeHolder.h"

#include <set>

class ICacheFileReader;

class MFTNtfsFileHandler : public NtfsFileHandler
{
public:
    explicit MFTNtfsFileHandler(ICacheFileReader& cache);
    ~MFTNtfsFileHandler() override = default;

    // Opens the volume that holds `path` (a device, an image file, or a path
    // on a mounted NTFS file system) and reads where its MFT lies. The
    // volume handle, or the invalid handle when the volume cannot be opened,
    // is not NTFS, or its boot sector or MFT records are damaged.
    HANDLE OpenVolume(const WString& path);
    // Forgets the volume (its handle stays open in the holder); true when
    // one was open.
    bool CloseVolume();
    // Lends the buffer for reads of a non-resident attribute list (the
    // spider's 16 MiB read buffer); without one the handler makes its own.
    void SetReadBuffer(BYTE* buffer, uint32_t size);

    // Record 0 at the MFT's first byte.
    void ResetPosition() override;
    // Makes record n current; false when no extent holds it.
    bool SetRecordNumber(uint64_t n);
    // The current record read alone, or null on a short read.
    BYTE* ReadRecord();
    bool IsInBatch(uint64_t n) const { return n >= m_nBatchFirst && n < m_nBatchEnd; }
    // The current record from the batch buffer; a record outside the batch
    // starts a new batch of up to 10000 records, cut at the end of the run
    // and of the MFT, read through the read-ahead (`readAhead`) or directly.
    // Null on a short read or a hole in the MFT.
    BYTE* ReadRecordBatched(bool readAhead);
    // Whether record n was read and found damaged.
    bool IsDamaged(uint64_t n) const { return m_damaged.count(n) != 0; }
    // Records the MFT holds: those its extents cover, up to its data size.
    uint64_t GetRecordCount() const;
    // Plans the read-ahead of the whole MFT in pieces of at most 64 KiB.
    bool PrepareMftReadAhead();
    // Adds the $MFT DATA extents of a record as VCN blocks; false (nothing
    // added for the damaged extent) when its runs are damaged or lie beyond
    // the volume.
    bool ParseMftRecord(const BYTE* record);
    // Fixups of a record of the record size.
    bool ApplyFixups(BYTE* record) const;

    MFTNtfsVCNBlock* GetBlock(uint32_t i) const
    {
        return static_cast<MFTNtfsVCNBlock*>(m_pBlocks[i].get());
    }
    std::unique_ptr<NtfsVCNBlock> NewVCNBlock() override;

    static constexpr uint32_t kBatchRecords = 10000;

    LockedBuffer m_recordBuffer;
    BYTE* m_pMFTRec = nullptr;
    ICacheFileReader& m_cache;
    uint32_t m_nReadBufferSize = 0;
    BYTE* m_pReadBuffer = nullptr;
    VolumeHolder m_volumeHolder;
    HANDLE m_hVolume = INVALID_HANDLE_VALUE;
    uint32_t m_nRecordSize = 0;
    uint64_t m_nMFTByteOffset = 0;
    uint64_t m_nMFTRecNumber = 0;
    uint32_t m_nBlock = 0;
    uint32_t m_nSubBlock = 0;
    uint32_t m_nBatchSize = 0;
    LockedBuffer m_batchBuffer;
    uint64_t m_nBatchFirst = 0;
    uint64_t m_nBatchEnd = 0;
    uint32_t m_nClusterSize = 0;
    NtfsBootSector m_bootNtfs;
    // Clusters of the volume, from the boot sector: runs must lie below.
    uint64_t m_nVolumeClusters = 0;
    // The $MFT's data size in bytes (from its first extent).
    uint64_t m_nMftDataSize = 0;

private:
    // Applies the fixups of a record just read (number n) and marks it
    // "BAAD" when it is damaged.
    void CheckRecord(BYTE* record, uint64_t n);
    bool LoadBootSector();
    bool ReadMftExtensions();
    void LimitToDataSize();
    BYTE* ReadBuffer(uint32_t& size);

    LockedBuffer m_ownReadBuffer;
    // The damaged records logged so far.
    std::set<uint64_t> m_damaged;
};
