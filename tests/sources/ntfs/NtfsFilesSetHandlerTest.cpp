#include "sources/ntfs/NtfsFilesSetHandler.h"
#include "base/TypedSorts.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/NtfsRecords.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/MemoryVolume.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr uint64_t kHole = kHoleLcn;

struct RunEntry
{
    uint64_t lcn;
    uint64_t length;
    uint64_t vcn;
    uint32_t id;
};

void AddRuns(NtfsFilesSetHandler& set, const std::vector<RunEntry>& runs)
{
    ASSERT_TRUE(set.ReserveRuns(uint32_t(runs.size())));
    for (const RunEntry& r : runs)
        set.AddRun(r.lcn, r.length, r.vcn, r.id);
}

std::vector<std::tuple<uint32_t, uint64_t, uint64_t, uint64_t>>
RunsOf(const NtfsFilesSetHandler& set)
{
    std::vector<std::tuple<uint32_t, uint64_t, uint64_t, uint64_t>> out;
    for (uint32_t i = 0; i < set.m_nRuns; ++i)
        out.emplace_back(set.m_pId[i], set.m_pVCNNum[i], set.m_pOffset[i], set.m_pLength[i]);
    return out;
}

// The content phase's ordering steps up to the plan.
void Order(NtfsFilesSetHandler& set)
{
    ASSERT_TRUE(set.SortRuns());
    ASSERT_TRUE(set.IndexFiles());
    CoSortUInt64Asc(set.m_pFileLcn.get(), set.m_pFileFirstRun.get(), set.m_nFiles);
    ASSERT_TRUE(set.RegroupRuns());
}

// A volume of distinct bytes: byte i is a mix of i, so any misplaced read
// shows.
std::vector<uint8_t> PatternVolume(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 131) ^ (i >> 9) ^ (i >> 17));
    return bytes;
}
} // namespace

// The runs of one stream come from its base record and from extension
// records met in any order; sorted, every stream's runs are in VCN order.
TEST(NtfsFilesSetHandlerTest, RunsFromSeveralRecordsComeOutInIdAndVcnOrder)
{
    NtfsFilesSetHandler set(4096, nullptr);
    AddRuns(set, {
                     {500, 4, 20, 7}, // stream 7, second extension record
                     {510, 2, 24, 7},
                     {300, 8, 0, 9},  // stream 9, alone
                     {100, 10, 0, 7}, // stream 7, base record
                     {kHole, 6, 10, 7},
                     {200, 4, 16, 7}, // stream 7, first extension record
                     {50, 1, 0, 3},
                 });
    ASSERT_TRUE(set.SortRuns());
    using R = std::tuple<uint32_t, uint64_t, uint64_t, uint64_t>;
    EXPECT_EQ(RunsOf(set), (std::vector<R>{{3, 0, 50, 1},
                                           {7, 0, 100, 10},
                                           {7, 10, kHole, 6},
                                           {7, 16, 200, 4},
                                           {7, 20, 500, 4},
                                           {7, 24, 510, 2},
                                           {9, 0, 300, 8}}));
}

// Files whose runs interleave on the disk are read one after the other, in
// the order of their lowest LCN; each file's runs stay together in VCN
// order. Holes never give a file its place.
TEST(NtfsFilesSetHandlerTest, FilesAreOrderedByTheirLowestLcn)
{
    NtfsFilesSetHandler set(4096, nullptr);
    AddRuns(set, {
                     {kHole, 2, 0, 1}, // file 1: a hole, then runs at 30 and 10
                     {30, 2, 2, 1},
                     {10, 2, 4, 1},
                     {20, 2, 0, 2}, // file 2: runs at 20 and 40
                     {40, 2, 2, 2},
                     {kHole, 4, 0, 3}, // file 3: holes only
                     {5, 1, 0, 4},     // file 4: first on the disk
                 });
    for (uint32_t id : {1u, 2u, 3u, 4u})
        set.AddFileInfo(id, 8192, 0, 0, 0, 0, 0, 0);
    Order(set);
    ASSERT_EQ(set.m_nFiles, 4u);
    std::vector<uint32_t> ids;
    std::vector<uint64_t> lcns;
    for (uint32_t f = 0; f < set.m_nFiles; ++f)
    {
        ids.push_back(set.m_pId[set.m_pFileFirstRun[f]]);
        lcns.push_back(set.m_pFileLcn[f]);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{4, 1, 2, 3}));
    EXPECT_EQ(lcns, (std::vector<uint64_t>{5, 10, 20, kHole}));
    using R = std::tuple<uint32_t, uint64_t, uint64_t, uint64_t>;
    EXPECT_EQ(RunsOf(set), (std::vector<R>{{4, 0, 5, 1},
                                           {1, 0, kHole, 2},
                                           {1, 2, 30, 2},
                                           {1, 4, 10, 2},
                                           {2, 0, 20, 2},
                                           {2, 2, 40, 2},
                                           {3, 0, kHole, 4}}));
    std::vector<uint32_t> firsts, counts;
    for (uint32_t f = 0; f < set.m_nFiles; ++f)
    {
        firsts.push_back(set.m_pFileFirstRun[f]);
        counts.push_back(set.FileRunCount(f));
    }
    EXPECT_EQ(firsts, (std::vector<uint32_t>{0, 1, 4, 6}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 3, 2, 1}));
}

