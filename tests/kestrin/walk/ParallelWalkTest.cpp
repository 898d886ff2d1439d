// The search walk on threads that each list folders and read their files
// (ParallelWalk): the rows, their scores, their order before and after
// ranking and the records left in the tree are those of the walk on one
// thread that records everything (restricted to the rows and their folders),
// for any thread count; the files found are those ripgrep finds.
#include "tests/kestrin/DiskEngine.h"

#include "base/OperationProgress.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/RPSizeCollector.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct Query
{
    const char* text;
    bool matchCase;
    bool wholeWord;
    uint32_t mode;
    const char16_t* mask;
};

struct Outcome
{
    std::vector<std::string> rows;   // path and rank keys, in row order after the walk
    std::vector<std::string> ranked; // the same after ranking
    std::vector<std::string> words;  // the rows' find-data words, but for the access time
    std::vector<std::string> records; // the tree's records (by id) that rows need
    size_t treeSize = 0;
};

std::string RowText(ResultStructure& holder, uint32_t r)
{
    WString p;
    holder.GetResourcePath(p, r);
    std::ostringstream row;
    row << WideToUtf8(p) << ' ' << holder.GetExtraKey(r) << ' ' << holder.GetK(r) << ' '
        << holder.GetProb(r);
    return row.str();
}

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

    // Serial: the walk that records everything (a processor that needs every
    // record), on one thread.
    Outcome Search(const Query& q, uint32_t threads, bool serial)
    {
        DiskEngine engine;
        WalkRunner& runner = engine.m_runner;
        runner.m_nReadThreads = threads;
        CFileFilterInfo criteria;
        criteria.m_strMask = q.mask;
        runner.SetFileCriteria(criteria);
        ResultStructure holder;
        RPSearchEnum search;
        RPTimeSize times;
        RPSizeCollector collector;
        search.SetQuery(q.text, q.matchCase, q.wholeWord, q.mode);
        ResourceProcessorComposite composite;
        composite.AddChild(&times);
        composite.AddChild(&search);
        if (serial)
            composite.AddChild(&collector);
        EXPECT_EQ(composite.GetRecordNeed(), serial ? IResourceProcessor::RecordNeed::Every
                                                    : IResourceProcessor::RecordNeed::Kept);
        Index2FileBase* tree = CreateIndex2File(uint8_t(composite.GetBlockSize()));
        holder.AddIndex2File(tree);
        search.SetResultHolder(&holder);
        search.SetFlushPosition(holder.GetResult());
        runner.RunSpider(*Spider(), composite, tree);
        search.FlushResults();

        Outcome out;
        out.treeSize = tree->GetSize();
        std::set<uint32_t> needed;
        const Index2FileBase::Block block = tree->GetBlock(kBlockTimeSize);
        for (uint32_t r = 1; r < holder.GetResult(); ++r)
        {
            out.rows.push_back(RowText(holder, r));
            // Reading a file may change its access time.
            std::ostringstream words;
            for (uint32_t k = 0; k < block.m_nLen; ++k)
                if (k != TimeSizeWord::LastAccessLow && k != TimeSizeWord::LastAccessLow + 1)
                    words << ' ' << tree->GetWord(holder.GetResourceId(r), uint8_t(block.m_nStart + k));
            out.words.push_back(words.str());
            for (uint32_t id = holder.GetResourceId(r); id != cUIMax; id = tree->GetParent(id))
                needed.insert(id);
        }
        holder.SortByRank();
        for (uint32_t r = 1; r < holder.GetResult(); ++r)
            out.ranked.push_back(RowText(holder, r));
        for (uint32_t id = 0; id < tree->GetSize(); ++id)
            if (needed.count(id) || tree->GetParent(id) == cUIMax)
                out.records.push_back(WideToUtf8(tree->GetResourcePath(id)));
        return out;
    }

    SpiderProcessor* Spider()
    {
        m_spider = std::make_unique<SpiderProcessor>(nullptr);
        m_spider->SetStartPaths({Utf8ToWide(t.Root() + "/")});
        return m_spider.get();
    }

    TempTree t;
    std::unique_ptr<SpiderProcessor> m_spider;
};
} // namespace

TEST_F(ParallelSearch, ConcurrentRowsOrderAndRecordsOfTheWalkOnOneThread)
{
    MakeTree();
    const bool streams = t.Stream("a2/b1/f3.txt", "note", "a needle in a stream") &&
                         t.Stream("a2/b1/f3.txt", "other", "hay") &&
                         t.Stream("a3", "folder", "needle on a folder");
    const Query queries[] = {
        {"needle", false, false, 0, u"*"},
        {"Needle", true, false, 0, u"*"},
        {"needle", false, true, 0, u"*"},
        {"nee[d]le+s?", false, false, 1, u"*"},
        {"zebra", false, false, 0, u"*"},
        {"", false, false, 0, u"*"},
        {"", false, false, 0, u"*.log"},
        {"needle", false, false, 0, u"f*.txt"},
    };
    for (const Query& q : queries)
    {
        SCOPED_TRACE(testing::Message() << "'" << q.text << "' mode " << q.mode << " mask "
                                        << WideToUtf8(q.mask));
        const Outcome serial = Search(q, 1, true);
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
        for (uint32_t threads : {1u, 3u, 8u})
        {
            SCOPED_TRACE(threads);
            const Outcome shared = Search(q, threads, false);
            EXPECT_EQ(shared.rows, serial.rows);
            EXPECT_EQ(shared.ranked, serial.ranked);
            EXPECT_EQ(shared.words, serial.words);
            EXPECT_EQ(shared.records, serial.records);
            // Nothing else is recorded.
            EXPECT_EQ(shared.treeSize, shared.records.size());
        }
    }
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
        const Outcome found = Search({"kestrel", false, false, 0, u"*"}, threads, false);
        std::set<std::string> paths;
        for (const std::string& row : found.rows)
            paths.insert(row.substr(0, row.find(' ')));
        EXPECT_EQ(paths, expected);
    }
}
