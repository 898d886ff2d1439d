// The search without an index read on several threads: every row, its
// order, its scores and every record of the tree are those of the walk on
// one thread, for trees with nested folders, hostile names, links, empty,
// large and unreadable files; a stop under 8 threads leaves some of the rows
// of the whole walk, in their order.
#include "tests/kestrin/DiskEngine.h"

#include "base/ErrorPrompt.h"
#include "base/FileOperations.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/FolderPrefetch.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/MountTable.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Outcome
{
    std::vector<std::string> rows; // path, missing, power, mantissa, before ranking
    std::vector<std::string> ranked;
    std::vector<std::string> records; // every record of the tree, by id
};

class OrderedRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(::testing::TempDir()) / ("ordered_" + std::string(info->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Put(const std::string& rel, const std::string& content)
    {
        fs::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel, std::ios::binary) << content;
    }

    // A tree with something of everything; the needle in some contents, some
    // names and past the first block of a large file.
    void MakeTree()
    {
        for (int d = 0; d < 6; ++d)
            for (int f = 0; f < 25; ++f)
            {
                const std::string name = "d" + std::to_string(d) + "/s" + std::to_string(f % 3) +
                                         "/f" + std::to_string(f) + ".txt";
                std::string text = "text " + std::to_string(d * 100 + f) + " ";
                if ((d + f) % 4 == 0)
                    text += std::string(size_t(f) * 37, 'n') + " the Needle here ";
                if ((d + f) % 7 == 0)
                    text += "needles and nee dle";
                Put(name, text);
            }
        Put("empty", "");
        Put("d1/needle in the name", "nothing");
        Put("-dash \xc3\xa9t\xc3\xa9\n", "needle");
        Put("bad\xff\xfename", "a needle too");
        std::string large(9u << 20, 'x');
        large.replace(large.size() - 100, 6, "needle");
        Put("large.bin", large);
        // Files read side by side whose first blocks are held back until
        // the needle turns up (or not at all) in their last.
        for (int k = 0; k < 3; ++k)
        {
            std::string big((9u << 20) + uint32_t(k) * 4096, char('a' + k));
            if (k != 1)
                big.replace(big.size() - 50, 6, "needle");
            Put("big/b" + std::to_string(k) + ".bin", big);
        }
        Put("closed/secret", "needle");
        Put("page.html", "<p>nee<b>dle</b> needle</p>");
        fs::create_symlink("f1.txt", m_root / "d0/s1/link");
        fs::create_symlink("nowhere", m_root / "dangling");
    }

    // streamEnumerators: every file gets a "*?file" enumerator of its own,
    // as when files without streams were not yet given bare.
    Outcome Search(uint32_t threads, IStopEnum* stop = nullptr, bool streamEnumerators = false)
    {
        DiskEngine engine;
        WalkRunner& runner = engine.m_runner;
        // Not a ResourceEnumFileFactory to the walk, which then takes no
        // file for one without streams.
        struct EveryFileFactory : ResourceEnumFactoryI
        {
            ResourceEnumI* Create() override
            {
                files.m_pFileFilter = m_pFileFilter;
                files.m_pProgress = m_pProgress;
                return files.Create();
            }
            void GetMask(WString& mask) const override { files.GetMask(mask); }
            void GetName(WString& name) const override { files.GetName(name); }
            ResourceEnumFileFactory files;
        } everyFile;
        if (streamEnumerators)
            runner.m_registry.RegisterFactory(ResourceEnumFileFactory::GetDefaultKey(), &everyFile);
        runner.m_filters.RegisterExtension(u"html", GetFilterHtml());
        runner.m_filters.SetProcessFileNames(true);
        runner.m_filters.SetStopEnum(stop);
        runner.SetStopEnum(stop);
        runner.m_nReadThreads = threads;
        ResultStructure holder;
        RPSearchEnum search;
        search.SetQuery("needle", false, false, 0);
        Index2FileBase* tree = CreateIndex2File(1);
        holder.AddIndex2File(tree);
        search.SetResultHolder(&holder);
        search.SetFlushPosition(holder.GetResult());
        runner.Walk({Utf8ToWide(m_root.string() + "/")}, search, tree);
        search.FlushResults();
        Outcome out;
        auto rows = [&](std::vector<std::string>& into)
        {
            for (uint32_t r = 1; r < holder.GetResult(); ++r)
            {
                WString p;
                holder.GetResourcePath(p, r);
                char score[64];
                std::snprintf(score, sizeof score, " %u %u %.17g", holder.GetExtraKey(r),
                              holder.GetK(r), holder.GetProb(r));
                into.push_back(WideToUtf8(p) + score);
            }
        };
        rows(out.rows);
        holder.SortByRank();
        rows(out.ranked);
        for (uint32_t id = 0; id < tree->GetSize(); ++id)
            out.records.push_back(WideToUtf8(tree->GetResourcePath(id)));
        return out;
    }

    fs::path m_root;
};

