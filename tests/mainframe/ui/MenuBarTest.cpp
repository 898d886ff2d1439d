/*
 * Builds a frame with its menu bar and accelerators and checks that menu items and keys arrive at
 * the frame as the right command ids. The fixture loads the frame, adds the bar and the
 * accelerators, then shows and activates it; the order matters because the bar and the keys are
 * attached to a loaded frame. The frame records the ids it receives, and the tests compare that
 * record with what they expect.
 */
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/mainframe/ui/RecordingFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

// One range entry takes every id from 1 to 0xFFFF, so a command reaches the same handler whichever
// item or key sent it.
BEGIN_MESSAGE_MAP(CRecordingFrame, CFrameWnd)
ON_COMMAND_RANGE(1, 0xFFFF, &CRecordingFrame::OnAnyCommand)
END_MESSAGE_MAP()

namespace
{
class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = new CRecordingFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME));
        m_pBar = BuildFrameMenuBar(m_pFrame, IDR_MAINFRAME);
        ASSERT_NE(m_pBar, nullptr);
        ASSERT_TRUE(InstallAccelerators(m_pFrame, IDR_MAINFRAME));
        m_pFrame->resize(800, 400);
        m_pFrame->show();
        m_pFrame->activateWindow();
        // Qt matches shortcuts only in the active window, so being visible is not enough for the
        // key tests.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
    }
    void TearDown() override
    {
        // Closing one popup can bring another to the front, so the active one is asked for afresh
        // until none is left. An open popup holds the mouse and keyboard, which is why this comes
        // before the frame is destroyed.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        m_pFrame->DestroyWindow();
        delete m_pFrame;
    }

    QMenu* TopMenu(int index) const { return m_pBar->actions().at(index)->menu(); }
    // The item of a command in a popup (not in its submenus).
    static QAction* ItemOf(QMenu* menu, UINT nID)
    {
        for (QAction* action : menu->actions())
            if (GetActionCommandId(action) == nID)
                return action;
        return nullptr;
    }

    // Presses the key on the frame and answers the commands it issued.
    std::vector<UINT> Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Without this the answer would also hold the commands of earlier keys.
        m_pFrame->m_commands.clear();
        QTest::keyClick(m_pFrame, key, modifiers);
        return m_pFrame->m_commands;
    }

    CRecordingFrame* m_pFrame = nullptr;
    QMenuBar* m_pBar = nullptr;
};
} // namespace

TEST_F(MainMenuTest, AltFOpensFileAndAnItemReachesTheFrame)
{
    QTest::keyClick(m_pFrame, Qt::Key_F, Qt::AltModifier);
    QMenu* file = TopMenu(0);
    // The popup opens and closes as events are handled, so the test waits for each change instead
    // of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    QTest::keyClick(file, Qt::Key_O); // "&Open"
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }));
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{ID_FILE_OPEN});
}

TEST_F(MainMenuTest, OneActionPerCommandSharedWithTheFrame)
{
    QAction* open = ItemOf(TopMenu(0), ID_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    // Both must be the very same object: a state set on the frame's action then shows in the menu
    // without being copied.
    EXPECT_EQ(open, m_pFrame->FindCommandAction(ID_FILE_OPEN));
    // The same id under another text elsewhere issues the same command.
    QAction* close = ItemOf(TopMenu(4), ID_FILE_CLOSE);
    ASSERT_NE(close, nullptr);
    // This item is an action of its own, with its own text, while the frame's action for the id
    // keeps "&Close".
    EXPECT_EQ(close->text(), QStringLiteral("Cl&ose"));
    EXPECT_EQ(m_pFrame->FindCommandAction(ID_FILE_CLOSE)->text(), QStringLiteral("&Close"));
    close->trigger();
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{ID_FILE_CLOSE});
}

