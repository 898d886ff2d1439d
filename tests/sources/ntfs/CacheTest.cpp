#include "kestrin/copy/CopyDataI.h"
#include "platform/FileHandle.h"
#include "platform/VolumeAccess.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/MemoryVolume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace cache_test
{
namespace
{
constexpr uint64_t kVolumeSize = uint64_t(34) << 20;
constexpr uint32_t kCacheSize = CacheManagerBase::kMinCacheSize;

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The volume's bytes, made once per test program (not zeroed first: this
// machine's page faults are what costs).
const uint8_t* VolumeBytes()
{
    static const std::unique_ptr<uint8_t[]> bytes = []
    {
        std::unique_ptr<uint8_t[]> b(new uint8_t[kVolumeSize]);
        for (uint64_t i = 0; i < kVolumeSize / 8; ++i)
        {
            const uint64_t v = Mix(i);
            std::memcpy(b.get() + i * 8, &v, 8);
        }
        return b;
    }();
    return bytes.get();
}

enum class Backend
{
    Memory,
    ImageFile,
};

// The volume a cache reads: the bytes in memory behind the rebound native
// read, or the same bytes in an image file opened as volumes are.
class TestVolume
{
public:
    explicit TestVolume(Backend backend)
    {
        if (backend == Backend::Memory)
        {
            m_memory = std::make_unique<MemoryVolume>(VolumeBytes(), kVolumeSize);
            return;
        }
        const std::string path = ::testing::TempDir() + "cache-volume.img";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(VolumeBytes()), std::streamsize(kVolumeSize));
        }
        m_file.Reset(OpenVolumeForRead(path));
    }
    HANDLE Handle() const { return m_memory ? m_memory->Handle() : m_file.Get(); }
    MemoryVolume* Memory() const { return m_memory.get(); }

private:
    std::unique_ptr<MemoryVolume> m_memory;
    FileHandle m_file;
};

using Plan = std::vector<std::pair<uint64_t, uint64_t>>;  // offset, length in units
using Reads = std::vector<std::pair<uint64_t, uint32_t>>; // bytes

Plan Contiguous(uint64_t first, uint64_t count, uint64_t length)
{
    Plan plan;
    for (uint64_t i = 0; i < count; ++i)
        plan.emplace_back(first + i * length, length);
    return plan;
}

// Every planned block read whole, in plan order.
Reads Whole(const Plan& plan, uint64_t unit)
{
    Reads reads;
    for (const auto& [offset, length] : plan)
        reads.emplace_back(offset * unit, uint32_t(length * unit));
    return reads;
}

void StartPlan(CacheSequentialFilesSet& cache, const Plan& plan, uint64_t unit)
{
    cache.Reset();
    uint64_t* offsets = nullptr;
    uint64_t* lengths = nullptr;
    ASSERT_TRUE(cache.AllocBlocks(uint32_t(plan.size()), offsets, lengths));
    for (size_t i = 0; i < plan.size(); ++i)
    {
        offsets[i] = plan[i].first;
        lengths[i] = plan[i].second;
    }
    cache.Start(unit);
}

// The ring holds a block split at the end of the memory: an entry that ends
// there, followed by the rest of the same bytes at the start.
bool HasSplitBlock(const CacheSequentialFilesSet& cache)
{
    const CacheBlockList& list = cache.m_cacheBlockList;
    if (list.IsEmpty())
        return false;
    for (uint32_t i = list.m_nHead; i != list.m_nLast; i = list.Next(i))
    {
        const CacheBlock& a = list.m_pBlocks[i];
        const CacheBlock& b = list.m_pBlocks[list.Next(i)];
        if (a.m_pMem + a.m_nLength == cache.m_pMem + cache.m_nSize && b.m_pMem == cache.m_pMem &&
            b.m_nOffset == a.m_nOffset + a.m_nLength)
            return true;
    }
    return false;
}