TEST_F(OrderedRead, ConcurrentSameRowsOrderScoresAndRecordsForAnyThreadCount)
{
    MakeTree();
    const std::string closed = (m_root / "closed/secret").string();
    ScopedFileFault fault([&](FileOp op, std::string_view name)
                          { return op == FileOp::Open && name == closed ? EACCES : 0; });
    const Outcome one = Search(1);
    ASSERT_GT(one.rows.size(), 20u);
    for (uint32_t threads : {2u, 8u})
    {
        SCOPED_TRACE(threads);
        const Outcome many = Search(threads);
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_EQ(many.ranked, one.ranked);
        EXPECT_EQ(many.records, one.records);
    }
}

// Files are found in any order on several threads: what a stop leaves are
// rows of the whole walk, in the order the whole walk gives them.
TEST_F(OrderedRead, ConcurrentStopUnderEightThreadsLeavesRowsOfTheWholeWalkInItsOrder)
{
    MakeTree();
    const Outcome all = Search(1);
    for (int after : {1, 20, 80})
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
        const Outcome part = Search(8, &stop);
        EXPECT_LT(part.rows.size(), all.rows.size());
        auto at = all.rows.begin();
        for (const std::string& row : part.rows)
        {
            at = std::find(at, all.rows.end(), row);
            ASSERT_NE(at, all.rows.end()) << row;
            ++at;
        }
    }
}
} // namespace

namespace
{
// The first read after opening one of the named files fails with EIO, on
// whatever thread opened it; the prompt's Retry reads it again.
thread_local bool t_failNextRead = false;
} // namespace

// While a reading thread's question is open nothing else starts: no file is
// opened beyond what the threads had begun (folders may still be listed
// ahead, within the listing pool's budget). Each failed read is
// asked once, of the prompt the walking thread had, and its Retry gives
// the rows of the walk on one thread.
class CountingPrompt : public IErrorPrompt
{
public:
    explicit CountingPrompt(std::atomic<int>& started) : m_started(started) {}
    int Ask(const ErrorPromptRequest& request) override
    {
        std::lock_guard lock(m_cs);
        const int before = m_started.load();
        // Long enough for free threads to open many files.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        m_during.push_back(m_started.load() - before);
        m_paths.push_back(WideToUtf8(request.path));
        return IDRETRY;
    }
    std::mutex m_cs;
    std::vector<int> m_during;
    std::vector<std::string> m_paths;

private:
    std::atomic<int>& m_started;
};

TEST_F(OrderedRead, ConcurrentQuestionFromAReadingThreadHoldsTheWalkAndIsAskedOnce)
{
    MakeTree();
    const std::set<std::string> bad = {(m_root / "d0/s0/f3.txt").string(),
                                       (m_root / "d4/s0/f9.txt").string()};
    std::atomic<int> started{0};
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            // Folders are opened by their paths with the closing '/'.
            if (op == FileOp::Open && !name.empty() && name.back() != '/')
                ++started;
            if (op == FileOp::Open)
                t_failNextRead = bad.count(std::string(name)) > 0;
            if (op == FileOp::Read && t_failNextRead)
            {
                t_failNextRead = false;
                return EIO;
            }
            return 0;
        });
    std::vector<std::string> asked[2];
    Outcome outcome[2];
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t threads = i == 0 ? 1 : 8;
        SCOPED_TRACE(threads);
        CountingPrompt prompt(started);
        // The walking thread's own prompt, not the process-wide one.
        ScopedThreadErrorPrompt mine(&prompt);
        outcome[i] = Search(threads);
        asked[i] = prompt.m_paths;
        std::sort(asked[i].begin(), asked[i].end());
        if (threads > 1)
        {
            for (int during : prompt.m_during)
                EXPECT_LE(during, int(threads)) << "the walk went on while asked";
        }
    }
    EXPECT_EQ(asked[0], std::vector<std::string>(bad.begin(), bad.end()));
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_EQ(outcome[1].rows, outcome[0].rows);
    EXPECT_EQ(outcome[1].records, outcome[0].records);
}

