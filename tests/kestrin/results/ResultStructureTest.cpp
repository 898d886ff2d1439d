#include "kestrin/results/ResultStructure.h"

#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/FakeTree.h"

#include "base/ByteStream.h"
#include "kestrin/tree/Index2File.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <thread>

namespace
{
// A tree of n words with named files under one root; blocks as asked.
struct TreeShape
{
    uint8_t words = 1;
    bool timeSize = false;
    bool crc = false;
    bool md5 = false;
};

Index2FileBase* MakeTree(const TreeShape& shape, const std::vector<WString>& files,
                         const WString& root = u"/data")
{
    Index2FileBase* tree = CreateIndex2File(shape.words);
    if (shape.timeSize)
        tree->AllocateBlock(u"TimeSize", 9);
    if (shape.crc)
        tree->AllocateBlock(u"CRC32", 1);
    if (shape.md5)
        tree->AllocateBlock(u"MD5Sum", 4);
    const uint32_t r = tree->AddResource(root, cUIMax);
    for (const WString& f : files)
        tree->AddResource(f, r);
    return tree;
}

// Rows as (index id, resource id) from row 1.
std::vector<std::pair<int, uint32_t>> Rows(const ResultStructure& rs)
{
    std::vector<std::pair<int, uint32_t>> out;
    for (uint32_t r = 1; r < rs.GetResult(); ++r)
        out.emplace_back(rs.GetIndexId(r), rs.GetResourceId(r));
    return out;
}

std::vector<uint8_t> Saved(ResultStructure& rs)
{
    MemoryOutStream out;
    EXPECT_TRUE(rs.Save(out));
    return out.GetData();
}

// A stream that cannot tell how much is left, as a socket or pipe.
class OpaqueInStream : public ByteInStream
{
public:
    explicit OpaqueInStream(const std::vector<uint8_t>& data) : m_in(data) {}
    bool Read(void* data, size_t size) override { return m_in.Read(data, size); }

private:
    MemoryInStream m_in;
};

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

void ExpectNew(ResultStructure& rs)
{
    EXPECT_EQ(rs.GetResult(), 1u);
    EXPECT_EQ(rs.GetIndexId(0), 255);
    EXPECT_EQ(rs.GetResourceId(0), cUIMax);
    EXPECT_EQ(rs.GetIndex2FileSize(), 0u);
    EXPECT_FALSE(rs.HasScores());
    EXPECT_EQ(rs.GetSearchPaths(), u"");
}
} // namespace

TEST(ResultStructure, NewReserveAndHold)
{
    ResultStructure rs;
    ExpectNew(rs);
    WString path = u"x";
    rs.GetResourcePath(path, 0);
    EXPECT_EQ(path, u"") << "the sentinel row has no path";

    rs.Reserve(1, false, false);
    const uint32_t capacity = rs.GetResultMax();
    EXPECT_GE(capacity, 10001u);
    rs.Add(ResultStructure::cUChMax, 5, false);
    rs.Add(ResultStructure::cUChMax, 6, false);
    // Room enough: nothing changes, not even the score arrays asked for.
    rs.Reserve(5, true, true);
    EXPECT_EQ(rs.GetResultMax(), capacity);
    EXPECT_FALSE(rs.HasScores());

    // A held row is scratch: the next add overwrites it.
    rs.Add(ResultStructure::cUChMax, 7, true);
    EXPECT_EQ(rs.GetResult(), 3u);
    rs.Add(ResultStructure::cUChMax, 8, false);
    EXPECT_EQ(Rows(rs), (std::vector<std::pair<int, uint32_t>>{{255, 5}, {255, 6}, {255, 8}}));

    // Score arrays made later give the rows neutral keys.
    rs.SetUseProbs(true, true);
    EXPECT_EQ(rs.GetK(1), 1u);
    EXPECT_EQ(rs.GetProb(1), 0.0);
    EXPECT_EQ(rs.GetExtraKey(1), 0u);
    AssertCatcher asserts;
    rs.SetUseProbs(false, true);
    EXPECT_TRUE(asserts.Saw("bUseProb"));
    EXPECT_FALSE(rs.HasScores());
    EXPECT_FALSE(rs.HasExtraKey());
}

