// The index build read on several threads: every file it writes (the .idx,
// or the separate postings, directory and tree files) is the same bytes as
// the build on one thread, for trees with nested folders, hostile and
// non-UTF-8 names, unreadable, empty and multi-block files, links, named
// streams and HTML; a stop under 8 threads leaves an index whose every
// resource is counted whole; binary content is counted within its limits.
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/IndexBytes.h"

#include "base/OperationProgress.h"
#include "kestrin/counting/Varint.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/index/SIndexB_O.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/SecondReader.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace concurrent_index_build_test
{
namespace
{
namespace fs = std::filesystem;

// Every file under a folder, by its path below it, with its bytes.
using Files = std::map<std::string, Bytes>;

Files ReadAll(const std::string& folder)
{
    Files files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string().substr(folder.size())] =
                ReadFileBytes(entry.path().string());
    return files;
}

void NestedTree(const TempTree& t)
{
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 30; ++f)
        {
            const std::string folder =
                "tree/d" + std::to_string(d) + "/s" + std::to_string(f % 4) + "/";
            t.Folder(folder);
            std::string text = "file " + std::to_string(d * 100 + f) + " words ";
            for (int i = 0; i < f; ++i)
                text += "w" + std::to_string((d * 7 + i * 13) % 50) + " ";
            t.File(folder + "f" + std::to_string(f) + ".txt", text);
        }
    std::string deep = "tree";
    for (int i = 0; i < 12; ++i)
        deep += "/n" + std::to_string(i);
    t.Folder(deep);
    t.File(deep + "/bottom", "the deepest words");
}

void HostileTree(const TempTree& t)
{
    t.Folder("tree/a/b");
    t.File("tree/empty", "");
    t.File("tree/a/empty too", "");
    t.File("tree/-dash \xc3\xa9t\xc3\xa9\n", "accented \xc3\xa9t\xc3\xa9 text");
    t.File("tree/bad\xff\xfename", "bytes of a name that is no UTF-8");
    t.File("tree/a/b/ *?\\:|<>\"", "every character a shell minds");
    t.File("tree/closed", "never read");
    t.File("tree/page.html", "<html><body><p>mark<b>up</b> &amp; text</p></body></html>");
    t.File("tree/a/page2.htm", "<p>second page</p>");
    std::string large;
    for (int i = 0; large.size() < (3u << 20); ++i)
        large += "line " + std::to_string(i * 7919 % 100003) + " of a large file\n";
    t.File("tree/a/large.log", large);
    t.File("tree/a/b/streamed", "a file with a stream");
    t.Stream("tree/a/b/streamed", "note", "the stream's own words");
    t.Link("tree/a/link", "../page.html");
    t.Link("tree/a/b/up", "..");
    t.Link("tree/dangling", "nowhere");
}

struct BuildOptions
{
    uint8_t kind = 3;
    bool separate = false; // the postings, directory and tree files
    uint32_t level1 = 10000000;
    uint32_t context = 0;
    // The limits of binary content (0: the build's own).
    uint32_t binaryCodes = 0;
    uint32_t binarySymbols = 0;
};

// Builds an index of tmp/tree into tmp/out-NAME (work folder inside it) and
// answers every file written there.
Files Build(const TempTree& tmp, const std::string& name, const BuildOptions& o, uint32_t threads,
            IStopEnum* stop = nullptr, IndexBuildError* failed = nullptr)
{
    DiskEngine engine;
    WalkRunner& runner = engine.m_runner;
    runner.m_filters.RegisterExtension(u"html", GetFilterHtml());
    runner.m_filters.RegisterExtension(u"htm", GetFilterHtml());
    runner.m_filters.SetProcessFileNames(true);
    runner.m_filters.SetStopEnum(stop);
    runner.SetStopEnum(stop);
    runner.m_nReadThreads = threads;

    const std::string out = tmp.Path("out-" + name);
    SIndexB_O writer;
    IndexBuildOptions options;
    options.kind = o.kind;
    options.tableSize = o.kind == 4 ? 222163 : 201403;
    options.nBits = o.kind == 4 ? 2 : 3;
    options.level1Size = o.level1;
    options.tempFolder = Utf8ToWide(out + "/work");
    writer.Init(options);
    if (o.binaryCodes != 0)
        writer.SetBinaryLimits(o.binaryCodes, o.binarySymbols);
    writer.SetIndexFileName(o.separate ? u"" : u"x.idx");
    writer.SetStopRequest(runner.GetStopEnum());
    EXPECT_TRUE(writer.SetIndexPath(Utf8ToWide(out + "/idx")));
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    writer.SetMapperContext(o.context);
    runner.Walk({Utf8ToWide(tmp.Path("tree") + "/")}, writer, tree.get(), 1000619);
    if (failed)
    {
        EXPECT_FALSE(writer.Succeeded());
        *failed = writer.GetError();
    }
    else
        EXPECT_TRUE(writer.Succeeded());
    return ReadAll(out);
}

struct TreeCase
{
    const char* name;
    std::function<void(const TempTree&)> make;
    BuildOptions options;
};

