// libFuzzer target for the NTFS data stream: an input gives a stream's
// runs, flags and sizes and the bytes of a small volume (NtfsStreamFuzz.h),
// and the stream is read over that volume to its end, block by block and
// through Read, then again after each seek of the input. Nothing may crash,
// read or write outside a buffer, hang or allocate without bound.
#include "tests/fuzz/NtfsStreamFuzz.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/NtfsLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using Ntfs::Le16;
using Ntfs::Le32;
using Ntfs::Le64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kStreamFuzzHeader)
        return 0;
    const uint64_t cluster = uint64_t(1) << (data[0] % 17);
    NtfsStreamInfo info;
    info.m_nCompressionUnit = data[1];
    info.m_nPackFlag = Le16(data + 2);
    info.m_nRealSize = Le32(data + 4) % (kStreamFuzzMaxSize + 1);
    const uint32_t runs = data[8];
    const uint32_t seeks = data[9];
    const size_t tables =
        kStreamFuzzHeader + size_t(runs) * kStreamFuzzRun + seeks * kStreamFuzzSeek;
    if (size < tables)
        return 0;
    std::vector<uint64_t> lcns(runs), lengths(runs), vcns(runs);
    const uint8_t* p = data + kStreamFuzzHeader;
    for (uint32_t i = 0; i < runs; ++i, p += kStreamFuzzRun)
    {
        lcns[i] = Le64(p);
        lengths[i] = Le64(p + 8);
        vcns[i] = Le64(p + 16);
    }
    const uint8_t* seekTable = p;

    // The volume: a memory file read through the cache as a device is.
    static const int fd = ::memfd_create("fuzz-stream-volume", MFD_CLOEXEC);
    static CacheSequentialFilesSet cache;
    const size_t volumeBytes = std::min<size_t>(size - tables, kStreamFuzzMaxVolume);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data + tables, volumeBytes, 0) != ssize_t(volumeBytes))
        return 0;
    cache.Open(fd);

    DataStreamNtfs stream(&cache, nullptr);
    stream.SetRuns(cluster, runs, lcns.data(), lengths.data(), vcns.data(), info);
    stream.Open();
    for (int guard = 0; stream.HasMore() && guard < 100000; ++guard)
    {
        uint64_t request = guard % 2 ? kBlockRequest : 777;
        stream.ReadBlock(request, guard % 3 == 2);
    }
    static std::vector<uint8_t> piece(70000);
    stream.Open();
    while (stream.Read(piece.data(), 1, 65537) > 0)
    {
    }
    for (uint32_t i = 0; i < seeks; ++i)
    {
        const uint8_t* s = seekTable + i * kStreamFuzzSeek;
        if (stream.Seek(int32_t(Le32(s)), s[4] % 4) == 0)
        {
            stream.Read(piece.data(), 1, 1 + s[4]);
            stream.Read(nullptr, 1, 5000);
            stream.GetChar();
            stream.StepBack(0);
        }
    }
    stream.Close(false);
    return 0;
}
