/*
 * Drives three combo boxes inside a main window with synthetic keys, clicks and drops, and checks
 * what the window hears from them. The fixture builds the window and its boxes afresh for each
 * test, and helpers send input to the widget that has the focus. CComboMain's message map turns
 * notifications and commands into entries of m_notes and m_commands, which the tests compare with
 * the expected lists. The window must be active before anything is typed, and registered as the
 * main window before Enter can notify it.
 */
#include "base/Strings.h"
#include "base/SystemProbes.h"
#include "filemanager/controls/ComboEditing.h"
#include "filemanager/controls/NumberEdit.h"
#include "filemanager/controls/XTComboBoxExError.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiHelpers.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/kestrin/AssertCatcher.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A main window that records what reaches it: notifications as
// "code:payload", commands by id.
class CComboMain : public CFrameWnd
{
public:
    // Kept in order of arrival, so a comparison checks the sequence as well as the content.
    std::vector<std::string> m_notes;
    std::vector<UINT> m_commands;

protected:
    // Looks for a text payload first and a number second. A notification with neither still leaves
    // its code and the colon, so it is not lost.
    void Record(NMHDR* pNMHDR)
    {
        std::string note = std::to_string(pNMHDR->code) + ":";
        if (const WString* text = GetNotifyPayload<WString>(pNMHDR))
            note += WideToUtf8(*text);
        else if (const WPARAM* value = GetNotifyPayload<WPARAM>(pNMHDR))
            note += std::to_string(*value);
        m_notes.push_back(note);
    }
    void OnNote(NMHDR* pNMHDR, LRESULT*) { Record(pNMHDR); }
    void OnAnyCommand(UINT nID) { m_commands.push_back(nID); }
    DECLARE_MESSAGE_MAP()
};

// Only these three codes, sent with control id 0, reach m_notes, so an empty m_notes says nothing
// about other codes. The command range covers every nonzero 16-bit id, so a shortcut that slips
// past a combo shows up in m_commands.
BEGIN_MESSAGE_MAP(CComboMain, CFrameWnd)
ON_NOTIFY(NM_FOLDER_CHANGED, 0, &CComboMain::OnNote)
ON_NOTIFY(NM_SET_PROJECT_PATH, 0, &CComboMain::OnNote)
ON_NOTIFY(NM_SEARCH_TEXT, 0, &CComboMain::OnNote)
ON_COMMAND_RANGE(1, 0xFFFF, &CComboMain::OnAnyCommand)
END_MESSAGE_MAP()

using Notes = std::vector<std::string>;

// The boxes lie one below another without overlapping (rows from 10, 46 and 82, each 28 high), so
// a click in the middle of one edit cannot meet another.
class ComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pMain = new CComboMain;
        // A fatal failure in SetUp skips the test body, but TearDown still runs; m_pMain is
        // already set by then.
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_MAINFRAME));
        SetMainWindowHandle(m_pMain->m_hWnd);
        // The window's own keys, which the combos must not lose theirs to.
        ASSERT_TRUE(InstallAccelerators(m_pMain, IDR_MAINFRAME));
        m_pSearch = new СXTComboBoxExError;
        ASSERT_TRUE(m_pSearch->Create(m_pMain, 32775));
        m_pPath = new СXTComboBoxExError;
        // The search and path boxes are one class. This mode makes Enter send a normalised path
        // list instead of the search text, and adds the fixed drives to the context menu.
        m_pPath->m_nPathMode = 1;
        ASSERT_TRUE(m_pPath->Create(m_pMain, 32882));
        m_pHistory = new XTPErrComboBox(m_pMain);
        m_pSearch->setGeometry(10, 10, 360, 28);
        m_pPath->setGeometry(10, 46, 360, 28);
        m_pHistory->setGeometry(10, 82, 360, 28);
        m_pMain->resize(400, 200);
        m_pMain->show();
        m_pMain->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, which
        // would leave Type and Key without a target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its menu open. The active popup is
        // asked for again after each close, because nested popups come up one at a time.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        m_pMain->DestroyWindow();
        delete m_pMain;
        SetMainWindowHandle(nullptr);
    }

    // Types into the combo as the keyboard does: to the widget that has
    // the focus.
    static void Type(QComboBox* combo, const QString& text)
    {
        // The edit of an editable QComboBox has the combo as its focus proxy, so the keys arrive
        // at the combo itself and pass through its own key handling.
        combo->setFocus();
        combo->lineEdit()->clear();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Sends the enter event before the drop, as a real drag does. The events only borrow the data;
    // it is deleted here, so the caller hands it over and must not use it afterwards.
    static void Drop(QWidget* target, QMimeData* data)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        delete data;
    }
    // A right click on the combo's edit, through the window as the mouse
    // gives it (the toolkit makes the context-menu event from it); the menu
    // it opened.
    template <class Combo> static QMenu* RightClick(Combo* combo)
    {
        QWidget* window = combo->window();
        // The click goes to the native window and not to the edit, so the edit's centre has to be
        // mapped to window coordinates.
        const QPoint at = combo->lineEdit()->mapTo(window, combo->lineEdit()->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        return combo->GetContextMenu();
    }
    static QAction* FindAction(QMenu* menu, UINT nID)
    {
        // Returns nullptr both for a missing menu and for a missing command. A test that expects a
        // command to be absent must therefore check the menu first, or it would pass with no menu
        // at all.
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (GetActionCommandId(action) == nID)
                return action;
        return nullptr;
    }

    CComboMain* m_pMain = nullptr;
    СXTComboBoxExError* m_pSearch = nullptr;
    СXTComboBoxExError* m_pPath = nullptr;
    XTPErrComboBox* m_pHistory = nullptr;
};
} // namespace

