// The search walk on threads that each list folders and read their files
// (ParallelWalk): the rows, their scores, their order before and after
// ranking and the records left in the tree are those of the walk on one
// thread that records everything (restricted to the rows and their folders),
// for any thread count; the files found are those ripgrep finds.
#include "tests/kestrin/SearchOutcome.h"

#include "tests/support/Command.h"
#include "tests/support/SecondReader.h"
#include "tests/support/TempTree.h"

#include "base/ErrorPrompt.h"
#include "base/UnreadTally.h"
#include "kestrin/walk/ParallelWalk.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
class ParallelSearch : public ::testing::Test
{
protected:
    // Folders down to five levels, hits at every level and in folders with
    // nothing else to find, a hit only deep below otherwise empty folders,
    // empty and large files, links, a FIFO, hidden files, names that hold
    // the word, a name that is not UTF-8.
    void MakeTree()
    {
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 3; ++b)
            {
                const std::string dir = "a" + std::to_string(a) + "/b" + std::to_string(b);
                t.Folder(dir + "/c/d");
                for (int f = 0; f < 9; ++f)
                {
                    std::string text = "text " + std::to_string(a * 100 + b * 10 + f) + " ";
                    if ((a + b + f) % 4 == 0)
                        text += std::string(size_t(f) * 31, 'n') + " the Needle here ";
                    if ((a + 2 * b + f) % 5 == 0)
                        text += "needles and nee dle needleneedle";
                    t.File(dir + "/f" + std::to_string(f) + ".txt", text);
                    t.File(dir + "/c/g" + std::to_string(f) + ".log",
                           f == 4 ? "a needle" : "hay");
                }
                t.File(dir + "/c/d/deep.txt", a == b ? "NEEDLE" : "straw");
            }
        t.Folder("lonely/x/y/z");
        t.File("lonely/x/y/z/only.txt", "one needle");
        t.Folder("nothing/here");
        t.File("nothing/here/hay.txt", "hay");
        t.File("empty", "");
        t.File(".hidden", "hidden needle");
        t.File("needle in the name", "nothing");
        t.File("bad\xff\xfename", "a needle too");
        std::string large(3u << 20, 'x');
        large.replace(large.size() - 100, 6, "needle");
        t.File("large.bin", large);
        t.Link("a0/link", "b0/f0.txt");
        t.Link("dangling", "nowhere");
        ::mkfifo(t.Path("a1/fifo").c_str(), 0600);
    }

    SearchOutcome Search(const SearchQuery& q, uint32_t threads, bool serial)
    {
        DiskEngine engine;
        return RunSearch(engine, t.Root() + "/", q, threads, serial);
    }

    TempTree t;
};
} // namespace

TEST_F(ParallelSearch, ConcurrentRowsOrderAndRecordsOfTheWalkOnOneThread)
{
    MakeTree();
    const bool streams = t.Stream("a2/b1/f3.txt", "note", "a needle in a stream") &&
                         t.Stream("a2/b1/f3.txt", "other", "hay") &&
                         t.Stream("a3", "folder", "needle on a folder");
    const SearchQuery queries[] = {
        {"needle", false, false, 0, u"*"},
        {"Needle", true, false, 0, u"*"},
        {"needle", false, true, 0, u"*"},
        {"nee[d]le+s?", false, false, 1, u"*"},
        {"zebra", false, false, 0, u"*"},
        {"", false, false, 0, u"*"},
        {"", false, false, 0, u"*.log"},
        {"needle", false, false, 0, u"f*.txt"},
    };
    for (const SearchQuery& q : queries)
    {
        SCOPED_TRACE(testing::Message() << "'" << q.text << "' mode " << q.mode << " mask "
                                        << WideToUtf8(q.mask));
        const SearchOutcome serial = Search(q, 1, true);
        if (std::string(q.text) == "needle" && !q.wholeWord && WideToUtf8(q.mask) == "*")
        {
            ASSERT_GT(serial.rows.size(), 30u);
            if (streams)
            {
                EXPECT_TRUE(std::any_of(serial.rows.begin(), serial.rows.end(),
                                        [&](const std::string& row)
                                        { return row.find("f3.txt/note ") != std::string::npos; }));
            }
        }
        // Each kept file recorded at once, or what a thread keeps recorded
        // in one batch at the end of its folder (a file kept by its name and
        // again by its content then waits with its first keep).
        for (const bool batches : {false, true})
            for (uint32_t threads : {1u, 3u, 8u})
            {
                SCOPED_TRACE(batches ? "in batches" : "at once");
                ParallelWalk::SetRecordAtFolderEndsForTesting(batches);
                DiskEngine engine;
                ExpectSerialOutcome(t.Root() + "/", q, serial, engine, threads);
                ParallelWalk::SetRecordAtFolderEndsForTesting(false);
            }
    }
}

