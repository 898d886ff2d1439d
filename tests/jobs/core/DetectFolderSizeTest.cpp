// The folder-size job through the real job registry and walker over temp
// trees: the totals a panel's rows get, which rows are redrawn, what a stop
// leaves, rows that moved or changed while the job ran, panels that went
// away, and folders that cannot be walked whole.
#include "app/core/ProgramOptions.h"
#include "jobs/core/DetectFolderSizeUpdate.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/FileFaults.h"
#include "tests/jobs/core/ListedFolder.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sstream>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
using S = CDataDisplay4Shell;
constexpr uint32_t kPending = 0x80000000;
// Only a guard against a job that never ends: a thousand-folder job under the
// sanitizers on a loaded two-core machine takes several seconds.
constexpr int kJobWaitMs = 120000;

// The panel's document: a listing shown through its model.
class FakeDocument : public IRPublisher, public IListModelSource
{
public:
    explicit FakeDocument(const std::string& folder) : m_listed(folder, true) {}
    void OnResultsReady() override {}
    void ClearResult() override {}
    CDataDisplay4Shell* GetDisplayStructure() const override
    {
        return &const_cast<ListedModel&>(m_listed).Model();
    }

    CDataDisplay4Shell& Model() { return m_listed.Model(); }
    // The shown row of an item, by its name.
    int32_t RowOf(const std::string& name)
    {
        for (uint32_t r = 0; r < Model().GetItemCount(); ++r)
            if (WideToUtf8(Model().GetItemName(Model().GetItemIndex(r))) == name)
                return int32_t(r);
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    uint32_t PositionOf(const std::string& name) { return Model().GetItemIndex(uint32_t(RowOf(name))); }
    // The sizes as the listing left them are forgotten: the job must bring
    // them.
    void MarkPending(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            const uint32_t p = PositionOf(name);
            Model().SetItemSize(p, 0);
            Model().SetItemAttributes(p, Model().GetItemAttributes(p) | kPending);
        }
    }
    uint64_t SizeOf(const std::string& name) { return Model().GetItemSize(PositionOf(name)); }
    bool IsPending(const std::string& name)
    {
        return (Model().GetItemAttributes(PositionOf(name)) & kPending) != 0;
    }

private:
    ListedModel m_listed;
};

class FakeList : public IFolderSizeList
{
public:
    int32_t GetFirstRowInView() override { return first; }
    int32_t GetLastRowInView() override { return last; }
    void DropRowImage(uint32_t row) override { freed.push_back(row); }
    void RedrawRow(uint32_t row) override { redrawn.push_back(row); }
    void RefreshRowsInView() override { ++rangeUpdates; }

    int32_t first = 0;
    int32_t last = 1000;
    std::vector<uint32_t> freed;
    std::vector<uint32_t> redrawn;
    int rangeUpdates = 0;
};

// Runs the walk once the gate opens, or at once when it is open.
std::atomic<bool> g_gateOpen{true};
void GatedSizeWorker(ThreadInfo* info)
{
    while (!g_gateOpen.load() && !info->m_stopper.IsStopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SearcherMain(info);
}

// The log's lines that say a folder was left out of the totals.
long NotListedLines(LogLines& log, const std::string& folder)
{
    const std::vector<WString> lines = log.Lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const WString& line)
                         {
                             return line.rfind(u"Folder not listed: ", 0) == 0 &&
                                    line.find(Utf8ToWide(folder)) != WString::npos;
                         });
}