TEST_F(ComboBoxTest, EnterInThePathBoxSendsTheNormalisedListThenTheChange)
{
    // The empty part between the two semicolons is dropped and each path gains a trailing slash,
    // giving "/tmp/a/;/tmp/b/". The list must arrive before the change notification.
    Type(m_pPath, QStringLiteral("/tmp/a;;/tmp/b"));
    Key(Qt::Key_Return);
    EXPECT_EQ(m_pMain->m_notes, (Notes{"1127:/tmp/a/;/tmp/b/", "1126:1"}));
    EXPECT_EQ(QApplication::focusWidget(), m_pMain);
    EXPECT_TRUE(m_pMain->m_commands.empty());
}

TEST_F(ComboBoxTest, EnterInTheSearchBoxSendsTheTrimmedText)
{
    // Only the outer blanks go; the one between the words stays. Key_Enter is the keypad key,
    // while the path test uses Key_Return, so both are covered.
    Type(m_pSearch, QStringLiteral("  two words   "));
    Key(Qt::Key_Enter);
    EXPECT_EQ(m_pMain->m_notes, Notes{"1141:two words"});
    EXPECT_EQ(QApplication::focusWidget(), m_pMain);
    EXPECT_EQ(m_pSearch->count(), 0); // Enter adds no item by itself
}

TEST_F(ComboBoxTest, EscAndTabOnlyGiveTheMainWindowTheFocus)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab})
    {
        // Has to take the focus back on the second round, since Esc gave it to the window on the
        // first.
        Type(m_pSearch, QStringLiteral("abc"));
        ASSERT_TRUE(m_pSearch->hasFocus());
        Key(key);
        EXPECT_EQ(QApplication::focusWidget(), m_pMain) << key;
        EXPECT_EQ(m_pSearch->currentText(), QStringLiteral("abc"));
    }
    EXPECT_TRUE(m_pMain->m_notes.empty());
}

