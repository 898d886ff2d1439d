// The walk over real folders made by the tests: enumerators, streams and the
// resource tree together, as a search job runs them.
#include "tests/kestrin/FakeTree.h"
#include "tests/kestrin/RecordingProcessor.h"

#include "base/ErrorPrompt.h"
#include "base/FileOperations.h"
#include "base/OperationProgress.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFileList.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Builds small trees in a temporary folder on the real file system, walks them and compares what
// the processor was handed with what was put on disk. SetUp connects the folder and file
// enumerators and the text filters to the runner; a test then fills the folder with Dir and Put
// and calls Walk, which flattens the recorded hand-overs into a map from relative path to text.
// Tree, processor and result are replaced by the next Walk, so a test reads them before walking
// again. Attributes pile up over the walks of one test.
class FileSystemWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = ::testing::TempDir() + "kestrin_fs_" + info->name() + "/";
        Remove(m_root);
        // A fatal failure here makes the test framework skip the test body, so no test walks a
        // root that was not made.
        ASSERT_TRUE(MakeFolder(m_root));
        m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_registry.RegisterFactory(u"*?file", &m_files);
        m_filters.RegisterExtension(u"*", GetFilterBits());
        m_filters.RegisterExtension(u"html", GetFilterHtml());
        m_filters.AddFilter(GetFilterNone()->Clone());
    }
    void TearDown() override { Remove(m_root); }

    static void Remove(const std::string& path)
    {
        DeleteItem(Utf8ToWide(path), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, nullptr);
    }

    // ASSERT leaves only this helper: after a failure the test body runs on, already marked as
    // failed.
    void Dir(const std::string& rel) { ASSERT_TRUE(MakeFolder(m_root + rel)) << rel; }
    void Put(const std::string& rel, const std::string& content)
    {
        FileHandle fd(OpenFileForWrite(m_root + rel, OpenMode::CreateAlways));
        ASSERT_TRUE(fd.IsValid()) << rel;
        // A short write fails the test as well; for empty content the expected count is 0.
        ASSERT_EQ(WriteAt(fd.Get(), content.data(), content.size(), 0), int64_t(content.size()));
    }

    // Walks the start paths (relative to the root) and answers, for every
    // resource handed over once, its path relative to the root and its text.
    std::map<std::string, std::string> Walk(std::vector<std::string> starts, int32_t depth = -1,
                                            bool iterative = true)
    {
        // The record ids in m_done index this tree, so tree and processor are renewed together.
        // Ids kept from an earlier walk mean nothing in the new tree.
        m_tree.reset(CreateIndex2File(1));
        m_processorOwner = std::make_unique<RecordingProcessor>();
        m_processor = m_processorOwner.get();
        m_runner.m_bIterative = iterative;
        std::vector<WString> paths;
        for (const auto& s : starts)
            paths.push_back(Utf8ToWide(m_root + s));
        // Depth -1 walks the whole tree; depth 1 hands over the entries of the start folder
        // without listing the folders among them.
        m_result = m_runner.Walk(paths, *m_processor, m_tree.get(), 0, depth);
        std::map<std::string, std::string> seen;
        for (const auto& d : m_processor->m_done)
        {
            const std::string path = WideToUtf8(m_tree->GetResourcePath(d.record));
            // The comparison leaves out the root's closing '/', so the start folder's own path
            // passes too.
            EXPECT_EQ(path.compare(0, m_root.size() - 1, m_root, 0, m_root.size() - 1), 0) << path;
            // With the root "/t/r/" the path "/t/r/a" gives "a". The path "/t/r" is one character
            // shorter than the root and gives "", where substr(5) on its four characters would
            // throw.
            const std::string rel = path.size() >= m_root.size() ? path.substr(m_root.size()) : "";
            // A resource may come again with recordedBefore set, and its text is then added to the
            // same key. Coming twice as new is an error. The check has to stand before seen[rel],
            // which creates the key even for empty text.
            if (!d.recordedBefore)
            {
                EXPECT_EQ(seen.count(rel), 0u) << "handed over twice as new: " << rel;
            }
            seen[rel] += d.data;
            m_attributes[rel] = d.attributes;
        }
        return seen;
    }

    // Ends in '/', so relative names are appended as they are; Walk counts on that when it cuts
    // the root off.
    std::string m_root;
    // The registry is given pointers to both factories. They are declared before m_runner and so
    // are destroyed after it.
    ResourceEnumFolderFactory m_folders;
    ResourceEnumFileFactory m_files;
    WalkRunner m_runner;
    // Refers into m_runner, like m_filters below, and must therefore be declared after it.
    ResourceEnumAbstractFactory& m_registry = m_runner.m_registry;
    FiltersManager& m_filters = m_runner.m_filters;
    std::unique_ptr<Index2FileBase> m_tree;
    // Points into m_processorOwner and is good until the next Walk.
    RecordingProcessor* m_processor = nullptr;
    std::unique_ptr<RecordingProcessor> m_processorOwner;
    // Not cleared by Walk: an entry may stem from an earlier walk of the same test, and a later
    // hand-over of the same path overwrites it.
    std::map<std::string, DWORD> m_attributes;
    bool m_result = false;
};

