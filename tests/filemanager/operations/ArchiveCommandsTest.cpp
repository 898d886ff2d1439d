// The panel's create-archive and content-copy commands with their dialogs
// scripted through the seams, over a folder listed by a real listing job and
// a registry whose archive and content-copy jobs run the real workers.
#include "filemanager/operations/ArchiveCommands.h"
#include "tests/filemanager/operations/OperationsFixture.h"

#include "sources/archives/CCodecs.h"

namespace
{
// Runs the create-archive and content-copy commands from a hand-made panel context to a finished
// job or a refusal. Context turns a listed folder and a focused name into what a command receives,
// and each test sets its dialog answers in ArchiveCommandSeams before running the command. A
// returned job must be waited for before its files are read. Message boxes are collected in
// m_messages, and TearDown puts back the seams saved by SetUp, since the tests' lambdas refer to
// locals that are gone by then.
class ArchiveCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_jobs.jobs.SetWorkerMain(threadArchive, ArchiveMain);
        m_jobs.jobs.SetWorkerMain(threadContentCopy, ContentCopyMain);
        m_old = GetArchiveCommandSeams();
        FileOperationSeams seams;
        seams.messageBox = [this](const WString& text, const WString&, unsigned type)
        {
            // A box may come from a job's worker thread, hence the lock. The tests read the list
            // without it, but only after Wait has returned or when no job was started.
            std::lock_guard lock(m_lock);
            m_messages.push_back({WideToUtf8(text), type});
            return IDOK;
        };
        m_seams = std::make_unique<ScopedSeams>(seams);
    }
    void TearDown() override { SetArchiveCommandSeams(m_old); }

    PanelCommandContext Context(ListedFolder& listed, const std::string& focused,
                                const SelectedBlocks& selected = {})
    {
        PanelCommandContext context;
        context.model = &listed.model;
        context.focused = focused == ".." ? 0 : listed.Row(focused);
        context.selected = selected;
        context.jobs = &m_jobs.jobs;
        return context;
    }

    TempTree m_tree;
    OperationJobs m_jobs;
    std::unique_ptr<ScopedSeams> m_seams;
    ArchiveCommandSeams m_old;
    std::mutex m_lock;
    std::vector<std::pair<std::string, unsigned>> m_messages;
};
} // namespace

