// The stream over an archived file: blocks arrive whole and in order, a
// close in the middle stops the extraction thread, the last block is never
// lost, and the C-style reads are refused.
#include "sources/archives/DataStream7z.h"

#include "ArchiveFixtures.h"

#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{

// An enumerator standing on the archive's first file.
struct OpenItem
{
    explicit OpenItem(const std::string& archive)
    {
        filters.RegisterExtension(u"*", GetFilterBits());
        e.m_pFiltersManager = &filters;
        e.SetPath(Utf8ToWide(archive));
        ok = e.First();
        ResourceEnumI* nested = nullptr;
        while (ok && !e.OpenCurrent(nested) && !e.HasContent())
            ok = e.Next();
        delete nested;
    }
    ~OpenItem() { e.Close(); }
    DataStreamI* Stream() { return e.GetDataStream(); }

    FiltersManager filters;
    ResourceEnum7z e;
    bool ok = false;
};
} // namespace

// An item of several blocks arrives whole: the bytes equal what `7z x -so`
// gives.
TEST(DataStream7z, AnItemOfSeveralBlocksArrivesWhole)
{
    TempTree t;
    t.File("big.bin", RandomBytes(20 << 20, 3));
    for (const std::string name : {"big.zip", "big.7z"})
    {
        ASSERT_TRUE(SevenZip({"a", "-mx0", t.Path(name), t.Path("big.bin")}));
        OpenItem item(t.Path(name));
        ASSERT_TRUE(item.ok);
        DataStreamI* stream = item.Stream();
        ASSERT_TRUE(stream->Open());
        std::string data;
        size_t blocks = 0;
        while (stream->HasMore())
        {
            uint64_t request = kBlockRequest;
            const uint32_t n = stream->ReadBlock(request, 0);
            EXPECT_GT(n, 0u) << "HasMore promised a block";
            EXPECT_LE(n, stream->GetBufferCapacity());
            data.append(reinterpret_cast<const char*>(stream->GetBufferData()), n);
            ++blocks;
        }
        EXPECT_FALSE(stream->EndedEarly());
        stream->Close(true);
        EXPECT_GT(blocks, 2u) << name;
        EXPECT_TRUE(data == SevenZipExtract(t.Path(name), "big.bin")) << name;
    }
}

// Closing after half of a large item returns without extracting the rest,
// and the extraction thread is gone.
TEST(DataStream7z, CloseInTheMiddleStopsTheExtractionThread)
{
    TempTree t;
    t.File("half.bin", RandomBytes(50 << 20, 5));
    ASSERT_TRUE(SevenZip({"a", "-tzip", "-mx0", t.Path("half.zip"), t.Path("half.bin")}));
    {
        OpenItem item(t.Path("half.zip"));
        ASSERT_TRUE(item.ok);
        DataStreamI* stream = item.Stream();
        ASSERT_TRUE(stream->Open());
        EXPECT_EQ(ExtractionThreads(), 1u);
        uint64_t read = 0;
        while (read < (25u << 20) && stream->HasMore())
        {
            uint64_t request = kBlockRequest;
            read += stream->ReadBlock(request, 0);
        }
        EXPECT_GE(read, 25u << 20);
        stream->Close(false);
        EXPECT_EQ(ExtractionThreads(), 0u);
        EXPECT_FALSE(stream->HasMore());
        uint64_t request = kBlockRequest;
        EXPECT_EQ(stream->ReadBlock(request, 0), 0u);
    }
    EXPECT_EQ(ExtractionThreads(), 0u);
}

// Many small items of awkward sizes, read again and again: every byte of
// every item arrives, the last block included, and the end is known the
// moment the last block is in (so checksums count the item as read whole).
// Also run under ThreadSanitizer.
TEST(DataStream7z, ConcurrentHandOverNeverLosesTheLastBlock)
{
    TempTree t;
    t.Folder("src");
    const size_t sizes[] = {0, 1, 2, 511, 4096, 4097, 65535, 65536, 65537, 100000, 300000};
    std::map<std::string, std::string> expected;
    unsigned seed = 11;
    for (int copy = 0; copy < 4; ++copy)
        for (size_t size : sizes)
        {
            const std::string name = "f" + std::to_string(copy) + "_" + std::to_string(size);
            expected[name] = RandomBytes(size, seed++);
            t.File("src/" + name, expected[name]);
        }
    // The 7z is not solid: each item is extracted alone, so a solid block
    // would be decompressed again for every item.
    const std::pair<std::string, std::string> kinds[] = {{"many.zip", "-mx1"},
                                                         {"many.7z", "-ms=off"}};
    for (const auto& [name, option] : kinds)
    {
        ASSERT_TRUE(SevenZip({"a", "-mx1", option, t.Path(name), "."}, t.Path("src")));
        for (int round = 0; round < 8; ++round)
        {
            const std::vector<Entry> entries = ListArchive(t.Path(name), -1, true);
            ASSERT_EQ(entries.size(), expected.size()) << name;
            for (const Entry& e : entries)
            {
                ASSERT_TRUE(expected.count(e.name)) << e.name;
                EXPECT_TRUE(e.data == expected[e.name])
                    << name << " " << e.name << ": " << e.data.size() << " bytes of "
                    << expected[e.name].size();
            }
        }
    }
}

// The stream reads block by block only; the C-style reads are refused with
// an assertion, and answer "nothing" rather than a byte or a move.
TEST(DataStream7z, CStyleReadsAreRefused)
{
    TempTree t;
    t.File("a.txt", "alpha");
    ASSERT_TRUE(SevenZip({"a", t.Path("a.zip"), t.Path("a.txt")}));
    OpenItem item(t.Path("a.zip"));
    ASSERT_TRUE(item.ok);
    DataStreamI* stream = item.Stream();
    ASSERT_TRUE(stream->Open());
    AssertCatcher asserts;
    char buffer[8];
    EXPECT_EQ(stream->Read(buffer, 1, sizeof buffer), 0u);
    EXPECT_EQ(stream->GetChar(), -1);
    EXPECT_EQ(stream->ReadChar(), -1);
    EXPECT_EQ(stream->StepBack('a'), -1);
    EXPECT_EQ(stream->Seek(0, 0), -1);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(stream->Write(buffer, 1, 1), 0u);
    EXPECT_EQ(asserts.Count(), 7u);
    EXPECT_TRUE(asserts.Saw("false"));
    // The blocks still come.
    std::string data;
    while (stream->HasMore())
    {
        uint64_t request = kBlockRequest;
        const uint32_t n = stream->ReadBlock(request, 0);
        data.append(reinterpret_cast<const char*>(stream->GetBufferData()), n);
    }
    stream->Close(true);
    EXPECT_EQ(data, "alpha");
}