TEST(IndexBuild, ConcurrentEveryFileIsTheSameBytesForAnyThreadCount)
{
    const TreeCase cases[] = {
        {"nested, kind 3", NestedTree, {}},
        {"nested, kind 4, phrase mode", NestedTree, {4, false, 10000000, 1}},
        {"hostile, kind 3", HostileTree, {}},
        {"hostile, kind 4", HostileTree, {4}},
        {"hostile, kind 1, separate files", HostileTree, {1, true}},
        {"hostile, kind 2, tiny level 1", HostileTree, {2, false, 64}},
        // No workers: the word kind keeps the walking thread.
        {"hostile, kind 5", HostileTree, {5}},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tmp;
        c.make(tmp);
        const std::string closed = tmp.Path("tree/closed");
        // The threads that open the tree's files (folders, opened by their
        // paths with the closing '/', are listed ahead on a pool anyway).
        // On a busy machine one worker could take every file before another
        // runs: when several are asked for, the first reader waits (for a
        // while at most) until a second one opened a file.
        SecondReader readers;
        ScopedFileFault fault(
            [&](FileOp op, std::string_view name)
            {
                if (op == FileOp::Open && name.find("/tree/") != std::string_view::npos &&
                    name.back() != '/')
                    readers.Opened();
                return op == FileOp::Open && name == closed ? EACCES : 0;
            });
        const Files one = Build(tmp, "1", c.options, 1);
        ASSERT_FALSE(one.empty());
        for (const auto& [path, bytes] : one)
            EXPECT_EQ(path.find("varkel-index"), std::string::npos) << "left behind: " << path;
        EXPECT_GT(one.begin()->second.size(), 100u);
        for (uint32_t threads : {2u, 8u})
        {
            SCOPED_TRACE(threads);
            readers.Arm(c.options.kind != 5);
            const Files many = Build(tmp, std::to_string(threads), c.options, threads);
            if (c.options.kind != 5)
                EXPECT_GT(readers.Readers(), 1u);
            else
                EXPECT_EQ(readers.Readers(), 1u);
            ASSERT_EQ(many.size(), one.size());
            for (auto a = one.begin(), b = many.begin(); a != one.end(); ++a, ++b)
            {
                EXPECT_EQ(b->first, a->first);
                EXPECT_TRUE(b->second == a->second) << a->first << " differs";
            }
        }
    }
}

// What an .idx holds, by record: the path, the symbol total and the
// postings (symbol, count).
struct IndexView
{
    std::vector<std::string> paths;
    std::vector<uint32_t> totals;
    std::map<uint32_t, std::map<uint32_t, uint32_t>> postings;
    bool ordered = true; // every list's records ascending
};

IndexView ReadIndex(const Bytes& file, uint32_t bits)
{
    IndexView v;
    const uint32_t directory = U32(file, 19), treePos = U32(file, 23);
    MemoryInStream in(file.data() + treePos + 4, file.size() - treePos - 4);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(U32(file, treePos))));
    EXPECT_TRUE(tree->Load(in));
    const Index2FileBase::Block block = tree->GetBlock(u"IndexB_O");
    for (uint32_t r = 0; r < tree->GetSize(); ++r)
    {
        v.paths.push_back(WideToUtf8(tree->GetResourcePath(r)));
        v.totals.push_back(tree->GetWord(r, uint8_t(block.m_nStart)));
    }
    for (uint32_t at = directory; at < treePos; at += 16)
    {
        const uint32_t symbol = U32(file, at);
        const unsigned char* p = file.data() + U32(file, at + 12);
        const unsigned char* end = p + U32(file, at + 8);
        uint32_t record = 0, delta = 0, count = 0;
        bool first = true;
        while (GetPosting(p, end, uint8_t(bits), delta, count))
        {
            if (!first && delta == 0)
                v.ordered = false;
            record = first ? delta : record + delta;
            first = false;
            EXPECT_LT(record, tree->GetSize());
            v.postings[record][symbol] = count;
        }
    }
    return v;
}

TEST(IndexBuild, ConcurrentStopUnderEightThreadsLeavesEveryResourceCountedWhole)
{
    TempTree tmp;
    NestedTree(tmp);
    HostileTree(tmp);
    BuildOptions o;
    o.kind = 4;
    const IndexView all = ReadIndex(Build(tmp, "all", o, 1).at("/idx/x.idx"), 2);
    ASSERT_TRUE(all.ordered);
    for (int after : {1, 30, 120})
    {
        SCOPED_TRACE(after);
        StopFlag stop;
        std::atomic<int> opens{0};
        ScopedFileFault fault(
            [&](FileOp op, std::string_view)
            {
                if (op == FileOp::Open && ++opens == after)
                    stop.RequestStop();
                return 0;
            });
        const Files files = Build(tmp, "stop" + std::to_string(after), o, 8, &stop);
        ASSERT_EQ(files.count("/idx/x.idx"), 1u);
        const IndexView part = ReadIndex(files.at("/idx/x.idx"), 2);
        EXPECT_TRUE(part.ordered);
        // The same records as far as the walk went, each counted resource
        // with every posting and the total of the whole build.
        ASSERT_LE(part.paths.size(), all.paths.size());
        EXPECT_TRUE(std::equal(part.paths.begin(), part.paths.end(), all.paths.begin()));
        EXPECT_LT(part.postings.size(), all.postings.size());
        for (const auto& [record, symbols] : part.postings)
        {
            EXPECT_EQ(symbols, all.postings.at(record)) << part.paths[record];
            EXPECT_EQ(part.totals[record], all.totals[record]) << part.paths[record];
        }
    }
}
} // namespace