// A search without text that lists files by name for whoever reads them
// (Replace in Files) opens no file, with or without the processor that
// stores find-data words, and leaves the rows, words and records of the
// walk on one thread that reads every file.
TEST_F(ParallelSearch, ConcurrentListingByNameOpensNoFile)
{
    MakeTree();
    t.Stream("a2/b1/f3.txt", "note", "a needle in a stream");
    std::mutex lock;
    std::vector<std::string> opened;
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            if (op == FileOp::Open)
            {
                std::lock_guard guard(lock);
                opened.emplace_back(name);
            }
            return 0;
        });
    const auto filesOpened = [&]
    {
        std::lock_guard guard(lock);
        return std::count_if(opened.begin(), opened.end(),
                             [](const std::string& name)
                             {
                                 const std::string_view tail = name.size() >= 4
                                                                   ? std::string_view(name).substr(name.size() - 4)
                                                                   : std::string_view(name);
                                 return tail == ".txt" || tail == ".log" || tail == ".bin";
                             });
    };
    for (const char16_t* mask : {u"*", u"*.log"})
        for (const bool withTimes : {true, false})
        {
            SCOPED_TRACE(testing::Message() << WideToUtf8(mask) << (withTimes ? " with" : " without")
                                            << " times");
            const SearchQuery q{"", false, false, 0, mask, /*namesOnly=*/true};
            DiskEngine serialEngine;
            const SearchOutcome serial =
                RunSearch(serialEngine, t.Root() + "/", q, 1, true, withTimes);
            ASSERT_GT(serial.rows.size(), 10u);
            ASSERT_GT(filesOpened(), 0) << "the walk on one thread reads every file";
            for (uint32_t threads : {1u, 4u})
            {
                opened.clear();
                DiskEngine engine;
                ExpectSerialOutcome(t.Root() + "/", q, serial, engine, threads, /*words=*/true,
                                    withTimes);
                EXPECT_EQ(filesOpened(), 0);
            }
        }
}

// The search alone reads no file's status before its content: each file is
// read to its end, its size learnt from the reads, and a file too large for
// a thread's own buffer moves to a large one as it proves so. Sizes around
// the read portion, the own buffer and the large buffer, with the word at
// the start, the end and across those edges: the rows, scores and records
// are those of the walk on one thread that reads every status first.
TEST_F(ParallelSearch, ConcurrentSearchAloneFindsWhatTheWalkThatReadsEveryStatusFinds)
{
    constexpr size_t kPortion = 64u << 10, kOwn = 1u << 20, kLarge = 8u << 20;
    const std::string word = "needle";
    const struct
    {
        size_t size;
        size_t at; // where the word starts; npos: nowhere
    } files[] = {
        {0, std::string::npos},
        {6, 0},
        {kPortion - 1, kPortion - 7},
        {kPortion, kPortion - 6},
        {kPortion + 1, kPortion - 3},
        {2 * kPortion, std::string::npos},
        {kOwn - kPortion, kOwn - kPortion - 6},
        {kOwn - kPortion + 1, 10},
        {kOwn - 1, kOwn - 4},
        {kOwn, kOwn - 6},
        {kOwn + 1, kOwn - 2},
        {3 * kOwn, 2 * kOwn + 5},
        {kLarge + 5, kLarge - 3},
        {kLarge + kOwn, std::string::npos},
    };
    size_t withWord = 0;
    for (const char* dir : {"d0", "d1", "d2"})
        t.Folder(dir);
    for (size_t i = 0; i < std::size(files); ++i)
    {
        std::string text(files[i].size, 'x');
        // Words elsewhere, for the scores: some runs of the word's letters.
        for (size_t k = 0; k + 40 < text.size(); k += 4099)
            text.replace(k, 4, "need");
        if (files[i].at != std::string::npos)
        {
            text.replace(files[i].at, word.size(), word);
            ++withWord;
        }
        t.File("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", text);
    }
    t.File("d0/note.txt", "a needle");
    const bool streams = t.Stream("d0/note.txt", "s", "needle in a stream");
    const SearchQuery queries[] = {
        {"needle", false, false, 0, u"*"},
        {"nee[d]le", false, false, 1, u"*"},
    };
    for (const SearchQuery& q : queries)
    {
        SCOPED_TRACE(q.text);
        DiskEngine serialEngine;
        const SearchOutcome serial =
            RunSearch(serialEngine, t.Root() + "/", q, 1, true, /*withTimes=*/false);
        EXPECT_EQ(serial.rows.size(), withWord + 1 + (streams ? 1 : 0));
        for (uint32_t threads : {1u, 4u})
        {
            DiskEngine engine;
            ExpectSerialOutcome(t.Root() + "/", q, serial, engine, threads, /*words=*/false,
                                /*withTimes=*/false);
        }
    }
}

