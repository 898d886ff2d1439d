// The posting store of the index build: the posting encoding, the level-1
// chains, flushes at any buffer size, the merge into lists and directory,
// the ratio limit, the private folder of the temporary files and its
// failures.
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/IndexBytes.h"

#include "kestrin/index/IndexFiles.h"
#include "kestrin/index/SymbolsBuffers.h"
#include "kestrin/index/SymbolsFilesInfoQ_O2.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <random>

namespace
{
using Postings = std::vector<std::pair<uint32_t, uint32_t>>; // resource, count

Postings Decode(const Bytes& file, uint32_t pos, uint32_t length, uint8_t nBits)
{
    Postings out;
    const unsigned char* p = file.data() + pos;
    const unsigned char* end = p + length;
    uint32_t resource = 0;
    while (p < end)
    {
        uint32_t delta = 0, count = 0;
        EXPECT_TRUE(GetPosting(p, end, nBits, delta, count));
        resource = out.empty() ? delta : resource + delta;
        out.emplace_back(resource, count);
    }
    return out;
}

struct Entry
{
    uint32_t symbol, resources, bytes, pos;
};

// The directory of a stream written from offset base: entries from
// directoryPos to the end.
std::vector<Entry> Directory(const Bytes& file, size_t directoryPos)
{
    std::vector<Entry> entries;
    for (size_t at = directoryPos; at + 16 <= file.size(); at += 16)
        entries.push_back(
            {U32(file, at), U32(file, at + 4), U32(file, at + 8), U32(file, at + 12)});
    return entries;
}

struct Sizes
{
    uint32_t level1, level2;
    // The symbol table's slots asked for.
    uint32_t table = 1000;
};

// Feeds the postings (symbol -> its postings, resources ascending) in
// resource order, as a walk does, and writes lists and directory to a file.
class StoreRun
{
public:
    StoreRun(const TempTree& tmp, Sizes sizes, uint8_t nBits = 2) : m_tmp(tmp), m_nBits(nBits)
    {
        m_store.Init(sizes.table, 0, sizes.level1, nBits, sizes.level2, 0, u"Run.tmp", u"TestAddSymbolOpt",
                     u"Run.tmp.II", u"InfoSymbol");
        EXPECT_TRUE(m_store.SetWorkFolder(Utf8ToWide(tmp.Path("work"))));
    }

    bool Add(const std::map<uint32_t, Postings>& bySymbol)
    {
        std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> byResource;
        for (const auto& [symbol, postings] : bySymbol)
            for (const auto& [resource, count] : postings)
                byResource[resource].emplace_back(symbol, count);
        bool ok = true;
        for (const auto& [resource, symbols] : byResource)
            for (const auto& [symbol, count] : symbols)
                ok = m_store.AddPosting(symbol, count, resource) && ok;
        return ok;
    }

    // Lists and directory behind a 7-byte prefix, so positions are seen
    // to count from the start of the stream.
    bool Finish(uint32_t total)
    {
        IndexOutFile out;
        EXPECT_TRUE(out.Create(Utf8ToWide(m_tmp.Path("out.bin"))));
        out.Write("prefix!", 7);
        if (!m_store.FinishToStream(out, total, m_nDirectory))
            return false;
        EXPECT_TRUE(out.Commit());
        m_file = ReadFileBytes(m_tmp.Path("out.bin"));
        return true;
    }

    std::map<uint32_t, Postings> Lists() const
    {
        std::map<uint32_t, Postings> lists;
        for (const Entry& e : Directory(m_file, m_nDirectory))
            lists[e.symbol] = Decode(m_file, e.pos, e.bytes, m_nBits);
        return lists;
    }

    const TempTree& m_tmp;
    uint8_t m_nBits;
    SymbolsFilesInfoQ_O2 m_store;
    uint32_t m_nDirectory = 0;
    Bytes m_file;
};

std::map<uint32_t, Postings> RandomPostings(uint32_t seed, uint32_t resources, uint32_t symbols)
{
    std::mt19937 rng(seed);
    std::map<uint32_t, Postings> out;
    for (uint32_t r = 1; r <= resources; ++r)
        for (uint32_t s = 1; s <= symbols; ++s)
            if (rng() % 3 == 0)
            {
                // Mostly small counts, now and then one that needs a second
                // varint of several bytes.
                const uint32_t count = rng() % 10 == 0 ? 1 + rng() % 5000000 : 1 + rng() % 5;
                out[s * 7919].emplace_back(r * 37, count);
            }
    return out;
}
} // namespace

