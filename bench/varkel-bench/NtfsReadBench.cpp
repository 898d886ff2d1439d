// varkel-bench ntfsread VOLUME RECORD[:STREAM]
//
// Writes the content of one stream of an NTFS volume (a device, an image
// file or a path on a mounted NTFS file system) to standard output: the
// stream's runs are decoded from its base record and the extension records
// its attribute list names, ordered and planned for read-ahead by a files
// set as the content phase of a walk does, and read through the block cache
// by the NTFS data stream. A resident stream is written from its record.
// Timings go to standard error.
#include "base/TypedSorts.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/NtfsBench.h"
#include "platform/Utf8.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsFilesSetHandler.h"
#include "sources/ntfs/NtfsStreamRuns.h"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <unistd.h>

namespace
{
bool WriteAll(const BYTE* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
        if (n < 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool ParseTarget(const std::string& text, uint64_t& record, WString& stream)
{
    const size_t colon = text.find(':');
    const std::string number = text.substr(0, colon);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), record);
    if (error != std::errc() || end != number.data() + number.size() || number.empty())
        return false;
    stream = colon == std::string::npos ? WString() : Utf8ToWide(text.substr(colon + 1));
    return colon == std::string::npos || !stream.empty();
}
} // namespace

int RunNtfsRead(const std::vector<std::string>& args)
{
    uint64_t record = 0;
    WString stream;
    if (args.size() != 2 || !ParseTarget(args[1], record, stream))
    {
        std::fprintf(stderr, "usage: varkel-bench ntfsread VOLUME RECORD[:STREAM]\n");
        return 2;
    }
    StderrLog log;
    const auto start = std::chrono::steady_clock::now();
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft(cache);
    if (!OpenBenchVolume(mft, args[0]))
        return 1;
    NtfsStreamRuns runs;
    if (!ReadStreamRuns(mft, record, stream, runs))
    {
        std::fprintf(stderr, "varkel-bench: record %s has no such stream\n", args[1].c_str());
        return 1;
    }
    if (runs.resident)
        return WriteAll(runs.value.data(), runs.value.size()) ? 0 : 1;

    const auto opened = std::chrono::steady_clock::now();
    const uint64_t cluster = mft.m_nClusterSize;
    NtfsFilesSetHandler set(cluster, &cache);
    const uint32_t count = uint32_t(runs.lcns.size());
    set.ReserveRuns(count);
    for (uint32_t i = 0; i < count; ++i)
        set.AddRun(runs.lcns[i], runs.lengths[i], runs.vcns[i], 0);
    const NtfsStreamInfo& info = runs.info;
    set.AddFileInfo(0, info.m_nRealSize, info.m_nCompressionUnit, info.m_nPackFlag, 0, 0, 0, 0);
    DataStreamNtfs data(&cache, nullptr);
    if (set.SortRuns() && set.IndexFiles())
    {
        CoSortUInt64Asc(set.m_pFileLcn.get(), set.m_pFileFirstRun.get(), set.m_nFiles);
        set.RegroupRuns();
        set.PlanReadAhead();
        const uint32_t first = set.m_pFileFirstRun[0];
        data.SetRuns(cluster, set.FileRunCount(0), set.m_pOffset.get() + first,
                     set.m_pLength.get() + first, set.m_pVCNNum.get() + first, set.GetFileInfo(0));
    }
    data.Open();
    uint64_t written = 0;
    while (data.HasMore())
    {
        uint64_t request = kBlockRequest;
        const uint32_t n = data.ReadBlock(request, 0);
        if (!WriteAll(data.GetBufferData(), n))
            return 1;
        written += n;
    }
    const bool whole = !data.EndedEarly();
    data.Close(false);
    const auto end = std::chrono::steady_clock::now();
    std::fprintf(stderr,
                 "bytes %" PRIu64 " of %" PRIu64 " runs %u records %u cluster size %" PRIu64
                 "\nopen %.1f ms, read %.1f ms, total %.1f ms\n",
                 written, info.m_nRealSize, count, runs.records, cluster,
                 Milliseconds(start, opened), Milliseconds(opened, end), Milliseconds(start, end));
    if (!whole)
        std::fprintf(stderr, "varkel-bench: the stream could not be read whole\n");
    return whole ? 0 : 1;
}