// One folder holds most of the files, a few of them large (read in the
// shared large buffers, one over a whole block), with a folder below it,
// next to a small folder: threads left with nothing to take read that
// folder's later files, and the rows, scores and records are those of the
// walk on one thread. With the folder as the start folder, its first reader
// is held until a second thread has opened one of its files: threads left
// idle are given its files (without them the hold would end only at its
// bound, with one reader).
TEST_F(ParallelSearch, ConcurrentIdleThreadsShareTheFilesOfOneFolder)
{
    t.Folder("big/below");
    t.Folder("small");
    for (int f = 0; f < 48; ++f)
    {
        std::string text = "file " + std::to_string(f) + " ";
        if (f % 5 == 0)
            text += "a needle ";
        if (f % 7 == 0)
            text += "Needles, needle";
        t.File("big/f" + std::to_string(f) + ".txt", text);
    }
    const struct
    {
        size_t size;
        size_t at; // where the word starts
    } large[] = {
        {(3u << 19) + 11, 100},
        {(2u << 20) + 3, (2u << 20) - 3},
        {(8u << 20) + 100, (8u << 20) - 3},
    };
    for (size_t i = 0; i < std::size(large); ++i)
    {
        std::string text(large[i].size, 'y');
        text.replace(large[i].at, 6, "needle");
        t.File("big/large" + std::to_string(i) + ".bin", text);
    }
    t.File("big/below/g.txt", "needle below");
    t.File("small/s0.txt", "needle");
    t.File("small/s1.txt", "hay");
    const SearchQuery queries[] = {
        {"needle", false, false, 0, u"*"},
        {"Needle", true, false, 0, u"*"},
        {"needle", false, true, 0, u"*"},
        {"nee[d]le+s?", false, false, 1, u"*"},
    };
    for (const SearchQuery& q : queries)
    {
        SCOPED_TRACE(testing::Message() << "'" << q.text << "' mode " << q.mode);
        const SearchOutcome serial = Search(q, 1, true);
        EXPECT_GT(serial.rows.size(), 5u);
        for (uint32_t threads : {2u, 6u})
        {
            DiskEngine engine;
            ExpectSerialOutcome(t.Root() + "/", q, serial, engine, threads);
        }
    }

    SecondReader readers;
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            // A file of the folder itself, not the folder, nor a file of the
            // one below it.
            const size_t at = name.find("/big/");
            if (op == FileOp::Open && at != std::string_view::npos && name.back() != '/' &&
                name.find('/', at + 5) == std::string_view::npos)
                readers.Opened();
            return 0;
        });
    const SearchQuery q = queries[0];
    DiskEngine serialEngine;
    const SearchOutcome serial = RunSearch(serialEngine, t.Path("big/"), q, 1, true);
    readers.Arm();
    DiskEngine engine;
    ExpectSerialOutcome(t.Path("big/"), q, serial, engine, 4);
    EXPECT_GT(readers.Readers(), 1u);
}

