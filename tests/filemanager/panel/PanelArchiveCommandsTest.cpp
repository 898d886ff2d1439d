// F10 and Ctrl+F5 reach the panel as commands 33557 and 33588: the archive
// command offers the focused folder's name and packs the selection through
// the registry, the content copy offers the focused file; the dialogs are
// scripted through the commands' seams.
#include "tests/filemanager/panel/PanelFixture.h"

#include "filemanager/operations/ArchiveCommands.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "sources/archives/CCodecs.h"
#include "tests/jobs/core/JobFakes.h"

namespace
{
// Drives the archive and content-copy commands with their prompts replaced by lambdas, so no
// dialog has to be answered. The setup registers the worker mains before a command can start a job
// and keeps the current seams, which the teardown puts back while the panel still exists. The test
// installs its own seams, sends a command, waits for the job whose id the document holds and then
// checks the disk and the selection.
class PanelArchiveCommands : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadArchive, ArchiveMain);
        jobs.SetWorkerMain(threadContentCopy, ContentCopyMain);
        m_old = GetArchiveCommandSeams();
    }
    void TearDown() override
    {
        SetArchiveCommandSeams(m_old);
        PanelFixture::TearDown();
    }

    bool WaitJob()
    {
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        const uint64_t id = m_doc->m_nJobId;
        // A missing id, or one the manager does not know, fails at once instead of polling for the
        // full 60 seconds.
        if (id == CThreadsManager::kAnyJob || !jobs.FindJob(id))
            return false;
        return WaitUntil([&] { return jobs.FindJob(id)->IsFinished(); }, 60000);
    }

    ArchiveCommandSeams m_old;
};
} // namespace

TEST_F(PanelArchiveCommands, F10PacksTheSelectionAndCtrlF5OffersTheFocusedFile)
{
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    m_tree.Folder("d/photos");
    m_tree.File("d/photos/a.jpg", "jpeg");
    m_tree.File("d/note.txt", "0123456789");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));

    WString offered;
    ArchiveCommandSeams seams;
    seams.askArchive = [&](const WString& name, ArchiveOptions& answer)
    {
        offered = name;
        // The answer for "photos" is "photos.zip", a name without a folder; the archive is
        // expected in the listed folder d.
        answer.archive = name + u".zip";
        answer.format = u"zip";
        return true;
    };
    WString from, fromFolder;
    seams.askContentCopy = [&](const WString& folder, const WString&, ContentCopyRequest& request)
    {
        from = request.from;
        fromFolder = folder;
        // Returning false declines the prompt after the offered values are recorded, so no
        // content-copy job is waited for.
        return false;
    };
    SetArchiveCommandSeams(seams);

    m_panel->SetFocusedItemNumber(RowOf("photos"));
    ASSERT_TRUE(m_panel->OnCmdMsg(33557, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(WideToUtf8(offered), "photos");
    ASSERT_TRUE(WaitJob());
    EXPECT_TRUE(m_tree.Exists("d/photos.zip"));
    EXPECT_TRUE(List()->GetSelectedBlocks().empty());

    m_panel->SetFocusedItemNumber(RowOf("note.txt"));
    ASSERT_TRUE(m_panel->OnCmdMsg(33588, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(WideToUtf8(from), "note.txt");
    EXPECT_EQ(WideToUtf8(fromFolder), m_tree.Path("d"));
}