struct CacheCase
{
    const char* name;
    uint64_t unit;
    Plan plan; // empty: no plan
    Reads reads;
    bool direct;          // ReadDirect instead of Read
    bool sequentialAfter; // the flag once every read is done
    const char* check;    // a check that must be reported, or null for none
    // Looked at after each read (index of the read done).
    std::function<void(const CacheSequentialFilesSet&, size_t)> inspect;
};

const Plan kSplitPlan = Contiguous(256, 700, 12);
const Plan kTinyBlocks = Contiguous(0, 20000, 1);

const CacheCase kCases[] = {
    {"plan read in order", 4096, Contiguous(100, 100, 16),
     []
     {
         Reads r = Whole(Contiguous(100, 100, 16), 4096);
         // One request over blocks 10 and 11, one inside block 12.
         r[10].second *= 2;
         r.erase(r.begin() + 11);
         r[11] = {r[11].first + 4096, 8192};
         return r;
     }(),
     false, true, nullptr, nullptr},
    {"block split at the end of the ring memory", 4096, kSplitPlan, Whole(kSplitPlan, 4096), false,
     true, nullptr,
     [](const CacheSequentialFilesSet& cache, size_t done)
     {
         // Block 682 no longer fits before the end once block 0 is released:
         // it is split when block 1 is asked for.
         if (done == 1)
         {
             EXPECT_TRUE(HasSplitBlock(cache));
         }
     }},
    {"block larger than the free memory", 4096, Plan{{16, kCacheSize / 4096 + 1}},
     Reads{{16 * 4096, 0x10000}, {16 * 4096 + 0x10000, 0x10000}}, false, false,
     "m_pLength[i] <= m_nSize",
     [](const CacheSequentialFilesSet& cache, size_t)
     { EXPECT_TRUE(cache.m_cacheBlockList.IsEmpty()); }},
    {"read before the head", 4096, Contiguous(0, 10, 16),
     Reads{{5 * 16 * 4096, 4096}, {2 * 16 * 4096, 8192}, {9 * 16 * 4096, 4096}}, false, false,
     nullptr,
     [](const CacheSequentialFilesSet& cache, size_t done)
     {
         // Going back passes over every remaining block, releasing it.
         if (done == 1)
         {
             EXPECT_TRUE(cache.m_cacheBlockList.IsEmpty());
         }
     }},
    {"512-byte direct read with a 4096-byte unit", 4096, Plan{},
     Reads{{0, 512}, {1024, 512}, {4096 + 3584, 512}, {8192 - 100, 200}}, true, true, nullptr,
     nullptr},
    {"read without a plan", 4096, Plan{}, Reads{{4096, 8192}}, false, false, nullptr, nullptr},
    {"ring growth by 10000", 512, kTinyBlocks, Whole(kTinyBlocks, 512), false, true, nullptr,
     [](const CacheSequentialFilesSet& cache, size_t done)
     {
         if (done == 0)
         {
             EXPECT_EQ(cache.m_cacheBlockList.m_nSize, 20000u / 10 + 1000 + 2 * 10000);
         }
     }},
    {"block past the end of the volume", 4096,
     Plan{{0, 16}, {kVolumeSize / 4096 + 16, 16}, {16, 16}},
     Reads{{0, 0x10000}, {kVolumeSize + 0x10000, 0x10000}, {0x10000, 0x10000}}, false, true,
     "nResRead >= nLengthRead", nullptr},
};

class CacheTableTest : public ::testing::TestWithParam<std::tuple<int, Backend>>
{
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, Backend>>& info)
{
    std::string name = kCases[std::get<0>(info.param)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (std::get<1>(info.param) == Backend::Memory ? "_memory" : "_image");
}
} // namespace

