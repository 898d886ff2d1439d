#include "sources/ntfs/DataStreamNtfs.h"
#include "base/TypedSorts.h"
#include "kestrin/copy/CopyDataI.h"
#include "platform/Utf8.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsFilesSetHandler.h"
#include "sources/ntfs/NtfsRecords.h"
#include "sources/ntfs/NtfsStreamRuns.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace
{
// The non-resident streams of the standard image ("" the unnamed one). The
// $MFT is not among them: ntfscat gives its records with their fixups
// applied, not as the volume holds them.
struct TestStream
{
    const char* path;
    const char* stream;
    bool compressed; // only where the variant has compression
};
const TestStream kStreams[] = {
    {"/docs/a.txt", "", false}, {"/docs/a.txt", "alt", false}, {"/docs/sub/deep.bin", "", false},
    {"/sparse.bin", "", false}, {"/holefirst.bin", "", false}, {"/i1", "", false},
    {"/i2", "", false},         {"/frag.bin", "", false},      {"/longfrag.bin", "", false},
    {"/comp.txt", "", true},    {"/holes.txt", "", true},
};

std::string Label(const TestStream& s)
{
    return std::string(s.path) + (*s.stream ? std::string(":") + s.stream : std::string());
}

// ntfscat's bytes of each stream, fetched once per image.
const std::string& Expected(const std::string& image, const TestStream& s)
{
    static std::map<std::string, std::string> cache;
    const std::string key = image + "|" + Label(s);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, NtfsCat(image, s.path, s.stream)).first;
    return it->second;
}

// An image opened as the walk opens a volume.
struct ImageVolume
{
    explicit ImageVolume(const std::string& image) : mft(cache)
    {
        opened = mft.OpenVolume(Utf8ToWide(image)) != INVALID_HANDLE_VALUE;
    }
    NtfsStreamRuns Runs(const std::string& image, const TestStream& s)
    {
        static std::map<std::string, uint64_t> records;
        auto it = records.find(image + "|" + s.path);
        if (it == records.end())
            it = records.emplace(image + "|" + s.path, NtfsRecordOf(image, s.path)).first;
        const uint64_t record = it->second;
        NtfsStreamRuns runs;
        EXPECT_TRUE(ReadStreamRuns(mft, record, Utf8ToWide(s.stream), runs)) << Label(s);
        return runs;
    }

    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft;
    bool opened = false;
};

// The stream's runs (arrays the stream may compact) and information.
struct OwnedRuns
{
    explicit OwnedRuns(const NtfsStreamRuns& r)
        : lcns(r.lcns), lengths(r.lengths), vcns(r.vcns), info(r.info)
    {
    }
    void Give(DataStreamNtfs& stream, uint64_t cluster)
    {
        stream.SetRuns(cluster, uint32_t(lcns.size()), lcns.data(), lengths.data(), vcns.data(),
                       info);
    }
    std::vector<uint64_t> lcns, lengths, vcns;
    NtfsStreamInfo info;
};

// Everything the stream gives block by block.
std::string ReadBlocks(DataStreamNtfs& stream)
{
    std::string out;
    stream.Open();
    for (int guard = 0; stream.HasMore() && guard < 100000; ++guard)
    {
        uint64_t request = kBlockRequest;
        const uint32_t n = stream.ReadBlock(request, 0);
        out.append(reinterpret_cast<const char*>(stream.GetBufferData()), n);
    }
    return out;
}

// Everything the stream gives through Read in pieces of awkward sizes.
std::string ReadPieces(DataStreamNtfs& stream)
{
    std::string out;
    stream.Open();
    const size_t sizes[] = {1, 777, 4096, 65537, 3, 300000};
    std::string piece;
    for (size_t i = 0;; ++i)
    {
        piece.resize(sizes[i % std::size(sizes)]);
        const size_t n = stream.Read(piece.data(), 1, piece.size());
        out.append(piece.data(), n);
        if (n == 0)
            break;
    }
    return out;
}

