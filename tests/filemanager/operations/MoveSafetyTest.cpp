// Copy, move and delete jobs against a disk that fails or changes under
// them: nothing the user chose to keep may be lost, and nothing outside the
// chosen items may be touched.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "tests/support/FileSizeLimit.h"

#include <atomic>
#include <map>

namespace
{
class MoveSafety : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDiskEngine(); }

    CCopyInfo* Run(std::vector<std::string> paths, const std::string& to, bool copy)
    {
        CopyJobRequest request;
        request.destination = Utf8ToWide(to);
        request.copy = copy;
        for (const std::string& path : paths)
            request.plainPaths.push_back(Utf8ToWide(path));
        const uint64_t id = StartCopyPaths(m_jobs.jobs, request);
        EXPECT_TRUE(m_jobs.Wait(id));
        return m_jobs.StartInfo<CCopyInfo>(id);
    }

    CDeleteInfo* Delete(ListedFolder& listed, const SelectedBlocks& blocks)
    {
        const uint64_t id = StartDelete(m_jobs.jobs, listed.model, blocks, nullptr);
        EXPECT_TRUE(m_jobs.Wait(id));
        return m_jobs.StartInfo<CDeleteInfo>(id);
    }

    // Every file of the map is whole at its source or at the target (with
    // keptSources: at its source), and the target holds only whole files.
    void ExpectNothingLost(const std::map<std::string, std::string>& files,
                           const std::string& source, const std::string& target, bool keptSources,
                           size_t& copied)
    {
        copied = 0;
        for (const auto& [name, content] : files)
        {
            const bool there = std::filesystem::exists(source + "/" + name);
            const bool here = std::filesystem::exists(target + "/" + name);
            if (keptSources)
            {
                EXPECT_TRUE(there) << name;
            }
            else
            {
                EXPECT_NE(there, here) << name;
            }
            EXPECT_TRUE(!there || ReadAll(source + "/" + name) == content) << name << " changed";
            EXPECT_TRUE(!here || ReadAll(target + "/" + name) == content) << name << " is partial";
            copied += here;
        }
        for (const auto& entry : std::filesystem::directory_iterator(target))
            EXPECT_TRUE(files.count(entry.path().filename().string()))
                << "left behind: " << entry.path();
    }

    TempTree m_tree;
    OperationJobs m_jobs;
};

// A disk that fills up midway, as the seam's ENOSPC and as the kernel's own
// file-size limit; the user either ignores each failure or aborts at once.
TEST_F(MoveSafety, MoveOntoAFullTargetLosesNothing)
{
    const struct
    {
        const char* what;
        bool seam; // ENOSPC through the seam, else a real EFBIG from the kernel
        int answer;
    } cases[] = {
        {"no space, ignore each", true, IDIGNORE},
        {"no space, abort", true, IDABORT},
        {"file too large, ignore each", false, IDIGNORE},
        {"file too large, abort", false, IDABORT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_tree.Path("s"));
        std::filesystem::remove_all(m_tree.Path("t"));
        m_tree.Folder("s");
        m_tree.Folder("t");
        std::map<std::string, std::string> files;
        std::vector<std::string> paths;
        for (int i = 0; i < 10; ++i)
        {
            const std::string name = "f" + std::to_string(i);
            // Every other file is larger than the size limit below.
            files[name] = std::string(size_t(i % 2 ? 70000 : 9000 + i), char('a' + i));
            m_tree.File("s/" + name, files[name]);
            paths.push_back(m_tree.Path("s/" + name));
        }
        ScriptedErrorPrompt prompt;
        for (int i = 0; i < 100; ++i)
            prompt.AddAnswer(c.answer);
        ScopedErrorPrompt installed(&prompt);
        // The first files fit; every write after the fourth finds the disk full.
        std::atomic<int> writes{0};
        std::unique_ptr<ScopedFileFault> fault;
        std::unique_ptr<FileSizeLimit> limit;
        if (c.seam)
            fault = std::make_unique<ScopedFileFault>(
                [&writes](FileOp op, std::string_view)
                { return op == FileOp::Write && ++writes > 4 ? ENOSPC : 0; });
        else
            limit = std::make_unique<FileSizeLimit>(50000);
        Run(paths, m_tree.Path("t"), false);
        fault.reset();
        limit.reset();
        // A disk still full at the end fails the flush as well: copies that
        // may not be on the disk yet must not cost the user their sources.
        size_t moved = 0;
        ExpectNothingLost(files, m_tree.Path("s"), m_tree.Path("t"), c.seam, moved);
        EXPECT_GT(moved, 0u);
        EXPECT_LT(moved, files.size());
        ASSERT_GE(prompt.GetRequestCount(), 1u);
        EXPECT_EQ(prompt.GetRequests()[0].code, c.seam ? ENOSPC : EFBIG);
        size_t writeFailures = 0;
        for (const ErrorPromptRequest& request : prompt.GetRequests())
            writeFailures += request.operation == u"WriteFile";
        EXPECT_EQ(writeFailures == 1, c.answer == IDABORT) << "the job went on after Abort";
    }
}

