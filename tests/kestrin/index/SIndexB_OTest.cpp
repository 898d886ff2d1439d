// The index writer: the .idx file byte for byte, the same file whatever the
// buffer sizes, the separate files and where they go, the segment mode, and
// failures that must leave the old index as it was.
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/IndexBytes.h"

#include "base/ByteStream.h"
#include "base/OperationProgress.h"
#include "kestrin/counting/TermDictionary.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/index/SIndexB_O.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <set>

namespace
{
// Builds expected bytes from the format's fields.
struct Expect
{
    Bytes b;
    Expect& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Expect& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Expect& bytes(Bytes v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Expect& text(const std::u16string& s)
    {
        for (char16_t c : s)
            b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
        return *this;
    }
};

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

struct Options
{
    uint8_t kind = 3;
    uint32_t level1 = 10000000;
    uint32_t context = 0;
    std::u16string fileName = u"x.idx";
    std::string tempFolder = "temp";
};

// The job's set-up around the writer, over a tree made by the test: a root
// "r" and the records the test adds, each fed as a spider feeds a resource.
class Build
{
public:
    Build(const TempTree& tmp, const Options& o) : m_tmp(tmp), m_tree(1, 16)
    {
        const bool small = o.kind != 4;
        IndexBuildOptions options;
        options.kind = o.kind;
        options.tableSize = small ? 201403 : 222163;
        options.level1Size = o.level1;
        options.nBits = small ? 3 : 2;
        options.tempFolder = Utf8ToWide(o.tempFolder);
        m_writer.Init(options);
        m_writer.SetIndexFileName(o.fileName);
        m_writer.SetStopRequest(&m_stop);
        m_context = o.context;
    }

    bool Start(bool root = true)
    {
        if (!m_writer.SetIndexPath(Utf8ToWide(m_tmp.Path("out"))))
            return false;
        m_writer.SetIndex2File(&m_tree);
        m_writer.SetMapperContext(m_context);
        m_writer.BeginWalk(1000619);
        if (root)
            m_tree.AddResource(u"r", cUIMax);
        return true;
    }

    void Feed(const std::u16string& name, std::string text)
    {
        const uint32_t record = m_tree.AddResource(name, 0);
        m_writer.BeginResource();
        m_writer.SetResourceSize(text.size());
        m_writer.SetDataStream(nullptr);
        m_writer.SetCharset(u"");
        m_writer.ProcessData(reinterpret_cast<BYTE*>(text.data()), uint32_t(text.size()));
        m_writer.EndResource();
        m_writer.ResourceDone(record, record, false);
        m_writer.DetachDataStream();
    }

    bool Finish()
    {
        m_writer.EndWalk();
        return m_writer.Succeeded();
    }

    Bytes File(const std::string& name = "x.idx") const
    {
        return ReadFileBytes(m_tmp.Path("out/" + name));
    }

