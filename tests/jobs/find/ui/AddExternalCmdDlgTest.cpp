/*
 * Drives the external command dialog with clicks and keys, from a command filled in beforehand to
 * the one it holds after OK. The fields are set before the dialog is shown, the macro menus are
 * replaced by a hook that returns a chosen command, and OK writes the controls back into
 * m_command. A second test checks the file filter for choosing a program.
 */
#include "jobs/find/ui/AddExternalCmdDlg.h"

#include "base/ProfileStore.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "tests/harness/QtTestHarness.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(AddExternalCmdDlg, AUserFillsItWithMacrosAndOkNamesTheProgram)
{
    // Cleared here and again at the end, so the window placement found after OK is from this run
    // and does not reach other tests.
    GetProfileStore().Clear();
    CAddExternalCmdDlg dialog;
    dialog.m_command.m_strTitle = u"old";
    dialog.m_command.m_strArguments = u"-n ";
    dialog.m_command.m_bKeepShellWindow = 1;
    dialog.m_command.m_nId = 7;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.GetEdit(1084)->text(), QStringLiteral("-n "));
    EXPECT_TRUE(dialog.GetCheck(1087)->isChecked());
    EXPECT_FALSE(dialog.GetCheck(1094)->isChecked());

    QTest::keyClicks(dialog.GetEdit(1093), QStringLiteral("typed title"));
    QTest::keyClicks(dialog.GetEdit(1083), QStringLiteral("/usr/bin/grep"));
    // Menu items put their macro in at the caret.
    struct Pick
    {
        int button;
        uint32_t command;
        int caret;
        const char* expected;
    };
    // The picks build on each other: the second inserts at caret 3, before the macro the first one
    // put there.
    const Pick picks[] = {
        {1090, 33281, 3, "-n ${FullName}"},
        {1090, 33290, 3, "-n ${NamePart}${FullName}"},
        {1091, 33296, 0, "${Path}"},
        {1089, 33279, 0, "${VarkelDir}/usr/bin/grep"},
    };
    for (const Pick& pick : picks)
    {
        // Each button's edit has an id six lower, so 1090 fills 1084.
        QLineEdit* edit = dialog.GetEdit(pick.button - 6);
        edit->setCursorPosition(pick.caret);
        // Stands in for the menu, which would otherwise wait for a user.
        CDirSelectButton::s_execMenu = [&](QMenu&, const QPoint&) { return pick.command; };
        QTest::mouseClick(dialog.GetButton(pick.button), Qt::LeftButton);
        EXPECT_EQ(edit->text().toStdString(), pick.expected);
    }
    // The hook refers to the loop's own pick, so it must not outlive the loop.
    CDirSelectButton::s_execMenu = nullptr;
    // The last pick put a macro in front of the program, so the plain path is set again.
    dialog.GetEdit(1083)->setText(QStringLiteral("/usr/bin/grep"));
    QTest::mouseClick(dialog.GetCheck(1086), Qt::LeftButton);
    const QImage image = dialog.grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, QStringLiteral("add-external-cmd")).isEmpty());

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    const ExternalCommand& c = dialog.m_command;
    // OK takes the title from the program's file name, so neither "old" nor the typed title
    // remains.
    EXPECT_EQ(c.m_strTitle, u"grep");
    EXPECT_EQ(c.m_strCommand, u"/usr/bin/grep");
    EXPECT_EQ(c.m_strArguments, u"-n ${NamePart}${FullName}");
    EXPECT_EQ(c.m_strStartFolder, u"${Path}");
    EXPECT_EQ(c.m_bRunThroughShell, 1);
    EXPECT_EQ(c.m_bKeepShellWindow, 1);
    EXPECT_EQ(c.m_bRunInConsole, 0);
    // The dialog carries the id through unchanged.
    EXPECT_EQ(c.m_nId, 7);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(
        GetProfileStore().GetProfileBinary(u"IDD_ADD_EXTERNAL_CMD_DLG", u"WindowPlacement", bytes));
    GetProfileStore().Clear();
}

TEST(AddExternalCmdDlg, ProgramBrowseOpensOnAllFiles)
{
    const WString filter = ExternalProgramFilter();
    EXPECT_EQ(filter.rfind(u"All Files (*)|*|", 0), 0u);
    // Programs here have no extension of their own to filter on.
    EXPECT_EQ(filter.find(u".exe"), WString::npos);
    EXPECT_EQ(filter.substr(filter.size() - 2), u"||");
}
