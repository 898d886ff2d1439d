// Writes seeds of the NTFS data stream fuzz target from the streams of an
// NTFS image: each seed holds a stream's runs, flags and size and a small
// volume made of the stream's clusters, its runs moved to lie one after the
// other there (at most 255 runs and 1 MiB of clusters are kept).
//
//   ntfs_stream_seeds OUTDIR IMAGE RECORD[:STREAM]...
#include "platform/Utf8.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsRecords.h"
#include "sources/ntfs/NtfsStreamRuns.h"
#include "tests/fuzz/NtfsStreamFuzz.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Packs a stream into one seed: a fixed header, the run table, a few seeks and then the clusters
// themselves, with numbers written lowest byte first by Put. For each RECORD[:STREAM] argument
// main has ReadStreamRuns find the runs, and WriteSeed copies their clusters from the image
// through the cache. The fields have no names or separators in the seed, so their order and widths
// must match what the fuzz target reads.
void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i)));
}

// Returns false when a cluster cannot be read in full or the seed cannot be written; main then
// stops with an error.
bool WriteSeed(const std::string& path, MFTNtfsFileHandler& mft, ICacheFileReader& cache,
               const NtfsStreamRuns& runs)
{
    const uint64_t cluster = mft.m_nClusterSize;
    int shift = 0;
    // Finds the power of two for the cluster size: 4096 gives 12.
    while ((uint64_t(1) << shift) < cluster)
        ++shift;
    std::string volume, table;
    uint32_t kept = 0;
    uint64_t end = 0; // VCN after the last run kept
    std::vector<uint8_t> bytes(cluster);
    // The limit of 255 comes from the run count being stored in a single byte.
    for (size_t i = 0; i < runs.lcns.size() && kept < 255; ++i)
    {
        uint64_t lcn = runs.lcns[i];
        if (lcn != kHoleLcn)
        {
            // The first run that does not fit ends the copy, even if a later one would fit, so the
            // kept runs stay an unbroken start of the stream. Holes keep their marker and take no
            // room in the volume.
            if (volume.size() + runs.lengths[i] * cluster > kStreamFuzzMaxVolume)
                break;
            // The run's new place is the volume's current end: with 12288 bytes of 4096-byte
            // clusters copied so far, it starts at cluster 3.
            lcn = volume.size() / cluster;
            for (uint64_t c = 0; c < runs.lengths[i]; ++c)
            {
                const uint64_t at = (runs.lcns[i] + c) * cluster;
                if (cache.ReadDirect(bytes.data(), uint32_t(cluster), at) != cluster)
                    return false;
                volume.append(reinterpret_cast<const char*>(bytes.data()), cluster);
            }
        }
        Put(table, lcn, 8);
        Put(table, runs.lengths[i], 8);
        Put(table, runs.vcns[i], 8);
        end = runs.vcns[i] + runs.lengths[i];
        ++kept;
    }
    // Dropped runs shorten the stream, so the size may not exceed what the kept ones cover.
    const uint64_t size =
        std::min<uint64_t>({runs.info.m_nRealSize, end * cluster, kStreamFuzzMaxSize});
    std::string seed;
    Put(seed, uint64_t(shift), 1);
    Put(seed, runs.info.m_nCompressionUnit, 1);
    Put(seed, runs.info.m_nPackFlag, 2);
    Put(seed, size, 4);
    Put(seed, kept, 1);
    const int32_t seeks[][2] = {{int32_t(size / 2), 0}, {-100, 2}, {1000, 1}, {70000, 0}};
    Put(seed, std::size(seeks), 1);
    seed += table;
    for (const auto& s : seeks)
    {
        // A negative offset is kept as its 32-bit two's complement, so -100 is stored as 9C FF FF
        // FF.
        Put(seed, uint32_t(s[0]), 4);
        Put(seed, uint64_t(s[1]), 1);
    }
    seed += volume;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << seed;
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: ntfs_stream_seeds OUTDIR IMAGE RECORD[:STREAM]...\n");
        return 2;
    }
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft(cache);
    if (mft.OpenVolume(Utf8ToWide(argv[2])) == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "ntfs_stream_seeds: %s is not an NTFS volume\n", argv[2]);
        return 1;
    }
    const std::string image = argv[2];
    const std::string stem = image.substr(image.rfind('/') + 1);
    for (int i = 3; i < argc; ++i)
    {
        const std::string streamArg = argv[i];
        const size_t colon = streamArg.find(':');
        // Without a colon the stream name is empty and the whole argument is the record number.
        const WString stream =
            colon == std::string::npos ? WString() : Utf8ToWide(streamArg.substr(colon + 1));
        NtfsStreamRuns runs;
        if (!ReadStreamRuns(mft, std::stoull(streamArg.substr(0, colon)), stream, runs))
        {
            std::fprintf(stderr, "ntfs_stream_seeds: no stream %s\n", streamArg.c_str());
            return 1;
        }
        // A resident stream has no clusters to copy, so it yields no seed and is not an error.
        if (runs.resident)
            continue;
        // The colon becomes a dash in the file name: disk.img with 38:ads gives disk.img-38-ads.
        std::string name = stem + "-" + streamArg;
        for (char& c : name)
            if (c == ':')
                c = '-';
        if (!WriteSeed(std::string(argv[1]) + "/" + name, mft, cache, runs))
            return 1;
    }
    return 0;
}
