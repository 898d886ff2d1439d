// The delete job run by the real worker over folders listed by a real
// listing job.
#include "filemanager/operations/PanelCommands.h"
#include "tests/filemanager/operations/OperationsFixture.h"

#include "platform/FileFaults.h"

#include <atomic>
#include <sys/xattr.h>
#include <thread>

namespace
{
// Records what the job reports.
struct RecordingProgress : IFileOperationProgress
{
    void SetText(const WString& text) override
    {
        std::lock_guard lock(m_lock);
        // Drops a text only when it equals the one just before it, so repeated reports of one file
        // count once while the order of the files stays visible.
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        IFileOperationProgress::SetText(text);
    }
    std::mutex m_lock;
    std::vector<WString> texts;
};

class DeleteJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        FileOperationSeams seams;
        // Each job gets a new recorder. The job owns it; m_progress is only borrowed and points to
        // the recorder of the latest job, so a test has to read it before it starts another.
        seams.createProgress = [this](FileOperationKind, EnumProcessStoper*, HWND)
        {
            auto progress = std::make_unique<RecordingProgress>();
            m_progress = progress.get();
            return std::unique_ptr<IFileOperationProgress>(std::move(progress));
        };
        m_seams = std::make_unique<ScopedSeams>(seams);
    }

    // Runs one delete to its end and returns its start info, where the job leaves the number of
    // deleted files. blocks refers to rows of the listing as it stands at the call.
    CDeleteInfo* Delete(ListedFolder& listed, const SelectedBlocks& blocks)
    {
        const uint64_t id = StartDelete(m_jobs.jobs, listed.model, blocks, nullptr);
        EXPECT_TRUE(m_jobs.Wait(id));
        return m_jobs.StartInfo<CDeleteInfo>(id);
    }

    TempTree m_tree;
    OperationJobs m_jobs;
    RecordingProgress* m_progress = nullptr;
    std::unique_ptr<ScopedSeams> m_seams;
};

TEST_F(DeleteJob, LinksGoAsThemselvesAndFoldersWhole)
{
    m_tree.Folder("p/tree/sub/empty");
    m_tree.File("p/tree/a", "1");
    m_tree.File("p/tree/sub/b", "2");
    m_tree.File("p/tree/sub/c", "3");
    m_tree.Folder("outside");
    m_tree.File("outside/keep.txt", "keep");
    // These links lead to a folder and a file that were not chosen. A delete that followed any of
    // them would take outside/keep.txt along.
    m_tree.Link("p/to-folder", m_tree.Path("outside"));
    m_tree.Link("p/to-file", m_tree.Path("outside/keep.txt"));
    m_tree.Link("p/tree/inner-link", m_tree.Path("outside"));
    ::mkfifo(m_tree.Path("p/tree/fifo").c_str(), 0600);
    ListedFolder listed(m_tree.Path("p"));
    CDeleteInfo* info = Delete(listed, listed.Blocks({"to-folder", "to-file", "tree"}));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(m_tree.Exists("p/to-folder"));
    EXPECT_FALSE(m_tree.Exists("p/to-file"));
    EXPECT_FALSE(m_tree.Exists("p/tree"));
    EXPECT_EQ(ReadAll(m_tree.Path("outside/keep.txt")), "keep");
    // Every file counts once (the links and the FIFO are files here); the
    // folders add nothing.
    EXPECT_EQ(info->m_nDeletedFiles, m_progress->GetSteps());
    // Without a lower bound the comparison above would also hold if both counters had stayed at
    // zero.
    EXPECT_GE(info->m_nDeletedFiles, 3u);
}

TEST_F(DeleteJob, CountFirstOffKeepsTheRangeEmptyAndCountsDeletedFiles)
{
    m_jobs.CountFirst(false);
    m_tree.Folder("p/d/e");
    for (const char* f : {"p/d/1", "p/d/2", "p/d/e/3"})
        m_tree.File(f, "x");
    ListedFolder listed(m_tree.Path("p"));
    CDeleteInfo* info = Delete(listed, listed.Blocks({"d"}));
    ASSERT_NE(info, nullptr);
    // Without a count there is no known end, so start, end and total stay at zero while the
    // deleted files are still counted.
    EXPECT_EQ(m_progress->GetStart(), 0u);
    EXPECT_EQ(m_progress->GetEnd(), 0u);
    EXPECT_EQ(m_progress->GetTotalItems(), 0u);
    // 1, 2 and e/3; the folders d and e are removed but not counted.
    EXPECT_EQ(info->m_nDeletedFiles, 3u);

    m_jobs.CountFirst(true);
    m_tree.Folder("p/d2");
    m_tree.File("p/d2/1", "12345");
    // p/d2 was made after the first listing, so its row exists only after listing again.
    listed.Relist();
    Delete(listed, listed.Blocks({"d2"}));
    EXPECT_EQ(m_progress->GetEnd(), 1u); // the items below the chosen folder
    // The size is counted beside the items: the end of the range is 1 item, the total 5 bytes.
    EXPECT_EQ(m_progress->GetTotalSize(), 5u);
}