namespace
{
class FileLogLines : public ILogPublisher
{
public:
    FileLogLines() { LogManager::GetInstance().AddPublisher(u"OrderedReadTest", this); }
    ~FileLogLines() { LogManager::GetInstance().RemovePublisher(u"OrderedReadTest"); }
    void Publish(const WString& line, int) override
    {
        std::lock_guard lock(m_lock);
        if (line.find(u"File not read: ") != WString::npos)
            m_lines.insert(WideToUtf8(line.substr(line.find(u"File not read: "))));
    }
    std::set<std::string> Lines()
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::set<std::string> m_lines;
};
} // namespace

// Files are opened inside the folder the walk listed, after the reads were
// queued. What happens to a folder or a name in between (here: right before
// the file's open, from the reading thread) gives the same rows and log
// lines on one thread and on eight: the files of a folder renamed meanwhile
// are still read under the paths they were listed at; a name swapped for a
// FIFO or a link is refused without blocking; a removed folder's file is
// not read. Each case is logged as a file not read, and the walk goes on.
TEST_F(OrderedRead, ConcurrentFilesChangedBetweenListingAndOpen)
{
    struct Case
    {
        const char* file; // the file whose open sets off the change
        bool found;       // its row is there
        const char* error; // the log line's reason, or null
    };
    const Case cases[] = {
        {"renamed/b.txt", true, nullptr},
        {"gone/c.txt", false, "No such file or directory"},
        {"swapped/fifo.txt", false, "Invalid argument"},
        {"swapped/link.txt", false, "Too many levels of symbolic links"},
    };
    const std::string root = m_root.string() + "/";
    bool streams = false;
    auto make = [&]
    {
        fs::remove_all(m_root);
        for (int d = 0; d < 4; ++d)
            for (int f = 0; f < 12; ++f)
                Put("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt",
                    f % 3 == 0 ? "a needle" : "hay");
        for (const char* name : {"a.txt", "b.txt", "d.txt"})
            Put(std::string("renamed/") + name, "needle " + std::string(name));
        Put("gone/c.txt", "needle");
        Put("swapped/fifo.txt", "needle");
        Put("swapped/link.txt", "needle");
        Put("z/last.txt", "needle");
        // Named streams of a file deep in the tree, listed ahead in its folder.
        Put("deep/a/b/c/s.txt", "hay");
        streams = WriteStream(root + "deep/a/b/c/s.txt", "one", "needle one") &&
                  WriteStream(root + "deep/a/b/c/s.txt", "two.txt", "hay and a needle");
    };
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            if (op != FileOp::Open)
                return 0;
            const fs::path at(name);
            if (name == root + "renamed/b.txt")
                fs::rename(m_root / "renamed", m_root / "renamed-away");
            else if (name == root + "gone/c.txt")
                fs::remove_all(m_root / "gone");
            else if (name == root + "swapped/fifo.txt")
            {
                fs::remove(at);
                EXPECT_EQ(mkfifo(at.c_str(), 0600), 0);
            }
            else if (name == root + "swapped/link.txt")
            {
                fs::remove(at);
                fs::create_symlink(m_root / "z/last.txt", at);
            }
            return 0;
        });
    std::vector<Outcome> outcomes;
    std::vector<std::set<std::string>> logs;
    for (uint32_t threads : {1u, 8u})
    {
        SCOPED_TRACE(threads);
        make();
        FileLogLines log;
        outcomes.push_back(Search(threads));
        logs.push_back(log.Lines());
        const Outcome& out = outcomes.back();
        auto found = [&](const std::string& rel)
        {
            return std::any_of(out.rows.begin(), out.rows.end(), [&](const std::string& row)
                               { return row.rfind(root + rel + " ", 0) == 0; });
        };
        std::set<std::string> expected;
        for (const Case& c : cases)
        {
            EXPECT_EQ(found(c.file), c.found) << c.file;
            if (c.error)
                expected.insert("File not read: " + root + c.file + ": " + c.error);
        }
        // The rest of the renamed folder is read too, and the walk goes on
        // past every refusal to the end.
        EXPECT_TRUE(found("renamed/a.txt"));
        EXPECT_TRUE(found("renamed/d.txt"));
        EXPECT_TRUE(found("z/last.txt"));
        EXPECT_EQ(logs.back(), expected);
        if (streams)
        {
            EXPECT_TRUE(found("deep/a/b/c/s.txt/one"));
            EXPECT_TRUE(found("deep/a/b/c/s.txt/two.txt"));
            EXPECT_FALSE(found("deep/a/b/c/s.txt"));
        }
    }
    EXPECT_EQ(outcomes[1].rows, outcomes[0].rows);
    EXPECT_EQ(outcomes[1].records, outcomes[0].records);
}