    const TempTree& m_tmp;
    Index2File m_tree;
    SIndexB_O m_writer;
    StopFlag m_stop;
    uint32_t m_context = 0;
};

void FeedTinyCorpus(Build& b)
{
    b.Feed(u"a.txt", "abcd");
    b.Feed(u"b.txt", "bcdbcd");
    b.Feed(u"c.txt", "aaaaaaaaaa");
}

void FeedGeneratedCorpus(Build& b, uint32_t files)
{
    std::mt19937 rng(11);
    const char* words[] = {"index", "posting", "merge", "flush",  "buffer",
                           "the",   "of",      "zebra", "quartz", "Kestrin",
                           "walk",  "symbol",  "run",   "block",  "4096"};
    for (uint32_t f = 0; f < files; ++f)
    {
        std::string text;
        const uint32_t count = 1 + rng() % 60;
        for (uint32_t w = 0; w < count; ++w)
            text += std::string(words[rng() % std::size(words)]) + (rng() % 7 ? " " : ".\n");
        b.Feed(u"f" + Utf8ToWide(std::to_string(f)) + u".txt", text);
    }
}
} // namespace

TEST(SIndexB_O, TinyCorpusByteForByte)
{
    TempTree tmp;
    Build b(tmp, {});
    ASSERT_TRUE(b.Start());
    FeedTinyCorpus(b);
    ASSERT_TRUE(b.Finish());

    // Kind 3 counts triples of the mapped letters (a = 1, b = 2, ...):
    //   a.txt (record 1) "abcd":       010203, 020304                 total 2
    //   b.txt (record 2) "bcdbcd":     020304 x2, 030402, 040203       total 4
    //   c.txt (record 3) "aaaaaaaaaa": 010101 x8                       total 8
    // Postings with nBits 3: (delta << 3) | count, or delta << 3 and the
    // count in a second varint when the count is 0 or above 7.
    Expect e;
    e.u8(3).u8(0).u8(0).u32(201403).u32(10000000).u32(3).u32(1000000);
    e.u32(38).u32(118).u32(287);
    e.bytes({0x09});       // 010203: record 1 count 1       at 31
    e.bytes({0x09, 0x0A}); // 020304: 1 x1, then delta 1 x2  at 32
    e.bytes({0x11});       // 030402: record 2 count 1       at 34
    e.bytes({0x11});       // 040203                          at 35
    e.bytes({0x18, 0x08}); // 010101: record 3 count 8       at 36
    e.u32(0x010203).u32(1).u32(1).u32(31);
    e.u32(0x020304).u32(2).u32(2).u32(32);
    e.u32(0x030402).u32(1).u32(1).u32(34);
    e.u32(0x040203).u32(1).u32(1).u32(35);
    e.u32(0x010101).u32(1).u32(2).u32(36);
    // Tree pos 118: n, then the tree: its one block, the words in use, the
    // name pool (16-character blocks: "c.txt" does not fit the rest of the
    // first, which is saved whole), the read-only flag, records and words.
    e.u32(1);
    e.u32(1).u32(0).u32(1).u32(8).text(u"IndexB_O").u32(1);
    e.u32(16).u32(2).text(std::u16string(u"r\0a.txt\0b.txt\0\0\0", 16)).u32(6);
    e.text(std::u16string(u"c.txt\0", 6)).u8(0);
    e.u32(4).u32(1);
    e.u32(cUIMax).u32(0).u32(0).u32(0);
    e.u32(0).u32(0).u32(2).u32(2);
    e.u32(0).u32(0).u32(8).u32(4);
    e.u32(0).u32(1).u32(0).u32(8);
    // Term-dictionary pos 287: none for kind 3; then the segment mode.
    e.u32(0);
    EXPECT_EQ(b.File(), e.b);
}

TEST(SIndexB_O, EmptyCorpus)
{
    TempTree tmp;
    Options o;
    o.kind = 4;
    Build b(tmp, o);
    ASSERT_TRUE(b.Start(false));
    ASSERT_TRUE(b.Finish());
    // Header, no postings, an empty directory, n = 1 and a tree of no
    // record, the segment mode.
    Expect e;
    e.u8(4).u8(0).u8(0).u32(222163).u32(10000000).u32(2).u32(1000000);
    e.u32(31).u32(31).u32(31 + 4 + 57);
    e.u32(1);
    e.u32(1).u32(0).u32(1).u32(8).text(u"IndexB_O").u32(1);
    e.u32(16).u32(1).u32(0).u8(0); // the pool: one empty block; not read-only
    e.u32(0).u32(1);
    e.u32(0);
    EXPECT_EQ(b.File(), e.b);
}

TEST(SIndexB_O, TinyBuffersGiveTheSameIndex)
{
    for (uint8_t kind : {uint8_t(3), uint8_t(4)})
    {
        std::vector<Bytes> files;
        for (uint32_t level1 : {10000000u, 300u, 40u})
        {
            TempTree tmp;
            Options o;
            o.kind = kind;
            o.level1 = level1;
            Build b(tmp, o);
            ASSERT_TRUE(b.Start());
            FeedGeneratedCorpus(b, 150);
            if (level1 < 1000)
            {
                EXPECT_GT(b.m_writer.GetPostingStore()->GetLevel1Flushes(), 10u);
            }
            ASSERT_TRUE(b.Finish());
            Bytes file = b.File();
            ASSERT_GT(file.size(), 31u);
            EXPECT_EQ(U32(file, 7), level1);
            for (int i = 7; i < 11; ++i)
                file[i] = 0;
            files.push_back(file);
        }
        EXPECT_EQ(files[1], files[0]) << int(kind);
        EXPECT_EQ(files[2], files[0]) << int(kind);
    }
}

TEST(SIndexB_O, SegmentModeFollowsTheMapperContext)
{
    struct Case
    {
        uint32_t context;
        uint32_t symbols[2];
    };
    // Kind 4 on "ab cd" (1 2 0 3 4): context 0 counts the runs [1 2] and
    // [3 4] on their own (codes 0x12 and 0x122); context 1 keeps the single
    // separator inside one run, whose 4-grams 0x59 and 0x1A2 span it.
    const Case cases[] = {{0, {0x12, 0x122}}, {1, {0x59, 0x1A2}}};
    for (const Case& c : cases)
    {
        TempTree tmp;
        Options o;
        o.kind = 4;
        o.context = c.context;
        Build b(tmp, o);
        ASSERT_TRUE(b.Start());
        b.Feed(u"a.txt", "ab cd");
        ASSERT_TRUE(b.Finish());
        const Bytes file = b.File();
        const uint32_t directory = U32(file, 19);
        ASSERT_EQ(U32(file, 23) - directory, 32u);
        EXPECT_EQ(U32(file, directory), c.symbols[0]);
        EXPECT_EQ(U32(file, directory + 16), c.symbols[1]);
        EXPECT_EQ(U32(file, file.size() - 4), c.context);
    }
}

TEST(SIndexB_O, SeparateFilesHoldTheSameParts)
{
    TempTree tmp;
    Build whole(tmp, {});
    ASSERT_TRUE(whole.Start());
    FeedTinyCorpus(whole);
    ASSERT_TRUE(whole.Finish());
    const Bytes idx = whole.File();
    const uint32_t directory = U32(idx, 19), treePos = U32(idx, 23), termPos = U32(idx, 27);

    struct Case
    {
        std::string tempFolder; // as the job passes it; "/" + name for an absolute one
        std::string work;       // where the postings and directory go
    };
    const Case cases[] = {
        {"", "out"},          // no temporary folder: the index folder
        {"tmpw", "out/tmpw"}, // relative and missing: below the index folder
        {"/abs/w", "abs/w"},  // absolute: itself, made when missing
    };
    for (const Case& c : cases)
    {
        TempTree parts;
        Options o;
        o.fileName = u"";
        o.tempFolder =
            c.tempFolder.rfind("/", 0) == 0 ? parts.Path(c.tempFolder.substr(1)) : c.tempFolder;
        Build b(parts, o);
        ASSERT_TRUE(b.Start());
        // Only the temporary files go into the private folder.
        const std::set<std::string> during = Names(parts.Path(c.work));
        ASSERT_EQ(during.size(), c.work == "out" ? 2u : 1u) << c.work; // + the tree's output
        EXPECT_EQ(during.begin()->rfind(".", 0), 0u);
        FeedTinyCorpus(b);
        ASSERT_TRUE(b.Finish()) << c.work;

        EXPECT_EQ(ReadFileBytes(parts.Path(c.work + "/TestAddSymbolOpt")),
                  Bytes(idx.begin() + 31, idx.begin() + directory));
        Bytes info(idx.begin() + directory, idx.begin() + treePos);
        for (size_t at = 12; at < info.size(); at += 16)
            info[at] -= 31; // list positions count from the postings file's start
        EXPECT_EQ(ReadFileBytes(parts.Path(c.work + "/InfoSymbol")), info);
        EXPECT_EQ(ReadFileBytes(parts.Path("out/Index2File.txt")),
                  Bytes(idx.begin() + treePos + 4, idx.begin() + termPos));
        std::set<std::string> expected = {"TestAddSymbolOpt", "InfoSymbol"};
        if (c.work == "out")
            expected.insert("Index2File.txt");
        EXPECT_EQ(Names(parts.Path(c.work)), expected) << c.work;
        EXPECT_EQ(Names(parts.Path("out")).count("TermDictionary.txt"), 0u);
    }
}

// The separate tree file takes the name the job gives it, in the index
// folder.
TEST(SIndexB_O, SeparateTreeFileTakesItsName)
{
    TempTree tmp;
    Options o;
    o.fileName = u"";
    Build b(tmp, o);
    b.m_writer.SetIndex2FileName(u"Tree.bin");
    ASSERT_TRUE(b.Start());
    EXPECT_EQ(b.m_writer.GetIndexFolder(), Utf8ToWide(tmp.Path("out/")));
    FeedTinyCorpus(b);
    ASSERT_TRUE(b.Finish());
    const std::set<std::string> names = Names(tmp.Path("out"));
    EXPECT_EQ(names.count("Tree.bin"), 1u);
    EXPECT_EQ(names.count("Index2File.txt"), 0u);
}

TEST(SIndexB_O, WordIndexCarriesTheTermDictionary)
{
    for (bool separate : {false, true})
    {
        TempTree tmp;
        Options o;
        o.kind = 5;
        if (separate)
            o.fileName = u"";
        Build b(tmp, o);
        ASSERT_TRUE(b.Start());
        b.Feed(u"a.txt", "alpha beta alpha");
        b.Feed(u"b.txt", "gamma");
        ASSERT_TRUE(b.Finish());
        MemoryOutStream terms;
        ASSERT_TRUE(TermDictionary::GetInstance().Save(terms));
        if (separate)
        {
            EXPECT_EQ(ReadFileBytes(tmp.Path("out/TermDictionary.txt")), terms.GetData());
            continue;
        }
        const Bytes file = b.File();
        const uint32_t termPos = U32(file, 27);
        ASSERT_EQ(file.size(), termPos + terms.GetData().size() + 4);
        EXPECT_EQ(Bytes(file.begin() + termPos, file.end() - 4), terms.GetData());
    }
}

TEST(SIndexB_O, FailuresKeepTheOldIndex)
{
    struct Case
    {
        const char* name;
        FileOp op;
        int code;
        bool atStart; // refused by SetIndexPath, before any walk
        uint64_t limit;
        std::string operation;
    };
    const Case cases[] = {
        {"unwritable index folder", FileOp::Open, EACCES, true, kMaxIndexPosition,
         "index.SetSaveDir"},
        {"disk full", FileOp::Write, ENOSPC, false, kMaxIndexPosition, "index.Write"},
        {"rename refused", FileOp::Rename, EXDEV, false, kMaxIndexPosition, "index.Write"},
        {"past 4 GiB", FileOp::Stat, 0, false, 40, "index.Write"},
    };
    for (const Case& c : cases)
    {
        TempTree tmp;
        tmp.Folder("out");
        tmp.File("out/x.idx", "the old index");
        Options o;
        o.level1 = 40; // flushes during the walk
        const std::string outFolder = tmp.Path("out");
        {
            Build b(tmp, o);
            b.m_writer.SetPositionLimit(c.limit);
            ScopedFileFault fault(
                [&](FileOp op, std::string_view name)
                {
                    if (op != c.op)
                        return 0;
                    // Opening: only the new index file.
                    if (op == FileOp::Open && name.find(".x.idx.") == std::string_view::npos)
                        return 0;
                    return c.code;
                });
            const bool started = b.Start();
            EXPECT_EQ(started, !c.atStart) << c.name;
            if (started)
            {
                FeedGeneratedCorpus(b, 20);
                EXPECT_FALSE(b.Finish()) << c.name;
            }
            const IndexBuildError& error = b.m_writer.GetError();
            EXPECT_EQ(WideToUtf8(error.m_strOperation), c.operation) << c.name;
            EXPECT_EQ(error.m_nCode, c.code ? c.code : EFBIG) << c.name;
        }
        EXPECT_EQ(ReadFileBytes(tmp.Path("out/x.idx")),
                  Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'i', 'n', 'd', 'e', 'x'}))
            << c.name;
        // The work folder stays, empty.
        EXPECT_EQ(Names(outFolder), (std::set<std::string>{"temp", "x.idx"})) << c.name;
        EXPECT_EQ(Names(tmp.Path("out/temp")).size(), 0u) << c.name;