using Seen = std::map<std::string, std::string>;
} // namespace

TEST_F(FileSystemWalk, EveryPathAndTextComesBackExactly)
{
    Dir("sub");
    Dir("sub/deeper");
    Put("a.txt", "alpha");
    // Backslash and colon are ordinary characters in a name here; neither may split the path or be
    // taken for the start of a stream name.
    Put("sub/b\\c:d.txt", "backslash and colon");
    Put("sub/new\nline", "newline");
    // The bytes ff and fe occur in no valid UTF-8, so this name has to survive the way to a wide
    // string and back.
    Put("sub/bad\xff\xfe"
        "name",
        "invalid utf-8");
    Put("sub/deeper/page.html", "<p>Hi <b>there</b></p>");
    Put("sub/deeper/empty", "");
    Put(".hidden", "h");
    // The start folder has no entry of its own; folders below it have one, with empty text.
    const Seen expected = {
        {"a.txt", "alpha"},
        {"sub", ""},
        {"sub/b\\c:d.txt", "backslash and colon"},
        {"sub/new\nline", "newline"},
        {"sub/bad\xff\xfe"
         "name",
         "invalid utf-8"},
        {"sub/deeper", ""},
        {"sub/deeper/page.html", "Hi there"},
        {"sub/deeper/empty", ""},
        {".hidden", "h"},
    };
    // Both ways of walking must give the same map.
    for (bool iterative : {true, false})
    {
        SCOPED_TRACE(iterative);
        EXPECT_EQ(Walk({""}, -1, iterative), expected);
        EXPECT_TRUE(m_result);
        EXPECT_EQ(m_attributes["sub"] & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(m_attributes[".hidden"] & FILE_ATTRIBUTE_HIDDEN);
    }
    // Depth 1: the folder is recorded, not listed.
    EXPECT_EQ(Walk({""}, 1), (Seen{{"a.txt", "alpha"}, {"sub", ""}, {".hidden", "h"}}));
}

// A walk that reads on its own thread opens each regular file as it lists
// it and takes the file's find data from the open file. Whatever the file
// filter lets through (every file; a mask that passes few, so that most
// files opened are never read; a size window), every resource, its text,
// its order and its find data are those of the listing by name (which an
// installed fault hook, doing nothing here, selects): no file is read
// through another's descriptor, links and FIFOs are still never opened.
TEST_F(FileSystemWalk, FilesOpenedAsListedGiveWhatAListingByNameGives)
{
    Dir("sub");
    for (int i = 0; i < 40; ++i)
    {
        // Odd numbers go to "sub", multiples of 7 get ".txt": 14 gives "f14.txt", 7 gives
        // "sub/f7.txt", 3 gives "sub/f3.dat".
        const std::string name =
            (i % 2 ? "sub/f" : "f") + std::to_string(i) + (i % 7 == 0 ? ".txt" : ".dat");
        // The length is (i % 5) * 3 letters plus the digits of i: 1 byte for 0, 8 for 12, 14 for
        // 14. The size window of 3 to 9 below thus takes the numbered files with remainder 1 or 2
        // (4, 5, 7 or 8 bytes), and none lies right on a limit.
        Put(name, std::string(size_t(i % 5) * 3, char('a' + i % 26)) + std::to_string(i));
        if (i % 4 == 0)
        {
            ASSERT_EQ(chmod((m_root + name).c_str(), 0444), 0);
        }
    }
    Put("sub/empty.txt", "");
    Put(".hidden.txt", "h");
    Put("page.html", "<p>Hi <b>there</b></p>");
    // Links and FIFO are named ".txt" so that the mask "*.txt" does not drop them by name.
    ASSERT_EQ(symlink("f0.txt", (m_root + "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", (m_root + "sub/dangling.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((m_root + "sub/fifo.txt").c_str(), 0600), 0);
    // Named streams, listed through the file opened ahead (where the file
    // system keeps them).
    const bool streams = WriteStream(m_root + "sub/f3.dat", "note.txt", "stream text");

    struct Case
    {
        const char* name;
        void (*criteria)(CFileFilterInfo&);
    };
    const Case cases[] = {
        {"a mask that passes few", [](CFileFilterInfo& f) { f.m_strMask = u"*.txt"; }},
        {"a size window", [](CFileFilterInfo& f) { f.m_nMinSize = 3, f.m_nMaxSize = 9; }},
        {"every file", [](CFileFilterInfo&) {}},
    };
    // Reads m_done directly, since the map from Walk would sort the rows and merge repeated
    // hand-overs, hiding a change of order.
    auto snapshot = [&]
    {
        Walk({""});
        std::vector<std::string> rows;
        for (const auto& d : m_processor->m_done)
        {
            const WIN32_FIND_DATAW& fd = d.findData;
            rows.push_back(
                WideToUtf8(m_tree->GetResourcePath(d.record)) + " [" + d.data + "] " +
                std::to_string(fd.dwFileAttributes) + " " + std::to_string(fd.nFileSizeLow) + " " +
                std::to_string(fd.ftLastWriteTime.dwLowDateTime) + " " +
                std::to_string(fd.ftCreationTime.dwLowDateTime) + " " + WideToUtf8(fd.cFileName));
        }
        return rows;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so that no limit of the case before carries over.
        CFileFilterInfo criteria;
        c.criteria(criteria);
        m_runner.SetFileCriteria(criteria);
        // Has to run with no hook installed, because a hook alone switches the walk to listing by
        // name. The block below removes its hook before the next case starts.
        const std::vector<std::string> opened = snapshot();
        std::vector<std::string> byName;
        {
            ScopedFileFault listedByName([](FileOp, std::string_view) { return 0; });
            byName = snapshot();
        }
        EXPECT_EQ(opened, byName);
        // Two empty lists would be equal too; this makes sure the comparison had rows to compare.
        EXPECT_GE(opened.size(), 5u);
    }
    if (streams)
    {
        EXPECT_EQ(m_attributes.count("sub/f3.dat/note.txt"), 1u);
    }
    // The last walk, of every file, lists the link and the FIFO as such.
    EXPECT_EQ(m_attributes["sub/fifo.txt"] & FILE_ATTRIBUTE_DEVICE, FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(m_attributes["link.txt"] & FILE_ATTRIBUTE_REPARSE_POINT,
              FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(FileSystemWalk, LinksFifosAndLoopsAreListedNeverEntered)
{
    Dir("d");
    Put("d/f.txt", "data");
    // Followed, this link would lead back to the root and round again, and the next one into the
    // whole file system.
    ASSERT_EQ(symlink("..", (m_root + "d/up").c_str()), 0);
    ASSERT_EQ(symlink("/", (m_root + "d/root").c_str()), 0);
    ASSERT_EQ(symlink("f.txt", (m_root + "d/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", (m_root + "d/dangling").c_str()), 0);
    // Opening a FIFO for reading blocks while nobody writes to it, so a walk that opened this one
    // would hang.
    ASSERT_EQ(mkfifo((m_root + "d/fifo").c_str(), 0600), 0);
    const Seen seen = Walk({""});
    const Seen expected = {{"d", ""},          {"d/f.txt", "data"}, {"d/up", ""},  {"d/root", ""},
                           {"d/link.txt", ""}, {"d/dangling", ""},  {"d/fifo", ""}};
    // The maps must match exactly, so a single entry found beneath a link fails the test.
    EXPECT_EQ(seen, expected);
    for (const char* link : {"d/up", "d/root", "d/link.txt", "d/dangling"})
        EXPECT_TRUE(m_attributes[link] & FILE_ATTRIBUTE_REPARSE_POINT) << link;
    EXPECT_TRUE(m_attributes["d/fifo"] & FILE_ATTRIBUTE_DEVICE);
}

TEST_F(FileSystemWalk, StreamsAreResourcesOfTheirFile)
{
    Put("f.txt", "main");
    // The first write finds out whether the file system takes streams; after it succeeds, the
    // second may be asserted.
    if (!WriteStream(m_root + "f.txt", "comment", "stream text"))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_TRUE(WriteStream(m_root + "f.txt", "b.html", "<i>x</i>y"));
    const Seen seen = Walk({""});
    // A stream is filtered by the extension of its own name: "b.html" loses its tags and gives
    // "xy", although its file is a ".txt".
    EXPECT_EQ(seen,
              (Seen{{"f.txt", "main"}, {"f.txt/comment", "stream text"}, {"f.txt/b.html", "xy"}}));
    EXPECT_TRUE(m_attributes["f.txt/comment"] & FILE_ATTRIBUTE_STREAM_ITEM);
    EXPECT_FALSE(m_attributes["f.txt"] & FILE_ATTRIBUTE_STREAM_ITEM);

    // A file as the start path lists its own content first, by the empty name.
    const Seen direct = Walk({"f.txt"});
    EXPECT_EQ(direct,
              (Seen{{"f.txt/", "main"}, {"f.txt/comment", "stream text"}, {"f.txt/b.html", "xy"}}));
    ASSERT_GE(m_processor->m_done.size(), 1u);
    EXPECT_EQ(m_tree->GetResourceNameText(m_processor->m_done[0].record), u"");

    // A walk that wants no named streams, on one thread and on several.
    m_runner.m_bWithStreams = false;
    // Both streams are still on disk, so their absence comes from the switch alone.
    for (uint32_t threads : {1u, 4u})
    {
        m_runner.m_nReadThreads = threads;
        EXPECT_EQ(Walk({""}), (Seen{{"f.txt", "main"}})) << threads;
    }
}

TEST_F(FileSystemWalk, UnreadableFolderAndFileDoNotStopTheWalk)
{
    Dir("closed");
    Put("closed/secret", "s");
    Dir("open");
    Put("open/a", "A");
    Put("open/bad", "never read");
    ScriptedErrorPrompt prompt{IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    // The closing '/' is needed: the hook compares whole names, and folders are opened with it.
    const std::string closed = m_root + "closed/";
    const std::string bad = m_root + "open/bad";
    // The refusal comes from the hook and not from mode bits, which would not hold back a test run
    // as root.
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            if (op == FileOp::Open && (name == closed || name == bad))
                return EACCES;
            return 0;
        });
    const Seen seen = Walk({""});
    // What cannot be opened is still recorded, with empty text; only "closed/secret" is missing,
    // as its folder was never listed.
    EXPECT_EQ(seen, (Seen{{"closed", ""}, {"open", ""}, {"open/a", "A"}, {"open/bad", ""}}));
    EXPECT_EQ(prompt.GetRequestCount(), 0u) << "a file that does not open asks nothing";
}

// An empty folder is walked, not failed: a listing of it reaches its owner,
// which otherwise kept showing the folder listed before.
TEST_F(FileSystemWalk, AnEmptyFolderIsWalkedNotFailed)
{
    Dir("empty");
    for (const bool iterative : {true, false})
    {
        // The map is empty whether the walk went well or not, so m_result is what tells the two
        // apart.
        EXPECT_EQ(Walk({"empty/"}, -1, iterative), Seen{});
        EXPECT_TRUE(m_result) << "iterative " << iterative;
        EXPECT_EQ(Walk({"empty/"}, 1, iterative), Seen{});
        EXPECT_TRUE(m_result) << "one level, iterative " << iterative;
    }
}

// A file system that says it keeps no user attributes is asked once per
// walk; a refusal for one file says nothing of the others.
TEST_F(FileSystemWalk, StreamsAreNotAskedWhereTheFileSystemHasNone)
{
    Dir("sub");
    Put("a", "A");
    Put("b", "B");
    Put("sub/c", "C");
    Put("sub/d", "D");
    const Seen all{{"a", "A"}, {"b", "B"}, {"sub", ""}, {"sub/c", "C"}, {"sub/d", "D"}};
    // There are four files: an error that speaks for the whole file system is met once, while a
    // refusal or a normal answer leads to four questions. As the cases follow one another, the
    // counts also show that nothing learned in one walk is kept for the next.
    const struct
    {
        int error;
        int asked;
    } cases[] = {{EOPNOTSUPP, 1}, {ENOTSUP, 1}, {EACCES, 4}, {0, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        int asked = 0;
        ScopedFileFault fault(
            [&](FileOp op, std::string_view)
            {
                if (op != FileOp::ListStreams)
                    return 0;
                ++asked;
                return c.error;
            });
        EXPECT_EQ(Walk({""}), all);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(FileSystemWalk, ReadErrorAsksRetryOrCancel)
{
    Put("f", std::string(200000, 'x'));
    // Only the first read fails; the hook counts down to 0 and then lets reads through.
    int failures = 1;
    ScopedFileFault fault(
        [&](FileOp op, std::string_view)
        {
            if (op == FileOp::Read && failures > 0)
                return --failures, EIO;
            return 0;
        });
    {
        ScriptedErrorPrompt prompt{IDRETRY};
        ScopedErrorPrompt installed(&prompt);
        // The full text must come back once, with nothing lost or doubled around the repeated
        // read.
        EXPECT_EQ(Walk({""}).at("f"), std::string(200000, 'x')) << "Retry reads again";
        ASSERT_EQ(prompt.GetRequestCount(), 1u);
        const auto request = prompt.GetRequests()[0];
        EXPECT_EQ(request.type, MB_RETRYCANCEL | MB_ICONERROR);
        // MB_RETRYCANCEL is 5 and MB_ICONERROR is 16, together 21.
        EXPECT_EQ(request.type, 21u);
        EXPECT_EQ(request.code, EIO);
    }
    {
        // The walk above used up the failure. After this one, further reads would succeed, so the
        // empty text shows that Cancel really ends the reading; at() also requires that the file
        // was handed over.
        failures = 1;
        ScriptedErrorPrompt prompt{IDCANCEL};
        ScopedErrorPrompt installed(&prompt);
        EXPECT_EQ(Walk({""}).at("f"), "") << "Cancel gives the file up";
        EXPECT_EQ(prompt.GetRequestCount(), 1u) << "and asks only once";
    }
}

TEST_F(FileSystemWalk, TreeDeeperThanPathMax)
{
    const std::string part(200, 'p');
    std::string rel;
    // Ten names of 201 characters and fifteen of 202, each with its '/', make 5065 characters,
    // beyond the 4096 of PATH_MAX, while each name stays below the limit of 255 for one name.
    for (int level = 0; level < 25; ++level)
    {
        rel += part + std::to_string(level) + "/";
        Dir(rel);
    }
    ASSERT_GT(m_root.size() + rel.size(), size_t(PATH_MAX));
    Put(rel + "bottom.txt", "deep");
    const Seen seen = Walk({""});
    // 25 folders and the one file.
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_EQ(seen.at(rel + "bottom.txt"), "deep");
}

TEST_F(FileSystemWalk, BindMountLoopIsNotListedTwice)
{
    Dir("top");
    Dir("top/inner");
    Put("top/f", "x");
    const std::string top = m_root + "top";
    const std::string inner = m_root + "top/inner";
    // Output still buffered at the fork would be written by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Mounts are made private before the bind mount, as a shared one would spread to the parent's
    // namespace. The child leaves by _exit, so it never reaches TearDown, which would delete the
    // folder under the parent.
    if (child == 0)
    {
        // A private mount namespace: the loop exists only in this process.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(top.c_str(), inner.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        // Failed expectations inside Walk stay in the child; the parent learns of the outcome only
        // through the exit code.
        const Seen seen = Walk({"top"});
        // inner shows top again: it is recorded, and its copy of top is not
        // listed (it is the folder being walked).
        const bool ok = seen.count("top/inner") == 1 && seen.count("top/f") == 1 &&
                        seen.count("top/inner/f") == 0 && seen.size() == 2;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code and fails here, before the code is looked at.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileSystemWalk, ArchivesOpenThroughTheirExtension)
{
    // An archive source registered for "zip" lists what is inside; the
    // archive file's own bytes are filtered as well.
    const FakeNode inside = Folder(u"archive", {File(u"inner.txt", "I")});
    FakeEnumFactory archives(&inside);
    m_registry.RegisterFactory(u"zip", &archives);
    // Capitals on purpose: the factory is registered as "zip" and must be found for "ZIP" too.
    Put("A.ZIP", "zipdata");
    Put("b.zip", "more");
    const Seen seen = Walk({""});
    EXPECT_EQ(seen, (Seen{{"A.ZIP", "zipdata"},
                          {"A.ZIP/inner.txt", "I"},
                          {"b.zip", "more"},
                          {"b.zip/inner.txt", "I"}}));
}

TEST_F(FileSystemWalk, FileListResolvesEntriesAndStreams)
{
    Put("a.txt", "A");
    // A real file whose name looks like stream "c" of file "b". The list must resolve it as the
    // file, yet take "a.txt:note" as a stream.
    Put("b:c", "plain colon name");
    const bool streams = WriteStream(m_root + "a.txt", "note", "N");
    auto* list =
        static_cast<ResourceEnumFileList*>(ResourceEnumFileListFactory::GetInstance().Create());
    // The missing entry adds no text and must not make the walk fail.
    list->m_vecPaths = {Utf8ToWide(m_root + "a.txt"), Utf8ToWide(m_root + "missing"),
                        Utf8ToWide(m_root + "b:c")};
    if (streams)
        list->m_vecPaths.push_back(Utf8ToWide(m_root + "a.txt:note"));
    list->m_pFiltersManager = &m_filters;
    list->m_pResourceEnumAbstractFactory = &m_registry;
    m_tree.reset(CreateIndex2File(1));
    // The spider takes ownership; p stays usable for the checks because the spider lives to the
    // end of the test.
    auto* p = new RecordingProcessor;
    SpiderProcessor spider(nullptr);
    spider.AdoptProcessor(std::unique_ptr<IResourceProcessor>(p));
    spider.m_pFiltersManager = &m_filters;
    spider.m_pResourceEnumAbstractFactory = &m_registry;
    spider.SetIndex2File(m_tree.get());
    ASSERT_TRUE(spider.WalkIterative(list));
    std::vector<std::string> texts;
    for (const auto& d : p->m_done)
        if (d.recordedBefore)
            texts.push_back(d.data);
    std::vector<std::string> expected = {"A", "plain colon name"};
    if (streams)
        expected.push_back("N");
    // Compared as a list, so the texts must also come in the order of m_vecPaths.
    EXPECT_EQ(texts, expected);
}