TEST_F(MainMenuTest, TheBarShowsItsSixTitles)
{
    const QImage image = m_pBar->grab().toImage();
    SaveTestImage(image, QStringLiteral("main-menu-bar"));
    ASSERT_EQ(m_pBar->actions().size(), 6);
    // The picture is measured in device pixels and the geometry in logical ones. At a ratio of 2 a
    // title at x = 50 is found at x = 100 in the picture.
    const double ratio = image.width() / double(m_pBar->width());
    for (QAction* action : m_pBar->actions())
    {
        const QRect place = m_pBar->actionGeometry(action);
        ASSERT_FALSE(place.isEmpty()) << action->text().toStdString();
        const QRect scaled(int(place.x() * ratio), int(place.y() * ratio),
                           int(place.width() * ratio), int(place.height() * ratio));
        EXPECT_TRUE(ImageHasContent(image.copy(scaled))) << action->text().toStdString();
    }
    // Opened, a popup shows its items.
    m_pBar->setActiveAction(m_pBar->actions().at(3));
    QMenu* tools = TopMenu(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->isVisible(); }));
    const QImage popup = tools->grab().toImage();
    SaveTestImage(popup, QStringLiteral("main-menu-tools"));
    EXPECT_TRUE(ImageHasContent(popup));
    // A submenu shows the key texts after its items' names.
    QMenu* manage = tools->actions().at(0)->menu();
    ASSERT_NE(manage, nullptr);
    manage->popup(m_pFrame->mapToGlobal(QPoint(200, 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manage->isVisible(); }));
    const QImage keys = manage->grab().toImage();
    SaveTestImage(keys, QStringLiteral("main-menu-files-manage"));
    // Only the right half of the item is examined, since the name on the left would otherwise
    // satisfy the check by itself. An item 200 wide at x = 0 is cut from x = 100, before scaling.
    const QRect shift = manage->actionGeometry(ItemOf(manage, 33576)); // "&Copy\tShift+F5"
    const double scale = keys.width() / double(manage->width());
    const QRect right(int((shift.x() + shift.width() / 2) * scale), int(shift.y() * scale),
                      int(shift.width() / 2 * scale), int(shift.height() * scale));
    EXPECT_TRUE(ImageHasContent(keys.copy(right)));
    manage->close();
}

TEST_F(MainMenuTest, KeysOfTheTableSendTheirCommands)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT expected;
    };
    // The modifiers pick the command: 0 gives 33225 with Ctrl, 33251 with Shift added and 33360
    // with Alt added. Two keys may also share one command, as Alt+Backspace and Ctrl+Z do with
    // 57643.
    const Case cases[] = {
        {Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier, 33251},
        {Qt::Key_0, Qt::ControlModifier, 33225},
        {Qt::Key_0, Qt::ControlModifier | Qt::AltModifier, 33360},
        {Qt::Key_1, Qt::AltModifier, 59409},
        {Qt::Key_5, Qt::AltModifier, 33758},
        {Qt::Key_Escape, Qt::NoModifier, 32792},
        {Qt::Key_Delete, Qt::ShiftModifier, 57635},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 33662},
        {Qt::Key_F5, Qt::ShiftModifier, 33576},
        {Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 33643},
        {Qt::Key_R, Qt::ControlModifier, 32971},
        {Qt::Key_Backspace, Qt::AltModifier, 57643},
        {Qt::Key_Z, Qt::ControlModifier, 57643},
    };
    // The whole list is compared, so a key that sent its command twice, or sent another one
    // besides, would fail too.
    for (const Case& c : cases)
        EXPECT_EQ(Press(c.key, c.modifiers), std::vector<UINT>{c.expected}) << c.expected;
}

TEST_F(MainMenuTest, KeysOutsideTheTableDoNothing)
{
    // Ctrl+Z has a command, but with Alt and Shift held as well it must not match: extra modifiers
    // are not ignored.
    EXPECT_TRUE(
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier).empty());
    // Neighbours of keys that do work: Alt+5 and Ctrl with the keypad's plus have commands, these
    // two have none.
    EXPECT_TRUE(Press(Qt::Key_6, Qt::AltModifier).empty());
    EXPECT_TRUE(Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier).empty());
}