        // The next build succeeds, and takes away what a build that died left.
        tmp.File("out/.x.idx.zzzzzz.tmp", "left by a build that died");
        {
            // The build that died held and recorded it, as every build does.
            const HeldTemporary died(tmp.Path("out/.x.idx.zzzzzz.tmp"));
        }
        Build next(tmp, o);
        ASSERT_TRUE(next.Start()) << c.name;
        FeedGeneratedCorpus(next, 20);
        EXPECT_TRUE(next.Finish()) << c.name;
        EXPECT_EQ(Names(outFolder), (std::set<std::string>{"temp", "x.idx"})) << c.name;
    }
}

TEST(SIndexB_O, FailureDuringTheWalkAsksForAStop)
{
    TempTree tmp;
    Options o;
    o.level1 = 40;
    Build b(tmp, o);
    ASSERT_TRUE(b.Start());
    ScopedFileFault fault([](FileOp op, std::string_view)
                          { return op == FileOp::Write ? ENOSPC : 0; });
    EXPECT_FALSE(b.m_stop.IsStopRequested());
    FeedGeneratedCorpus(b, 5);
    EXPECT_TRUE(b.m_stop.IsStopRequested());
    EXPECT_FALSE(b.Finish());
    EXPECT_EQ(b.m_writer.GetError().m_nCode, ENOSPC);
}