TEST_F(ComboBoxTest, EditKeysActOnTheEditBeforeTheWindowsShortcuts)
{
    for (QComboBox* combo :
         {static_cast<QComboBox*>(m_pSearch), static_cast<QComboBox*>(m_pHistory)})
    {
        QLineEdit* edit = combo->lineEdit();
        Type(combo, QStringLiteral("hello world"));
        // The text goes through copy, cut, paste and undo: "hello" is copied, " world" is cut from
        // position 5 to leave "hello", the paste at 0 makes " worldhello", and Ctrl+Z takes only
        // the paste back.
        edit->setSelection(0, 5);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(GetClipboardText(), u"hello");
        edit->setSelection(5, 6);
        Key(Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("hello"));
        EXPECT_EQ(GetClipboardText(), u" world");
        edit->setCursorPosition(0);
        Key(Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(edit->text(), QStringLiteral(" worldhello"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("hello"));
    }
    // Had the window's accelerators taken one of these keys, its command would be recorded here.
    EXPECT_TRUE(m_pMain->m_commands.empty());
}

TEST_F(ComboBoxTest, CtrlF11IsNothingSpecialInACombo)
{
    Type(m_pSearch, QStringLiteral("kept"));
    Key(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(m_pSearch->currentText(), QStringLiteral("kept"));
    EXPECT_TRUE(m_pMain->m_notes.empty());
    // It goes on to the window, whose table binds it.
    EXPECT_EQ(m_pMain->m_commands, std::vector<UINT>{33594}); // Ctrl+F11
}

TEST_F(ComboBoxTest, MusicReplacesTheTypedText)
{
    m_pHistory->m_nContextMenu = 2;
    Type(m_pHistory, QStringLiteral("typed"));
    QMenu* menu = RightClick(m_pHistory);
    ASSERT_NE(menu, nullptr);
    QAction* music = FindAction(menu, ID_INSERT_MUSIC_EXTENSIONS);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->text(), QStringLiteral("Music"));
    const QImage picture = menu->grab().toImage();
    SaveTestImage(picture, QStringLiteral("history-combo-menu"));
    EXPECT_TRUE(ImageHasContent(picture));
    // trigger() runs the command without closing the popup, so the menu is closed by hand before
    // Ctrl+Z is sent to the combo.
    music->trigger();
    menu->close();
    WString expected;
    ASSERT_TRUE(GetQuickFillText(ID_INSERT_MUSIC_EXTENSIONS, expected));
    EXPECT_EQ(m_pHistory->currentText().toStdU16String(), expected);
    // The full comparison uses the program's own table; this literal also pins the start of the
    // list independently of it.
    EXPECT_EQ(m_pHistory->currentText().left(12), QStringLiteral("adt;adts;aif"));
    // Undo brings the typed text back.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_pHistory->currentText(), QStringLiteral("typed"));
}

TEST_F(ComboBoxTest, ThePathBoxMenuInsertsTheFixedDrives)
{
    Type(m_pPath, QStringLiteral("x"));
    QMenu* menu = RightClick(m_pPath);
    ASSERT_NE(menu, nullptr);
    QAction* drives = FindAction(menu, ID_INSERT_ALL_FIXED_DRIVES);
    ASSERT_NE(drives, nullptr);
    EXPECT_EQ(FindAction(menu, ID_INSERT_MUSIC_EXTENSIONS), nullptr);
    drives->trigger();
    menu->close();
    std::vector<WString> fixed;
    // The expected list is built at run time because the drives differ between machines. The typed
    // "x" must be gone, so the command replaces the text and does not add to it.
    GetDriveList(WString(), fixed, DRIVE_FIXED);
    EXPECT_EQ(m_pPath->currentText().toStdU16String(), JoinWithSemicolons(fixed));
    // The search box's menu has only the edit commands.
    QMenu* search = RightClick(m_pSearch);
    ASSERT_NE(search, nullptr);
    EXPECT_NE(FindAction(search, ID_EDIT_UNDO), nullptr);
    EXPECT_EQ(FindAction(search, ID_INSERT_ALL_FIXED_DRIVES), nullptr);
}

TEST_F(ComboBoxTest, DroppedFilesBecomeTheirPathsJoined)
{
    QTemporaryDir dir;
    QStringList paths;
    QList<QUrl> urls;
    for (const char* name : {"p1", "p2", "p3"})
    {
        paths << dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        urls << QUrl::fromLocalFile(paths.back());
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    // This drop goes to the inner edit and the next one to the combo itself, so both have to
    // accept drops. The second also shows that a drop replaces the earlier text.
    Drop(m_pSearch->lineEdit(), data);
    EXPECT_EQ(m_pSearch->currentText(), paths.join(QLatin1Char(';')));

    // Text is taken as it is.
    data = new QMimeData;
    data->setText(QStringLiteral("dropped words"));
    Drop(m_pSearch, data);
    EXPECT_EQ(m_pSearch->currentText(), QStringLiteral("dropped words"));
}

TEST_F(ComboBoxTest, AddressesThatAreNotLocalFilesAreIgnored)
{
    Type(m_pSearch, QStringLiteral("before"));
    auto* data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://example.org/a.txt")),
                   QUrl(QStringLiteral("ftp://host/b.txt"))});
    // Neither address yields a local path, and the typed text must survive instead of being
    // replaced by an empty list.
    Drop(m_pSearch->lineEdit(), data);
    EXPECT_EQ(m_pSearch->currentText(), QStringLiteral("before"));
}

TEST_F(ComboBoxTest, NamesThatAreNotUtf8RoundTrip)
{
    // The bytes FF and FE never occur in valid UTF-8. They must survive the way from
    // percent-encoded URL to the combo's UTF-16 text and back to bytes.
    const std::string bytes = "/tmp/caf\xFF\xFE.txt";
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromEncoded(QByteArray("file:///tmp/caf%FF%FE.txt"))});
    Drop(m_pPath->lineEdit(), data);
    const WString text = m_pPath->currentText().toStdU16String();
    EXPECT_EQ(WideToUtf8(text), bytes);
    // And through Enter into the notification unchanged.
    m_pPath->setFocus();
    Key(Qt::Key_Return);
    // Fatal, because the next line indexes the vector.
    ASSERT_EQ(m_pMain->m_notes.size(), 2u);
    EXPECT_EQ(m_pMain->m_notes[0], "1127:" + bytes + "/");
}

