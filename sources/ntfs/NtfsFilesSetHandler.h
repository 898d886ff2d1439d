// The streams whose contents a walk of an NTFS volume wants, collected while
// the MFT is walked and read after it in the order they lie on the disk.
//
// During the walk the spider appends every run of such a stream (AddRun,
// after ReserveRuns for the runs of its attribute) and the stream's
// information (AddFileInfo), keyed by the stream's id. After the walk the
// content phase orders them and plans their read-ahead:
//
//   if (set.SortRuns() && set.IndexFiles())
//   {
//       CoSortUInt64Asc(set.m_pFileLcn.get(), set.m_pFileFirstRun.get(), set.m_nFiles);
//       set.RegroupRuns();
//       set.PlanReadAhead();
//       for (uint32_t f = 0; f < set.m_nFiles; ++f)
//           ... set.m_pFileFirstRun[f], set.FileRunCount(f), set.GetFileInfo(id) ...
//   }
//
// so that files are read in the order of their lowest LCN, each file's runs
// in VCN order, and the cache reads them ahead in blocks of up to 64 KiB.
// One thread uses a files set.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>

class ICacheFileReader;

// Pack flags of a stream.
constexpr uint16_t kNtfsPackCompressed = 0x0001;
constexpr uint16_t kNtfsPackStream = 0x2000; // a named (alternate) stream
constexpr uint16_t kNtfsPackEncrypted = 0x4000;
constexpr uint16_t kNtfsPackSparse = 0x8000;

// What the content phase knows of one collected stream.
struct NtfsStreamInfo
{
    uint64_t m_nRealSize = 0;
    uint16_t m_nCompressionUnit = 0; // log2 of clusters per compression unit
    uint16_t m_nPackFlag = 0;
    uint64_t creation = 0; // file times
    uint64_t modification = 0;
    uint64_t last_access = 0;
    uint32_t access_flags = 0; // attributes; 0x20000 for a named stream's item
};

class NtfsFilesSetHandler
{
public:
    NtfsFilesSetHandler(uint64_t clusterSize, ICacheFileReader* cache);
    virtual ~NtfsFilesSetHandler();
    NtfsFilesSetHandler(const NtfsFilesSetHandler&) = delete;
    NtfsFilesSetHandler& operator=(const NtfsFilesSetHandler&) = delete;

    // Room for n more runs; the arrays grow in steps of 0x100000 entries.
    // False (and the arrays as they were) when the memory is refused.
    bool ReserveRuns(uint32_t n);
    // Appends a run (kHoleLcn for a hole); dropped and reported when no room
    // was reserved for it.
    void AddRun(uint64_t lcn, uint64_t length, uint64_t vcn, uint32_t id);
    // Records a stream's information; met again (in an extension record),
    // differences are reported and the later values win, except for pack
    // flags already set.
    void AddFileInfo(uint32_t id, uint64_t realSize, uint16_t compressionUnit, uint16_t packFlags,
                     uint64_t creation, uint64_t modification, uint64_t lastAccess,
                     uint32_t attributes);
    // The stream's information, or an empty record for an unknown id.
    const NtfsStreamInfo& GetFileInfo(uint32_t id) const;

    // Sorts the runs by (id, VCN); false when there are none.
    bool SortRuns();
    // One entry per stream: its first run and its lowest LCN (holes never
    // count). False when the arrays cannot be made.
    bool IndexFiles();
    // Rebuilds the run arrays so that each file's runs follow each other in
    // the current file order.
    bool RegroupRuns();
    // Plans the read-ahead of the runs in their order, up to the first hole,
    // in blocks of at most 64 KiB, and starts it. False when there is nothing
    // to plan or the cache refuses the plan.
    bool PlanReadAhead();

    // The runs of file f: from m_pFileFirstRun[f], those with its id.
    uint32_t FileRunCount(uint32_t f) const;
    uint32_t GetRunCount() const { return m_nRuns; }

    static constexpr uint32_t kGrowRuns = 0x100000;

    // The state below is the set's own; the content phase and tests read it.
    uint64_t m_nClusterSize;
    ICacheFileReader* m_pCache;
    uint32_t m_nRuns = 0;
    uint32_t m_nCapacity = 0;
    std::unique_ptr<uint64_t[]> m_pOffset; // LCN, kHoleLcn for a hole
    std::unique_ptr<uint64_t[]> m_pLength; // clusters
    std::unique_ptr<uint64_t[]> m_pVCNNum; // first cluster within the stream
    std::unique_ptr<uint32_t[]> m_pId;
    uint32_t m_nFiles = 0;
    std::unique_ptr<uint64_t[]> m_pFileLcn;
    std::unique_ptr<uint32_t[]> m_pFileFirstRun;
    std::map<uint32_t, NtfsStreamInfo> m_mapFilesInfo;

private:
    // The planner's walk from run `first`: the number of blocks of at most
    // blockClusters; their offsets and lengths (clusters) go to the arrays
    // when they are given.
    uint64_t WalkCacheBlocks(uint32_t first, uint64_t blockClusters, uint64_t* offsets,
                             uint64_t* lengths) const;

    NtfsStreamInfo m_emptyInfo;
};