// A source the job may not read (EACCES on its open, as for a file of
// another user) stays where it is; the others move, and the log says so.
TEST_F(MoveSafety, UnreadableSourceStaysTheOthersMove)
{
    m_tree.Folder("s");
    m_tree.Folder("t");
    m_tree.File("s/a", "alpha");
    m_tree.File("s/secret", "hidden");
    m_tree.File("s/c", "gamma");
    LogLines log;
    {
        ScopedFileFault fault([](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name.ends_with("secret") ? EACCES : 0; });
        Run({m_tree.Path("s/a"), m_tree.Path("s/secret"), m_tree.Path("s/c")}, m_tree.Path("t"),
            false);
    }
    EXPECT_EQ(ReadAll(m_tree.Path("s/secret")), "hidden");
    EXPECT_FALSE(m_tree.Exists("t/secret"));
    EXPECT_EQ(ReadAll(m_tree.Path("t/a")), "alpha");
    EXPECT_EQ(ReadAll(m_tree.Path("t/c")), "gamma");
    EXPECT_FALSE(m_tree.Exists("s/a"));
    EXPECT_FALSE(m_tree.Exists("s/c"));
    EXPECT_TRUE(log.Contains(u"File not read: " + Utf8ToWide(m_tree.Path("s/secret"))));
    EXPECT_TRUE(log.Contains(u"2 files moved"));
}

// A source another program writes while it is being moved stays, with what
// was written; its copy is the file as it was read.
TEST_F(MoveSafety, ASourceWrittenDuringItsMoveStays)
{
    m_tree.Folder("s");
    m_tree.Folder("t");
    m_tree.File("s/a", "alpha");
    m_tree.File("s/b", "bravo");
    const std::string written = m_tree.Path("s/a");
    bool once = false;
    ScopedSeams seams(SeamsActingOnBytes(
        [&](const WString& current)
        {
            if (!once && WideToUtf8(current) == written)
            {
                once = true;
                std::ofstream(written, std::ios::app) << "+more";
            }
        }));
    LogLines log;
    Run({m_tree.Path("s/a"), m_tree.Path("s/b")}, m_tree.Path("t"), false);
    ASSERT_TRUE(once);
    EXPECT_EQ(ReadAll(m_tree.Path("s/a")), "alpha+more");
    EXPECT_EQ(ReadAll(m_tree.Path("t/a")), "alpha");
    EXPECT_FALSE(m_tree.Exists("s/b"));
    EXPECT_EQ(ReadAll(m_tree.Path("t/b")), "bravo");
    EXPECT_TRUE(log.Contains(Utf8ToWide(written) + u" changed while it was moved"));
}

// A folder copied or moved into its own subfolder would grow as it is walked:
// it is refused, and the original stays as it was.
TEST_F(MoveSafety, FolderIntoItsOwnSubfolder)
{
    for (const bool copy : {true, false})
    {
        SCOPED_TRACE(copy ? "copy" : "move");
        std::filesystem::remove_all(m_tree.Path("d"));
        m_tree.Folder("d/sub");
        m_tree.File("d/a", "alpha");
        m_tree.File("d/sub/b", "beta");
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        Run({m_tree.Path("d")}, m_tree.Path("d/sub"), copy);
        EXPECT_EQ(ReadAll(m_tree.Path("d/a")), "alpha");
        EXPECT_EQ(ReadAll(m_tree.Path("d/sub/b")), "beta");
        EXPECT_FALSE(m_tree.Exists("d/sub/d")) << "copied into its own copy";
        // The user is told rather than left with a job that did nothing.
        ASSERT_EQ(prompt.GetRequestCount(), 1u);
        EXPECT_EQ(prompt.GetRequests()[0].code, EINVAL);
    }
}

