/*
 * Drives the external commands page with real mouse and key events and checks what reaches the
 * command list behind it. SetUp gives the page the address of the fixture's vector, so every edit,
 * move or deletion can be read straight from that vector, without a save step. Describe turns the
 * vector into one string, which checks titles, programs, ids and order together. A toolbar button
 * acts on the selected line, so the tests click a line first or rely on the selection left by the
 * step before.
 */
#include "jobs/find/ui/EditExternalCmds.h"

#include "jobs/find/ui/ContentSelectButtons.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "tests/harness/QtTestHarness.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

namespace
{
// All commands get the same arguments and keep the type's own flag values, so only title, program
// and id tell them apart.
ExternalCommand Command(const char16_t* title, const char16_t* program, int id)
{
    ExternalCommand command;
    command.m_strTitle = title;
    command.m_strCommand = program;
    command.m_strArguments = u"${FullName}";
    command.m_nId = id;
    return command;
}

// "title:program:id" for each command, in order.
std::string Describe(const std::vector<ExternalCommand>& commands)
{
    std::string out;
    for (const ExternalCommand& c : commands)
        out += QString::fromStdU16String(c.m_strTitle + u":" + c.m_strCommand + u":")
                   .toStdString() +
               std::to_string(c.m_nId) + " ";
    // Each entry ends in a space, the last one too, so expected strings need it as well. An empty
    // program leaves two colons together, as in "four::-1 ".
    return out;
}

class EditExternalCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ids run on from 10 by position. Once a command moves, its id shows whether it
        // travelled with the contents or stayed with the line.
        m_commands = {Command(u"one", u"/bin/one", 10), Command(u"two", u"/bin/two", 11),
                      Command(u"three", u"/bin/three", 12)};
        m_page.SetCommands(&m_commands);
        m_page.resize(420, 460);
        m_page.show();
        // Click takes its point from the laid-out list, so the window has to be on screen before a
        // test body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_page));
    }

    QListWidget* View() { return m_page.GetList().GetList(); }
    void Click(int row)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                          View()->visualItemRect(View()->item(row)).center());
    }
    // The button is found by its object name. Pending events are run before returning, so the
    // caller sees the list after the press has taken full effect.
    void Press(const char* name)
    {
        QTest::mouseClick(m_page.GetList().GetToolBar()->findChild<QToolButton*>(name),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // On the box itself: a check box spans the page's width.
    void Tick(int id)
    {
        QCheckBox* box = m_page.GetCheck(id);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // One edit, one check box and one button stand for the page's fields; the result is true only
    // when all three are enabled.
    bool FieldsEnabled()
    {
        return m_page.GetEdit(1083)->isEnabled() && m_page.GetCheck(1088)->isEnabled() &&
               m_page.GetButton(1091)->isEnabled();
    }

    // Declared before the page, so it is destroyed after it: the page works on this vector through
    // a pointer.
    std::vector<ExternalCommand> m_commands;
    CEditExternalCmds m_page;
};
} // namespace

TEST_F(EditExternalCmdsTest, DeletingAndMovingMoveContentsWhileIdsStayWithPositions)
{
    EXPECT_FALSE(FieldsEnabled());
    struct Step
    {
        int row;             // the line clicked first
        const char* button;  // then this toolbar button
        const char* expected;
        int selectedAfter;
    };
    const Step steps[] = {
        {1, "UpButton", "two:/bin/two:10 one:/bin/one:11 three:/bin/three:12 ", 0},
        {0, "DownButton", "one:/bin/one:10 two:/bin/two:11 three:/bin/three:12 ", 1},
        {0, "DeleteButton", "two:/bin/two:10 three:/bin/three:11 ", 0},
    };
    for (const Step& step : steps)
    {
        Click(step.row);
        Press(step.button);
        EXPECT_EQ(Describe(m_commands), step.expected) << step.button;
        EXPECT_EQ(m_page.GetList().GetCurSel(), step.selectedAfter) << step.button;
        // The fields show the command now on the selected line.
        EXPECT_EQ(m_page.GetEdit(1083)->text().toStdU16String(),
                  m_commands[size_t(step.selectedAfter)].m_strCommand)
            << step.button;
    }
    const QImage image = m_page.grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, QStringLiteral("edit-external-cmds")).isEmpty());

    // The last lines go too: nothing is selected and nothing can be edited.
    Press("DeleteButton");
    // Two commands were left and no line is clicked in between, so this press works only if the
    // first deletion selected the remaining line.
    Press("DeleteButton");
    EXPECT_TRUE(m_commands.empty());
    EXPECT_FALSE(FieldsEnabled());
}

TEST_F(EditExternalCmdsTest, EditsWriteThroughToTheSelectedCommandOnly)
{
    // Without a selection the fields are off and a change reaches nothing.
    m_page.GetEdit(1084)->setText(QStringLiteral("stray"));
    EXPECT_EQ(Describe(m_commands), "one:/bin/one:10 two:/bin/two:11 three:/bin/three:12 ");
    // Describe leaves the arguments out, so they are checked on their own.
    EXPECT_EQ(m_commands[0].m_strArguments, u"${FullName}");

    Click(1);
    ASSERT_TRUE(FieldsEnabled());
    EXPECT_EQ(m_page.GetEdit(1083)->text(), QStringLiteral("/bin/two"));
    QLineEdit* program = m_page.GetEdit(1083);
    // With the old text selected, the first typed key replaces it instead of adding to "/bin/two".
    program->selectAll();
    QTest::keyClicks(program, QStringLiteral("/usr/bin/grep"));
    Tick(1086);
    Tick(1088);
    EXPECT_EQ(m_commands[1].m_strCommand, u"/usr/bin/grep");
    EXPECT_EQ(m_commands[1].m_bRunThroughShell, 1);
    EXPECT_EQ(m_commands[1].m_bCloseShellWindow, 1);
    // The third flag was not ticked and must stay 0, which shows that each box writes to its own
    // flag.
    EXPECT_EQ(m_commands[1].m_bRunInConsole, 0);
    EXPECT_EQ(m_commands[0].m_strCommand, u"/bin/one");

    // A renamed line renames its command; a new line adds one with no id.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {},
                       View()->visualItemRect(View()->item(1)).center());
    CEditListItem* editor = m_page.GetList().GetEditor();
    ASSERT_NE(editor, nullptr);
    // Selecting the whole title first makes the typed "grep" replace "two".
    QTest::keyClick(editor->GetEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->GetEdit(), QStringLiteral("grep"));
    QTest::keyClick(editor->GetEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    Press("NewButton");
    // The new line opens an editor of its own, so the pointer is fetched again rather than kept
    // from the rename.
    editor = m_page.GetList().GetEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->GetEdit(), QStringLiteral("four"));
    QTest::keyClick(editor->GetEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Describe(m_commands),
              "one:/bin/one:10 grep:/usr/bin/grep:11 three:/bin/three:12 four::-1 ");

    // The moved command keeps what was typed into it.
    Click(1);
    Press("DownButton");
    EXPECT_EQ(Describe(m_commands),
              "one:/bin/one:10 three:/bin/three:11 grep:/usr/bin/grep:12 four::-1 ");
    EXPECT_EQ(m_commands[2].m_bRunThroughShell, 1);
    EXPECT_EQ(m_commands[1].m_bRunThroughShell, 0);

    // A new line dropped with Escape adds nothing.
    Press("NewButton");
    editor = m_page.GetList().GetEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->GetEdit(), QStringLiteral("five"));
    QTest::keyClick(editor->GetEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_commands.size(), 4u);
}
