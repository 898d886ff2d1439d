// The application object's commands, in this process: what reaches it
// when no window takes a command.

#include "app/shell/VarkelApp.h"
#include "mainframe/frame/AboutDlg.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/harness/WindowAnswerer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
BYTE AltHeld()
{
    return FALT;
}

class AppCommands : public ::testing::Test
{
protected:
    void TearDown() override { SetModifierSource(nullptr); }

    CVarkelApp m_app;
};

TEST_F(AppCommands, AnExecutedFunctionKeyIsTranslatedByTheModifiersHeld)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(128));
    m_app.m_pMainWnd = frame;

    // F4 alone reaches no handler of the application.
    EXPECT_FALSE(m_app.OnCmdMsg(ID_FKEY_FIRST + 3, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(static_cast<CWnd*>(m_app.m_pMainWnd), frame);

    // Asked for its handler only, F4 with Alt held stays F4.
    SetModifierSource(AltHeld);
    AFX_CMDHANDLERINFO info;
    EXPECT_FALSE(m_app.OnCmdMsg(ID_FKEY_FIRST + 3, CN_COMMAND, nullptr, &info));

    // Executed, it becomes Alt+F4, which closes the main window.
    EXPECT_TRUE(m_app.OnCmdMsg(ID_FKEY_FIRST + 3, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(static_cast<CWnd*>(m_app.m_pMainWnd), nullptr);
}

TEST_F(AppCommands, ClipboardCommandsAreEnabledExactlyWhenAWindowHasTheFocus)
{
    const UINT ids[] = {ID_EDIT_CLEAR, ID_EDIT_COPY,       ID_EDIT_CUT, ID_EDIT_PASTE,
                        ID_EDIT_SELECT_ALL, ID_EDIT_UNDO, ID_EDIT_REDO};
    auto enabled = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(m_app.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return ui.m_bEnabled;
    };
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    for (UINT id : ids)
        EXPECT_FALSE(enabled(id)) << id;

    QLineEdit edit(QStringLiteral("abc def"));
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    for (UINT id : ids)
        EXPECT_TRUE(enabled(id)) << id;

    // Cut, Undo, Delete of the whole text as the menu would send them.
    m_app.OnCmdMsg(ID_EDIT_SELECT_ALL, CN_COMMAND, nullptr, nullptr);
    m_app.OnCmdMsg(ID_EDIT_CUT, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(edit.text(), QString());
    m_app.OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(edit.text(), QStringLiteral("abc def"));
    m_app.OnCmdMsg(ID_EDIT_SELECT_ALL, CN_COMMAND, nullptr, nullptr);
    m_app.OnCmdMsg(ID_EDIT_CLEAR, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(edit.text(), QString());
}
} // namespace

TEST_F(AppCommands, TheAboutCommandOpensTheAboutBoxModally)
{
    // The box is made by its class name; reading its class here links it
    // in, as the program's whole-library link does (a comparison of its
    // address with null is folded away by an optimising build, and the
    // class's object with it).
    ASSERT_STREQ(RUNTIME_CLASS(CAboutDlg)->m_lpszClassName, "CAboutDlg");
    QString caption;
    bool modal = false;
    WindowAnswerer<QWidget> close(
        [&](QWidget& box)
        {
            modal = box.isModal();
            caption = box.windowTitle();
            QTest::keyClick(&box, Qt::Key_Escape);
        });
    EXPECT_TRUE(m_app.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(close.Shown());
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, QStringLiteral("About Varkel"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