// A copy target for the streams of a test: each stream is copied into a
// file of its own below the target folder.
class StreamCopy
{
public:
    explicit StreamCopy(const std::string& name)
        : m_target(::testing::TempDir() + name + "-copy"),
          m_source(::testing::TempDir() + name + "-source")
    {
        std::filesystem::remove_all(m_target);
        std::filesystem::create_directories(m_target);
        std::filesystem::create_directories(m_source);
        m_copy.SetFolderFrom(Utf8ToWide(m_source));
        m_copy.SetFolderTo(Utf8ToWide(m_target));
        m_copy.m_nToDoTask = CopyDataI::ToDoOverwrite;
        m_copy.m_bForAll = true;
    }
    ~StreamCopy() { std::filesystem::remove_all(m_target); }

    // Names the stream's copy and gives the stream its find data.
    void Prepare(DataStreamNtfs& stream, const std::string& file, uint64_t size)
    {
        WIN32_FIND_DATAW data{};
        SetFindDataSize(data, size);
        stream.SetName(Utf8ToWide(file));
        stream.SetFullName(Utf8ToWide(m_source + "/" + file));
        stream.SetFindData(data);
    }
    std::string Copied(const std::string& file) const
    {
        std::ifstream in(m_target + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    CopyDataI* Get() { return &m_copy; }

private:
    std::string m_target;
    std::string m_source;
    CopyDataI m_copy;
};

std::string CopyName(const TestStream& s)
{
    std::string name = Label(s).substr(1);
    for (char& c : name)
        if (c == '/' || c == ':')
            c = '_';
    return name;
}
} // namespace

// Every stream of the images, read as the content phase reads them: all in
// one files set, in disk order, through the read-ahead plan, with a copy
// attached; then each alone through Read in awkward pieces. Both equal
// ntfscat's bytes, and so does every copy.
TEST(DataStreamNtfsTest, EveryStreamEqualsNtfscatAndItsCopy)
{
    for (const NtfsVariant& variant : NtfsVariants())
    {
        SCOPED_TRACE(variant.Name());
        const std::string& image = StandardNtfsImage(variant);
        ASSERT_FALSE(image.empty());
        ImageVolume volume(image);
        ASSERT_TRUE(volume.opened);
        const uint64_t cluster = volume.mft.m_nClusterSize;
        std::vector<TestStream> streams;
        for (const TestStream& s : kStreams)
            if (!s.compressed || variant.HasCompression())
                streams.push_back(s);

        NtfsFilesSetHandler set(cluster, &volume.cache);
        for (uint32_t id = 0; id < streams.size(); ++id)
        {
            const NtfsStreamRuns runs = volume.Runs(image, streams[id]);
            if (runs.resident)
            {
                // Small enough to live in a 4 KiB record: read from there.
                const std::string value(runs.value.begin(), runs.value.end());
                EXPECT_TRUE(value == Expected(image, streams[id])) << Label(streams[id]);
                streams.erase(streams.begin() + id--);
                continue;
            }
            const NtfsStreamInfo& i = runs.info;
            ASSERT_TRUE(set.ReserveRuns(uint32_t(runs.lcns.size())));
            for (size_t r = 0; r < runs.lcns.size(); ++r)
                set.AddRun(runs.lcns[r], runs.lengths[r], runs.vcns[r], id);
            set.AddFileInfo(id, i.m_nRealSize, i.m_nCompressionUnit, i.m_nPackFlag, 0, 0, 0, 0);
            // With 1 KiB records its 700 runs need several extension records.
            if (variant.HasMftAttributeList() && variant.clusterSize <= 4096 &&
                std::string(streams[id].path) == "/longfrag.bin")
            {
                EXPECT_GE(runs.records, 3u);
            }
        }
        ASSERT_TRUE(set.SortRuns());
        ASSERT_TRUE(set.IndexFiles());
        CoSortUInt64Asc(set.m_pFileLcn.get(), set.m_pFileFirstRun.get(), set.m_nFiles);
        ASSERT_TRUE(set.RegroupRuns());
        ASSERT_TRUE(set.PlanReadAhead());
        ASSERT_EQ(set.m_nFiles, streams.size());

        AssertCatcher asserts;
        StreamCopy copy(variant.Name());
        std::vector<uint32_t> order;
        for (uint32_t f = 0; f < set.m_nFiles; ++f)
        {
            const uint32_t first = set.m_pFileFirstRun[f];
            const uint32_t id = set.m_pId[first];
            order.push_back(id);
            const TestStream& s = streams[id];
            DataStreamNtfs stream(&volume.cache, copy.Get());
            stream.SetRuns(cluster, set.FileRunCount(f), set.m_pOffset.get() + first,
                           set.m_pLength.get() + first, set.m_pVCNNum.get() + first,
                           set.GetFileInfo(id));
            copy.Prepare(stream, CopyName(s), set.GetFileInfo(id).m_nRealSize);
            EXPECT_TRUE(ReadBlocks(stream) == Expected(image, s)) << Label(s);
            EXPECT_FALSE(stream.EndedEarly()) << Label(s);
            EXPECT_TRUE(stream.Close(false)) << Label(s);
            EXPECT_TRUE(copy.Copied(CopyName(s)) == Expected(image, s)) << Label(s);
        }
        EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.m_lines[0] : "");
        // i1 and i2 alternate on the disk: the one that starts lower is read
        // first, each whole.
        const auto at = [&](const char* path)
        {
            for (size_t k = 0; k < order.size(); ++k)
                if (std::string(streams[order[k]].path) == path)
                    return k;
            return order.size();
        };
        const uint64_t lowest1 = set.m_pFileLcn[at("/i1")];
        const uint64_t lowest2 = set.m_pFileLcn[at("/i2")];
        EXPECT_EQ(at("/i1") < at("/i2"), lowest1 < lowest2);

        volume.cache.Reset();
        for (const TestStream& s : streams)
        {
            OwnedRuns runs(volume.Runs(image, s));
            ASSERT_FALSE(runs.lcns.empty());
            DataStreamNtfs stream(&volume.cache, nullptr);
            runs.Give(stream, cluster);
            EXPECT_TRUE(ReadPieces(stream) == Expected(image, s)) << Label(s);
            EXPECT_EQ(stream.Tell(), int64_t(Expected(image, s).size())) << Label(s);
            EXPECT_TRUE(stream.IsEOF()) << Label(s);
        }
    }
}