TEST_P(CacheTableTest, ConcurrentReadsGiveTheVolumeBytes)
{
    const CacheCase& c = kCases[std::get<0>(GetParam())];
    TestVolume volume(std::get<1>(GetParam()));
    ASSERT_NE(volume.Handle(), INVALID_HANDLE_VALUE);
    AssertCatcher asserts;
    CacheSequentialFilesSet cache;
    cache.Open(volume.Handle());
    ASSERT_EQ(cache.GetCacheSize(), kCacheSize);
    if (!c.plan.empty())
        StartPlan(cache, c.plan, c.unit);
    else
        cache.m_nUnit = c.unit;
    const uint8_t* bytes = VolumeBytes();
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < c.reads.size(); ++i)
    {
        const auto [offset, length] = c.reads[i];
        SCOPED_TRACE(testing::Message() << "read " << i << " at " << offset);
        buffer.assign(length, 0xCC);
        const uint32_t got = c.direct ? cache.ReadDirect(buffer.data(), length, offset)
                                      : cache.Read(buffer.data(), length, offset);
        const uint64_t expected =
            offset >= kVolumeSize ? 0 : std::min<uint64_t>(length, kVolumeSize - offset);
        ASSERT_EQ(got, expected);
        EXPECT_EQ(std::memcmp(buffer.data(), bytes + std::min(offset, kVolumeSize), got), 0);
        if (c.inspect)
            c.inspect(cache, i);
    }
    EXPECT_EQ(cache.m_bSequential, c.sequentialAfter);
    if (c.check)
        EXPECT_TRUE(asserts.Saw(c.check));
    else
        EXPECT_EQ(asserts.Count(), 0u) << asserts.m_lines[0];
    // Reset makes reads follow a plan again.
    cache.Reset();
    EXPECT_TRUE(cache.m_bSequential);
    EXPECT_TRUE(cache.m_cacheBlockList.IsEmpty());
    EXPECT_EQ(cache.m_nFreeSize, cache.m_nSize);
}

INSTANTIATE_TEST_SUITE_P(Cache, CacheTableTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))),
                                            ::testing::Values(Backend::Memory, Backend::ImageFile)),
                         CaseName);

TEST(CacheTest, DirectReadOfA512ByteUnitIsOneWholeUnit)
{
    MemoryVolume volume(VolumeBytes(), kVolumeSize);
    CacheSequentialFilesSet cache;
    cache.Open(volume.Handle());
    std::vector<uint8_t> buffer(512);
    volume.ClearCalls();
    EXPECT_EQ(cache.ReadDirect(buffer.data(), 512, 1024), 512u);
    const auto calls = volume.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].offset, 0u);
    EXPECT_EQ(calls[0].length, 4096u);
    EXPECT_EQ(std::memcmp(buffer.data(), VolumeBytes() + 1024, 512), 0);
}

TEST(CacheTest, DirectReadAnsweredInvalidParameterCountsNothing)
{
    MemoryVolume volume(VolumeBytes(), kVolumeSize);
    volume.FailReadAt(8192, STATUS_INVALID_PARAMETER);
    CacheSequentialFilesSet cache;
    cache.Open(volume.Handle());
    AssertCatcher asserts;
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(cache.ReadDirect(buffer.data(), 4096, 8192), 0u);
    EXPECT_TRUE(asserts.Saw("false"));
    // Through the bounce buffer as well.
    EXPECT_EQ(cache.ReadDirect(buffer.data(), 100, 8192 + 10), 0u);
}

TEST(CacheTest, DirectIoReadRefusedForAlignmentIsReadBuffered)
{
    const std::string path = ::testing::TempDir() + "aligned.img";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(VolumeBytes()), 1 << 20);
    }
    FileHandle fd(OpenVolumeForRead(path));
    ASSERT_TRUE(fd.IsValid());
    if (!UsesDirectIo(fd.Get()))
        GTEST_SKIP() << "the temporary folder's file system has no direct I/O";
    CacheSequentialFilesSet cache;
    cache.Open(fd.Get());
    // A whole unit into a buffer one byte off any alignment: the kernel
    // refuses it unbuffered.
    std::vector<uint8_t> buffer(8192 + 1);
    EXPECT_EQ(cache.ReadDirect(buffer.data() + 1, 8192, 4096), 8192u);
    EXPECT_EQ(std::memcmp(buffer.data() + 1, VolumeBytes() + 4096, 8192), 0);
}