class DetectFolderSize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskJobEngine();
        g_gateOpen = true;
        m_jobs.SetWorkerMain(threadDetectFolderSize, GatedSizeWorker);
        // As in the program: the freeing pass hands results to publishers.
        m_jobs.SetFolderRefresher(&m_refresher);
        m_tree.Folder("d/p/q");
        m_tree.Folder("d/r");
        m_tree.File("d/top.txt", "1");
        m_tree.File("d/p/a", std::string(10, 'x'));
        m_tree.File("d/p/b", std::string(20, 'x'));
        m_tree.File("d/p/q/c", std::string(5, 'x'));
        m_tree.File("d/r/e", std::string(7, 'x'));
    }

    std::pair<WString, int32_t> Ask(FakeDocument& doc, const std::string& rel)
    {
        return {Utf8ToWide(m_tree.Path(rel)), doc.RowOf(rel.substr(rel.find_last_of('/') + 1))};
    }

    // Waits for the job and frees it as the main window's finished command
    // does.
    void Finish(uint64_t id)
    {
        ASSERT_NE(m_jobs.FindJob(id), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return m_jobs.FindJob(id)->IsFinished(); }, kJobWaitMs));
        EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    }

    // Runs a job while the walk's opening and listing of folders go through
    // the refusal (the folder's path without a trailing "/" -> an error
    // number, 0 to go ahead), and frees it.
    void RunRefusing(const std::function<int(std::string_view)>& refusal,
                     const std::vector<std::pair<WString, int32_t>>& asked, FakeDocument& doc,
                     FakeList& list)
    {
        uint64_t id = 0;
        {
            ScopedFileFault fault(
                [&](FileOp op, std::string_view name)
                {
                    // The walk opens each folder to list it.
                    if (op != FileOp::Open && op != FileOp::ListFolder)
                        return 0;
                    while (name.size() > 1 && name.back() == '/')
                        name.remove_suffix(1);
                    return refusal(name);
                });
            id = m_jobs.StartDetectFolderSize(asked, &doc, &list);
            ASSERT_TRUE(WaitUntil([&] { return m_jobs.FindJob(id)->IsFinished(); }, kJobWaitMs));
        }
        EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    }
    void RunRefusing(const std::string& refused,
                     const std::vector<std::pair<WString, int32_t>>& asked, FakeDocument& doc,
                     FakeList& list)
    {
        RunRefusing([&](std::string_view name) { return name == refused ? EACCES : 0; }, asked, doc,
                    list);
    }

    FakeJobWindows m_windows;
    FakeRefresher m_refresher;
    CThreadsManager m_jobs{&m_windows};
    TempTree m_tree;
};
} // namespace

TEST_F(DetectFolderSize, OneWalkGivesEachRowItsTotal)
{
    FakeDocument doc(m_tree.Path("d"));
    FakeList list;
    doc.MarkPending({"p", "q", "r"});
    // Rows out of view: from q's row on.
    list.first = 0;
    list.last = doc.RowOf("q") - 1;
    LogLines log;
    const uint64_t id = m_jobs.StartDetectFolderSize(
        {Ask(doc, "d/p"), Ask(doc, "d/p/q"), Ask(doc, "d/r")}, &doc, &list);
    ASSERT_NE(m_jobs.FindJob(id), nullptr);
    EXPECT_EQ(m_jobs.FindJob(id)->m_params.m_bSize, true);
    EXPECT_EQ(m_jobs.FindJob(id)->m_params.m_nDepth, -1);
    Finish(id);

    // The ancestor includes the folder inside it.
    EXPECT_EQ(doc.SizeOf("p"), 35u);
    EXPECT_EQ(doc.SizeOf("q"), 5u);
    EXPECT_EQ(doc.SizeOf("r"), 7u);
    for (const char* name : {"p", "q", "r"})
        EXPECT_FALSE(doc.IsPending(name)) << name;
    // Folders of one mount point are walked together.
    const std::vector<WString> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const WString& line) { return line.rfind(u"Scan: ", 0) == 0; }),
              1);
    // Every row's picture is dropped; only rows in view are redrawn.
    std::vector<uint32_t> freed = list.freed;
    std::sort(freed.begin(), freed.end());
    std::vector<uint32_t> asked = {uint32_t(doc.RowOf("p")), uint32_t(doc.RowOf("q")),
                                   uint32_t(doc.RowOf("r"))};
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(freed, asked);
    for (uint32_t row : list.redrawn)
        EXPECT_LE(int32_t(row), list.last);
    EXPECT_EQ(list.redrawn.size(), size_t(std::count_if(asked.begin(), asked.end(), [&](uint32_t r)
                                                       { return int32_t(r) <= list.last; })));
    EXPECT_EQ(list.rangeUpdates, 1);
}