// Seeks over the three origins and past the end, each followed by a Read:
// the bytes come from the target, also in the middle of a compression unit
// and inside a hole that spans several units.
TEST(DataStreamNtfsTest, SeekThenReadGivesTheBytesAtTheTarget)
{
    struct Case
    {
        int origin;
        int64_t offset;
        int64_t from;   // position before the seek (read up to it)
        int64_t target; // -1: the seek fails
    };
    for (const NtfsVariant& variant : {NtfsVariant{512, 512}, NtfsVariant{512, 4096}})
    {
        SCOPED_TRACE(variant.Name());
        const std::string& image = StandardNtfsImage(variant);
        ImageVolume volume(image);
        ASSERT_TRUE(volume.opened);
        for (const TestStream& s : kStreams)
        {
            const std::string label = Label(s);
            if (label != "/comp.txt" && label != "/holes.txt" && label != "/sparse.bin" &&
                label != "/frag.bin")
                continue;
            const std::string& bytes = Expected(image, s);
            const int64_t size = int64_t(bytes.size());
            const Case cases[] = {
                {0, 0, 0, 0},
                {0, 100000, 0, 100000},                     // inside the second unit
                {0, 2 * 65536 + 1234, 0, 2 * 65536 + 1234}, // a hole of several units
                {0, size - 10, 0, size - 10},
                {1, 5000, 70000, 75000},
                {1, -1000, 70000, 69000},
                {1, -70001, 70000, -1},
                {2, -1, 0, size - 1},
                {2, -70000, 12345, size - 70000},
                {0, size, 0, size},
                {0, size + 100, 0, size + 100},
                {2, 1, 0, size + 1},
                {7, 123, 4321, 4321}, // an unknown origin stays
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(label + " origin " + std::to_string(c.origin) + " offset " +
                             std::to_string(c.offset) + " from " + std::to_string(c.from));
                OwnedRuns runs(volume.Runs(image, s));
                DataStreamNtfs stream(&volume.cache, nullptr);
                runs.Give(stream, volume.mft.m_nClusterSize);
                ASSERT_TRUE(stream.Open());
                std::string skipped(size_t(c.from), '\0');
                ASSERT_EQ(stream.Read(skipped.data(), 1, skipped.size()), skipped.size());
                const int result = stream.Seek(c.offset, c.origin);
                if (c.target < 0)
                {
                    EXPECT_EQ(result, -1);
                    continue;
                }
                ASSERT_EQ(result, 0);
                EXPECT_EQ(stream.Tell(), c.target);
                std::string got(5000, '\0');
                got.resize(stream.Read(got.data(), 1, got.size()));
                const std::string want =
                    c.target < size ? bytes.substr(size_t(c.target), 5000) : std::string();
                EXPECT_TRUE(got == want);
                EXPECT_EQ(stream.Tell(), c.target + int64_t(want.size()));
            }
        }
    }
}