// Adding a million rows one reservation at a time copies the arrays only a
// few dozen times: growth is geometric, not 10,000 rows at a time.
TEST(ResultStructure, GrowthIsGeometric)
{
    ResultStructure rs;
    std::set<uint32_t> capacities;
    for (uint32_t i = 0; i < 1000000; ++i)
    {
        rs.Reserve(1, true, true);
        rs.AddScored(ResultStructure::cUChMax, i, i % 7, 0.5, i % 3, true, false);
        capacities.insert(rs.GetResultMax());
    }
    EXPECT_EQ(rs.GetResult(), 1000001u);
    EXPECT_LT(capacities.size(), 30u);
    EXPECT_EQ(rs.GetResourceId(1000000), 999999u);
    EXPECT_EQ(rs.GetK(700), 699u % 7);
    EXPECT_EQ(rs.GetExtraKey(700), 699u % 3);
}

// Every row keeps its index id, resource id and keys whatever the arrays go
// through: grown with and without score arrays, score arrays made by a
// growth (the rows before read neutral keys), dropped by one, made again
// for the whole capacity; arrays below and above a page, and rows written
// into room reserved long before.
TEST(ResultStructure, RowsKeepTheirKeysThroughEveryGrowth)
{
    struct Row
    {
        uint8_t id;
        uint32_t resource, k;
        double prob;
        uint32_t extra;
    };
    struct Step
    {
        enum Kind { Reserve, UseProbs } kind;
        uint32_t extra;
        bool scores, extraKey;
        uint32_t add;
    };
    const Step steps[] = {
        {Step::Reserve, 5, false, false, 5},
        {Step::Reserve, 20000, true, true, 15000},
        {Step::Reserve, 3, true, true, 3},
        {Step::Reserve, 30000, false, false, 100},
        {Step::UseProbs, 0, true, true, 7},
        {Step::Reserve, 40000, true, false, 12},
        {Step::UseProbs, 0, true, true, 1},
    };
    ResultStructure rs;
    std::vector<Row> model;
    uint32_t n = 0;
    for (const Step& step : steps)
    {
        if (step.kind == Step::Reserve)
        {
            const bool hadExtra = rs.HasExtraKey();
            rs.Reserve(step.extra, step.scores, step.extraKey);
            if (!hadExtra)
                for (Row& row : model)
                    row.extra = 0;
        }
        else
        {
            const bool hadScores = rs.HasScores(), hadExtra = rs.HasExtraKey();
            rs.SetUseProbs(step.scores, step.extraKey);
            for (Row& row : model)
            {
                if (!hadScores)
                    row.k = 1, row.prob = 0.0;
                if (!hadExtra)
                    row.extra = 0;
            }
        }
        // Rows before a growth that made the score arrays read neutral keys.
        if (rs.HasScores())
            for (Row& row : model)
                if (row.k == 0)
                    row.k = 1, row.prob = 0.0, row.extra = 0;
        for (uint32_t i = 0; i < step.add; ++i, ++n)
        {
            const Row row{uint8_t(n % 3 == 0 ? ResultStructure::cUChMax : n % 5), n * 7 + 1,
                          rs.HasScores() ? n % 11 + 2 : 0, rs.HasScores() ? n * 0.25 + 1 : 0.0,
                          rs.HasExtraKey() ? n % 13 + 1 : 0};
            if (rs.HasScores())
                rs.AddScored(row.id, row.resource, row.k, row.prob, row.extra, rs.HasExtraKey(),
                             false);
            else
                rs.Add(row.id, row.resource, false);
            model.push_back(row);
        }
        ASSERT_EQ(rs.GetResult(), model.size() + 1);
        EXPECT_EQ(rs.GetIndexId(0), ResultStructure::cUChMax);
        EXPECT_EQ(rs.GetResourceId(0), cUIMax);
        for (uint32_t r = 1; r < rs.GetResult(); ++r)
        {
            const Row& want = model[r - 1];
            ASSERT_EQ(rs.GetIndexId(r), want.id) << r;
            ASSERT_EQ(rs.GetResourceId(r), want.resource) << r;
            if (!rs.HasScores())
                continue;
            ASSERT_EQ(rs.GetK(r), want.k) << r;
            ASSERT_EQ(rs.GetProb(r), want.prob) << r;
            if (rs.HasExtraKey())
            {
                ASSERT_EQ(rs.GetExtraKey(r), want.extra) << r;
            }
        }
        // What lies beyond the rows is room, not rows: a held row is written
        // there and read back as given.
        if (rs.HasScores())
        {
            rs.AddScored(4, 99, 5, 0.5, 6, true, true);
            EXPECT_EQ(rs.GetResult(), model.size() + 1);
        }
    }
}

