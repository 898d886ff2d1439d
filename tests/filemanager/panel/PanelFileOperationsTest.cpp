// The panel's copy, move and delete commands as a user gives them: the
// function keys and Del over a listed folder, the confirmation question,
// the jobs run by the registry, and the commands offered only with a model.
#include "tests/filemanager/panel/PanelFixture.h"

#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "tests/jobs/core/JobFakes.h"

#include <QAbstractItemView>
#include <QTest>

namespace
{
// Lets the commands run real jobs on real files and scripts only the two dialogs. A command leaves
// its job's number in the document, WaitJob follows that number in the registry, and only after
// that may a test look at the disk.
class PanelFileOperations : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        // Copy and delete jobs get their real worker functions, so files are truly copied and
        // removed.
        jobs.SetWorkerMain(threadCopy, SearcherMain);
        jobs.SetWorkerMain(threadDelete, DeleteMain);
        FileOperationSeams seams;
        seams.messageBox = [this](const WString& text, const WString&, unsigned)
        {
            m_questions.push_back(WideToUtf8(text));
            return m_answer;
        };
        seams.askDestination = [this](bool, const WString& text, CopyDestination& answer)
        {
            m_offered.push_back(WideToUtf8(text));
            // An empty m_destination stands for Cancel; the offered text has been recorded by
            // then.
            if (m_destination.empty())
                return false;
            answer.text = Utf8ToWide(m_destination);
            return true;
        };
        m_old = GetFileOperationSeams();
        SetFileOperationSeams(seams);
    }
    void TearDown() override
    {
        // The seams capture this fixture and must not outlive it.
        SetFileOperationSeams(m_old);
        PanelFixture::TearDown();
    }

    // Call it after the command that starts the job. It fails at once if the document names no job
    // or the registry does not know it, and otherwise waits up to 60 seconds. The job is looked up
    // anew at each poll, so no pointer to it is kept in between.
    bool WaitJob()
    {
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        const uint64_t id = m_doc->m_nJobId;
        if (id == CThreadsManager::kAnyJob || !jobs.FindJob(id))
            return false;
        return WaitUntil([&] { return jobs.FindJob(id)->IsFinished(); }, 60000);
    }

    void Select(std::initializer_list<const char*> names)
    {
        SelectedBlocks blocks;
        std::vector<uint32_t> rows;
        for (const char* name : names)
            rows.push_back(uint32_t(RowOf(name)));
        // The names may come in any order, but the blocks are built in ascending row order. Each
        // is half open: rows 3 and 1 become {1, 2} and {3, 4}.
        std::sort(rows.begin(), rows.end());
        for (uint32_t row : rows)
            blocks.push_back({row, row + 1});
        List()->SetSelectedBlocks(blocks);
    }

    FileOperationSeams m_old;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_offered;
    std::string m_destination;
    int m_answer = IDYES;
};

TEST_F(PanelFileOperations, DelAndF8DeleteTheSelectionAfterTheQuestion)
{
    m_tree.Folder("d");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_tree.File(std::string("d/") + name);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    Select({"a.txt", "c.txt"});
    QAbstractItemView* view = List()->GetView();
    // The key goes to the list's own view, so the test covers the way from a key press to the
    // command as well as the command itself.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("delete these 2 items?"), std::string::npos) << m_questions[0];
    ASSERT_TRUE(WaitJob());
    EXPECT_FALSE(m_tree.Exists("d/a.txt"));
    EXPECT_FALSE(m_tree.Exists("d/c.txt"));
    EXPECT_TRUE(m_tree.Exists("d/b.txt"));
    EXPECT_TRUE(List()->GetSelectedBlocks().empty());

    // Shift+F8 (the shifted F8 command) takes the focused row alone.
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    // The selection is empty by now, so the focused row is what the command has to fall back on.
    m_panel->SetFocusedItemNumber(RowOf("b.txt"));
    // Emptied so that the next question is again the first and only one.
    m_questions.clear();
    ASSERT_TRUE(m_panel->OnCmdMsg(33579, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("b.txt"), std::string::npos);
    ASSERT_TRUE(WaitJob());
    EXPECT_FALSE(m_tree.Exists("d/b.txt"));
}

TEST_F(PanelFileOperations, CopyOffersTheOtherFolderAndMoveInPlaceRenames)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt", "alpha");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFocusedItemNumber(RowOf("a.txt"));

    // Shift+F5 offers the item's name; a bare name copies beside it.
    m_destination = "copy.txt";
    ASSERT_TRUE(m_panel->OnCmdMsg(33576, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(m_offered.size(), 1u);
    EXPECT_EQ(m_offered[0], "a.txt");
    ASSERT_TRUE(WaitJob());
    EXPECT_TRUE(m_tree.Exists("d/copy.txt"));

    // Shift+F6 renames at once and the row shows the new name.
    m_destination = "b.txt";
    // No wait for a job here: the checks follow straight on, so the rename must be finished when
    // the command returns. The focus is still on the row set before the copy.
    ASSERT_TRUE(m_panel->OnCmdMsg(33577, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(m_tree.Exists("d/b.txt"));
    EXPECT_FALSE(m_tree.Exists("d/a.txt"));
    // Reads the focused row without searching by name, so the same row must have changed its text.
    EXPECT_EQ(WideToUtf8(Shown(m_panel->GetFocusedItemNumber())).find("b.txt") !=
                  std::string::npos,
              true);
}

TEST_F(PanelFileOperations, CopyAndMoveNeedAModel)
{
    MakePanel();
    for (UINT id : {33552u, 32978u, 33553u, 32979u, 33576u, 33577u})
    {
        CCmdUI ui;
        ui.m_nID = id;
        // Starts as enabled, so a disabled result can come only from the panel's handler.
        ui.m_bEnabled = true;
        ASSERT_TRUE(m_panel->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        // The expected state is read from the panel, so the six commands must agree with whether a
        // model is there, whichever is the case after MakePanel.
        EXPECT_EQ(ui.m_bEnabled, m_panel->GetDisplayStructure() != nullptr) << id;
    }
}
} // namespace