TEST_F(ArchiveCommands, CreateArchiveOffersTheNameAndPacksTheSelection)
{
    // Packing needs the 7-Zip library, so this test is skipped where GetCodecs gives nothing; the
    // content-copy tests below run without it.
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    m_tree.Folder("p/photos");
    m_tree.File("p/photos/a.jpg", "jpeg");
    m_tree.File("p/other.txt", "o");
    ListedFolder listed(m_tree.Path("p"));
    WString offered;
    ArchiveCommandSeams seams;
    seams.askArchive = [&](const WString& name, ArchiveOptions& answer)
    {
        offered = name;
        // The answer is a bare name, photos.7z; the archive is expected inside the listed folder
        // p.
        answer.archive = ProposeArchiveName(name, u"7z");
        answer.format = u"7z";
        return true;
    };
    SetArchiveCommandSeams(seams);
    // Nothing selected: the focused row alone.
    const PanelCommandResult result = RunCreateArchiveCommand(Context(listed, "photos"));
    EXPECT_EQ(WideToUtf8(offered), "photos");
    ASSERT_NE(result.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(result.clearSelection);
    EXPECT_TRUE(m_jobs.Wait(result.jobId));
    EXPECT_TRUE(m_tree.Exists("p/photos.7z"));
    EXPECT_TRUE(m_messages.empty());

    // Cancel starts nothing.
    seams.askArchive = [](const WString&, ArchiveOptions&) { return false; };
    SetArchiveCommandSeams(seams);
    EXPECT_EQ(RunCreateArchiveCommand(Context(listed, "other.txt")).jobId,
              PanelCommandResult::kNoJob);
    // The finished job still counts, so 1 means the cancelled command added none.
    EXPECT_EQ(m_jobs.jobs.GetJobCount(), 1u);
}

TEST_F(ArchiveCommands, ContentCopyChecksInOrderWithoutStartingAJob)
{
    m_tree.Folder("p/dir");
    m_tree.File("p/file", "0123456789");
    m_tree.File("p/exists", "keep");
    ListedFolder listed(m_tree.Path("p"));
    const WString dir = Utf8ToWide(m_tree.Path("p/dir"));
    const WString file = Utf8ToWide(m_tree.Path("p/file"));
    const WString exists = Utf8ToWide(m_tree.Path("p/exists"));
    // Each row spoils one path and keeps those checked before it valid. The first two leave the
    // result empty and still get the warning about From or To, so those checks come before any
    // about the result.
    const struct
    {
        ContentCopyRequest answer;
        const char* text;
        WString path;
    } cases[] = {
        {{dir, file, u""}, "Copy from file is directory. Should be file name:", dir},
        {{file, dir, u""}, "Copy to file is directory. Should be file name:", dir},
        {{file, file, dir},
         "Copy to result file is existing directory. Should be non existing file name:", dir},
        {{file, file, exists},
         "Copy to result file is existing file. Should be non existing file name:", exists},
    };
    for (const auto& c : cases)
    {
        m_messages.clear();
        ArchiveCommandSeams seams;
        seams.askContentCopy = [&c](const WString&, const WString&, ContentCopyRequest& request)
        {
            request = c.answer;
            return true;
        };
        SetArchiveCommandSeams(seams);
        EXPECT_EQ(RunContentCopyCommand(Context(listed, "file")).jobId, PanelCommandResult::kNoJob);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].first, std::string(c.text) + "\n" + WideToUtf8(c.path));
        // The whole flag is compared, so a type that shares only some of its bits does not pass.
        EXPECT_EQ(m_messages[0].second & MB_ICONWARNING, unsigned(MB_ICONWARNING));
    }
    EXPECT_EQ(m_jobs.jobs.GetJobCount(), 0u);
    EXPECT_EQ(ReadAll(m_tree.Path("p/exists")), "keep");
}

TEST_F(ArchiveCommands, ContentCopyOffersTheFocusedFileAndTheOtherPanel)
{
    m_tree.Folder("p/dir");
    m_tree.Folder("q");
    m_tree.File("p/file", "0123456789");
    ListedFolder listed(m_tree.Path("p"));
    WString fromFolder, toFolder, from;
    ArchiveCommandSeams seams;
    seams.askContentCopy = [&](const WString& ff, const WString& tf, ContentCopyRequest& request)
    {
        fromFolder = ff;
        toFolder = tf;
        // The offered name has to be saved before the next line replaces it with a full path.
        from = request.from;
        request.from = ff + u"/" + request.from;
        request.to = request.from;
        request.result = tf + u"/spliced";
        // Two bytes from offset 8 of 0123456789 are 89; put before the whole To file, the same one
        // here, they give 890123456789.
        request.copyOffset = 8;
        request.copyCount = 2;
        return true;
    };
    SetArchiveCommandSeams(seams);
    PanelCommandContext context = Context(listed, "file");
    context.opposite = Utf8ToWide(m_tree.Path("q"));
    const PanelCommandResult result = RunContentCopyCommand(context);
    EXPECT_EQ(WideToUtf8(from), "file");
    EXPECT_EQ(WideToUtf8(fromFolder), m_tree.Path("p"));
    EXPECT_EQ(WideToUtf8(toFolder), m_tree.Path("q"));
    ASSERT_NE(result.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(m_jobs.Wait(result.jobId));
    EXPECT_EQ(ReadAll(m_tree.Path("q/spliced")), "890123456789");

    // A folder's name is not offered as the From file.
    RunContentCopyCommand(Context(listed, "dir"));
    // The same seam ran again and stored what it was offered; from held "file" before this call,
    // so empty cannot be a leftover.
    EXPECT_TRUE(from.empty());
}