TEST(ResultStructure, RegisteredTrees)
{
    ResultStructure rs;
    Index2FileBase* a = MakeTree({}, {u"f"});
    EXPECT_FALSE(rs.AddIndex2File(nullptr));
    EXPECT_TRUE(rs.AddIndex2File(a));
    EXPECT_FALSE(rs.AddIndex2File(a)) << "registered once";
    EXPECT_EQ(rs.GetIndex2FileSize(), 1u);
    EXPECT_EQ(rs.FindIndex2File(a), 0);
    std::unique_ptr<Index2FileBase> stranger(MakeTree({}, {}));
    EXPECT_EQ(rs.FindIndex2File(stranger.get()), -1);
    AssertCatcher asserts;
    EXPECT_EQ(rs.GetIndex2File(1), nullptr);
    EXPECT_TRUE(asserts.Saw("id < m_vecIndex2File.size()"));
    // Ids are bytes and 255 means none: at most 255 trees.
    for (int i = 1; i < 255; ++i)
        EXPECT_TRUE(rs.AddIndex2File(CreateIndex2File(1)));
    Index2FileBase* extra = CreateIndex2File(1);
    EXPECT_FALSE(rs.AddIndex2File(extra));
    delete extra;
}

TEST(ResultStructure, BlockAccessors)
{
    for (bool cache : {false, true})
    {
        ResultStructure rs;
        Index2FileBase* tree = MakeTree({14, true, true, true}, {u"a.txt", u"b.txt"});
        Index2FileBase* bare = MakeTree({}, {u"c.txt"}, u"/other");
        rs.AddIndex2File(tree);
        rs.AddIndex2File(bare);
        if (cache)
            rs.EnableBlockCache();
        rs.Reserve(3, false, false);
        rs.Add(0, 1, false);
        rs.Add(0, 2, false);
        rs.Add(1, 1, false);

        rs.SetSize(1, 0x100000002ull);
        rs.SetAttributes(1, FILE_ATTRIBUTE_DIRECTORY);
        rs.SetLastAccessTime(1, U64ToFileTime(111));
        rs.SetCreationTime(1, U64ToFileTime(222));
        rs.SetLastWriteTime(1, U64ToFileTime(333));
        EXPECT_EQ(rs.GetSize(1), 0x100000002ull);
        EXPECT_EQ(rs.GetAttributes(1), FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(FileTimeToU64(rs.GetLastAccessTime(1)), 111u);
        EXPECT_EQ(FileTimeToU64(rs.GetCreationTime(1)), 222u);
        EXPECT_EQ(FileTimeToU64(rs.GetLastWriteTime(1)), 333u);
        EXPECT_EQ(rs.GetSize(2), 0u);
        // The words land where the "TimeSize" layout says.
        const auto ts = tree->GetBlock(u"TimeSize");
        EXPECT_EQ(tree->GetWord(1, uint8_t(ts.m_nStart + 6)), 2u);
        EXPECT_EQ(tree->GetWord(1, uint8_t(ts.m_nStart + 7)), 1u);
        EXPECT_EQ(tree->GetWord(1, uint8_t(ts.m_nStart + 4)), 333u);

        // Hexadecimal texts: lower-case, 8 digits a word.
        const auto crc = tree->GetBlock(u"CRC32");
        tree->SetWord(1, 6699, uint8_t(crc.m_nStart));
        EXPECT_EQ(rs.GetCRC32(1), 6699u);
        WString text;
        rs.GetCRC32Text(text, 1);
        EXPECT_EQ(text, u"00001a2b");
        const auto md5 = tree->GetBlock(u"MD5Sum");
        const uint32_t w[4] = {0x90015098, 0x3cd24fb0, 0xd6963f7d, 0x28e17f72};
        for (uint32_t k = 0; k < 4; ++k)
            tree->SetWord(1, w[k], uint8_t(md5.m_nStart + k));
        rs.GetMD5Text(text, 1);
        EXPECT_EQ(text, u"900150983cd24fb0d6963f7d28e17f72");
        uint8_t digest[16];
        rs.GetMD5(digest, 1);
        const uint8_t expected[16] = {0x72, 0x7f, 0xe1, 0x28, 0x7d, 0x3f, 0x96, 0xd6,
                                      0xb0, 0x4f, 0xd2, 0x3c, 0x98, 0x50, 0x01, 0x90};
        EXPECT_EQ(std::memcmp(digest, expected, 16), 0);

        // A tree without the blocks reads zeros and its setters write nothing
        // into it; a size given later (a folder's total) is kept beside it.
        uint64_t given = 1;
        EXPECT_FALSE(rs.GetSizeSet(3, given));
        EXPECT_EQ(given, 0u);
        rs.SetSize(3, 77);
        rs.SetAttributes(3, 5);
        EXPECT_EQ(rs.GetSize(3), 77u);
        EXPECT_TRUE(rs.GetSizeSet(3, given));
        EXPECT_EQ(given, 77u);
        EXPECT_EQ(rs.GetAttributes(3), 0u);
        EXPECT_EQ(FileTimeToU64(rs.GetLastWriteTime(3)), 0u);
        EXPECT_EQ(rs.GetCRC32(3), 0u);
        rs.GetMD5Text(text, 3);
        EXPECT_EQ(text, u"");
        rs.GetMD5(digest, 3);
        EXPECT_EQ(std::count(digest, digest + 16, 0), 16);
        EXPECT_EQ(bare->CountZeroWords(), 2u) << "nothing written";

        // The sentinel row's size is the first tree's root.
        tree->SetWord(0, 4096, uint8_t(ts.m_nStart + 6));
        EXPECT_EQ(rs.GetSize(0), 4096u);

        WString p;
        rs.GetResourcePath(p, 2);
        EXPECT_EQ(p, u"/data/b.txt");
        EXPECT_EQ(WString(rs.GetResourceName(3)), u"c.txt");
        rs.SetResourceName(3, u"d.txt");
        rs.GetResourcePath(p, 3);
        EXPECT_EQ(p, u"/other/d.txt");
        std::vector<const WChar*> names;
        EXPECT_TRUE(rs.GetPathNames(2, names));
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(WString(names[0]), u"b.txt");
        tree->SetSourcePath(u"/idx/a.idx");
        rs.GetIndexName(p, 1);
        EXPECT_EQ(p, u"/idx/a.idx");

        // Row 0 (id 255): reads are zero, setters and names report and
        // touch no tree.
        AssertCatcher asserts;
        EXPECT_EQ(rs.GetAttributes(0), 0u);
        rs.SetAttributes(0, 1);
        EXPECT_TRUE(asserts.Saw("nIndexId < cUChMax"));
        EXPECT_EQ(rs.GetResourceName(0), nullptr);
        EXPECT_FALSE(rs.GetPathNames(0, names));
        rs.ClearBlockCache();
    }
}

TEST(ResultStructure, KeepMD5Groups)
{
    struct Case
    {
        const char* digests;
        uint32_t minimum;
        const char* kept;
        // Each kept row's group number (0: not grouped).
        const char* groups;
    };
    const Case cases[] = {
        {"aabccc", 2, "aaccc", "11222"},
        {"aabbbc", 3, "bbb", "111"},
        {"cabcab", 1, "aabbcc", "000000"},
        {"cabcab", 0, "aabbcc", "000000"},
        {"a", 2, "", ""},
        {"abc", 2, "", ""},
        {"", 2, "", ""},
    };
    for (const Case& c : cases)
    {
        ResultStructure rs;
        std::vector<WString> files;
        for (const char* d = c.digests; *d; ++d)
            files.push_back(WString(1, WChar(*d)) + u"_" + WString(1, WChar(u'0' + files.size())));
        Index2FileBase* tree = MakeTree({4, false, false, true}, files);
        rs.AddIndex2File(tree);
        const auto block = tree->GetBlock(u"MD5Sum");
        rs.Reserve(uint32_t(files.size()), false, false);
        for (uint32_t i = 0; i < files.size(); ++i)
        {
            const uint32_t record = i + 1;
            // Word 1 carries the letter in its top bit range so the unsigned
            // order matters.
            tree->SetWord(record, 0x80000000u | uint32_t(c.digests[i]),
                          uint8_t(block.m_nStart + 1));
            rs.Add(0, record, false);
        }
        rs.KeepMD5Groups(c.minimum);
        std::string kept, groups;
        for (uint32_t r = 1; r < rs.GetResult(); ++r)
        {
            kept += char(rs.GetResourceName(r)[0]);
            groups += char('0' + rs.GetDuplicateGroup(r));
        }
        EXPECT_EQ(kept, c.kept) << c.digests << " min " << c.minimum;
        EXPECT_EQ(groups, c.groups) << c.digests << " min " << c.minimum;
        EXPECT_EQ(rs.HasDuplicateGroups(), c.groups[0] != 0 && c.groups[0] != '0');
    }
}

TEST(ResultStructure, KindNameRankAndFilter)
{
    ResultStructure rs;
    Index2FileBase* tree =
        MakeTree({9, true}, {u"zeta.txt", u"Alpha.txt", u"folder", u"alpha.txt:s", u"beta"});
    rs.AddIndex2File(tree);
    const auto ts = tree->GetBlock(u"TimeSize");
    tree->SetWord(3, FILE_ATTRIBUTE_DIRECTORY, uint8_t(ts.m_nStart + 8));
    tree->SetWord(4, FILE_ATTRIBUTE_STREAM_ITEM, uint8_t(ts.m_nStart + 8));
    rs.Reserve(5, true, true);
    const uint32_t extra[] = {1, 0, 0, 2, 0};
    const uint32_t k[] = {5, 9, 2, 1, 2};
    for (uint32_t i = 0; i < 5; ++i)
        rs.AddScored(0, i + 1, k[i], 1.0, extra[i], true, false);

    rs.SortByRank();
    // (extra, k): (0,2) r3 and (0,2) r5 by resource id, (0,9) r2, (1,5) r1, (2,1) r4.
    EXPECT_EQ(Rows(rs),
              (std::vector<std::pair<int, uint32_t>>{{0, 3}, {0, 5}, {0, 2}, {0, 1}, {0, 4}}));
    EXPECT_EQ(rs.GetK(3), 9u) << "scores move with their rows";

    rs.SortByKindAndName();
    std::vector<WString> names;
    for (uint32_t r = 1; r < rs.GetResult(); ++r)
        names.push_back(rs.GetResourceName(r));
    EXPECT_EQ(names, (std::vector<WString>{u"folder", u"Alpha.txt", u"beta", u"zeta.txt",
                                           u"alpha.txt:s"}));

    // The filter drops rows; the survivors keep their order and their keys.
    const uint32_t kOfBeta = rs.GetK(3);
    RejectLetterFilter noA(u'A');
    EXPECT_TRUE(rs.ApplyFileFilter(nullptr));
    EXPECT_EQ(rs.GetResult(), 6u);
    EXPECT_TRUE(rs.ApplyFileFilter(&noA));
    ASSERT_EQ(rs.GetResult(), 5u);
    EXPECT_EQ(WString(rs.GetResourceName(2)), u"beta");
    EXPECT_EQ(rs.GetK(2), kOfBeta);

    // Without score arrays the ranking keeps record order, quietly.
    ResultStructure plain;
    plain.AddIndex2File(MakeTree({}, {u"a", u"b", u"c"}));
    plain.Reserve(3, false, false);
    for (uint32_t id : {3u, 1u, 2u})
        plain.Add(0, id, false);
    AssertCatcher asserts;
    plain.SortByRank();
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(Rows(plain), (std::vector<std::pair<int, uint32_t>>{{0, 1}, {0, 2}, {0, 3}}));
}

// Two start paths: the second path's rows are packed (renumbered densely in
// their own tree), the first path's rows are not touched, and "already has
// a row" never confuses records of the two trees.
TEST(ResultStructure, PackAndRowsPerTree)
{
    ResultStructure rs;
    Index2FileBase* first = MakeTree({}, {u"a", u"b", u"c"});
    rs.AddIndex2File(first);
    rs.Reserve(2, false, false);
    rs.Add(0, 3, false);
    rs.Add(0, 1, false);
    EXPECT_EQ(rs.PackResults(1), 3u);
    EXPECT_EQ(Rows(rs), (std::vector<std::pair<int, uint32_t>>{{0, 1}, {0, 3}}));

    // The second tree has records without a name (dropped by the packing).
    Index2FileBase* second = CreateIndex2File(1);
    const uint32_t root = second->AddResource(u"/two", cUIMax);
    second->AddRecords(4);
    const uint32_t x = second->AddResource(u"x", root);
    const uint32_t y = second->AddResource(u"y", root);
    rs.AddIndex2File(second);
    const uint32_t flush = rs.GetResult();
    rs.Reserve(2, false, false);
    rs.Add(1, y, false);
    rs.Add(1, x, false);
    EXPECT_TRUE(rs.HasRow(1, y));
    EXPECT_TRUE(rs.HasRow(0, 3));
    EXPECT_FALSE(rs.HasRow(1, 3)) << "record 3 has a row only in the first tree";
    EXPECT_FALSE(rs.HasRow(0, y));
    EXPECT_EQ(rs.PackResults(flush), 5u);
    EXPECT_EQ(Rows(rs), (std::vector<std::pair<int, uint32_t>>{{0, 1}, {0, 3}, {1, 1}, {1, 2}}));
    WString p;
    rs.GetResourcePath(p, 3);
    EXPECT_EQ(p, u"/two/x");
    rs.GetResourcePath(p, 4);
    EXPECT_EQ(p, u"/two/y");
    EXPECT_TRUE(rs.HasRow(1, 2));
    EXPECT_FALSE(rs.HasRow(1, y)) << "the old number is gone";
    EXPECT_EQ(rs.PackResults(rs.GetResult()), 5u);

    // Remapping compacts every tree and follows the rows.
    rs.RemapResourceIds();
    rs.GetResourcePath(p, 1);
    EXPECT_EQ(p, u"/data/a");
    rs.GetResourcePath(p, 4);
    EXPECT_EQ(p, u"/two/y");
}

TEST(ResultStructure, SaveLoadSaveIsIdentical)
{
    for (bool scores : {false, true})
    {
        ResultStructure rs;
        Index2FileBase* a = MakeTree({14, true, true, true}, {u"a.txt", u"b.txt"});
        Index2FileBase* b = MakeTree({2}, {u"x"}, u"/x/y");
        a->SetWord(1, 0xDEADBEEF, 3);
        rs.AddIndex2File(a);
        rs.AddIndex2File(b);
        rs.Reserve(3, scores, scores);
        if (scores)
        {
            rs.AddScored(0, 1, 7, 0.125, 2, true, false);
            rs.AddScored(1, 1, 3, 7.75, 0, true, false);
            rs.AddScored(0, 2, 0, 1e-300, 1, true, false);
        }
        else
        {
            rs.Add(0, 1, false);
            rs.Add(1, 1, false);
        }
        rs.SetSearchPaths(u"/data;/x/y\u00e9");
        const std::vector<uint8_t> first = Saved(rs);

        ResultStructure loaded;
        MemoryInStream in(first);
        ASSERT_TRUE(loaded.Load(in));
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_EQ(loaded.GetResult(), rs.GetResult());
        EXPECT_EQ(loaded.HasScores(), scores);
        EXPECT_EQ(loaded.GetSearchPaths(), u"/data;/x/y\u00e9");
        EXPECT_EQ(Rows(loaded), Rows(rs));
        EXPECT_EQ(loaded.GetIndex2File(0)->GetSymbolCount(), 14u);
        WString p;
        loaded.GetResourcePath(p, 2);
        EXPECT_EQ(p, u"/x/y/x");
        if (scores)
        {
            EXPECT_EQ(loaded.GetProb(3), 1e-300);
            EXPECT_EQ(loaded.GetExtraKey(1), 2u);
        }
        EXPECT_EQ(Saved(loaded), first);
        EXPECT_GE(loaded.GetResultMax(), loaded.GetResult() + ResultStructure::kGrowSlack);
        EXPECT_GT(loaded.GetMemoryUsage(), loaded.GetDataMemoryUsage());
    }
}

// Every cut and every field made inconsistent is refused, and the structure
// is then a new one.
TEST(ResultStructure, CorruptBlocksAreRefused)
{
    ResultStructure rs;
    rs.AddIndex2File(MakeTree({3}, {u"a", u"b"}));
    rs.Reserve(2, true, true);
    rs.AddScored(0, 1, 4, 0.5, 1, true, false);
    rs.AddScored(0, 2, 5, 0.25, 0, true, false);
    rs.SetSearchPaths(u"/data");
    const std::vector<uint8_t> good = Saved(rs);
    // Layout: rows u32 | extra u8 | scores u8 | 3 ids | 3 x u32 | 3 x u32 k |
    // 3 x f64 | 3 x u32 extra | trees u32 | words u8 | tree ...
    const size_t ids = 6, resIds = ids + 3, trees = resIds + 12 + 12 + 24 + 12;

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"no rows", [](auto& b) { PutU32(b, 0, 0); }},
        {"row count past the data", [](auto& b) { PutU32(b, 0, 0x40000000); }},
        {"flag 2", [](auto& b) { b[4] = 2; }},
        {"extra keys without scores", [](auto& b) { b[5] = 0; }},
        {"index id beyond the trees", [&](auto& b) { b[ids + 1] = 1; }},
        {"resource id beyond the tree", [&](auto& b) { PutU32(b, resIds + 4, 3); }},
        {"too many trees", [&](auto& b) { PutU32(b, trees, 256); }},
        {"tree count past the data", [&](auto& b) { PutU32(b, trees, 2); }},
        {"words 100", [&](auto& b) { b[trees + 4] = 100; }},
        {"path text past the end", [&](auto& b) { PutU32(b, b.size() - 10 - 4, 6); }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        for (bool opaque : {false, true})
        {
            ResultStructure target;
            target.AddIndex2File(MakeTree({}, {u"z"}));
            target.SetSearchPaths(u"old");
            AssertCatcher asserts;
            bool loaded;
            if (opaque)
            {
                OpaqueInStream in(bytes);
                loaded = target.Load(in);
            }
            else
            {
                MemoryInStream in(bytes);
                loaded = target.Load(in);
            }
            EXPECT_FALSE(loaded) << c.what;
            ExpectNew(target);
        }
    }
    // Every cut short.
    for (size_t n = 0; n < good.size(); ++n)
    {
        ResultStructure target;
        MemoryInStream in(good.data(), n);
        EXPECT_FALSE(target.Load(in)) << n;
        ExpectNew(target);
    }
    AssertCatcher asserts;
    std::vector<uint8_t> noScores = good;
    noScores[5] = 0;
    ResultStructure target;
    MemoryInStream in(noScores);
    EXPECT_FALSE(target.Load(in));
    EXPECT_TRUE(asserts.Saw("bUseProbs"));
}