TEST(NtfsFilesSetHandlerTest, NoRunsMeansNothingToOrderOrPlan)
{
    CacheSequentialFilesSet cache;
    NtfsFilesSetHandler set(4096, &cache);
    EXPECT_FALSE(set.SortRuns());
    EXPECT_EQ(set.m_nFiles, 0u);
    EXPECT_FALSE(set.IndexFiles());
    EXPECT_FALSE(set.PlanReadAhead());
    // Runs of length 0 only: nothing to plan either.
    AddRuns(set, {{10, 0, 0, 1}, {20, 0, 0, 2}});
    EXPECT_FALSE(set.PlanReadAhead());
}

TEST(NtfsFilesSetHandlerTest, RunArraysGrowInStepsAndKeepTheirRuns)
{
    NtfsFilesSetHandler set(4096, nullptr);
    AssertCatcher asserts;
    // No room reserved: the run is dropped and reported.
    set.AddRun(1, 1, 0, 1);
    EXPECT_EQ(set.GetRunCount(), 0u);
    EXPECT_TRUE(asserts.Saw("bAddBlockCheck"));

    ASSERT_TRUE(set.ReserveRuns(3));
    EXPECT_EQ(set.m_nCapacity, 3u + NtfsFilesSetHandler::kGrowRuns);
    for (uint32_t i = 0; i < 3; ++i)
        set.AddRun(100 + i, 1, i, 1);
    // Enough room left: nothing moves.
    ASSERT_TRUE(set.ReserveRuns(NtfsFilesSetHandler::kGrowRuns));
    EXPECT_EQ(set.m_nCapacity, 3u + NtfsFilesSetHandler::kGrowRuns);
    ASSERT_TRUE(set.ReserveRuns(NtfsFilesSetHandler::kGrowRuns + 1));
    EXPECT_EQ(set.m_nCapacity,
              3u + (NtfsFilesSetHandler::kGrowRuns + 1) + NtfsFilesSetHandler::kGrowRuns);
    ASSERT_EQ(set.GetRunCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(set.m_pOffset[i], 100 + i);
}

// A stream met again in an extension record: what differs is reported, the
// later values win, except pack flags once they are set.
TEST(NtfsFilesSetHandlerTest, FileInfoMetTwiceKeepsTheLaterValues)
{
    struct Case
    {
        const char* what;
        NtfsStreamInfo second;
        const char* check; // reported line, or null
        uint16_t packAfter;
    };
    const NtfsStreamInfo first{1000, 4, 0x0001, 11, 12, 13, 0x20};
    const Case cases[] = {
        {"same", first, nullptr, 0x0001},
        {"size", {2000, 4, 0x0001, 11, 12, 13, 0x20}, "fileInfo.m_nRealSize == nRealSize", 0x0001},
        {"creation", {1000, 4, 0x0001, 99, 12, 13, 0x20}, "fileInfo.creation == creation", 0x0001},
        {"modification",
         {1000, 4, 0x0001, 11, 99, 13, 0x20},
         "fileInfo.modification == modification",
         0x0001},
        {"access",
         {1000, 4, 0x0001, 11, 12, 99, 0x20},
         "fileInfo.last_access == last_access",
         0x0001},
        {"attributes",
         {1000, 4, 0x0001, 11, 12, 13, 0x21},
         "fileInfo.access_flags == access_flags",
         0x0001},
        {"unit only", {1000, 0, 0x0001, 11, 12, 13, 0x20}, nullptr, 0x0001},
        {"no flags", {1000, 4, 0, 11, 12, 13, 0x20}, nullptr, 0x0001},
        {"other flags",
         {1000, 4, 0x8000, 11, 12, 13, 0x20},
         "fileInfo.m_nPackFlag == nPackFlag",
         0x0001},
    };
    for (const Case& c : cases)
    {
        NtfsFilesSetHandler set(4096, nullptr);
        const auto add = [&](const NtfsStreamInfo& i)
        {
            set.AddFileInfo(5, i.m_nRealSize, i.m_nCompressionUnit, i.m_nPackFlag, i.creation,
                            i.modification, i.last_access, i.access_flags);
        };
        add(first);
        AssertCatcher asserts;
        add(c.second);
        EXPECT_EQ(asserts.Count(), c.check ? 1u : 0u) << c.what;
        EXPECT_TRUE(!c.check || asserts.Saw(c.check)) << c.what;
        const NtfsStreamInfo& got = set.GetFileInfo(5);
        EXPECT_EQ(got.m_nRealSize, c.second.m_nRealSize) << c.what;
        EXPECT_EQ(got.m_nCompressionUnit, c.second.m_nCompressionUnit) << c.what;
        EXPECT_EQ(got.creation, c.second.creation) << c.what;
        EXPECT_EQ(got.access_flags, c.second.access_flags) << c.what;
        EXPECT_EQ(got.m_nPackFlag, c.packAfter) << c.what;
    }
    // A stream whose first record gave no flags takes the later ones.
    NtfsFilesSetHandler set(4096, nullptr);
    set.AddFileInfo(1, 10, 0, 0, 0, 0, 0, 0);
    set.AddFileInfo(1, 10, 0, 0x8000, 0, 0, 0, 0);
    EXPECT_EQ(set.GetFileInfo(1).m_nPackFlag, 0x8000);
    EXPECT_EQ(set.GetFileInfo(77).m_nRealSize, 0u);
}

// The read-ahead plan: blocks of at most 64 KiB in the runs' order, runs
// that continue a block joined to it, an extent repeated at the same LCN
// read once, and nothing planned from the first hole on.
TEST(NtfsFilesSetHandlerTest, PlanCutsTheRunsIntoBlocksUpToTheFirstHole)
{
    using Blocks = std::vector<std::pair<uint64_t, uint64_t>>; // LCN, clusters
    struct Case
    {
        const char* what;
        uint64_t cluster;
        std::vector<RunEntry> runs; // in read order (one file per id)
        Blocks blocks;
    };
    const Case cases[] = {
        {"a run cut into 64 KiB blocks and a rest",
         4096,
         {{10, 40, 0, 1}},
         {{10, 16}, {26, 16}, {42, 8}}},
        {"adjacent runs joined", 4096, {{10, 4, 0, 1}, {14, 4, 4, 1}}, {{10, 8}}},
        {"adjacent runs of two files joined", 4096, {{10, 4, 0, 1}, {14, 4, 0, 2}}, {{10, 8}}},
        {"a run that would pass the block size starts a block",
         4096,
         {{10, 12, 0, 1}, {22, 8, 12, 1}},
         {{10, 12}, {22, 8}}},
        {"a rest is joined by the next run",
         4096,
         {{10, 20, 0, 1}, {30, 4, 20, 1}},
         {{10, 16}, {26, 8}}},
        {"apart", 4096, {{10, 4, 0, 1}, {20, 4, 4, 1}}, {{10, 4}, {20, 4}}},
        {"backwards", 4096, {{20, 4, 0, 1}, {10, 4, 4, 1}}, {{20, 4}, {10, 4}}},
        {"the same LCN twice, the larger length",
         4096,
         {{10, 4, 0, 1}, {10, 6, 0, 1}, {30, 2, 6, 1}},
         {{10, 6}, {30, 2}}},
        {"the same extent in two files is read once",
         4096,
         {{10, 4, 0, 1}, {10, 4, 0, 2}},
         {{10, 4}}},
        {"a hole ends the plan",
         4096,
         {{10, 4, 0, 1}, {kHole, 8, 4, 1}, {30, 4, 12, 1}, {40, 4, 0, 2}},
         {{10, 4}}},
        {"empty runs in front are passed over", 4096, {{5, 0, 0, 1}, {10, 4, 0, 1}}, {{10, 4}}},
        {"a hole in front plans nothing", 4096, {{kHole, 4, 0, 1}, {10, 4, 4, 1}}, {}},
        {"512-byte clusters: 128 to a block",
         512,
         {{0, 300, 0, 1}},
         {{0, 128}, {128, 128}, {256, 44}}},
        {"64 KiB clusters: one to a block", 65536, {{3, 3, 0, 1}}, {{3, 1}, {4, 1}, {5, 1}}},
        {"clusters above 64 KiB: still one to a block", 0x20000, {{3, 2, 0, 1}}, {{3, 1}, {4, 1}}},
    };
    MemoryVolume volume(PatternVolume(1 << 20));
    for (const Case& c : cases)
    {
        CacheSequentialFilesSet cache;
        cache.Open(volume.Handle());
        NtfsFilesSetHandler set(c.cluster, &cache);
        AddRuns(set, c.runs);
        AssertCatcher asserts;
        ASSERT_TRUE(set.PlanReadAhead()) << c.what;
        Blocks blocks;
        for (uint32_t i = 0; i < cache.m_nBlocks; ++i)
            blocks.emplace_back(cache.m_pOffset[i] / c.cluster, cache.m_pLength[i] / c.cluster);
        EXPECT_EQ(blocks, c.blocks) << c.what;
        EXPECT_EQ(asserts.Count(), 0u) << c.what;
    }
}

// A hole ends the read-ahead: the sparse file's runs after it, and the files
// after it, are read by direct reads, whole and in order.
TEST(NtfsFilesSetHandlerTest, FilesAfterAHoleAreReadWholeByDirectReads)
{
    const uint64_t cluster = 4096;
    const std::vector<uint8_t> bytes = PatternVolume(1 << 20);
    MemoryVolume volume(bytes);
    CacheSequentialFilesSet cache;
    cache.Open(volume.Handle());
    NtfsFilesSetHandler set(cluster, &cache);
    AddRuns(set, {
                     {40, 3, 0, 3}, // file 3, last on the disk
                     {20, 2, 0, 2},
                     {kHole, 2, 2, 2},
                     {30, 2, 4, 2}, // file 2: sparse
                     {10, 4, 0, 1}, // file 1
                 });
    const uint64_t sizes[] = {0, 4 * cluster, 6 * cluster, 3 * cluster - 100};
    for (uint32_t id : {1u, 2u, 3u})
        set.AddFileInfo(id, sizes[id], 0, id == 2 ? kNtfsPackSparse : 0, 0, 0, 0, 0);
    Order(set);
    ASSERT_TRUE(set.PlanReadAhead());
    ASSERT_EQ(cache.m_nBlocks, 2u);
    EXPECT_EQ(cache.m_pOffset[0], 10 * cluster);
    EXPECT_EQ(cache.m_pOffset[1], 20 * cluster);

    const auto clusters = [&](uint64_t lcn, uint64_t count)
    { return std::string(bytes.begin() + lcn * cluster, bytes.begin() + (lcn + count) * cluster); };
    const std::string expected[] = {
        "",
        clusters(10, 4),
        clusters(20, 2) + std::string(2 * cluster, '\0') + clusters(30, 2),
        clusters(40, 3).substr(0, 3 * cluster - 100),
    };
    for (uint32_t f = 0; f < set.m_nFiles; ++f)
    {
        const uint32_t first = set.m_pFileFirstRun[f];
        const uint32_t id = set.m_pId[first];
        EXPECT_EQ(id, f + 1);
        DataStreamNtfs stream(&cache, nullptr);
        stream.SetRuns(cluster, set.FileRunCount(f), set.m_pOffset.get() + first,
                       set.m_pLength.get() + first, set.m_pVCNNum.get() + first,
                       set.GetFileInfo(id));
        ASSERT_TRUE(stream.Open());
        std::string got(size_t(stream.GetSize()), '\0');
        EXPECT_EQ(stream.Read(got.data(), 1, got.size()), got.size()) << id;
        EXPECT_EQ(got, expected[id]) << id;
        EXPECT_FALSE(stream.HasMore());
        EXPECT_FALSE(stream.EndedEarly());
        stream.Close(false);
    }
    // Past the hole the cache left its plan and read directly.
    EXPECT_FALSE(cache.m_bSequential);
    bool thirtyRead = false, fortyRead = false;
    for (const MemoryVolume::Call& call : volume.Calls())
    {
        thirtyRead = thirtyRead || call.offset == 30 * cluster;
        fortyRead = fortyRead || call.offset == 40 * cluster;
    }
    EXPECT_TRUE(thirtyRead);
    EXPECT_TRUE(fortyRead);
}
