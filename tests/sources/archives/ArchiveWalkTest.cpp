// The engine's walks entering archives: a search finds text that only an
// archived file holds, a copy lands below a folder named after the archive,
// folders inside an archive are recorded where they lie, and checksums of
// archived files are taken whole.
#include "ArchiveFixtures.h"

#include "kestrin/copy/CopyDataI.h"
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "tests/kestrin/CopyFixture.h"
#include "tests/kestrin/SearchOutcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
class ArchiveWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.Folder("src/sub/deeper");
        t.File("src/top.txt", "nothing to see");
        // Repeated, so that no archive keeps it as plain bytes.
        for (int i = 0; i < 50; ++i)
            m_text += "the word zanzibar lies here. ";
        t.File("src/sub/b.txt", m_text);
        t.File("src/sub/deeper/c.txt", "charlie");
        t.Folder("t");
    }
    void Pack(const std::string& archive, const std::string& type)
    {
        ASSERT_TRUE(
            SevenZip({"a", "-t" + type, t.Path("t/" + archive), "top.txt", "sub"}, t.Path("src")));
    }

    std::set<std::string> Rows(ResultStructure& result)
    {
        std::set<std::string> rows;
        WString path;
        for (uint32_t r = 1; r < result.GetResult(); ++r)
        {
            result.GetResourcePath(path, r);
            rows.insert(WideToUtf8(path));
        }
        return rows;
    }

    TempTree t;
    ArchiveEngine engine;
    std::string m_text;
};
} // namespace

TEST_F(ArchiveWalk, SearchFindsAWordThatOnlyAnArchivedFileHolds)
{
    Pack("a.zip", "zip");
    ASSERT_TRUE(SevenZip({"a", "-ttar", t.Path("b.tar"), "top.txt", "sub"}, t.Path("src")));
    ASSERT_TRUE(SevenZip({"a", "-tgzip", t.Path("t/b.tar.gz"), t.Path("b.tar")}));
    ResultStructure result;
    SpiderProcessor spider(nullptr);
    spider.SetStartPaths({Utf8ToWide(t.Path("t"))});
    engine.Scan(result, "zanzibar", spider);
    EXPECT_EQ(Rows(result),
              (std::set<std::string>{t.Path("t/a.zip/sub/b.txt"), t.Path("t/b.tar.gz/sub/b.txt")}));
}

// Archives walked by the search on several threads (each by the thread
// that lists it, in a folder walked by another): the rows, their order and
// scores and the records the rows need are those of the walk on one thread
// that records every item (the times of a compressed tar's items are those
// of their reading).
TEST_F(ArchiveWalk, ConcurrentSearchGivesTheRowsAndRecordsOfTheWalkOnOneThread)
{
    Pack("a.zip", "zip");
    Pack("c.7z", "7z");
    ASSERT_TRUE(SevenZip({"a", "-ttar", t.Path("b.tar"), "top.txt", "sub"}, t.Path("src")));
    ASSERT_TRUE(SevenZip({"a", "-tgzip", t.Path("t/b.tar.gz"), t.Path("b.tar")}));
    // An archive inside an archive, and archives deeper in the tree.
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("t/outer.zip"), t.Path("t/a.zip")}));
    t.Folder("t/deep/er");
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("t/deep/er/d.zip"), "sub"}, t.Path("src")));
    t.File("t/plain.txt", m_text);
    t.File("t/deep/other.txt", "zanzibar once");
    const SearchQuery queries[] = {
        {"zanzibar", false, false, 0, u"*"},
        {"", false, false, 0, u"*"},
    };
    for (const SearchQuery& q : queries)
    {
        SCOPED_TRACE(q.text);
        ArchiveEngine serialEngine;
        const SearchOutcome serial = RunSearch(serialEngine, t.Path("t"), q, 1, true);
        ASSERT_GT(serial.rows.size(), 5u);
        for (uint32_t threads : {1u, 4u})
        {
            ArchiveEngine engine;
            ExpectSerialOutcome(t.Path("t"), q, serial, engine, threads, false);
        }
    }
}

TEST_F(ArchiveWalk, FoldersInsideAnArchiveAreRecordedWhereTheyLie)
{
    Pack("a.7z", "7z");
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    engine.Walk(t.Path("t"), processor, tree.get());
    const std::set<std::string> paths = TreePaths(*tree);
    for (const char* rel : {"t/a.7z", "t/a.7z/sub", "t/a.7z/sub/deeper", "t/a.7z/top.txt",
                            "t/a.7z/sub/b.txt", "t/a.7z/sub/deeper/c.txt"})
        EXPECT_TRUE(paths.count(t.Path(rel))) << rel;
    // Never by its last name alone, right under the archive.
    EXPECT_FALSE(paths.count(t.Path("t/a.7z/deeper")));
}

// The archive itself is not copied as a file here ("<none>" reads nothing),
// so its items land below a folder named after it.
TEST_F(ArchiveWalk, CopyOfAnArchivesItemsLandsBelowAFolderNamedAfterIt)
{
    Pack("a.zip", "zip");
    t.Folder("dst");
    ScriptedCopy copy;
    copy.SetFolderFrom(Utf8ToWide(t.Path("t")));
    copy.SetFolderTo(Utf8ToWide(t.Path("dst")));
    engine.m_runner.m_filters.RegisterExtension(u"zip", GetFilterNone());
    ParamsHolder params;
    params.Add(&copy);
    SpiderProcessor spider(&params);
    spider.SetStartPaths({Utf8ToWide(t.Path("t"))});
    RecordingProcessor processor;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    engine.Walk(spider, processor, tree.get());
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")),
              (std::vector<std::string>{"a.zip/", "a.zip/sub/", "a.zip/sub/b.txt=" + m_text,
                                        "a.zip/sub/deeper/", "a.zip/sub/deeper/c.txt=charlie",
                                        "a.zip/top.txt=nothing to see"}));
}

// MD5 of an archived file equals that of the same bytes on the disk, and it
// counts as read whole.
TEST_F(ArchiveWalk, ChecksumsOfArchivedFilesAreTakenWhole)
{
    Pack("a.zip", "zip");
    t.File("t/loose.txt", m_text);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(4));
    RPMD5Sum md5;
    engine.Walk(t.Path("t"), md5, tree.get());
    uint32_t loose = cUIMax;
    uint32_t archived = cUIMax;
    for (uint32_t r = 0; r < tree->GetSize(); ++r)
    {
        const std::string path = WideToUtf8(tree->GetResourcePath(r));
        if (path == t.Path("t/loose.txt"))
            loose = r;
        else if (path == t.Path("t/a.zip/sub/b.txt"))
            archived = r;
    }
    ASSERT_NE(loose, cUIMax);
    ASSERT_NE(archived, cUIMax);
    auto digest = [&](uint32_t record)
    {
        const Index2FileBase::Block block = tree->GetBlock(u"MD5Sum");
        std::vector<uint32_t> words;
        for (uint32_t k = 0; k < 4; ++k)
            words.push_back(tree->GetWord(record, uint8_t(block.m_nStart + k)));
        return words;
    };
    EXPECT_EQ(digest(archived), digest(loose));
    EXPECT_NE(digest(archived), std::vector<uint32_t>(4, cMD5NoDigestWord));
}
