// "Hot Paths" from a panel: the command reaches the panel's document, which
// opens the list dialog over the settings' hot paths.
#include "tests/jobs/ui/DocFixture.h"

#include "app/core/ProgramOptions.h"
#include "jobs/setup/ui/EditListOfDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "platform/Ids.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using HotPathsCommandTest = DocFixture;

TEST_F(HotPathsCommandTest, OkReplacesTheHotPathsAndCancelKeepsThem)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The options are a single shared instance, so the paths are copied here and put back at the
    // end for the tests that follow.
    const std::vector<WString> saved = options.m_vecHotPaths;
    options.m_vecHotPaths = {u"/srv/a", u"/srv/b"};
    // Cancel goes first because it leaves the list as it was. The OK pass can then start from the
    // same two paths without setting them again.
    for (bool ok : {false, true})
    {
        bool seen = false;
        // Queued before the command, which does not return until the dialog closes; the dialog's
        // event loop runs it. The locals captured by reference are still alive then, as the loop
        // body is waiting in Command.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog =
                                   dynamic_cast<CEditListOfDlg*>(QApplication::activeModalWidget());
                               // With another widget or none on top, seen stays false and the
                               // check after the command reports it.
                               if (!dialog)
                                   return;
                               seen = true;
                               CEditListBoxEx& list = dialog->GetHolder()->GetEditListBox();
                               EXPECT_EQ(list.GetStrings(),
                                         (std::vector<WString>{u"/srv/a", u"/srv/b"}));
                               EXPECT_EQ(dialog->m_nMaxItems, 10u);
                               list.SetCurSel(0);
                               list.EditItem(false);
                               QLineEdit* edit = list.GetEditor()->GetEdit();
                               // Selects the old text, so typing replaces "/srv/a" instead of
                               // adding to it.
                               QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                               QTest::keyClicks(edit, QStringLiteral("/srv/new"));
                               QTest::keyClick(edit, Qt::Key_Return);
                               // The buttons are found by object name, "1" for OK and "2" for
                               // Cancel. Both passes make the same edit, so the button alone
                               // decides whether it reaches the options.
                               QTest::mouseClick(dialog->findChild<QPushButton*>(
                                                     QString::fromLatin1(ok ? "1" : "2")),
                                                 Qt::LeftButton);
                           });
        Command(m_left, ID_EDIT_HOT_PATHS);
        EXPECT_TRUE(seen);
        const std::vector<WString> expected =
            ok ? std::vector<WString>{u"/srv/new", u"/srv/b"}
               : std::vector<WString>{u"/srv/a", u"/srv/b"};
        EXPECT_EQ(options.m_vecHotPaths, expected);
    }
    options.m_vecHotPaths = saved;
}