TEST(PostingEncoding, BytesByBitCount)
{
    struct Case
    {
        uint8_t nBits;
        uint32_t delta, value;
        Bytes bytes;
    };
    const Case cases[] = {
        {2, 5, 3, {0x17}},
        {2, 5, 4, {0x14, 0x04}},
        {2, 0, 1, {0x01}},
        {2, 5, 0, {0x14, 0x00}},
        {3, 1, 7, {0x0F}},
        {3, 1, 8, {0x08, 0x08}},
        {0, 300, 1, {0xAC, 0x02, 0x01}},
        {2, 0x3FFFFFFF, 0xFFFFFFFF, {0xFC, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases)
    {
        unsigned char buffer[kMaxPostingBytes];
        const unsigned char* end = PutPosting(buffer, c.delta, c.value, c.nBits);
        EXPECT_EQ(Bytes(static_cast<const unsigned char*>(buffer), end), c.bytes)
            << c.delta << " " << c.value;
        const unsigned char* p = buffer;
        uint32_t delta = 0, value = 0;
        ASSERT_TRUE(GetPosting(p, end, c.nBits, delta, value));
        EXPECT_EQ(p, end);
        EXPECT_EQ(delta, c.delta);
        EXPECT_EQ(value, c.value);
    }
    const unsigned char cut[] = {0x14};
    const unsigned char* p = cut;
    uint32_t delta = 0, value = 0;
    EXPECT_FALSE(GetPosting(p, cut + 1, 2, delta, value));
    EXPECT_TRUE(PostingFits(0x3FFFFFFF, 2));
    EXPECT_FALSE(PostingFits(0x40000000, 2));
}

TEST(SymbolsBufferO, ChainsComeOutOldestFirst)
{
    SymbolsBufferO level1;
    level1.Init(1000, 2);
    SymbolQueueSL a, b;
    // Interleaved: each chain links back over the other symbol's entries.
    EXPECT_EQ(level1.Add(a, 1, 5), 1u);   // 0x15
    EXPECT_EQ(level1.Add(b, 4, 6), 2u);   // 0x18 0x04
    EXPECT_EQ(level1.Add(a, 3, 9), 1u);   // delta 4: 0x13
    EXPECT_EQ(level1.Add(a, 2, 200), 2u); // delta 191: 0xFE 0x05
    EXPECT_EQ(a.m_nLastResource, 200u);
    unsigned char out[32];
    const uint32_t n = level1.Extract(a.m_nLastL1, out, 4);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{0x15, 0x13, 0xFE, 0x05}));
    EXPECT_EQ(Bytes(out, out + level1.Extract(b.m_nLastL1, out, 2)), (Bytes{0x18, 0x04}));
}

// Buffer sizes, and a table asked for far larger than needed, give the same
// file.
TEST(PostingStore, AnyBufferSizesGiveTheSameLists)
{
    const auto truth = RandomPostings(7, 300, 40);
    const Sizes sizes[] = {{10000000, 1000000}, {4000, 3000}, {64, 48},
                           {21, 16},            {150000000, 1000000, 10000019}};
    std::vector<Bytes> files;
    for (const Sizes& s : sizes)
    {
        TempTree tmp;
        StoreRun run(tmp, s);
        ASSERT_TRUE(run.Add(truth));
        if (s.level1 < 100)
        {
            EXPECT_GT(run.m_store.GetLevel1Flushes(), 100u);
            EXPECT_GT(run.m_store.GetLevel2Flushes(), 100u);
        }
        ASSERT_TRUE(run.Finish(300 * 37 + 1));
        EXPECT_EQ(run.Lists(), truth) << s.level1;
        files.push_back(run.m_file);
    }
    for (const Bytes& f : files)
        EXPECT_EQ(f, files[0]);
}

TEST(PostingStore, DirectoryInFirstSeenOrderAndRatioLimit)
{
    struct Case
    {
        uint32_t total;
        bool kept;
    };
    // A symbol in every resource is kept (the ratio 1.0 is not above the
    // limit); with no resources at all every symbol is left out.
    const Case cases[] = {{3, true}, {2, false}, {0, false}};
    for (const Case& c : cases)
    {
        TempTree tmp;
        StoreRun run(tmp, {1000, 1000});
        EXPECT_TRUE(run.m_store.AddPosting(0, 1, 0)); // symbol 0 is no symbol
        EXPECT_TRUE(run.m_store.AddPosting(90, 1, 0));
        EXPECT_TRUE(run.m_store.AddPosting(50, 2, 0));
        EXPECT_TRUE(run.m_store.AddPosting(90, 1, 1));
        EXPECT_TRUE(run.m_store.AddPosting(90, 9, 2));
        ASSERT_TRUE(run.Finish(c.total));
        const auto dir = Directory(run.m_file, run.m_nDirectory);
        ASSERT_EQ(dir.size(), 2u);
        EXPECT_EQ(dir[0].symbol, 90u);
        EXPECT_EQ(dir[0].resources, 3u);
        EXPECT_EQ(dir[1].symbol, 50u);
        if (c.kept)
        {
            EXPECT_EQ(dir[0].pos, 7u);
            EXPECT_EQ(dir[0].bytes, 4u); // 0x01, 0x05, 0x04 0x09
            EXPECT_EQ(run.m_nDirectory, 7u + 4 + 1);
        }
        else
        {
            EXPECT_EQ(dir[0].pos, cUIMax);
            EXPECT_EQ(dir[0].bytes, 0u);
        }
        EXPECT_EQ(dir[1].pos == cUIMax, c.total == 0);
    }
}