TEST(SIndexB_O, WalkedFolderPostingsPointAtTheirFiles)
{
    TempTree tmp;
    tmp.Folder("c/sub");
    tmp.File("c/a.txt", "abcd");
    tmp.File("c/sub/b.txt", "xbcd");
    tmp.File("c/sub/c.txt", "zzz");

    const std::string index = DiskEngine().BuildIndex(tmp, "c", "w.idx", 3);

    // Read the file back: the tree, and the list of "bcd" (0x020304).
    const Bytes file = ReadFileBytes(index);
    const uint32_t directory = U32(file, 19), treePos = U32(file, 23);
    MemoryInStream in(file.data() + treePos + 4, file.size() - treePos - 4);
    std::unique_ptr<Index2FileBase> loaded(CreateIndex2File(uint8_t(U32(file, treePos))));
    ASSERT_TRUE(loaded->Load(in));
    std::set<std::string> found;
    for (uint32_t at = directory; at < treePos; at += 16)
    {
        if (U32(file, at) != 0x020304)
            continue;
        const unsigned char* p = file.data() + U32(file, at + 12);
        const unsigned char* end = p + U32(file, at + 8);
        uint32_t record = 0, delta = 0, count = 0;
        while (GetPosting(p, end, 3, delta, count))
        {
            record += delta;
            const std::string path = WideToUtf8(loaded->GetResourcePath(record));
            found.insert(path.substr(tmp.Path("c").size()));
            EXPECT_EQ(count, 1u);
        }
    }
    EXPECT_EQ(found, (std::set<std::string>{"/a.txt", "/sub/b.txt"}));
    const Index2FileBase::Block block = loaded->GetBlock(u"IndexB_O");
    ASSERT_EQ(block.m_nLen, 1u);
    for (uint32_t r = 0; r < loaded->GetSize(); ++r)
    {
        const std::string path = WideToUtf8(loaded->GetResourcePath(r));
        const uint32_t total = loaded->GetWord(r, uint8_t(block.m_nStart));
        const std::string name = path.substr(path.rfind('/') + 1);
        const uint32_t expected = name == "a.txt" ? 2 : name == "c.txt" ? 1 : total;
        EXPECT_EQ(total, expected) << path;
    }
}
