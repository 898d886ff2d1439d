// Folders listed ahead on a pool of threads: the walk hands over the same
// resources, in the same order, with the same find data and records as the
// walk on one thread, at any depth and in either walk order; a stop under 8
// threads leaves a prefix of it; the listings taken through their tickets
// are the folders' entries for any byte budget, and listings nobody takes
// go with the pool.
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/kestrin/TempFolder.h"

#include "base/FileOperations.h"
#include "base/OperationProgress.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/FolderPrefetch.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace concurrent_folder_prefetch_test
{
namespace
{
namespace fs = std::filesystem;

// What one walk produced, flattened to text so that two walks can be compared with ==.
struct Walked
{
    std::vector<std::string> done; // path, attributes, size, new or not, in order
    // Paths by record id, so equal lists mean that the ids were given out in the same order too.
    std::vector<std::string> records;
    bool result = false;
};

class StoppingProcessor : public RecordingProcessor
{
public:
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override
    {
        // Recorded first, so the count compared below already includes this resource.
        RecordingProcessor::ResourceDone(first, last, recordedBefore);
        if (m_pStop && m_done.size() == m_nStopAfter)
            m_pStop->RequestStop();
        // True even after asking for a stop, so the walk has to end through the stop object and
        // not through this result.
        return true;
    }

    // Not owned; null means the processor only records.
    IStopEnum* m_pStop = nullptr;
    size_t m_nStopAfter = 0;
};

class FolderPrefetchWalk : public ::testing::Test
{
protected:
    void Put(const std::string& rel, const std::string& content)
    {
        // The parents are made first because rel may name folders that do not exist yet.
        fs::create_directories((m_root / rel).parent_path());
        m_folder.Put(rel, content);
    }

    // Nested and wide folders, hostile names, empty files and folders,
    // links, a FIFO, an unreadable folder and, where the file system keeps
    // them, named streams.
    void MakeTree()
    {
        // f % 3 and f % 2 spread the files over subfolders, so f11 of d4 lands in d4/s2/t1. The
        // size d * 13 + f differs for each of the 60 files because f stays below 13 (d4's f11 has
        // 63 bytes), so sizes swapped between files would show.
        for (int d = 0; d < 5; ++d)
            for (int f = 0; f < 12; ++f)
                Put("d" + std::to_string(d) + "/s" + std::to_string(f % 3) + "/t" +
                        std::to_string(f % 2) + "/f" + std::to_string(f),
                    std::string(size_t(d * 13 + f), 'x'));
        for (int f = 0; f < 300; ++f)
            Put("wide/w" + std::to_string(f), std::to_string(f));
        Put("empty", "");
        fs::create_directories(m_root / "hollow");
        Put("-dash \xc3\xa9t\xc3\xa9\n/a:b", "colon");
        // The bytes 0xff and 0xfe never occur in UTF-8, so this name comes back from the wide
        // strings unchanged only if the conversion keeps stray bytes.
        Put("bad\xff\xfename/inner", "bytes");
        Put("closed/secret", "never listed");
        // Points back at the root, so a walk that followed links would enter the tree again.
        fs::create_symlink("..", m_root / "d0/up");
        fs::create_symlink("nowhere", m_root / "dangling");
        // Opening a FIFO for reading normally blocks until a writer comes, which would hang a walk
        // that opened it.
        ASSERT_EQ(mkfifo((m_root / "d1/fifo").c_str(), 0600), 0);
        // The result tells whether the file system keeps named streams; if it does, the second
        // write has to succeed as well.
        m_bStreams = WriteStream((m_root / "d2/s0/t0/f0").string(), "note", "stream");
        if (m_bStreams)
        {
            ASSERT_TRUE(WriteStream((m_root / "wide/w7").string(), "other", "more"));
        }
    }

    // Runs one walk with its own engine, processor and tree, so nothing carries over between the
    // walks being compared.
    Walked Walk(uint32_t threads, int32_t depth = -1, int32_t order = 0, IStopEnum* stop = nullptr,
                size_t stopAfter = 0)
    {
        DiskEngine engine;
        WalkRunner& runner = engine.m_runner;
        runner.m_filters.AddFilter(GetFilterNone()->Clone());
        runner.m_filters.m_nMode = FiltersManager::ModeNone;
        runner.m_nReadThreads = threads;
        runner.m_nWalkOrder = order;
        if (stop)
            runner.SetStopEnum(stop);
        StoppingProcessor processor;
        processor.m_bNeedsContent = false;
        processor.m_pStop = stop;
        processor.m_nStopAfter = stopAfter;
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        const std::string closed = (m_root / "closed").string() + "/";
        // The failure is injected instead of set by permissions, which would not hold back a test
        // run as root. Only the name with its closing slash matches, and other calls get 0, no
        // error. The fault lasts until this function returns, so it covers the whole walk.
        ScopedFileFault fault([&](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name == closed ? EACCES : 0; });
        Walked out;
        out.result =
            runner.Walk({Utf8ToWide(m_root.string())}, processor, tree.get(), 0, depth);
        for (const RecordingProcessor::Done& d : processor.m_done)
            out.done.push_back(WideToUtf8(tree->GetResourcePath(d.record)) + "|" +
                               std::to_string(d.attributes) + "|" +
                               std::to_string(FindDataSize(d.findData)) + "|" +
                               (d.recordedBefore ? "old" : "new"));
        for (uint32_t id = 0; id < tree->GetSize(); ++id)
            out.records.push_back(WideToUtf8(tree->GetResourcePath(id)));
        return out;
    }

    // Declared before m_root, whose initialiser reads it; members are initialised in the order of
    // their declaration.
    TempFolder m_folder{"prefetch_"};
    // Without the closing '/'.
    fs::path m_root{m_folder.Root().substr(0, m_folder.Root().size() - 1)};
    // Set by MakeTree, so it means something only after that call.
    bool m_bStreams = false;
};

TEST_F(FolderPrefetchWalk, ConcurrentWalkGivesWhatOneThreadGivesAtAnyDepthAndOrder)
{
    MakeTree();
    for (int32_t order : {0, 1})
        for (int32_t depth : {-1, 1, 2, 4})
        {
            SCOPED_TRACE("order " + std::to_string(order) + ", depth " + std::to_string(depth));
            // The walk on one thread is the reference for this depth and order.
            const Walked one = Walk(1, depth, order);
            // Keeps the comparisons below from passing on two nearly empty walks.
            ASSERT_GT(one.done.size(), 10u);
            for (uint32_t threads : {2u, 8u})
            {
                SCOPED_TRACE(threads);
                const Walked many = Walk(threads, depth, order);
                EXPECT_EQ(many.done, one.done);
                EXPECT_EQ(many.records, one.records);
                EXPECT_EQ(many.result, one.result);
            }
        }
    const Walked all = Walk(8);
    const auto has = [&](const std::string& rel)
    {
        // The '|' that ends the path in each line makes this match the whole path: "closed" does
        // not match the line of "closed/secret".
        const std::string path = (m_root / rel).string() + "|";
        return std::any_of(all.done.begin(), all.done.end(),
                           [&](const std::string& d) { return d.rfind(path, 0) == 0; });
    };
    EXPECT_TRUE(has("d4/s2/t1/f11"));
    EXPECT_TRUE(has("bad\xff\xfename/inner"));
    // The folder itself is handed over although its contents cannot be read.
    EXPECT_TRUE(has("closed"));
    EXPECT_FALSE(has("closed/secret"));
    EXPECT_FALSE(has("d0/up/d0")) << "a link is never entered";
    if (m_bStreams)
    {
        // A named stream appears as a path below its file.
        EXPECT_TRUE(has("d2/s0/t0/f0/note"));
        EXPECT_TRUE(has("wide/w7/other"));
    }
}

TEST_F(FolderPrefetchWalk, ConcurrentStopUnderEightThreadsLeavesAPrefix)
{
    MakeTree();
    const Walked all = Walk(1);
    for (size_t after : {size_t(1), size_t(40), size_t(250)})
    {
        SCOPED_TRACE(after);
        StopFlag stop;
        const Walked part = Walk(8, -1, 0, &stop, after);
        EXPECT_FALSE(part.result);
        // The walk may hand over more resources before it notices the stop, so the count is a
        // lower bound.
        ASSERT_GE(part.done.size(), after);
        // Shows that the stop took effect: d0 to d4 and wide alone hold 360 files, well over the
        // largest count of 250. It also keeps std::equal below from reading past the end of
        // all.done.
        ASSERT_LT(part.done.size(), all.done.size());
        EXPECT_TRUE(std::equal(part.done.begin(), part.done.end(), all.done.begin()));
    }
}

// Every listing taken through the tickets the listings carry, from the root
// down: the entries with their sizes are those of the folders, whatever the
// budget (1 byte: each listing holds one entry and the walker reads the
// rest).
TEST_F(FolderPrefetchWalk, ConcurrentListingsTakenThroughTheirTicketsAreTheFolders)
{
    MakeTree();
    std::set<std::string> expected;
    for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator();
         ++it)
    {
        // The status of the entry itself, so a link counts as neither a folder nor a regular file
        // and gets size 0.
        const fs::file_status s = it->symlink_status();
        const bool folder = fs::is_directory(s);
        const std::string rel = it->path().lexically_relative(m_root).string();
        const uintmax_t size = fs::is_regular_file(s) ? fs::file_size(it->path()) : 0;
        expected.insert(rel + (folder ? "/" : " " + std::to_string(size)));
        // The folder stays in the expected set but its contents do not, since the fault below
        // makes opening it fail for the prefetch.
        if (rel == "closed")
            it.disable_recursion_pending();
    }
    const std::string closed = (m_root / "closed").string() + "/";
    ScopedFileFault fault([&](FileOp op, std::string_view name)
                          { return op == FileOp::Open && name == closed ? EACCES : 0; });
    for (uint64_t budget : {uint64_t(1), uint64_t(2048), FolderPrefetch::kDefaultByteBudget})
        for (uint32_t threads : {1u, 8u})
        {
            SCOPED_TRACE(std::to_string(budget) + " bytes, " + std::to_string(threads));
            auto streams = std::make_shared<StreamSupport>();
            FolderPrefetch prefetch(threads, true, streams, budget);
            std::set<std::string> seen;
            // Folders still to be taken, each with its ticket. The last one added is taken first,
            // so tickets are not redeemed in the order they were requested.
            std::vector<std::pair<std::string, FolderPrefetch::TicketHold>> open;
            open.emplace_back("", prefetch.Request(m_root.string() + "/", -1));
            size_t withStreams = 0;
            while (!open.empty())
            {
                auto [rel, hold] = std::move(open.back());
                open.pop_back();
                std::unique_ptr<FolderPrefetch::Listing> listing = prefetch.Take(hold);
                // The injected fault is the only reason a folder here may fail to open.
                if (!listing->opened)
                {
                    EXPECT_EQ(rel, "closed/");
                    continue;
                }
                std::vector<FolderPrefetch::Entry> entries = std::move(listing->entries);
                // What the budget left out has to be read from the open folder by whoever took the
                // listing, and these entries come without a status, streams or a ticket.
                if (listing->rest)
                {
                    FolderEntry e;
                    while (listing->rest->Next(e))
                    {
                        FolderPrefetch::Entry& more = entries.emplace_back();
                        more.entry = e;
                        // Looked up relative to the folder the listing holds open, so the listing
                        // must stay alive during this loop.
                        ASSERT_TRUE(GetEntryStatus(listing->folder.Get(), e.name, more.status));
                        // What the file's enumerator asks itself.
                        std::vector<StreamInfo> named;
                        ListStreams((m_root / (rel + e.name)).string(), named);
                        withStreams += named.size();
                    }
                }
                for (FolderPrefetch::Entry& e : entries)
                {
                    const std::string path = rel + e.entry.name;
                    if (e.status.IsFolder())
                    {
                        seen.insert(path + "/");
                        // An entry listed ahead may already carry a ticket for its folder, which
                        // is then used; otherwise the folder is requested now.
                        open.emplace_back(path + "/",
                                          e.folder ? std::move(e.folder)
                                                   : prefetch.Request(
                                                         (m_root / path).string() + "/", -1));
                    }
                    else
                        seen.insert(path + " " +
                                    std::to_string(e.status.IsRegular() ? e.status.size : 0));
                    // Streams found ahead are counted here and those of the remaining entries in
                    // the loop above, so each file is counted once.
                    if (e.streams)
                        withStreams += e.streams->size();
                }
            }
            EXPECT_EQ(seen, expected);
            // MakeTree writes two streams, one on d2/s0/t0/f0 and one on wide/w7, and the count
            // must hold however the entries were split by the budget.
            EXPECT_EQ(withStreams, m_bStreams ? 2u : 0u);
        }
}

// The walk lets go of what it asked for: a stop, or a walk that ends early.
// Listings made and never taken, and the tickets of the folders below them,
// go with the pool.
TEST_F(FolderPrefetchWalk, ConcurrentListingsNobodyTakesGoWithThePool)
{
    MakeTree();
    for (uint32_t threads : {1u, 8u})
    {
        auto prefetch = std::make_unique<FolderPrefetch>(threads, threads == 1, nullptr);
        FolderPrefetch::TicketHold root = prefetch->Request(m_root.string() + "/", -1);
        // Never taken; the hold is kept past Shutdown on purpose.
        FolderPrefetch::TicketHold other = prefetch->Request((m_root / "wide").string() + "/", 3);
        std::unique_ptr<FolderPrefetch::Listing> listing = prefetch->Take(root);
        ASSERT_TRUE(listing->opened);
        // Half of the root's subfolders are taken, the others let go.
        size_t n = 0;
        // n counts only entries that carry a ticket, so the first, third, fifth and so on are
        // taken, and their listings are dropped at once.
        for (FolderPrefetch::Entry& e : listing->entries)
            if (e.folder && n++ % 2 == 0)
                prefetch->Take(e.folder);
        // Lets go of the tickets that were not taken while the pool is still running.
        listing.reset();
        prefetch->Shutdown();
        FolderPrefetch::TicketHold late = prefetch->Request((m_root / "d3").string() + "/", -1);
        std::unique_ptr<FolderPrefetch::Listing> d3 = prefetch->Take(late);
        ASSERT_TRUE(d3->opened) << "after the threads end the walker lists it";
        // The entries are still to be read from the folder, as no thread is left to list it ahead.
        ASSERT_TRUE(d3->rest);
        d3.reset();
        // The last untaken ticket goes before the pool itself is destroyed.
        other = FolderPrefetch::TicketHold();
        prefetch.reset();
    }
}
} // namespace
} // namespace concurrent_folder_prefetch_test
