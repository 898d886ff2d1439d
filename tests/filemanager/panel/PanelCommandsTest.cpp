// The panel as the program meets it: made by name, found by the find
// dialog, telling the main window its folder, and its list commands.
#include "tests/filemanager/panel/PanelFixture.h"

#include "platform/CommandIds.h"
#include "platform/RuntimeClass.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"

#include <QTest>

#include <algorithm>
#include <memory>

using PanelCommands = PanelFixture;

// Creation by name has to yield an object that is a window and also offers both panel interfaces.
// The fixture's own panel then covers the document link, which the object made by name is not
// asked about.
TEST_F(PanelCommands, TheProgramMakesItByNameAndTheFindDialogGetsItsDocument)
{
    const CRuntimeClass* runtime = CRuntimeClass::FromName("CViewPicturesList");
    ASSERT_NE(runtime, nullptr);
    std::unique_ptr<CWnd> made(CreateObjectAs<CWnd>(runtime));
    ASSERT_NE(made, nullptr);
    // Both casts start from the window base and are resolved at run time, so they test the object
    // really created, not the type it was asked for as.
    EXPECT_NE(dynamic_cast<IPanelView*>(made.get()), nullptr);
    EXPECT_NE(dynamic_cast<IViewFileManagerCommands*>(made.get()), nullptr);
    // The first panel is destroyed before MakePanel, so the two never exist together.
    made.reset();

    MakePanel();
    IFindTarget* target = m_panel;
    EXPECT_EQ(target->GetFindResultsDocument(), m_doc.get());
    EXPECT_FALSE(target->FindsTextItself());
    // The document reaches its panels for their look.
    ASSERT_EQ(m_doc->GetPanelViews().size(), 1u);
    m_doc->SetViewMode(u"List");
    EXPECT_EQ(m_doc->GetViewMode(), u"List");
}

TEST_F(PanelCommands, ActivationTellsTheMainWindowTheFolder)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    // Listing may already have reported a folder. With the record emptied here, only the
    // activation can fill it again.
    m_main.folders1129.clear();
    m_panel->OnActivateView(true, m_panel, nullptr);
    ASSERT_FALSE(m_main.folders1129.empty());
    // A search that may match only at position 0 is a prefix test: the reported text must begin
    // with the folder's path, and may go on after it.
    EXPECT_EQ(WideToUtf8(m_main.folders1129.back()).rfind(m_tree.Path("d"), 0), 0u);
    EXPECT_EQ(m_doc->GetTitle(), m_main.folders1129.back());
}

TEST_F(PanelCommands, FindSelectionAndNavigationCommands)
{
    m_tree.Folder("d");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_tree.File(std::string("d/") + name);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));

    struct FindCase
    {
        UINT command;
        UINT style;
    };
    // Each command must reach the main window as exactly one 32928, with its own style as the last
    // notification: 1155 for 33566 and 57636, 1157 for 33590. The records are emptied each round
    // so that counts do not add up.
    for (const FindCase c : {FindCase{33566, 1155}, FindCase{57636, 1155}, FindCase{33590, 1157}})
    {
        m_main.commands.clear();
        m_main.notifies.clear();
        m_panel->SendMessage(WM_COMMAND, c.command);
        EXPECT_EQ(std::count(m_main.commands.begin(), m_main.commands.end(), 32928u), 1);
        EXPECT_EQ(m_main.notifies.back(), c.style);
    }

    m_panel->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    EXPECT_EQ(List()->GetSelectedCount(), 3u);
    // Inverting is the list's own rule; the panel hands the command on.
    m_panel->SendMessage(WM_COMMAND, ID_EDIT_INVERT_SELECTION);
    // All three files were selected, so a lower count proves that something was dropped, without
    // fixing how the ".." row is treated.
    EXPECT_LT(List()->GetSelectedCount(), 3u);
    EXPECT_EQ(m_panel->GetSelectedBlocks(), List()->GetSelectedBlocks());

    // 1244 from the navigation bar, remembered per drive on open.
    m_main.relist = false;
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("..")), 0);
    ASSERT_FALSE(m_panel->GetDriveFolders().empty());
    EXPECT_EQ(m_panel->GetDriveFolders().begin()->second, m_main.paths1127.back());
}

TEST_F(PanelCommands, GoingToAFolderClearsTheFilterTextsAndFlatMode)
{
    m_tree.Folder("d/sub");
    m_tree.File("d/sub/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFilterBarVisible(true);
    List()->GetHeader()->GetFilterEdit(0)->SetFilterText(u"*.txt");
    FilterMap filters;
    List()->GetHeader()->CopyFilters(filters);
    // Without this check the later test for an empty map could pass with no filter ever set.
    ASSERT_FALSE(filters.empty());
    // Clearing is offered only while a filter text is there.
    CCmdUI ui;
    ui.m_nID = 33022;
    ASSERT_TRUE(m_panel->OnCmdMsg(33022, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.m_bEnabled);
    // Set after the first listing, so the step into "d/sub" is what has to reset it.
    m_doc->m_bRecursive = true;
    ASSERT_TRUE(ListFolder(m_tree.Path("d/sub")));
    // The map still holds the earlier entries, so it ends up empty only if CopyFilters replaces
    // what it is given.
    List()->GetHeader()->CopyFilters(filters);
    EXPECT_TRUE(filters.empty());
    EXPECT_TRUE(List()->GetHeader()->GetFilterEdit(0)->text().isEmpty());
    EXPECT_FALSE(m_doc->m_bRecursive);
    CCmdUI after;
    after.m_nID = 33022;
    ASSERT_TRUE(m_panel->OnCmdMsg(33022, CN_UPDATE_COMMAND_UI, &after, nullptr));
    EXPECT_FALSE(after.m_bEnabled);
}