TEST_F(DeleteJob, LastBlockFirstAndOnlyTheStream)
{
    m_tree.Folder("p");
    for (const char* f : {"p/a", "p/b", "p/c", "p/d"})
        m_tree.File(f, "x");
    ListedFolder listed(m_tree.Path("p"));
    // a is one block, the neighbours c and d another. The blocks go from last to first but the
    // rows within one go forward, hence the order c, d, a.
    Delete(listed, listed.Blocks({"a", "c", "d"}));
    ASSERT_EQ(m_progress->texts.size(), 3u);
    EXPECT_EQ(WideToUtf8(m_progress->texts[0]), m_tree.Path("p/c"));
    EXPECT_EQ(WideToUtf8(m_progress->texts[1]), m_tree.Path("p/d"));
    EXPECT_EQ(WideToUtf8(m_progress->texts[2]), m_tree.Path("p/a"));
    EXPECT_TRUE(m_tree.Exists("p/b"));

    // A stream item removes that stream alone.
    if (!m_tree.Stream("p/b", "one", "1") || !m_tree.Stream("p/b", "two", "2"))
        GTEST_SKIP() << "no user extended attributes here";
    listed.Relist();
    const int32_t row = listed.Row("b");
    // Only the attribute of the row is changed here; the job below gets its item by hand and not
    // from this row.
    listed.model.SetItemAttributes(listed.model.GetItemIndex(uint32_t(row)),
                                   FILE_ATTRIBUTE_STREAM_ITEM);
    // The row now stands for the stream "one" of b, as a stream listing shows it.
    SelectionItem stream{Utf8ToWide(m_tree.Path("p/b/one")), FILE_ATTRIBUTE_STREAM_ITEM, false};
    auto* info = new CDeleteInfo;
    // The start info is filled directly, without StartDelete. A stream is named by its file's
    // path, a slash and the stream's name.
    info->m_items = {stream};
    const uint64_t id = m_jobs.jobs.StartJob(threadDelete, info, true);
    ASSERT_TRUE(m_jobs.Wait(id));
    EXPECT_TRUE(m_tree.Exists("p/b"));
    char value[8];
    // lgetxattr answers the length of the value or -1. So "one" has to be gone, and "two" still
    // has its single byte.
    EXPECT_LT(::lgetxattr(m_tree.Path("p/b").c_str(), "user.one", value, sizeof(value)), 0);
    EXPECT_EQ(::lgetxattr(m_tree.Path("p/b").c_str(), "user.two", value, sizeof(value)), 1);
}

TEST_F(DeleteJob, AbortStopsTheJob)
{
    m_tree.Folder("p");
    for (const char* f : {"p/a", "p/b", "p/c"})
        m_tree.File(f, "x");
    // "b" cannot be removed; the answer is Abort.
    ScopedFileFault fault([](FileOp op, std::string_view name)
                          { return op == FileOp::RemoveFile && name.ends_with("b") ? EACCES : 0; });
    ScriptedErrorPrompt prompt({IDABORT});
    ScopedErrorPrompt scoped(&prompt);
    ListedFolder listed(m_tree.Path("p"));
    // Blocks go last first: c, then b (aborted), then a must stay.
    SelectedBlocks blocks;
    // Three blocks of one row each, from the row up to but not including the next, so the order of
    // the blocks alone decides what is reached before b.
    for (const char* name : {"a", "b", "c"})
        blocks.push_back({uint32_t(listed.Row(name)), uint32_t(listed.Row(name)) + 1});
    Delete(listed, blocks);
    // A second prompt would mean that the job went on to another file after Abort.
    EXPECT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_FALSE(m_tree.Exists("p/c"));
    EXPECT_TRUE(m_tree.Exists("p/b"));
    EXPECT_TRUE(m_tree.Exists("p/a")) << "the job went on after Abort";
}

TEST_F(DeleteJob, ConcurrentSortAndRefreshLoseOnlyTheChosenFiles)
{
    m_tree.Folder("p");
    for (int i = 0; i < 200; ++i)
        m_tree.File("p/f" + std::to_string(1000 + i), "x");
    ListedFolder listed(m_tree.Path("p"));
    std::vector<std::string> chosen;
    // The names are noted before the job starts, because sorting changes which file a row stands
    // for. Rows 1 to 99 are those of the block {1, 100}, whose end is not included.
    for (uint32_t row = 1; row < 100; ++row)
        chosen.push_back(WideToUtf8(listed.model.GetItemName(listed.model.GetItemIndex(row))));
    // From here on the job must hold to the files chosen at the start. If it looked up row numbers
    // later, the sorts and the new listing below would make it delete others.
    const uint64_t id = StartDelete(m_jobs.jobs, listed.model, {{1, 100}}, nullptr);
    // The user sorts the other way round and the panel is refreshed while
    // the job runs.
    listed.model.Sort(false, CDataDisplay4Shell::COLUMN_NAME);
    listed.Relist();
    listed.model.Sort(false, CDataDisplay4Shell::COLUMN_NAME);
    ASSERT_TRUE(m_jobs.Wait(id));
    size_t left = 0;
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "f" + std::to_string(1000 + i);
        const bool wasChosen = std::find(chosen.begin(), chosen.end(), name) != chosen.end();
        EXPECT_EQ(m_tree.Exists("p/" + name), !wasChosen) << name;
        left += m_tree.Exists("p/" + name);
    }
    // 99 files were chosen, so 101 of the 200 have to remain.
    EXPECT_EQ(left, 200 - chosen.size());
}
} // namespace