// An encrypted stream (its flag set in the image by the test) gives no
// bytes: the first block is empty and nothing more is to come.
TEST(DataStreamNtfsTest, EncryptedStreamGivesNothing)
{
    const NtfsVariant variant{512, 4096};
    const std::string image = CopyNtfsImage(StandardNtfsImage(variant), "encrypted.img");
    const uint64_t record = NtfsRecordOf(image, "/docs/sub/deep.bin");
    {
        // Where the DATA attribute's flags lie in the image.
        ImageVolume volume(image);
        ASSERT_TRUE(volume.opened);
        ASSERT_TRUE(volume.mft.SetRecordNumber(record));
        const uint64_t recordOffset = volume.mft.m_nMFTByteOffset;
        const BYTE* rec = volume.mft.ReadRecord();
        ASSERT_NE(rec, nullptr);
        const BYTE* attr = FindAttribute(rec, volume.mft.m_nRecordSize, Ntfs::AT_DATA);
        ASSERT_NE(attr, nullptr);
        const uint64_t at = uint64_t(attr - rec) + Ntfs::kAttrFlags;
        // Not in the two bytes that carry the update sequence.
        ASSERT_LT(at % 512, 510u);
        ASSERT_TRUE(WriteImageBytes(
            image, recordOffset + at,
            {uint8_t(Ntfs::ATTR_IS_ENCRYPTED & 0xFF), uint8_t(Ntfs::ATTR_IS_ENCRYPTED >> 8)}));
    }
    ImageVolume volume(image);
    ASSERT_TRUE(volume.opened);
    OwnedRuns runs(volume.Runs(image, {"/docs/sub/deep.bin", "", false}));
    EXPECT_EQ(runs.info.m_nPackFlag, kNtfsPackEncrypted);
    EXPECT_EQ(runs.info.m_nRealSize, 70000u);
    DataStreamNtfs stream(&volume.cache, nullptr);
    runs.Give(stream, volume.mft.m_nClusterSize);
    ASSERT_TRUE(stream.Open());
    EXPECT_TRUE(stream.HasMore());
    uint64_t request = kBlockRequest;
    EXPECT_EQ(stream.ReadBlock(request, 0), 0u);
    EXPECT_FALSE(stream.HasMore());
    EXPECT_TRUE(stream.EndedEarly());
    ASSERT_TRUE(stream.Open());
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1, 1), 0u);
    EXPECT_TRUE(stream.IsEOF());
}