namespace
{
// Binary files (bytes with NULs, as random data and programs hold) beside
// the text; the larger ones make a symbol of most of their codes.
void BinaryFiles(const TempTree& t)
{
    t.Folder("tree/bin");
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int f = 0; f < 6; ++f)
    {
        std::string bytes(size_t(f == 0 ? 300 : 96 << 10), '\0');
        for (char& c : bytes)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            c = char(state >> 56);
        }
        t.File("tree/bin/r" + std::to_string(f) + ".bin", bytes);
    }
}

// Within its limits binary content is indexed as it always was: a tree of
// text and small programs gives the same bytes as a build without limits.
// Past them each binary file is counted up to its codes and the binary
// files add no more than their symbols, the same for any thread count;
// the text is indexed whole all the same.
TEST(IndexBuild, BinaryContentIsCountedWithinItsLimits)
{
    TempTree tmp;
    NestedTree(tmp);
    HostileTree(tmp);
    BinaryFiles(tmp);
    BuildOptions unlimited;
    unlimited.kind = 4;
    unlimited.binaryCodes = UINT32_MAX;
    unlimited.binarySymbols = UINT32_MAX;
    const Bytes whole = Build(tmp, "unlimited", unlimited, 1).at("/idx/x.idx");
    BuildOptions own;
    own.kind = 4;
    EXPECT_TRUE(Build(tmp, "own", own, 4).at("/idx/x.idx") == whole)
        << "limits no tree of this size reaches change nothing";

    BuildOptions low = own;
    low.binaryCodes = 5000;
    low.binarySymbols = 20000;
    const Bytes cut = Build(tmp, "low1", low, 1).at("/idx/x.idx");
    EXPECT_TRUE(Build(tmp, "low8", low, 8).at("/idx/x.idx") == cut);
    EXPECT_LT(cut.size(), whole.size());

    const IndexView all = ReadIndex(whole, 2), part = ReadIndex(cut, 2);
    ASSERT_EQ(part.paths, all.paths);
    std::set<uint32_t> textSymbols, binarySymbols;
    for (uint32_t r = 0; r < all.paths.size(); ++r)
    {
        const bool binary = all.paths[r].find("/bin/r") != std::string::npos;
        const auto found = part.postings.find(r);
        if (!binary)
        {
            // Text keeps every posting and its total.
            EXPECT_EQ(part.totals[r], all.totals[r]) << all.paths[r];
            if (all.postings.count(r))
            {
                ASSERT_TRUE(found != part.postings.end()) << all.paths[r];
                EXPECT_EQ(found->second, all.postings.at(r)) << all.paths[r];
                for (const auto& [symbol, count] : found->second)
                    textSymbols.insert(symbol);
            }
            continue;
        }
        // The small program is whole; the others stop at their codes (the
        // name's codes come on top).
        if (all.paths[r].ends_with("r0.bin"))
            EXPECT_EQ(part.totals[r], all.totals[r]);
        else
        {
            EXPECT_LT(part.totals[r], all.totals[r]) << all.paths[r];
            EXPECT_LE(part.totals[r], low.binaryCodes + 20) << all.paths[r];
        }
        if (found != part.postings.end())
            for (const auto& [symbol, count] : found->second)
                binarySymbols.insert(symbol);
    }
    size_t binaryOnly = 0;
    for (uint32_t symbol : binarySymbols)
        binaryOnly += textSymbols.count(symbol) == 0;
    EXPECT_GT(binaryOnly, 0u);
    EXPECT_LE(binaryOnly, low.binarySymbols);
}

TEST(IndexBuild, ConcurrentAFailedWriteUnderEightThreadsStopsTheWalkAndWritesNothing)
{
    TempTree tmp;
    NestedTree(tmp);
    BuildOptions o;
    o.level1 = 64; // the posting thread writes runs all through the walk
    StopFlag stop;
    std::atomic<int> writes{0};
    ScopedFileFault fault([&](FileOp op, std::string_view)
                          { return op == FileOp::Write && ++writes > 3 ? ENOSPC : 0; });
    IndexBuildError error;
    const Files files = Build(tmp, "full", o, 8, &stop, &error);
    EXPECT_TRUE(stop.IsStopRequested());
    EXPECT_EQ(error.m_nCode, ENOSPC);
    EXPECT_EQ(files.count("/idx/x.idx"), 0u);
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(path.find("varkel-index"), std::string::npos) << "left behind: " << path;
}
} // namespace
} // namespace concurrent_index_build_test