// A folder the panel listed is swapped for a link to another folder before
// the delete runs: the link goes, the folder it points to keeps its files.
TEST_F(MoveSafety, FolderSwappedForALinkBeforeTheDelete)
{
    m_tree.Folder("p/d");
    m_tree.File("p/d/x", "1");
    m_tree.Folder("outside/inner");
    m_tree.File("outside/keep", "keep");
    m_tree.File("outside/inner/keep2", "keep2");
    ListedFolder listed(m_tree.Path("p"));
    const SelectedBlocks blocks = listed.Blocks({"d"});
    std::filesystem::rename(m_tree.Path("p/d"), m_tree.Path("moved-away"));
    m_tree.Link("p/d", m_tree.Path("outside"));
    Delete(listed, blocks);
    EXPECT_FALSE(std::filesystem::is_symlink(m_tree.Path("p/d")));
    EXPECT_EQ(ReadAll(m_tree.Path("outside/keep")), "keep");
    EXPECT_EQ(ReadAll(m_tree.Path("outside/inner/keep2")), "keep2");
    EXPECT_EQ(ReadAll(m_tree.Path("moved-away/x")), "1");
}

// Names that are not UTF-8, and names of the longest length a folder allows,
// go through copy, move and delete byte for byte.
TEST_F(MoveSafety, OddNamesThroughTheJobs)
{
    const std::vector<std::string> names = {
        "bad-\xff\xfe-bytes", "half-\xc3", "\xed\xa0\x80-surrogate", std::string(255, 'n'),
        std::string(250, 'z') + "\xe2\x82\xac\xff"};
    m_tree.Folder("s/tree");
    for (const std::string& name : names)
    {
        m_tree.File("s/" + name, "top-" + name.substr(0, 4));
        m_tree.File("s/tree/" + name, "in-" + name.substr(0, 4));
    }
    std::vector<std::string> paths = {m_tree.Path("s/tree")};
    for (const std::string& name : names)
        paths.push_back(m_tree.Path("s/" + name));

    m_tree.Folder("copied");
    Run(paths, m_tree.Path("copied"), true);
    ShmFolder shm;
    const std::string movedTo = shm.Root().empty() ? m_tree.Path("moved") : shm.Path("moved");
    std::filesystem::create_directories(movedTo);
    Run(paths, movedTo, false);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(WideToUtf8(Utf8ToWide(name)).size());
        EXPECT_EQ(ReadAll(m_tree.Path("copied/" + name)), "top-" + name.substr(0, 4));
        EXPECT_EQ(ReadAll(m_tree.Path("copied/tree/" + name)), "in-" + name.substr(0, 4));
        EXPECT_EQ(ReadAll(movedTo + "/" + name), "top-" + name.substr(0, 4));
        EXPECT_EQ(ReadAll(movedTo + "/tree/" + name), "in-" + name.substr(0, 4));
        EXPECT_FALSE(m_tree.Exists("s/" + name));
    }
    EXPECT_FALSE(m_tree.Exists("s/tree"));

    // The copies are deleted through a panel's listing.
    ListedFolder listed(m_tree.Path("copied"));
    std::vector<uint32_t> rows;
    for (const std::string& name : names)
    {
        const int32_t row = listed.Row(name);
        ASSERT_GE(row, 0) << "not listed";
        rows.push_back(uint32_t(row));
    }
    rows.push_back(uint32_t(listed.Row("tree")));
    std::sort(rows.begin(), rows.end());
    SelectedBlocks blocks;
    for (uint32_t row : rows)
        blocks.push_back({row, row + 1});
    Delete(listed, blocks);
    EXPECT_TRUE(std::filesystem::is_empty(m_tree.Path("copied")));
}
} // namespace