// The same extent listed twice (a run list in which a VCN repeats) is read
// once, by the stream and by the read-ahead plan.
TEST(DataStreamNtfsTest, ExtentListedTwiceIsReadOnce)
{
    const NtfsVariant variant{512, 4096};
    const std::string& image = StandardNtfsImage(variant);
    ImageVolume volume(image);
    ASSERT_TRUE(volume.opened);
    const TestStream frag{"/frag.bin", "", false};
    const NtfsStreamRuns runs = volume.Runs(image, frag);
    const uint64_t cluster = volume.mft.m_nClusterSize;
    NtfsFilesSetHandler set(cluster, &volume.cache);
    ASSERT_TRUE(set.ReserveRuns(uint32_t(2 * runs.lcns.size())));
    for (int twice = 0; twice < 2; ++twice)
        for (size_t r = 0; r < runs.lcns.size(); ++r)
            set.AddRun(runs.lcns[r], runs.lengths[r], runs.vcns[r], 1);
    set.AddFileInfo(1, runs.info.m_nRealSize, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(set.SortRuns());
    ASSERT_TRUE(set.IndexFiles());
    ASSERT_TRUE(set.PlanReadAhead());
    uint64_t planned = 0;
    for (uint32_t i = 0; i < volume.cache.m_nBlocks; ++i)
        planned += volume.cache.m_pLength[i];
    uint64_t clusters = 0;
    for (uint64_t length : runs.lengths)
        clusters += length;
    EXPECT_EQ(planned, clusters * cluster);

    AssertCatcher asserts;
    DataStreamNtfs stream(&volume.cache, nullptr);
    stream.SetRuns(cluster, set.GetRunCount(), set.m_pOffset.get(), set.m_pLength.get(),
                   set.m_pVCNNum.get(), set.GetFileInfo(1));
    EXPECT_EQ(stream.m_nRuns, runs.lcns.size());
    EXPECT_TRUE(ReadBlocks(stream) == Expected(image, frag));
    EXPECT_EQ(asserts.Count(), 0u);
    // Read through the plan all along.
    EXPECT_TRUE(volume.cache.m_bSequential);
}

// A sparse file above 4 GiB, its data past the 4 GiB mark: read whole, and
// from a seek near its end, it equals ntfscat's bytes (compared as they
// stream in: ntfscat writes 4 GiB).
TEST(DataStreamNtfsTest, SparseFileAbove4GiBEqualsNtfscat)
{
    const NtfsVariant variant{512, 4096};
    const uint64_t size = (uint64_t(4) << 30) + 65536;
    const uint64_t dataAt = (uint64_t(4) << 30) + 4096;
    const std::string image = ::testing::TempDir() + "huge-sparse.img";
    ASSERT_TRUE(MakeNtfsImage(image, variant,
                              "sparse /huge.bin " + std::to_string(size) + " 15 " +
                                  std::to_string(dataAt) + ":20000\n"));
    ImageVolume volume(image);
    ASSERT_TRUE(volume.opened);
    const TestStream huge{"/huge.bin", "", false};
    OwnedRuns runs(volume.Runs(image, huge));
    EXPECT_EQ(runs.info.m_nRealSize, size);
    DataStreamNtfs stream(&volume.cache, nullptr);
    runs.Give(stream, volume.mft.m_nClusterSize);

    FILE* cat = ::popen(("ntfscat '" + image + "' /huge.bin 2>/dev/null").c_str(), "r");
    ASSERT_NE(cat, nullptr);
    ASSERT_TRUE(stream.Open());
    std::string ours, theirs, data;
    uint64_t compared = 0;
    bool equal = true;
    while (stream.HasMore() && equal)
    {
        uint64_t request = kBlockRequest;
        const uint32_t n = stream.ReadBlock(request, 0);
        ours.assign(reinterpret_cast<const char*>(stream.GetBufferData()), n);
        theirs.resize(n);
        theirs.resize(std::fread(theirs.data(), 1, n, cat));
        equal = ours == theirs;
        // ntfscat's bytes of the data past 4 GiB, for the seeks below.
        const uint64_t end = compared + theirs.size();
        if (end > dataAt && compared < dataAt + 20000)
        {
            const uint64_t from = std::max(compared, dataAt);
            const uint64_t to = std::min(end, dataAt + 20000);
            data += theirs.substr(size_t(from - compared), size_t(to - from));
        }
        compared = end;
    }
    char extra;
    EXPECT_EQ(std::fread(&extra, 1, 1, cat), 0u);
    EXPECT_EQ(::pclose(cat), 0);
    EXPECT_TRUE(equal) << "differs in the block ending at " << compared;
    EXPECT_EQ(compared, size);
    EXPECT_TRUE(data == SeededBytes(15, dataAt, 20000));

    // The data past 4 GiB again, through seeks from the end and the start.
    for (const auto& [offset, origin] :
         {std::pair<int64_t, int>{int64_t(dataAt) - int64_t(size), 2}, {int64_t(dataAt), 0}})
    {
        ASSERT_EQ(stream.Seek(offset, origin), 0);
        EXPECT_EQ(uint64_t(stream.Tell()), dataAt);
        std::string got(20000, '\0');
        ASSERT_EQ(stream.Read(got.data(), 1, got.size()), got.size());
        EXPECT_TRUE(got == data);
    }
    std::remove(image.c_str());
}