// A saved word count of 0 or 1 both give the one-word tree; the record
// words beyond it are dropped.
TEST(ResultStructure, WordCountsZeroAndOneLoadAsOneWordTrees)
{
    ResultStructure rs;
    rs.AddIndex2File(MakeTree({3}, {u"a", u"b"}));
    rs.Reserve(1, false, false);
    rs.Add(0, 2, false);
    const std::vector<uint8_t> good = Saved(rs);
    const size_t wordsAt = 6 + 2 + 8 + 4; // rows, flags, 2 ids, 2 resource ids, tree count
    ASSERT_EQ(good[wordsAt], 3u);
    for (uint8_t words : {0, 1})
    {
        SCOPED_TRACE(int(words));
        std::vector<uint8_t> bytes = good;
        bytes[wordsAt] = words;
        ResultStructure loaded;
        MemoryInStream in(bytes);
        ASSERT_TRUE(loaded.Load(in));
        ASSERT_EQ(loaded.GetIndex2FileSize(), 1u);
        EXPECT_EQ(loaded.GetIndex2File(0)->GetSymbolCount(), 1u);
        WString p;
        loaded.GetResourcePath(p, 1);
        EXPECT_EQ(p, u"/data/b");
    }
}

// Random damage to a saved block: every load either succeeds with rows that
// all name records of the loaded trees, or fails and leaves a new structure.
// Under the sanitizers this is the loader's fuzzing.
TEST(ResultStructure, RandomDamageIsSafe)
{
    ResultStructure rs;
    rs.AddIndex2File(MakeTree({9, true}, {u"a", u"b", u"c"}));
    rs.AddIndex2File(MakeTree({2}, {u"d"}, u"/e"));
    rs.Reserve(4, true, true);
    rs.AddScored(0, 1, 4, 0.5, 1, true, false);
    rs.AddScored(1, 1, 5, 0.25, 0, true, false);
    rs.AddScored(0, 3, 6, 2.5, 2, true, false);
    rs.SetSearchPaths(u"/data;/e");
    const std::vector<uint8_t> good = Saved(rs);
    std::mt19937 rng(17);
    AssertCatcher quiet;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[rng() % bytes.size()] = uint8_t(rng());
        if (rng() % 4 == 0)
            bytes.resize(rng() % bytes.size());
        ResultStructure target;
        MemoryInStream in(bytes);
        if (target.Load(in))
        {
            for (uint32_t r = 0; r < target.GetResult(); ++r)
            {
                const uint8_t id = target.GetIndexId(r);
                if (id == ResultStructure::cUChMax)
                    continue;
                ASSERT_LT(id, target.GetIndex2FileSize());
                ASSERT_LT(target.GetResourceId(r), target.GetIndex2File(id)->GetSize());
                WString path;
                target.GetResourcePath(path, r);
            }
        }
        else
            ExpectNew(target);
    }
}