TEST_F(ComboBoxTest, ForwardedKeysBecomeTheOwnersCommand)
{
    Type(m_pHistory, QStringLiteral("x"));
    // Forwarding is still off here, so Enter produces no command. Once it is on, Return, F3 and F7
    // each send the same m_nForwardCommand; the command does not tell which key was pressed.
    Key(Qt::Key_Return);
    EXPECT_TRUE(m_pMain->m_commands.empty());
    m_pHistory->m_bForwardKeys = 1;
    m_pHistory->m_nForwardCommand = 1;
    Key(Qt::Key_Return);
    Key(Qt::Key_F3);
    Key(Qt::Key_F7);
    EXPECT_EQ(m_pMain->m_commands, (std::vector<UINT>{1, 1, 1}));
}

TEST_F(ComboBoxTest, HistoryFillsInListOrder)
{
    FillComboBoxFromList(m_pHistory,
                         {u"first", u"second", u"\u0442\u0440\u0435\u0442\u0438\u0439"});
    ASSERT_EQ(m_pHistory->count(), 3);
    EXPECT_EQ(m_pHistory->itemText(0), QStringLiteral("first"));
    EXPECT_EQ(m_pHistory->itemText(2).toStdU16String(), u"\u0442\u0440\u0435\u0442\u0438\u0439");
}

TEST_F(ComboBoxTest, TheControlsWithTextAsTheUserSeesThem)
{
    Type(m_pSearch, QStringLiteral("report 2026"));
    Type(m_pPath, QStringLiteral("/home;/data"));
    auto* hexEdit = new QLineEdit(m_pMain);
    auto* base = new QPushButton(QStringLiteral("(dec.)"), m_pMain);
    hexEdit->setGeometry(10, 118, 250, 28);
    base->setGeometry(270, 118, 100, 28);
    hexEdit->show();
    base->show();
    // 48879 is 0xbeef, which the toggle shows in lower case, padded to sixteen digits.
    SetNumberEditValue(hexEdit, base, 48879);
    ToggleNumberEditBase(hexEdit, base);
    EXPECT_EQ(hexEdit->displayText(), QStringLiteral("000000000000beef"));
    m_pMain->setFocus();
    const QImage image = m_pMain->grab().toImage();
    SaveTestImage(image, QStringLiteral("input-controls"));
    for (QWidget* w : {static_cast<QWidget*>(m_pSearch), static_cast<QWidget*>(m_pPath),
                       static_cast<QWidget*>(hexEdit)})
        EXPECT_TRUE(ImageHasContent(w->grab().toImage()));
}

TEST_F(ComboBoxTest, FaultsAreReportedAndTheControlGoesOn)
{
    // Must exist before the first fault, since the count and the index used below cover both
    // reports in order.
    AssertCatcher asserts;
    // A second registration as drop target.
    EXPECT_TRUE(m_pSearch->Create(m_pMain, 32775));
    EXPECT_TRUE(asserts.Saw("m_pDropTarget == 0"));
    // A context-menu index without a popup.
    m_pHistory->m_nContextMenu = 3;
    EXPECT_EQ(RightClick(m_pHistory), nullptr);
    ASSERT_EQ(asserts.Count(), 2u);
    EXPECT_NE(asserts.m_lines[1].find("XTPErrComboBox"), std::string::npos);
    EXPECT_TRUE(asserts.Saw("pMenu"));
    Type(m_pHistory, QStringLiteral("still works"));
    EXPECT_EQ(m_pHistory->currentText(), QStringLiteral("still works"));
}

TEST_F(ComboBoxTest, DestroyingTheBoxEndsItsDropTarget)
{
    // DestroyWindow ends the drop target but leaves the object usable, so its state can still be
    // read afterwards.
    EXPECT_TRUE(m_pPath->acceptDrops());
    m_pPath->DestroyWindow();
    EXPECT_FALSE(m_pPath->acceptDrops());
    // Without a main window Enter sends nothing.
    SetMainWindowHandle(nullptr);
    Type(m_pSearch, QStringLiteral("alone"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(m_pMain->m_notes.empty());
}