TEST_F(DetectFolderSize, AStopLeavesTheRowsPending)
{
    FakeDocument doc(m_tree.Path("d"));
    FakeList list;
    doc.MarkPending({"p", "r"});
    g_gateOpen = false;
    const uint64_t id = m_jobs.StartDetectFolderSize({Ask(doc, "d/p"), Ask(doc, "d/r")}, &doc, &list);
    ASSERT_TRUE(m_jobs.AskStopThread(threadDetectFolderSize, id, true));
    Finish(id);
    EXPECT_TRUE(doc.IsPending("p"));
    EXPECT_TRUE(doc.IsPending("r"));
    EXPECT_EQ(doc.SizeOf("p"), 0u);
    EXPECT_TRUE(list.redrawn.empty());
    EXPECT_TRUE(list.freed.empty());
}

TEST_F(DetectFolderSize, RowsThatMovedOrChangedWhileItRan)
{
    FakeDocument doc(m_tree.Path("d"));
    FakeList list;
    doc.MarkPending({"p", "r"});
    g_gateOpen = false;
    const uint32_t rowP = uint32_t(doc.RowOf("p"));
    const uint64_t id = m_jobs.StartDetectFolderSize({Ask(doc, "d/p"), Ask(doc, "d/r")}, &doc, &list);
    // A sort while the job runs: p's row now shows another item.
    doc.Model().Sort(false, S::COLUMN_NAME);
    ASSERT_NE(uint32_t(doc.RowOf("p")), rowP);
    const std::string shownThere = WideToUtf8(doc.Model().GetItemName(doc.Model().GetItemIndex(rowP)));
    g_gateOpen = true;
    Finish(id);
    EXPECT_EQ(doc.SizeOf("p"), 35u);
    EXPECT_EQ(doc.SizeOf("r"), 7u);
    EXPECT_NE(shownThere, "p");
    EXPECT_NE(doc.SizeOf(shownThere), 35u);
    // The redraw follows the row to where it is shown now.
    EXPECT_NE(std::find(list.redrawn.begin(), list.redrawn.end(), uint32_t(doc.RowOf("p"))),
              list.redrawn.end());

    // A new listing while the job runs: the positions hold other items now
    // and get nothing.
    doc.MarkPending({"p", "r"});
    g_gateOpen = false;
    const uint64_t again = m_jobs.StartDetectFolderSize({Ask(doc, "d/p")}, &doc, &list);
    auto other = ListFolder(m_tree.Path("d/p"), true);
    ResultStructure* held = other.get();
    doc.Model().SetResultStructure(held);
    g_gateOpen = true;
    Finish(again);
    for (uint32_t r = 1; r < doc.Model().GetItemCount(); ++r)
        EXPECT_NE(doc.Model().GetItemSize(doc.Model().GetItemIndex(r)), 35u);
    doc.Model().SetResultStructure(nullptr);
}

TEST_F(DetectFolderSize, APanelOrDocumentGoneFirstGetsNothing)
{
    auto doc = std::make_unique<FakeDocument>(m_tree.Path("d"));
    auto list = std::make_unique<FakeList>();
    g_gateOpen = false;
    const uint64_t id = m_jobs.StartDetectFolderSize({Ask(*doc, "d/p")}, doc.get(), list.get());
    // The list goes first (the panel closes), then the document.
    m_jobs.ForgetFolderSizeList(list.get());
    list.reset();
    doc.reset();
    g_gateOpen = true;
    Finish(id);

    // A document that goes while its list stays: the list hears nothing.
    auto second = std::make_unique<FakeDocument>(m_tree.Path("d"));
    FakeList stays;
    g_gateOpen = false;
    const uint64_t next = m_jobs.StartDetectFolderSize({Ask(*second, "d/r")}, second.get(), &stays);
    second.reset();
    g_gateOpen = true;
    Finish(next);
    EXPECT_EQ(stays.rangeUpdates, 0);
    EXPECT_TRUE(stays.freed.empty());
}