// A generated tree searched for a word without regard to case: the files
// found are the files rg -F -i -l finds, on one thread and on eight.
TEST_F(ParallelSearch, ConcurrentFindsWhatRipgrepFinds)
{
    std::string version;
    if (RunCommand({"rg", "--version"}, &version) != 0)
        GTEST_SKIP() << "rg is not installed";
    const char* words[] = {"Kestrel", "kestrel", "KESTREL", "kes trel", "kestre", "Kestrels"};
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int i = 0; i < 400; ++i)
    {
        const std::string dir = "t" + std::to_string(i % 7) + "/u" + std::to_string(i % 5) +
                                (i % 3 ? "/v" + std::to_string(i % 11) : std::string());
        t.Folder(dir);
        std::string text;
        const unsigned lines = next() % 40;
        for (unsigned l = 0; l < lines; ++l)
        {
            text += "line " + std::to_string(next()) + " ";
            if (next() % 97 == 0)
                text += words[next() % 6];
            text += next() % 13 == 0 ? std::string("\0\x01\xff binary", 11) : "\xc3\xa9t\xc3\xa9";
            text += '\n';
        }
        // Some hits right at the end of a larger file.
        if (i % 50 == 0)
            text += std::string(200000 + i, 'z') + "kestrel";
        t.File(dir + "/file" + std::to_string(i) + (i % 4 ? ".txt" : ".dat"), text);
    }
    std::string listed;
    ASSERT_EQ(RunCommand({"rg", "-F", "-i", "-l", "--no-ignore", "--hidden", "-a", "kestrel",
                          t.Root()},
                         &listed),
              0);
    std::set<std::string> expected;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        expected.insert(line);
    ASSERT_GT(expected.size(), 10u);
    for (uint32_t threads : {1u, 8u})
    {
        SCOPED_TRACE(threads);
        const SearchOutcome found = Search({"kestrel", false, false, 0, u"*"}, threads, false);
        std::set<std::string> paths;
        for (const std::string& row : found.rows)
            paths.insert(row.substr(0, row.find(' ')));
        EXPECT_EQ(paths, expected);
    }
}

// Files that do not open and a folder that cannot be listed are left out
// and counted in the searching thread's tally, however the walk shares its
// work: on one thread, reading on several, listing and reading on several.
TEST_F(ParallelSearch, ConcurrentUnreadableFilesAndFoldersAreCountedOnce)
{
    for (int a = 0; a < 3; ++a)
    {
        t.Folder("d" + std::to_string(a));
        for (int f = 0; f < 20; ++f)
            t.File("d" + std::to_string(a) + "/f" + std::to_string(f) + ".txt", "a needle");
    }
    t.File("d1/locked.txt", "a needle");
    t.File("d2/locked.txt", "a needle");
    t.Folder("d0/closed/below");
    t.File("d0/closed/below/hidden.txt", "a needle");
    const auto endsWith = [](std::string_view name, std::string_view tail)
    { return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail; };
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            const bool closed = endsWith(name, "/closed") || endsWith(name, "/closed/") ||
                                name == "closed" || name == "closed/";
            return op == FileOp::Open && (endsWith(name, "locked.txt") || closed) ? EACCES : 0;
        });
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    const SearchQuery q{"needle", false, false, 0, u"*"};
    for (const auto& [threads, serial] :
         {std::pair{1u, true}, std::pair{4u, true}, std::pair{1u, false}, std::pair{4u, false}})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads, serial " << serial);
        UnreadTally tally;
        ScopedUnreadTally counted(&tally);
        const SearchOutcome out = Search(q, threads, serial);
        EXPECT_EQ(out.rows.size(), 60u);
        EXPECT_EQ(tally.Get().files, 2u);
        EXPECT_EQ(tally.Get().folders, 1u);
    }
    EXPECT_EQ(prompt.GetRequestCount(), 0u) << "what does not open asks nothing";
}
