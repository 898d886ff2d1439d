// Duplicate files on a real folder, found as a duplicate job finds them:
// the walk that reads every file, and the walk that reads nothing followed
// by reading only what can still match, must keep the same groups; files
// that cannot be read whole, links and FIFOs never join one.
#include "tests/kestrin/TempFolder.h"

#include "base/ErrorPrompt.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/DuplicateContentReader.h"
#include "kestrin/facts/RPCRC32.h"
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Key = ResultStructure::DuplicateKey;
using Groups = std::set<std::set<std::string>>;

// Builds a folder on disk and runs the whole job on it: MakeTree writes the files, Faults makes
// some of them fail, and Find walks, reads and returns the groups as sets of names relative to the
// root.
class DuplicateFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>("kestrin_dupes_");
        m_root = m_folder->Root();
        m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_registry.RegisterFactory(u"*?file", &m_files);
        m_filters.RegisterExtension(u"*", GetFilterBits());
        m_filters.AddFilter(GetFilterNone()->Clone());
        // Checksums must see the bytes as stored. DuplicateContentReader is given this same
        // filter, so the setting holds for both ways of reading.
        static_cast<FilterBits*>(m_filters.GetBitsFilter())->SetTranscoding(false);
    }
    void TearDown() override { m_folder.reset(); }
    void Put(const std::string& rel, const std::string& content) { m_folder->Put(rel, content); }

    // A tree with duplicates, unreadable copies, links and a FIFO.
    void MakeTree()
    {
        std::string content(200000, 'x');
        for (size_t i = 0; i < content.size(); i += 7)
            content[i] = char('a' + i % 26);
        std::string other = content;
        other.back() = '!'; // same size and head, other content
        ASSERT_TRUE(MakeFolder(m_root + "sub"));
        Put("dup1", content);
        Put("sub/dup2", content);
        Put("same-size", other);
        Put("locked", content);
        Put("sub/cut", content);
        Put("cut2", content);
        Put("alone", "no other file has this size");
        Put("empty1", "");
        Put("sub/empty2", "");
        // A hard link is an ordinary file with the same content and joins the group, while the
        // symbolic links below must stay out.
        ASSERT_EQ(::link((m_root + "dup1").c_str(), (m_root + "sub/hard").c_str()), 0);
        ASSERT_EQ(::symlink((m_root + "dup1").c_str(), (m_root + "link").c_str()), 0);
        ASSERT_EQ(::symlink((m_root + "empty1").c_str(), (m_root + "link-to-empty").c_str()), 0);
        ASSERT_EQ(::mkfifo((m_root + "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((m_root + "sub/fifo2").c_str(), 0600), 0);
    }

    // "locked" does not open; "sub/cut" and "cut2" fail on their second read
    // (equal halves: only the mend keeps them apart), which the prompt
    // answers with Cancel. Reads are told apart by the last open, so
    // the faults need a single reading thread.
    std::unique_ptr<ScopedFileFault> Faults()
    {
        const std::string locked = m_root + "locked", cut = m_root + "sub/cut",
                          cut2 = m_root + "cut2";
        // The lambda runs after this call has returned, so it holds its own copies of the paths.
        return std::make_unique<ScopedFileFault>(
            [this, locked, cut, cut2](FileOp op, std::string_view name)
            {
                if (op == FileOp::Open)
                {
                    // Each open starts the count again: 0 for a cut file, -1 for others. For
                    // "cut2" the first read makes it 1 and passes, the second makes it 2 and
                    // returns EIO.
                    m_nCutReads = name == cut || name == cut2 ? 0 : -1;
                    return name == locked ? EACCES : 0;
                }
                if (op == FileOp::Read && m_nCutReads >= 0 && ++m_nCutReads == 2)
                    return EIO;
                return 0;
            });
    }

    // The duplicate job: every file read in the walk, or (threads > 0) a walk
    // that reads nothing and then only what can still match.
    Groups Find(Key key, unsigned threads)
    {
        const bool readAll = threads == 0;
        m_filters.m_nMode = readAll ? FiltersManager::ModeBytes : FiltersManager::ModeNone;
        RPTimeSize timeSize;
        RPSearchEnum search;
        search.SetQuery(std::string(), false, false, 0);
        std::vector<std::unique_ptr<IResourceProcessor>> digests;
        // One digest processor for each reading thread, and one even with threads == 0, because
        // digests[0] also takes part in the walk.
        for (unsigned t = 0; t < std::max(1u, threads); ++t)
            digests.emplace_back(key == Key::CRC32 ? static_cast<IResourceProcessor*>(new RPCRC32)
                                                   : new RPMD5Sum);
        ResourceProcessorComposite composite;
        composite.AddChild(&timeSize);
        composite.AddChild(&search);
        composite.AddChild(digests[0].get());

        ResultStructure result;
        // The block size is the sum over the children, so the tree can be made only after the last
        // AddChild.
        Index2FileBase* tree = CreateIndex2File(uint8_t(composite.GetBlockSize()));
        result.AddIndex2File(tree);
        search.SetResultHolder(&result);
        search.SetFlushPosition(result.GetResult());
        m_runner.Walk({Utf8ToWide(m_root)}, composite, tree);
        // Rows still held back by the search must be in result before candidates are selected or
        // groups formed.
        search.FlushResults();

        if (!readAll)
        {
            DuplicateContentReader reader(result, m_filters.GetBitsFilter(), nullptr, threads);
            std::vector<IResourceProcessor*> each;
            for (auto& d : digests)
                each.push_back(d.get());
            // Each step narrows the candidates: by size, then by the start of the content, then by
            // a digest of all of it. "same-size" passes the first two and falls out at the last.
            EXPECT_TRUE(reader.ReadContent(reader.SelectByHead(reader.SelectBySize()), each));
        }
        // first receives the row where each group begins; a group ends where the next begins, the
        // last one at GetResult(). With first = {0, 3} and 5 rows the groups are rows 0 to 2 and 3
        // to 4.
        std::vector<uint32_t> first;
        result.KeepDuplicateGroups(key, 2, &first);
        Groups groups;
        WString path;
        for (size_t g = 0; g < first.size(); ++g)
        {
            const uint32_t end = g + 1 < first.size() ? first[g + 1] : result.GetResult();
            std::set<std::string> names;
            for (uint32_t r = first[g]; r < end; ++r)
            {
                result.GetResourcePath(path, r);
                names.insert(WideToUtf8(path).substr(m_root.size()));
            }
            groups.insert(names);
        }
        return groups;
    }

    std::unique_ptr<TempFolder> m_folder;
    std::string m_root;
    // The factories are declared before m_runner, which is given their addresses, so they are
    // destroyed after it.
    ResourceEnumFolderFactory m_folders;
    ResourceEnumFileFactory m_files;
    WalkRunner m_runner;
    // Shorthands into m_runner, which must stay declared above them because members are
    // initialised in declaration order.
    ResourceEnumAbstractFactory& m_registry = m_runner.m_registry;
    FiltersManager& m_filters = m_runner.m_filters;
    // Reads since the last open of a cut file, or -1 while the last opened file is another one.
    int m_nCutReads = -1;
};

const Groups kExpected = {{"dup1", "sub/dup2", "sub/hard"}, {"empty1", "sub/empty2"}};
} // namespace

TEST_F(DuplicateFiles, OnlyWholeContentGroups)
{
    MakeTree();
    for (Key key : {Key::MD5, Key::CRC32})
        for (unsigned threads : {0u, 1u})
        {
            SCOPED_TRACE(int(key) * 10 + int(threads));
            ScriptedErrorPrompt prompt{IDCANCEL, IDCANCEL, IDCANCEL};
            ScopedErrorPrompt installed(&prompt);
            auto faults = Faults();
            EXPECT_EQ(Find(key, threads), kExpected);
            // "locked" adds no request: a failed open is not put to the prompt.
            EXPECT_EQ(prompt.GetRequestCount(), 2u) << "each cut file asked once";
        }
}

TEST_F(DuplicateFiles, ConcurrentReadingKeepsTheGroups)
{
    MakeTree();
    // No faults are installed here, as they allow a single reading thread, so these three would
    // read as good copies of "dup1" and join its group.
    ASSERT_EQ(::unlink((m_root + "locked").c_str()), 0);
    ASSERT_EQ(::unlink((m_root + "sub/cut").c_str()), 0);
    ASSERT_EQ(::unlink((m_root + "cut2").c_str()), 0);
    // More candidates than threads, in several size classes.
    for (int i = 0; i < 40; ++i)
        Put("many" + std::to_string(i), std::string(5000 + i % 5, char('a' + i % 3)));
    // Size depends on i % 5 and letter on i % 3, so files match when i is equal modulo 15. The 40
    // files form 15 groups of two or three, such as many0, many15 and many30, or many14 and
    // many29.
    Groups expected = kExpected;
    for (int size = 0; size < 5; ++size)
        for (int letter = 0; letter < 3; ++letter)
        {
            std::set<std::string> g;
            for (int i = 0; i < 40; ++i)
                if (i % 5 == size && i % 3 == letter)
                    g.insert("many" + std::to_string(i));
            expected.insert(g);
        }
    for (Key key : {Key::MD5, Key::CRC32})
    {
        const Groups once = Find(key, 0);
        EXPECT_EQ(once, expected);
        for (unsigned threads : {1u, 3u, 8u})
            EXPECT_EQ(Find(key, threads), once) << threads;
    }
}
