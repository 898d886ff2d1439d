// The "..." beside the find dialog's look-in: the project settings dialog
// over the current project; OK stores its lists and path into the project
// and the project into the history, Cancel changes nothing.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/dialogs/ProjectSettingsDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{
using ProjectSettingsDlgFromFindDialogTest = FindDialogTest;

// The cases run in order on one project and one history, neither reset in between, so each starts
// from what the case before it left.
TEST_F(ProjectSettingsDlgFromFindDialogTest, OkStoresTheProjectAndCancelChangesNothing)
{
    SearchProject& project = GetSearchProject();
    CProgramOptions& options = CProgramOptions::GetInstance();
    const WString docs = Utf8ToWide(m_tree.Path("docs"));
    const WString sub = Utf8ToWide(m_tree.Path("docs/sub"));
    const WString path = Utf8ToWide(m_tree.Path("work.prj"));
    // The project starts with one folder; the index file and the path must come through every case
    // unchanged.
    project.SetFolders({docs});
    project.SetIndexFiles({u"/nowhere/a.idx"});
    project.SetPath(path);
    struct Case
    {
        const char* name;
        bool addFolder;
        bool ok;
        std::vector<WString> folders; // afterwards
        // The total number of entries after the case, not the number it adds.
        size_t history;
    };
    // The first case adds sub but cancels, so the project keeps {docs} and the history stays at 0.
    // OK on the same list stores the first entry. Adding sub again and pressing OK gives {docs,
    // sub} and a second entry. Reordering the cases would change the expected counts.
    const Case cases[] = {
        {"cancel", true, false, {docs}, 0},
        {"ok unchanged", false, true, {docs}, 1},
        {"ok with a folder", true, true, {docs, sub}, 2},
    };
    auto* button = Control<QToolButton>(1019);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    for (const Case& c : cases)
    {
        bool seen = false;
        // Runs inside the modal dialog's event loop, so it must be queued before the click that
        // opens the dialog.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog = dynamic_cast<CProjectSettingsDlg*>(
                                   QApplication::activeModalWidget());
                               if (!dialog)
                                   return;
                               seen = true;
                               CEditListBoxEx& list =
                                   dialog->GetHolder(kProjectFolders)->GetEditListBox();
                               // In the second case this also shows that the cancelled folder was
                               // not kept.
                               EXPECT_EQ(list.GetStrings(), project.GetFolders());
                               EXPECT_EQ(dialog->windowTitle(), "Project Settings - work.prj");
                               if (c.addFolder)
                               {
                                   // Return ends the edit of the new row before OK or Cancel is
                                   // clicked.
                                   list.EditItem(true);
                                   QTest::keyClicks(list.GetEditor()->GetEdit(),
                                                    QString::fromStdU16String(sub));
                                   QTest::keyClick(list.GetEditor()->GetEdit(), Qt::Key_Return);
                               }
                               QTest::mouseClick(dialog->GetButton(c.ok ? IDOK : IDCANCEL),
                                                 Qt::LeftButton);
                           });
        QTest::mouseClick(button, Qt::LeftButton);
        // Stops the test here, since the later cases build on this one.
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(project.GetFolders(), c.folders) << c.name;
        EXPECT_EQ(project.GetIndexFiles(), std::vector<WString>{u"/nowhere/a.idx"}) << c.name;
        EXPECT_EQ(project.GetPath(), path) << c.name;
        const std::vector<WString> history = options.GetProjectHistory();
        EXPECT_EQ(history.size(), c.history) << c.name;
        // The history is still empty after the cancelled case, and front() needs an entry.
        if (!history.empty())
        {
            // The sources as the history keeps them, listed in the look-in.
            for (const WString& folder : c.folders)
                EXPECT_NE(history.front().find(folder), WString::npos) << c.name;
            // findText gives -1 for a text that is not listed.
            EXPECT_GE(Combo(1017)->findText(QString::fromStdU16String(history.front())), 0)
                << c.name;
        }
    }
}
} // namespace
