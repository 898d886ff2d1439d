/*
 * Feeds hand-written run lists, sound and damaged, to DataStreamNtfs and compares what it gives
 * with bytes taken straight from the volume in memory. Volume() makes that volume once,
 * MemoryVolume presents it as a handle, and one cache opened on the handle serves the streams of
 * all rows. Each table row is read twice with a new stream, block by block and through Read, and
 * both ways must agree on the bytes, on EndedEarly and on the check reported.
 */
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/NtfsRecords.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/MemoryVolume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace damaged_stream_test
{
namespace
{
constexpr uint64_t kCluster = 512;
// A run with this LCN has no clusters on the volume and reads as zeros. In a compressed stream it
// also fills up a unit behind its packed clusters: 1 cluster of data and 15 of hole make 16.
constexpr uint64_t kHole = kHoleLcn;
// 2048 clusters of 512 bytes, so the LCN kVolumeBytes / kCluster + 5 used below is 2053 and lies
// off the end.
constexpr size_t kVolumeBytes = 1 << 20;

// Clusters that hold LZNT1 units (each a compressed chunk and the end
// marker), the rest of the volume a pattern.
constexpr uint64_t kGoodUnit = 100;
constexpr uint64_t kBackBeforeStart = 101;
constexpr uint64_t kChunkPastInput = 102;
// The literals and the copy would give 8 + 4098 = 4106 bytes, above the 4096 that one chunk may
// unpack to.
constexpr uint64_t kOutputPast4KiB = 103;

// Clears the rest of the cluster so that no pattern bytes follow the end marker. The bytes must
// not exceed one cluster: longer input would spill into the next one, which may hold another unit.
void Put(std::vector<uint8_t>& volume, uint64_t lcn, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), volume.begin() + lcn * kCluster);
    std::fill(volume.begin() + lcn * kCluster + bytes.size(), volume.begin() + (lcn + 1) * kCluster,
              0);
}

const std::vector<uint8_t>& Volume()
{
    static const std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> v(kVolumeBytes);
        // i * 131 alone repeats every 256 bytes, which would make all clusters alike. i >> 9 is
        // the cluster number, so clusters 10 and 20 differ and a read from the wrong one shows; i
        // >> 17 tells apart clusters that are 256 apart.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t((i * 131) ^ (i >> 9) ^ (i >> 17));
        // Eight literals, then a back-reference 8 back of 8 bytes.
        Put(v, kGoodUnit,
            {0x0B, 0x80, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x01, 0x05, 0x70, 0, 0});
        // A back-reference as the chunk's first element.
        Put(v, kBackBeforeStart, {0x02, 0x80, 0x01, 0x05, 0x00, 0, 0});
        // A chunk that says it holds 4096 bytes, in a unit of one cluster.
        Put(v, kChunkPastInput, {0xFF, 0x8F, 0x00, 'a', 'b', 'c'});
        // Eight literals, then 4098 bytes copied: more than a chunk gives.
        Put(v, kOutputPast4KiB,
            {0x0B, 0x80, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x01, 0xFF, 0x0F, 0, 0});
        return v;
    }();
    return bytes;
}

// Expected bytes, taken from the array without passing through the cache or the stream. Callers
// cut a partial last cluster with substr: 1300 bytes are two clusters and 276 bytes of a third.
std::string Clusters(uint64_t lcn, uint64_t count)
{
    const auto* at = reinterpret_cast<const char*>(Volume().data() + lcn * kCluster);
    return std::string(at, size_t(count * kCluster));
}

std::string Zeros(uint64_t bytes)
{
    return std::string(size_t(bytes), '\0');
}

// length clusters from lcn on, holding the stream from its cluster vcn on.
struct RunEntry
{
    uint64_t lcn;
    uint64_t length;
    uint64_t vcn;
};

struct Case
{
    const char* what;
    std::vector<RunEntry> runs;
    NtfsStreamInfo info;
    std::string expected;
    const char* check; // a line that must be reported, or null for none
    // Independent of the other two results: a unit that fails to unpack still gives 8 KiB of zeros
    // yet ends the stream early, while runs that end inside a unit report a check and do not.
    bool endedEarly;
    uint64_t cluster = kCluster;
};

NtfsStreamInfo Plain(uint64_t size, uint16_t flags = 0)
{
    return NtfsStreamInfo{size, 0, flags, 0, 0, 0, 0};
}
// unit is an exponent: 4 means 2^4 = 16 clusters, or 8 KiB, and 14 means 8 MiB, which the buffer
// check must refuse.
NtfsStreamInfo Compressed(uint64_t size, uint16_t unit = 4)
{
    return NtfsStreamInfo{size, unit, kNtfsPackCompressed, 0, 0, 0, 0};
}