TEST(PostingStore, ResourceOutOfOrderIsLeftOutNotWrapped)
{
    TempTree tmp;
    AssertCatcher asserts;
    StoreRun run(tmp, {1000, 1000});
    EXPECT_TRUE(run.m_store.AddPosting(8, 1, 10));
    EXPECT_TRUE(run.m_store.AddPosting(8, 1, 4));
    EXPECT_TRUE(run.m_store.AddPosting(8, 1, 10));
    EXPECT_TRUE(run.m_store.AddPosting(8, 2, 12));
    EXPECT_TRUE(asserts.Saw("nFBase < nFile"));
    ASSERT_TRUE(run.Finish(20));
    EXPECT_EQ(run.Lists()[8], (Postings{{10, 1}, {12, 2}}));
}

TEST(PostingStore, LargestEntriesFitASmallBuffer)
{
    TempTree tmp;
    // 21 bytes: after one 11-byte entry an 8-byte margin would still let a
    // second one in, two bytes past the end.
    StoreRun run(tmp, {21, 16});
    Postings big = {{0x0FFFFFFF, 0xFFFFFFFF}, {0x3FFFFFF0, 0xFFFFFFF0}};
    ASSERT_TRUE(run.Add({{5, big}, {6, big}}));
    ASSERT_TRUE(run.Finish(0x3FFFFFFF));
    EXPECT_EQ(run.Lists()[5], big);
    EXPECT_EQ(run.Lists()[6], big);
}

TEST(PostingStore, TemporaryFilesLiveInAPrivateFolder)
{
    TempTree tmp;
    SymbolsFilesInfoQ_O2 store;
    store.Init(1000, 0, 1000, 2, 1000, 0, u"Index.tmp", u"TestAddSymbolOpt", u"Index.tmp.II",
               u"InfoSymbol");
    // The work folder is made with its parents.
    ASSERT_TRUE(store.SetWorkFolder(Utf8ToWide(tmp.Path("a/b"))));
    EXPECT_EQ(store.GetWorkFolder(), Utf8ToWide(tmp.Path("a/b/")));
    const std::string folder = WideToUtf8(store.GetTempFolder());
    ASSERT_EQ(folder.rfind(tmp.Path("a/b/.varkel-index."), 0), 0u) << folder;
    EXPECT_EQ(tmp.Mode(folder.substr(tmp.Root().size() + 1)) & 07777, 0700u);
    EXPECT_EQ(WideToUtf8(store.GetRunFilePath()), folder + "Index.tmp");
    EXPECT_EQ(WideToUtf8(store.GetBlockFilePath()), folder + "Index.tmp.II");
    EXPECT_TRUE(tmp.Exists(folder.substr(tmp.Root().size() + 1) + "Index.tmp.II"));

    // Separate files: the outputs stay in the work folder, the temporary
    // ones go with their folder.
    EXPECT_TRUE(store.AddPosting(3, 1, 1));
    ASSERT_TRUE(store.FinishToFiles(2));
    EXPECT_EQ(ReadFileBytes(tmp.Path("a/b/TestAddSymbolOpt")), (Bytes{0x05}));
    EXPECT_EQ(ReadFileBytes(tmp.Path("a/b/InfoSymbol")),
              (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(tmp.Exists(folder.substr(tmp.Root().size() + 1)));
    EXPECT_TRUE(store.GetTempFolder().empty());
}

TEST(PostingStore, WorkFolderThatCannotBeMade)
{
    TempTree tmp;
    tmp.File("file");
    SymbolsFilesInfoQ_O2 store;
    store.Init(1000, 0, 1000, 2, 1000, 0, u"R", u"P", u"R.II", u"D");
    EXPECT_FALSE(store.SetWorkFolder(Utf8ToWide(tmp.Path("file/sub"))));
    EXPECT_EQ(store.GetError().m_strOperation, u"index.SetSaveDir");
    EXPECT_FALSE(store.AddPosting(3, 1, 1));
}

TEST(PostingStore, FailuresAreKeptAndNothingIsLeftBehind)
{
    struct Case
    {
        const char* name;
        FileOp op;
        int code;
        uint64_t limit;
    };
    const Case cases[] = {
        {"disk full", FileOp::Write, ENOSPC, kMaxIndexPosition},
        {"read error", FileOp::Read, EIO, kMaxIndexPosition},
        {"past the position limit", FileOp::Stat, 0, 300},
    };
    for (const Case& c : cases)
    {
        TempTree tmp;
        StoreRun run(tmp, {64, 48});
        run.m_store.SetPositionLimit(c.limit);
        const std::string temp = WideToUtf8(run.m_store.GetTempFolder());
        bool added = true;
        {
            ScopedFileFault fault([&](FileOp op, std::string_view)
                                  { return op == c.op ? c.code : 0; });
            added = run.Add(RandomPostings(3, 100, 20));
            added = run.Finish(10000) && added;
        }
        EXPECT_FALSE(added) << c.name;
        EXPECT_EQ(run.m_store.GetError().m_nCode, c.code ? c.code : EFBIG) << c.name;
        EXPECT_FALSE(tmp.Exists(temp.substr(tmp.Root().size() + 1))) << c.name;
        EXPECT_FALSE(run.m_store.AddPosting(1, 1, 99999));
    }
}