namespace
{
// A copy target whose block writes stay pending until the test finishes them.
class PendingWrites : public CacheSequentialFilesSet
{
public:
    std::shared_ptr<CacheEvent> WriteSectors(CopyHookI&, uint32_t& size, const BYTE*) override
    {
        m_writes.push_back(std::make_shared<CacheEvent>());
        written += size;
        return m_writes.back();
    }
    void FinishWrites()
    {
        for (auto& w : m_writes)
            w->Set(IO_STATUS_BLOCK());
    }
    std::vector<std::shared_ptr<CacheEvent>> m_writes;
    uint64_t written = 0;
};
} // namespace

TEST(CacheTest, ConcurrentPendingCopyWriteDelaysTheReuseOfItsBlock)
{
    MemoryVolume volume(VolumeBytes(), kVolumeSize);
    PendingWrites cache;
    cache.Open(volume.Handle());
    // 64 KiB blocks: 512 fill the memory, 28 wait for room.
    const Plan plan = Contiguous(0, 540, 16);
    StartPlan(cache, plan, 4096);
    ASSERT_EQ(cache.m_nBlocksReadStart, 512u);
    CopyDataI copy;
    std::vector<uint8_t> buffer(0x10000);
    auto readBlock = [&](uint32_t i)
    {
        EXPECT_EQ(cache.ReadAndCopy(buffer.data(), 0x10000, uint64_t(i) * 0x10000, &copy),
                  0x10000u);
        EXPECT_EQ(std::memcmp(buffer.data(), VolumeBytes() + uint64_t(i) * 0x10000, 0x10000), 0);
    };
    readBlock(0);
    readBlock(1);
    readBlock(2);
    // Blocks 0 and 1 were passed over, but block 0's write still reads its
    // memory: nothing was released and nothing new was read ahead.
    EXPECT_EQ(cache.m_nBlocksReadStart, 512u);
    EXPECT_EQ(cache.m_nFreeSize, 0u);
    cache.FinishWrites();
    readBlock(3);
    EXPECT_EQ(cache.m_nBlocksReadStart, 515u);
    EXPECT_EQ(cache.written, 4u * 0x10000);
    // The rest of the plan, with writes finished at once, reads through.
    for (uint32_t i = 4; i < 540; ++i)
    {
        cache.FinishWrites();
        readBlock(i);
    }
    EXPECT_TRUE(cache.m_bSequential);
    // The cache waits for writes from its memory before it lets it go.
    cache.FinishWrites();
}

TEST(CacheTest, ConcurrentWaitForAPendingWriteWhenNothingElseRemains)
{
    MemoryVolume volume(VolumeBytes(), kVolumeSize);
    PendingWrites cache;
    cache.Open(volume.Handle());
    StartPlan(cache, Contiguous(0, 540, 16), 4096);
    CopyDataI copy;
    std::vector<uint8_t> buffer(0x10000);
    ASSERT_EQ(cache.ReadAndCopy(buffer.data(), 0x10000, 0, &copy), 0x10000u);
    // Block 539 is beyond every block in flight: the first pass finds the
    // write of block 0 pending, the second waits for it, here finished by
    // another thread.
    std::thread writer([&] { cache.FinishWrites(); });
    EXPECT_EQ(cache.Read(buffer.data(), 0x10000, 539 * 0x10000), 0x10000u);
    writer.join();
    EXPECT_EQ(std::memcmp(buffer.data(), VolumeBytes() + 539 * 0x10000, 0x10000), 0);
    EXPECT_TRUE(cache.m_bSequential);
}
} // namespace cache_test