// A view reads rows while the walk adds them: every row below the count it
// reads is complete. Run under ThreadSanitizer as well.
TEST(ResultStructure, ConcurrentRowsReadWhileTheWalkAdds)
{
    ResultStructure rs;
    Index2FileBase* tree = CreateIndex2File(1);
    const uint32_t root = tree->AddResource(u"/walk", cUIMax);
    rs.AddIndex2File(tree);
    rs.SetUseProbs(true, true);
    constexpr uint32_t kRows = 30000;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> checked{0};
    std::atomic<uint32_t> bad{0};
    std::atomic<uint32_t> passes{0};
    std::thread reader(
        [&]
        {
            WString path;
            while (!done.load())
            {
                const uint32_t n = rs.GetResult();
                for (uint32_t r = n > 64 ? n - 64 : 1; r < n; ++r)
                {
                    rs.GetResourcePath(path, r);
                    const WChar* name = rs.GetResourceName(r);
                    const uint32_t k = rs.GetK(r);
                    if (!name || path != u"/walk/" + WString(name) ||
                        k != rs.GetResourceId(r) % 11 || rs.GetIndexId(r) != 0 ||
                        rs.GetSize(r) != 0)
                        ++bad;
                    ++checked;
                }
                ++passes;
            }
        });
    for (uint32_t i = 0; i < kRows; ++i)
    {
        const uint32_t record = tree->AddResource(u"f" + WString(1, WChar(u'a' + i % 26)), root);
        rs.Reserve(1, true, true);
        rs.AddScored(0, record, record % 11, 0.5, 0, true, false);
        // Every thousand rows the walk waits for a pass of the reader, so the
        // two really overlap however the threads are scheduled.
        if (i % 1000 == 999)
        {
            const uint32_t seen = passes.load();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (passes.load() == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0u);
    EXPECT_GT(checked.load(), 0u);
    EXPECT_EQ(rs.GetResult(), kRows + 1);
}
