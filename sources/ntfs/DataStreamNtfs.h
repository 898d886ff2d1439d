// The content of one NTFS stream, read straight from the volume through its
// runs (LCN, length, VCN) and the block cache: holes of sparse streams read
// as zeros, compressed streams (LZNT1) are decompressed unit by unit,
// encrypted streams give no bytes, and the data ends at the stream's real
// size. With a copy target attached every byte delivered, the zeros of
// holes included, also goes to the copy.
//
// The content phase makes one per collected stream:
//
//   DataStreamNtfs stream(&cache, copyData);
//   stream.SetRuns(clusterSize, count, lcns, lengths, vcns, set.GetFileInfo(id));
//   stream.SetName(name); stream.SetFullName(path); stream.SetFindData(findData);
//   filter->Process(processor, &stream);   // Open, ReadBlock/Read/Seek, Close
//
// The run arrays are not owned (they are ranges of the files set's arrays)
// and must outlive the stream; SetRuns compacts them in place. Named streams
// (pack flag 0x2000) read like unnamed ones. Positions and sizes are 64-bit.
#pragma once

#include "kestrin/streams/DataStreamI.h"
#include "sources/ntfs/NtfsFilesSetHandler.h"

#include <vector>

class ICacheFileReader;

class DataStreamNtfs : public DataStreamI
{
public:
    DataStreamNtfs(ICacheFileReader* cache, CopyHookI* copyData);
    ~DataStreamNtfs() override;

    // Takes the runs in VCN order: a run whose VCN goes back is reported and
    // dropped, a run that repeats the VCN before (the same extent met twice)
    // is dropped. A count of 0 sets nothing.
    void SetRuns(uint64_t clusterSize, uint32_t count, uint64_t* lcns, uint64_t* lengths,
                 uint64_t* vcns, const NtfsStreamInfo& info);

    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    int Seek(int64_t offset, int origin) override;
    bool Open() override;
    void ResetBuffer() override;
    // Without `keepPosition` the position in the current run is forgotten.
    bool Close(bool keepPosition) override;
    bool HasMore() override { return m_bHasNext; }
    // The next block of at most `requested` bytes (at least one compression
    // unit for a compressed stream) into the stream's buffer; with `skip`
    // set only the positions move.
    uint32_t ReadBlock(uint64_t& requested, int skip) override;
    // Whether bytes the volume should have given were not delivered: a
    // short read, a unit that did not decompress, an encrypted stream, runs
    // that end before the real size.
    bool EndedEarly() override { return m_bEndedEarly; }

    // The largest compression unit read: 2^16 clusters, and at most 4 MiB.
    static constexpr uint16_t kMaxCompressionUnit = 16;
    static constexpr uint64_t kMaxUnitBytes = kBlockRequest;
    // Read asks ReadBlock for at least this much, so that byte-wise reads
    // are served from the buffer.
    static constexpr uint64_t kMinReadRequest = 0x10000;

    // The state below is the stream's own; tests look at it.
    uint64_t m_nClusterSize = 0;
    uint32_t m_nRuns = 0;
    uint64_t* m_pOffset = nullptr; // LCN, kHoleLcn for a hole
    uint64_t* m_pLength = nullptr; // clusters
    uint64_t* m_pVCNNum = nullptr;
    uint64_t m_nRealSize = 0;
    uint16_t m_nPackFlag = 0;
    uint16_t m_nCompressionUnit = 0;
    // The current run and the position in it: bytes for a plain stream,
    // clusters for a compressed one.
    uint32_t m_nIdx = 0;
    uint64_t m_nIdxK = 0;
    ICacheFileReader* m_pCache;

private:
    enum class Kind
    {
        Plain,
        Compressed,
        Encrypted,
        None,
    };
    Kind ReadKind() const;
    // Bytes of one compression unit, 0 when the unit cannot be read.
    uint64_t UnitBytes() const;
    uint64_t ReadPlain(uint64_t requested, bool skip);
    uint64_t ReadCompressed(uint64_t requested, bool skip);
    // Reads bytes of a real run at `inRun` bytes into it, which lie at
    // `streamOffset` in the stream (handed to the copy target when `copy`);
    // the bytes read, 0 for an offset past 64 bits.
    uint32_t ReadRun(BYTE* buffer, uint64_t length, uint64_t lcn, uint64_t inRun,
                     uint64_t streamOffset, bool copy);
    // The buffer for a block of `bytes`, its capacity whole sectors; null
    // when it cannot be had.
    BYTE* ReserveBuffer(uint64_t bytes, uint32_t& capacity);
    // Moves the run position to stream byte `target` (a plain stream) or to
    // cluster `target` (a compressed one).
    void SeekRuns(uint64_t target, uint64_t clusterBytes);
    void ConsumeAllRuns();
    // A read of the volume came back short: the stream ends there.
    void EndAtFailedRead();

    bool m_bOpen = false;
    bool m_bEndedEarly = false;
    bool m_bReadFailed = false;
    // The stream offset of the run position, and the furthest offset read
    // through the read-ahead since Open: reads behind it (after a seek back)
    // are read directly, so that the read-ahead plan of the files set is
    // not disturbed.
    uint64_t m_nRunOffset = 0;
    uint64_t m_nHighWater = 0;
    // The real pieces of the compression unit being read: LCN, clusters,
    // clusters into the run.
    struct UnitPiece
    {
        uint64_t lcn;
        uint64_t clusters;
        uint64_t inRun;
        uint64_t atCluster;
    };
    std::vector<UnitPiece> m_unitPieces;
};