TEST_F(DetectFolderSize, FoldersThatCannotBeWalkedWhole)
{
    m_tree.Folder("d/p/locked");
    m_tree.File("d/p/locked/hidden", std::string(1000, 'x'));
    m_tree.Folder("d/p/gone");
    m_tree.File("d/p/gone/g", std::string(100, 'x'));
    m_tree.Link("d/p/loop", ".");
    m_tree.Link("d/p/up", "..");
    ASSERT_EQ(::mkfifo(m_tree.Path("d/p/fifo").c_str(), 0600), 0);
    // A file of a terabyte that takes no room.
    {
        const int fd = ::open(m_tree.Path("d/r/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 40), 0);
        ::close(fd);
    }
    FakeDocument doc(m_tree.Path("d"));
    FakeList list;
    doc.MarkPending({"p", "r"});
    LogLines log;
    const std::string locked = m_tree.Path("d/p/locked");
    const std::string gone = m_tree.Path("d/p/gone");
    // "locked" cannot be listed; "gone" is deleted as the walk opens it.
    RunRefusing(
        [&](std::string_view name)
        {
            if (name == locked)
                return EACCES;
            if (name == gone)
            {
                std::filesystem::remove_all(gone);
                return ENOENT;
            }
            return 0;
        },
        {Ask(doc, "d/p"), Ask(doc, "d/r")}, doc, list);
    // What could be read is summed; links are not followed, the FIFO is
    // never opened (the walk would hang on it) and counts nothing.
    EXPECT_EQ(doc.SizeOf("p"), 35u);
    // Each folder missing from the total says so once.
    for (const std::string& missing : {locked, gone})
        EXPECT_EQ(NotListedLines(log, missing), 1) << missing;
    EXPECT_FALSE(doc.IsPending("p"));
    EXPECT_EQ(doc.SizeOf("r"), 7u + (uint64_t(1) << 40));
}

// The totals leave named streams out, so the job never asks a file for
// them; a file that carries one counts its own bytes only.
TEST_F(DetectFolderSize, NoFileIsAskedForItsStreams)
{
    const bool streamKept = ::setxattr(m_tree.Path("d/p/a").c_str(), "user.stream.note", "12345",
                                       5, 0) == 0;
    FakeDocument doc(m_tree.Path("d"));
    FakeList list;
    doc.MarkPending({"p", "r"});
    std::atomic<int> streamCalls{0};
    std::atomic<int> statusCalls{0};
    uint64_t id = 0;
    {
        ScopedFileFault count(
            [&](FileOp op, std::string_view)
            {
                if (op == FileOp::ListStreams)
                    ++streamCalls;
                if (op == FileOp::Stat)
                    ++statusCalls;
                return 0;
            });
        id = m_jobs.StartDetectFolderSize({Ask(doc, "d/p"), Ask(doc, "d/r")}, &doc, &list);
        ASSERT_TRUE(WaitUntil([&] { return m_jobs.FindJob(id)->IsFinished(); }, kJobWaitMs));
    }
    EXPECT_EQ(m_jobs.FreeFinishedThreads(), 1u);
    EXPECT_EQ(doc.SizeOf("p"), 35u) << (streamKept ? "with a stream" : "no streams here");
    EXPECT_EQ(doc.SizeOf("r"), 7u);
    EXPECT_EQ(streamCalls.load(), 0);
    EXPECT_GT(statusCalls.load(), 0);
}

// A thousand folders in one job, one holding a folder that cannot be listed
// and one holding a link to its own parent: the job ends, every folder gets
// the total of what could be read, and the folder left out says so once.
TEST_F(DetectFolderSize, AThousandFoldersInOneJob)
{
    constexpr int kFolders = 1000;
    for (int i = 0; i < kFolders; ++i)
    {
        const std::string name = "m/f" + std::to_string(i);
        m_tree.Folder(name);
        m_tree.File(name + "/x", std::string(size_t(i % 7), 'x'));
    }
    m_tree.Link("m/f1/up", "..");
    m_tree.Folder("m/f2/locked");
    m_tree.File("m/f2/locked/hidden", std::string(1000, 'x'));
    const std::string locked = m_tree.Path("m/f2/locked");
    FakeDocument doc(m_tree.Path("m"));
    FakeList list;
    std::vector<std::string> names;
    std::vector<std::pair<WString, int32_t>> asked;
    std::map<std::string, int32_t> rows;
    for (uint32_t r = 0; r < doc.Model().GetItemCount(); ++r)
        rows[WideToUtf8(doc.Model().GetItemName(doc.Model().GetItemIndex(r)))] = int32_t(r);
    for (int i = 0; i < kFolders; ++i)
    {
        names.push_back("f" + std::to_string(i));
        asked.emplace_back(Utf8ToWide(m_tree.Path("m/" + names.back())), rows.at(names.back()));
    }
    for (const auto& [name, row] : rows)
    {
        const uint32_t position = doc.Model().GetItemIndex(uint32_t(row));
        doc.Model().SetItemSize(position, 0);
        doc.Model().SetItemAttributes(position, doc.Model().GetItemAttributes(position) | kPending);
    }
    LogLines log;
    RunRefusing(locked, asked, doc, list);
    for (int i = 0; i < kFolders; ++i)
    {
        const uint32_t position = doc.Model().GetItemIndex(uint32_t(rows.at(names[size_t(i)])));
        ASSERT_EQ(doc.Model().GetItemSize(position), uint64_t(i % 7)) << names[size_t(i)];
        ASSERT_EQ(doc.Model().GetItemAttributes(position) & kPending, 0u) << names[size_t(i)];
    }
    EXPECT_EQ(NotListedLines(log, locked), 1);
}

namespace
{
// What du says a folder holds when only its files' bytes count: du -sbl
// (apparent sizes, a file linked twice counted twice) less what find says
// the folders, links and other non-files below it take.
uint64_t DuFileBytes(const std::string& folder)
{
    std::string du;
    EXPECT_EQ(RunCommand({"du", "-sbl", folder}, &du), 0) << folder;
    uint64_t total = std::strtoull(du.c_str(), nullptr, 10);
    std::string others;
    EXPECT_EQ(RunCommand({"find", folder, "!", "-type", "f", "-printf", "%s\n"}, &others), 0);
    std::istringstream lines(others);
    for (uint64_t size = 0; lines >> size;)
        total -= size;
    return total;
}

// The read-thread setting for one test, put back after.
class ReadThreads
{
public:
    explicit ReadThreads(uint32_t threads) : m_before(CProgramOptions::GetInstance().m_nReadThreads)
    {
        CProgramOptions::GetInstance().m_nReadThreads = threads;
    }
    ~ReadThreads() { CProgramOptions::GetInstance().m_nReadThreads = m_before; }

private:
    uint32_t m_before;
};
} // namespace

// Folders of every shape, asked together and walked on one thread or on
// several at once: each gets the bytes of its files as du counts them, and
// a folder asked together with one inside it gets the same total as alone.
TEST_F(DetectFolderSize, ConcurrentWalksGiveTheBytesDuCounts)
{
    const std::string top = "t";
    m_tree.Folder(top + "/empty");
    m_tree.Folder(top + "/nested/b/c");
    m_tree.Folder(top + "/nested/hollow");
    m_tree.File(top + "/nested/x", std::string(3, 'x'));
    m_tree.File(top + "/nested/b/y", std::string(10, 'y'));
    m_tree.File(top + "/nested/b/c/z", std::string(4000, 'z'));
    // Links count nothing and are not followed, a FIFO is never opened.
    m_tree.Folder(top + "/links/sub");
    m_tree.File(top + "/links/sub/f", std::string(25, 'f'));
    m_tree.Link(top + "/links/tofile", "sub/f");
    m_tree.Link(top + "/links/tofolder", "sub");
    m_tree.Link(top + "/links/dangling", "nowhere");
    ASSERT_EQ(::mkfifo(m_tree.Path(top + "/links/fifo").c_str(), 0600), 0);
    // A file linked under two names counts under each.
    m_tree.Folder(top + "/twice");
    m_tree.File(top + "/twice/one", std::string(300, 'o'));
    ASSERT_EQ(
        ::link(m_tree.Path(top + "/twice/one").c_str(), m_tree.Path(top + "/twice/two").c_str()),
        0);
    // Past 4 GiB: both halves of the total are carried.
    m_tree.Folder(top + "/huge");
    {
        const int fd = ::open(m_tree.Path(top + "/huge/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, (off_t(5) << 30) + 17), 0);
        ::close(fd);
    }
    m_tree.File(top + "/huge/small", std::string(9, 's'));
    // Many files over many folders, and one long chain.
    for (int i = 0; i < 6; ++i)
        m_tree.Folder(top + "/many/d" + std::to_string(i));
    for (int i = 0; i < 60; ++i)
        m_tree.File(top + "/many/d" + std::to_string(i % 6) + "/f" + std::to_string(i),
                    std::string(size_t(i % 31), 'm'));
    std::string chain = top + "/deep";
    for (int i = 0; i < 16; ++i)
    {
        chain += "/l" + std::to_string(i);
        m_tree.Folder(chain);
        m_tree.File(chain + "/f", std::string(size_t(i + 1), 'd'));
    }
    const std::vector<std::string> folders = {"empty", "nested", "links", "twice",
                                              "huge",  "many",   "deep"};
    std::map<std::string, uint64_t> du;
    for (const std::string& name : folders)
        du[name] = DuFileBytes(m_tree.Path(top + "/" + name));

    for (const uint32_t threads : {1u, 3u})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ReadThreads setting(threads);
        FakeDocument doc(m_tree.Path(top));
        FakeList list;
        doc.MarkPending(folders);
        std::vector<std::pair<WString, int32_t>> asked;
        for (const std::string& name : folders)
            asked.push_back(Ask(doc, top + "/" + name));
        Finish(m_jobs.StartDetectFolderSize(asked, &doc, &list));
        for (const std::string& name : folders)
        {
            EXPECT_EQ(doc.SizeOf(name), du.at(name)) << name;
            EXPECT_FALSE(doc.IsPending(name)) << name;
        }
        EXPECT_EQ(doc.SizeOf("huge"), (uint64_t(5) << 30) + 17 + 9);
        EXPECT_EQ(doc.SizeOf("twice"), 600u);
    }

    // A folder asked together with a folder inside it.
    ReadThreads setting(4);
    FakeDocument doc(m_tree.Path(top + "/nested"));
    FakeList list;
    doc.MarkPending({"b", "c"});
    Finish(m_jobs.StartDetectFolderSize(
        {Ask(doc, top + "/nested/b"), Ask(doc, top + "/nested/b/c")}, &doc, &list));
    EXPECT_EQ(doc.SizeOf("b"), 4010u);
    EXPECT_EQ(doc.SizeOf("c"), 4000u);
}

// A selected folder that cannot be opened, or is gone by the time the job
// starts, keeps waiting for its size; the others get theirs, and the one
// that could not be listed says so once.
TEST_F(DetectFolderSize, ASelectedFolderThatCannotBeReadLeavesTheOthersTheirTotals)
{
    m_tree.Folder("d/shut/inner");
    m_tree.File("d/shut/inner/s", std::string(50, 's'));
    m_tree.Folder("d/gone");
    m_tree.File("d/gone/g", std::string(60, 'g'));
    const std::string shut = m_tree.Path("d/shut");
    for (const uint32_t threads : {1u, 4u})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ReadThreads setting(threads);
        FakeDocument doc(m_tree.Path("d"));
        FakeList list;
        doc.MarkPending({"p", "r", "shut", "gone"});
        const std::vector<std::pair<WString, int32_t>> asked = {
            Ask(doc, "d/p"), Ask(doc, "d/shut"), Ask(doc, "d/gone"), Ask(doc, "d/r")};
        // Deleted between the listing and the job.
        std::filesystem::rename(m_tree.Path("d/gone"),
                                m_tree.Path("gone-" + std::to_string(threads)));
        LogLines log;
        RunRefusing(shut, asked, doc, list);
        EXPECT_EQ(doc.SizeOf("p"), 35u);
        EXPECT_EQ(doc.SizeOf("r"), 7u);
        EXPECT_FALSE(doc.IsPending("p"));
        EXPECT_FALSE(doc.IsPending("r"));
        for (const char* name : {"shut", "gone"})
        {
            EXPECT_TRUE(doc.IsPending(name)) << name;
            EXPECT_EQ(doc.SizeOf(name), 0u) << name;
        }
        EXPECT_EQ(NotListedLines(log, shut), 1);
        std::filesystem::rename(m_tree.Path("gone-" + std::to_string(threads)),
                                m_tree.Path("d/gone"));
    }
}