// Files and folders with and without named streams, the needle in stream
// contents, stream names and file names: the rows, their order and scores
// and every record are those of the walk that makes each file's stream
// enumerator, on one thread and on eight.
TEST_F(OrderedRead, ConcurrentFilesWithoutStreamsGiveTheRowsOfTheirStreamEnumerators)
{
    MakeTree();
    const std::string root = m_root.string() + "/";
    struct Stream
    {
        const char* file;
        const char* name;
        const char* data;
    };
    const Stream streams[] = {
        {"d0/s0/f0.txt", "note", "a needle in a stream"}, // a found file
        {"d0/s0/f0.txt", "more.txt", "hay"},
        {"d2/s1/f4.txt", "needle", "hay"},                // found by the stream's name
        {"d3/s2/f5.txt", "empty", ""},                    // a file not found
        {"empty", "e", "needle"},                         // an empty file
        {"d1/needle in the name", "x.html", "<i>nee</i>dle"},
        {"d4", "folder", "needle on a folder"},           // folders
        {"d5/s0", "folder", "hay"},
        {"large.bin", "tail", "needle"},
    };
    for (const Stream& st : streams)
        if (!WriteStream(root + st.file, st.name, st.data))
            GTEST_SKIP() << "no user attributes here";
    const Outcome nested = Search(1, nullptr, true);
    ASSERT_TRUE(std::any_of(nested.rows.begin(), nested.rows.end(),
                            [&](const std::string& row)
                            { return row.rfind(root + "d0/s0/f0.txt/note ", 0) == 0; }));
    for (uint32_t threads : {1u, 8u})
        for (bool streamEnumerators : {false, true})
        {
            SCOPED_TRACE(testing::Message() << threads << " threads, stream enumerators "
                                            << streamEnumerators);
            const Outcome out = Search(threads, nullptr, streamEnumerators);
            EXPECT_EQ(out.rows, nested.rows);
            EXPECT_EQ(out.ranked, nested.ranked);
            EXPECT_EQ(out.records, nested.records);
        }
}

// Folders stay open for the reads of their files, up to a bound for the
// whole process: a walk over many more one-file folders than that finds
// every file, never holds more, and gives every descriptor back.
TEST_F(OrderedRead, ConcurrentManyFoldersHeldWithinTheBoundAndAllGivenBack)
{
    // The bound follows the descriptors the process may open: 600 gives 150.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lower = saved;
    lower.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 600);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
    struct Restore
    {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    const int bound = std::clamp(int(lower.rlim_cur / 4), 64, 4096);
    const int folders = bound + 150;
    for (int i = 0; i < folders; ++i)
        Put("f" + std::to_string(i) + "/x" + std::to_string(i % 7) + ".txt", "needle");
    auto openDescriptors = []
    {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    // The mount table's watch, which walks open once for the process's
    // life, is open before counting.
    ASSERT_NE(GetCurrentMountTable(), nullptr);
    const auto before = openDescriptors();
    std::atomic<int> most{0};
    ScopedFileFault fault(
        [&](FileOp, std::string_view)
        {
            const int now = FolderPrefetch::HeldFolders();
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now))
            {
            }
            return 0;
        });
    const Outcome one = Search(1);
    const Outcome many = Search(8);
    EXPECT_EQ(one.rows.size(), size_t(folders));
    EXPECT_EQ(many.rows, one.rows);
    EXPECT_EQ(many.records, one.records);
    EXPECT_GT(most.load(), 0);
    EXPECT_LE(most.load(), bound);
    EXPECT_EQ(FolderPrefetch::HeldFolders(), 0);
    EXPECT_EQ(openDescriptors(), before);
}