// 16 clusters of 512 bytes to a unit: 8 KiB.
constexpr uint64_t kUnit = 16 * kCluster;
} // namespace

// Run lists and stream information a damaged volume could give: each reads
// as zeros or as a shorter stream, reports its check, and never reads or
// writes outside a buffer (the sanitizer build watches that), nor loops.
TEST(DamagedStreamTest, DamagedRunsGiveZerosOrAShorterStream)
{
    // Where the stream can go on, it does: the run at VCN 3 after VCN 5 is dropped, and clusters
    // 10, 20 and 40 are joined with no zeros for the missing VCNs. Where a read fails, it stops:
    // with LCN 2053 as the second run, cluster 20 is not given although it is sound. The real size
    // cuts a run short, so 2^64 - 1 clusters yield 1000 bytes. LCN 2^62 times 512 would be 2^71,
    // so it must be refused before it is multiplied.
    const Case cases[] = {
        {"sound plain runs",
         {{10, 2, 0}, {20, 1, 2}},
         Plain(1300),
         Clusters(10, 2) + Clusters(20, 1).substr(0, 276),
         nullptr,
         false},
        {"VCNs going backwards",
         {{10, 1, 0}, {20, 1, 5}, {30, 1, 3}, {40, 1, 6}},
         Plain(3 * kCluster),
         Clusters(10, 1) + Clusters(20, 1) + Clusters(40, 1),
         "vcn <= m_pVCNNum[i]",
         false},
        {"the same VCN twice",
         {{10, 2, 0}, {10, 2, 0}, {20, 1, 2}},
         Plain(3 * kCluster),
         Clusters(10, 2) + Clusters(20, 1),
         nullptr,
         false},
        {"a run of length 0",
         {{10, 1, 0}, {99, 0, 1}, {20, 1, 2}},
         Plain(2 * kCluster),
         Clusters(10, 1) + Clusters(20, 1),
         nullptr,
         false},
        {"a run of 2^64 - 1 clusters",
         {{10, UINT64_MAX, 0}},
         Plain(1000),
         Clusters(10, 2).substr(0, 1000),
         nullptr,
         false},
        {"a hole first",
         {{kHole, 2, 0}, {10, 1, 2}},
         Plain(1300, kNtfsPackSparse),
         Zeros(1024) + Clusters(10, 1).substr(0, 276),
         nullptr,
         false},
        {"a named stream reads like an unnamed one",
         {{10, 1, 0}},
         Plain(kCluster, kNtfsPackStream),
         Clusters(10, 1),
         nullptr,
         false},
        {"LCN past the volume",
         {{10, 1, 0}, {kVolumeBytes / kCluster + 5, 1, 1}, {20, 1, 2}},
         Plain(3 * kCluster),
         Clusters(10, 1),
         "false",
         true},
        {"LCN times the cluster size past 64 bits",
         {{uint64_t(1) << 62, 1, 0}},
         Plain(kCluster),
         "",
         "lcn <= (UINT64_MAX - inRun) / m_nClusterSize",
         true},
        {"real size above the allocated size",
         {{10, 2, 0}},
         Plain(3 * kCluster),
         Clusters(10, 2),
         "m_nReadOffset == m_nRealSize",
         true},
        {"cluster size 0", {{10, 2, 0}}, Plain(kCluster), "", "m_nClusterSize > 0", true, 0},
        {"flags that select no reading", {{10, 2, 0}}, Plain(kCluster, 0x0002), "", nullptr, true},
        {"a unit stored as it is",
         {{200, 16, 0}},
         Compressed(kUnit - 5),
         Clusters(200, 16).substr(0, kUnit - 5),
         nullptr,
         false},
        {"a compressed unit",
         {{kGoodUnit, 1, 0}, {kHole, 15, 1}},
         Compressed(kUnit),
         "ABCDEFGHABCDEFGH" + Zeros(kUnit - 16),
         nullptr,
         false},
        {"a unit all hole",
         {{kHole, 32, 0}},
         Compressed(kUnit + 100),
         Zeros(kUnit + 100),
         nullptr,
         false},
        {"runs that end inside a unit",
         {{kGoodUnit, 1, 0}},
         Compressed(kUnit),
         "ABCDEFGHABCDEFGH" + Zeros(kUnit - 16),
         "0 == gathered % cpcu",
         false},
        {"compression unit exponent above 16",
         {{kHole, 16, 0}},
         Compressed(kUnit, 17),
         "",
         "m_nCompressionUnit <= kMaxCompressionUnit",
         true},
        {"a unit that does not fit the buffer",
         {{kHole, 16, 0}},
         Compressed(kUnit, 14),
         "",
         "nUnitBytes <= kMaxUnitBytes",
         true},
        {"LZNT1 back-reference before the chunk's start",
         {{kBackBeforeStart, 1, 0}, {kHole, 15, 1}},
         Compressed(kUnit),
         Zeros(kUnit),
         "decompressed",
         true},
        {"LZNT1 chunk longer than the input",
         {{kChunkPastInput, 1, 0}, {kHole, 15, 1}},
         Compressed(kUnit),
         Zeros(kUnit),
         "decompressed",
         true},
        {"LZNT1 chunk of more than 4 KiB",
         {{kOutputPast4KiB, 1, 0}, {kHole, 15, 1}},
         Compressed(kUnit),
         Zeros(kUnit),
         "decompressed",
         true},
        {"a compressed unit past the volume",
         {{kVolumeBytes / kCluster + 5, 1, 0}, {kHole, 15, 1}, {kGoodUnit, 1, 16}, {kHole, 15, 17}},
         Compressed(2 * kUnit),
         "",
         "status == nReadSize",
         true},
        {"a compressed unit past the volume after a good one",
         {{kGoodUnit, 1, 0}, {kHole, 15, 1}, {kVolumeBytes / kCluster + 5, 1, 16}, {kHole, 15, 17}},
         Compressed(2 * kUnit),
         "ABCDEFGHABCDEFGH" + Zeros(kUnit - 16),
         "status == nReadSize",
         true},
        {"a run of 2^60 clusters off the volume ends at once",
         {{kVolumeBytes / kCluster + 5, uint64_t(1) << 60, 0}},
         Plain(uint64_t(1) << 40),
         "",
         "false",
         true},
    };
    MemoryVolume volume(Volume().data(), Volume().size());
    CacheSequentialFilesSet cache;
    cache.Open(volume.Handle());
    for (const Case& c : cases)
    {
        for (const bool blocks : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (blocks ? " (blocks)" : " (Read)"));
            // Parallel arrays: index i of each describes run i. They are declared before the
            // stream and so outlive it.
            std::vector<uint64_t> lcns, lengths, vcns;
            for (const RunEntry& r : c.runs)
            {
                lcns.push_back(r.lcn);
                lengths.push_back(r.length);
                vcns.push_back(r.vcn);
            }
            // New for each pass and in place before SetRuns, so that a check reported at any step
            // is caught and none is left over from the pass before.
            AssertCatcher asserts;
            DataStreamNtfs stream(&cache, nullptr);
            stream.SetRuns(c.cluster, uint32_t(lcns.size()), lcns.data(), lengths.data(),
                           vcns.data(), c.info);
            // Must succeed for every row, even with cluster size 0: damage shows only in what is
            // read.
            ASSERT_TRUE(stream.Open());
            std::string got;
            if (blocks)
            {
                int guard = 0;
                // The limit turns a stream that keeps claiming more data into a failure instead of
                // a hang.
                for (; stream.HasMore() && guard < 1000; ++guard)
                {
                    uint64_t request = kBlockRequest;
                    const uint32_t n = stream.ReadBlock(request, 0);
                    got.append(reinterpret_cast<const char*>(stream.GetBufferData()), n);
                }
                EXPECT_LT(guard, 1000) << "ReadBlock never ends";
            }
            else
            {
                // The limit matters for the row with a real size of 2^40, which would otherwise
                // ask for 1 TiB here. The second resize cuts the string to the bytes Read
                // returned.
                got.resize(size_t(std::min<uint64_t>(c.info.m_nRealSize, 1 << 20)));
                got.resize(stream.Read(got.data(), 1, got.size()));
            }
            // Not EXPECT_EQ, which would print both strings, more than 8 KiB of raw bytes in the
            // longest row.
            EXPECT_TRUE(got == c.expected)
                << got.size() << " bytes, " << c.expected.size() << " expected";
            EXPECT_EQ(stream.EndedEarly(), c.endedEarly);
            const std::string first = asserts.Count() ? asserts.m_lines[0] : "nothing reported";
            if (c.check)
            {
                EXPECT_TRUE(asserts.Saw(c.check)) << first;
            }
            else
            {
                // Sound rows must be silent: a check reported for valid input fails the test too.
                EXPECT_EQ(asserts.Count(), 0u) << first;
            }
        }
    }
}
} // namespace damaged_stream_test
