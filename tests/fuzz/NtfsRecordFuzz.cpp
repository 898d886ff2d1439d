// libFuzzer target for the NTFS reader's parsers: an input is a boot sector
// (its first 512 bytes) followed by MFT records. The records are walked by
// the record helpers directly (attributes, run lists, attribute lists,
// fixups), then the whole input is laid out as a small volume, the boot
// sector at 0 and the records where the boot sector puts the MFT, and opened
// and scanned by the MFT reader. Nothing may crash, hang or allocate without
// bound.
#include "platform/Utf8.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace Ntfs;

namespace
{
constexpr size_t kVolumeSize = size_t(4) << 20;

void WalkRecord(std::vector<uint8_t> record)
{
    const auto size = uint32_t(record.size());
    if (size < kFixupStride)
        return;
    BYTE* r = record.data();
    IsRecordInUse(r);
    ApplyFixups(r, size / kFixupStride * kFixupStride);
    for (const BYTE* attr = NextAttribute(r, size); attr; attr = NextAttribute(r, size, attr))
    {
        if (!AttrIsNonResident(attr))
            continue;
        std::vector<NtfsRun> runs;
        DecodeRuns(attr, runs);
        runs.clear();
        DecodeRunsWithHoles(attr, runs);
        MergeRuns(runs);
        uint32_t count;
        uint64_t clusters;
        CountRuns(attr, count, clusters);
    }
    for (uint32_t type : {AT_STANDARD_INFORMATION, AT_FILE_NAME, AT_DATA, AT_INDEX_ROOT})
        for (const BYTE* a = FindAttribute(r, size, type); a; a = FindAttribute(r, size, type, a))
        {
        }
    FindBestFileName(r, size);
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    CollectAttributeListEntries(r, size, 0, entries, list);
    std::sort(entries.begin(), entries.end(), CompareListEntries);
    std::set<uint64_t> index;
    CollectIndexRecords(r, size, index, list);
}

// Where the boot sector puts the MFT, as the reader computes it; the
// records go there when it lies inside the volume.
size_t MftOffset(const uint8_t* boot)
{
    NtfsBootSector b;
    b.Load(boot);
    const uint64_t cluster = b.ClusterSize();
    if (cluster == 0 || b.mft_lcn > kVolumeSize / cluster)
        return 0;
    return size_t(b.mft_lcn * cluster);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < NtfsBootSector::kSize)
        return 0;
    const uint8_t* records = data + NtfsBootSector::kSize;
    const size_t recordBytes = std::min(size - NtfsBootSector::kSize, kVolumeSize / 2);
    for (uint32_t recordSize : {1024u, 4096u})
        for (size_t at = 0; at + recordSize <= recordBytes && at < 4 * recordSize; at += recordSize)
            WalkRecord(std::vector<uint8_t>(records + at, records + at + recordSize));

    // The volume: a memory file named through /proc, as a path names one.
    static const int fd = ::memfd_create("fuzz-volume", MFD_CLOEXEC);
    static CacheSequentialFilesSet cache;
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::ftruncate(fd, kVolumeSize) != 0)
        return 0;
    size_t mft = MftOffset(data);
    if (mft < NtfsBootSector::kSize || mft + recordBytes > kVolumeSize)
        mft = kVolumeSize / 2;
    if (::pwrite(fd, data, NtfsBootSector::kSize, 0) < 0 ||
        ::pwrite(fd, records, recordBytes, off_t(mft)) < 0)
        return 0;
    MFTNtfsFileHandler handler(cache);
    if (handler.OpenVolume(Utf8ToWide("/proc/self/fd/" + std::to_string(fd))) ==
        INVALID_HANDLE_VALUE)
        return 0;
    for (const bool readAhead : {true, false})
    {
        if (readAhead)
            handler.PrepareMftReadAhead();
        const uint64_t count = std::min<uint64_t>(handler.GetRecordCount(), 64);
        for (uint64_t r = 0; r < count; ++r)
            if (handler.SetRecordNumber(r))
            {
                if (const BYTE* rec = handler.ReadRecordBatched(readAhead))
                    FindBestFileName(rec, handler.m_nRecordSize);
                handler.ReadRecord();
            }
        cache.Reset();
    }
    return 0;
}
