// The viewer's own commands driven as a user would: the function-key labels
// that follow the edit, hex and wrap toggles, the text commands, filter
// stepping and the walk through the files of the folder with Alt+Right.
#include "tests/viewers/ui/ViewerTestHost.h"

#include "platform/CommandIds.h"
#include "tests/filemanager/operations/ui/DialogScript.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/TreeItemClick.h"
#include "tests/harness/WindowAnswerer.h"

#include "filemanager/operations/ArchiveCommands.h"
#include "jobs/core/ThreadsManager.h"
#include "filemanager/operations/ui/ArchiveWindows.h"
#include "filemanager/operations/ui/FileContentCopyDlg.h"
#include "filemanager/controls/XTPErrComboBox.h"

#include "console/protocol/IViewFileManagerCommands.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/textview/ui/TextView.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "viewers/ui/ColorPickerButton.h"
#include "table/ui/EncodingSelectDlg.h"
#include "viewers/ui/SelectTextFilterDlg.h"
#include "viewers/ui/TextSettingsDlg.h"
#include "mainframe/ui/GoToLineDlg.h"
#include "app/core/ExternalCommand.h"
#include "app/core/SearchProject.h"
#include "base/LogManager.h"
#include "kestrin/filters/FilterNone.h"
#include "platform/ui/CmdUI.h"

#include <QAction>
#include <QLabel>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QComboBox>
#include <QPushButton>


namespace
{
// Drives one viewer window with key clicks and WM_COMMAND messages, and reads the outcome back
// from the view, its text or hex control, the program options or the main window. A typical test
// writes its files under Path(), opens one through Open(), acts, flushes the event queue and
// compares. A modal dialog or message box blocks the call that opens it, so its answer has to be
// armed before the key or command is sent. The program options and the search project are shared
// by the whole process, so tests that change them copy the old values first and put them back.
class ViewerCommandsTest : public ViewerHostTest
{
protected:
    // The target is chosen anew on each call from the current mode, so the same helper reaches the
    // hex editor once a test has toggled into hex. A key that opens a modal dialog makes this call
    // return only after that dialog has closed.
    void Key(CViewVarkelViewer* view, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = view->GetMode() == kViewerModeHex
                              ? static_cast<QWidget*>(view->GetHexEditor())
                              : static_cast<QWidget*>(view->GetTextView());
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        FlushEvents();
    }

    static std::string Label(CViewVarkelViewer* view, int item, uint32_t modifiers = 0)
    {
        const std::string text = WideToUtf8(view->GetFKeyLabel(item, modifiers));
        // Without a line break find gives npos, and substr(0, npos) returns the whole label, so
        // labels of one line pass through unchanged.
        return text.substr(0, text.find('\n'));
    }

    static std::string Text(CViewVarkelViewer* view)
    {
        return WideToUtf8(view->GetDocumentText());
    }

    // Presses the key in the view and answers the modal dialog of type T it
    // opens; false when no such dialog showed.
    template <class T>
    bool AnswerModal(CViewVarkelViewer* view, int key, Qt::KeyboardModifiers modifiers,
                     const std::function<void(T*)>& answer)
    {
        bool seen = false;
        QTimer poll;
        // The poll works because a modal dialog runs its own event loop inside the key click of
        // Key(), and timers go on firing there. Each tick looks at the active modal widget; a null
        // one, one of another type or one not yet visible leaves the timer running for the next
        // tick.
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
                             if (!dialog || !dialog->isVisible())
                                 return;
                             // Stopped before the answer runs: the answer may process events of
                             // its own, and a further tick would then answer the same dialog a
                             // second time.
                             poll.stop();
                             seen = true;
                             answer(dialog);
                         });
        poll.start(10);
        // Focus and window shortcuts depend on the active window, and an earlier dialog may have
        // been the last active one, so the main window is activated before the key goes out.
        QApplication::setActiveWindow(m_pMain);
        Key(view, key, modifiers);
        // Needed when no dialog of type T came up, where the lambda never stopped the timer. By
        // now any modal loop entered by the key has ended.
        poll.stop();
        return seen;
    }
};

TEST_F(ViewerCommandsTest, LabelsFollowTheToggles)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "one\ntwo\n"));
    CViewVarkelViewer* view = Open("a.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeText);
    EXPECT_EQ(Label(view, 0), "Help");
    EXPECT_EQ(Label(view, 3), "Hex");
    EXPECT_EQ(Label(view, 4), "Edit");
    EXPECT_EQ(Label(view, 3, kFKeyLeftCtrl), "CloseTab");
    EXPECT_EQ(Label(view, 2, kFKeyShift | kFKeyLeftCtrl), "Prev Find");
    EXPECT_EQ(Label(view, 11, kFKeyLeftAlt), "_____");

    // F10's label names what the key will do: wrap a text that does not.
    const bool wraps = view->GetTextView()->SendMessage(WM_USER + 33) != 0;
    // Whether a text starts wrapped is read from the control and not assumed, so the expected
    // labels here and in the table hold for either starting state.
    EXPECT_EQ(Label(view, 9), wraps ? "UnWrap" : "Wrap");
    // The rows form a chain in which each starts from the state the one before left. The wrap
    // command runs twice and so ends where it began, and 33551 goes into hex and back to text,
    // which is what lets the check after the loop ask the text control for its insert mode.
    struct Step
    {
        UINT command;
        int item;
        const char* label;
    } const steps[] = {
        {33552, 4, "View"}, // F5 in read-only text: insert mode
        {33557, 9, wraps ? "Wrap" : "UnWrap"},
        {33557, 9, wraps ? "UnWrap" : "Wrap"},
        {33551, 3, "Text"}, // F4 into hex
        {33551, 3, "Hex"},
    };
    for (const Step& s : steps)
    {
        // The refresh flag goes through a full cycle on each row: clear before the command, set by
        // it, and cleared again by reading a label. The Label() call between the last two checks
        // is therefore part of the test, and on the first row the flag is clear because of the
        // labels read above.
        EXPECT_FALSE(view->NeedsLabelRefresh());
        view->SendMessage(WM_COMMAND, s.command);
        FlushEvents();
        EXPECT_TRUE(view->NeedsLabelRefresh()) << s.command;
        EXPECT_EQ(Label(view, s.item), s.label) << s.command;
        EXPECT_FALSE(view->NeedsLabelRefresh()) << s.command;
    }
    // Back in text, insert mode is what F5 left.
    EXPECT_EQ(view->GetTextView()->SendMessage(WM_USER + 26), 1);
}

TEST_F(ViewerCommandsTest, TextCommandsChangeTheEditableText)
{
    ASSERT_TRUE(WriteBytes(Path("e.txt"), "Mixed Case\n"));
    CViewVarkelViewer* view = Open("e.txt", true);
    ASSERT_NE(view, nullptr);
    // Everything is selected afresh before each case command, so the second conversion does not
    // depend on what selection the first one leaves behind.
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    view->SendMessage(WM_COMMAND, ID_EDIT_ADVANCED_MAKE_UPPERCASE); // Ctrl+Shift+U
    FlushEvents();
    EXPECT_EQ(Text(view), "MIXED CASE\n");
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    view->SendMessage(WM_COMMAND, ID_EDIT_ADVANCED_MAKE_LOWERCASE);
    FlushEvents();
    EXPECT_EQ(Text(view), "mixed case\n");

    // Font size plus and minus step the stored height and the text's font.
    auto& font = CProgramOptions::GetInstance().m_viewerFont;
    const LONG height = font.lfHeight;
    // A negative lfHeight is a character height in pixels, so a larger font means a smaller
    // number: plus takes -12 to -13, and the view's font then measures 13 pixels.
    font.lfHeight = -12;
    view->SendMessage(WM_COMMAND, ID_VIEWER_FONT_PLUS);
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(view->GetViewFont().pixelSize(), 13);
    // Written straight into the options while the view still shows 13 pixels. The results -32 and
    // then -31 show that the commands step from the stored height and not from the font on screen.
    font.lfHeight = -32;
    view->SendMessage(WM_COMMAND, ID_VIEWER_FONT_PLUS);
    EXPECT_EQ(font.lfHeight, -32); // the largest size stays
    view->SendMessage(WM_COMMAND, ID_VIEWER_FONT_MINUS);
    EXPECT_EQ(font.lfHeight, -31);
    font.lfHeight = height;

    // F9 shows and hides the line numbers, and the setting follows.
    const LRESULT before = view->GetTextView()->SendMessage(WM_USER + 7, 0x2);
    // The id is named for an archive command, but the viewer answers it by toggling the line
    // numbers. The state is compared with the one read before, so the check holds whether they
    // start shown or hidden; the second press brings the first state back.
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE);
    EXPECT_NE(view->GetTextView()->SendMessage(WM_USER + 7, 0x2), before);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE);
    EXPECT_EQ(view->GetTextView()->SendMessage(WM_USER + 7, 0x2), before);
}

TEST_F(ViewerCommandsTest, FilterStepsWrapAround)
{
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "text\n"));
    CViewVarkelViewer* view = Open("f.txt");
    ASSERT_NE(view, nullptr);
    // At least two filters are needed, since with a single one a wrapping step would stay at index
    // 0 and could not be told from no step at all.
    const int count = int(view->GetFilterNames().size());
    ASSERT_GE(count, 2);
    auto index = [&] { return view->GetFilterIndex(); };
    // Starting at the last filter puts both wraps next to each other. With five filters the index
    // goes 4, then 0 for the step forward, then 4 for the step back.
    view->SelectFilter(count - 1);
    FlushEvents();
    ASSERT_EQ(index(), count - 1);
    view->SendMessage(WM_COMMAND, ID_FKEY_CTRL_F6); // Ctrl+F6 at the last: the first
    FlushEvents();
    EXPECT_EQ(index(), 0);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_MOVE); // Shift+F6 at the first: the last
    FlushEvents();
    EXPECT_EQ(index(), count - 1);
}

TEST_F(ViewerCommandsTest, AltRightWalksTheFolderInNameOrder)
{
    // The files are created out of name order, so a walk that followed creation order would fail
    // at the first step. Each body carries its file's name, which lets the text tell whether the
    // right file was loaded and not just its path changed.
    for (const char* name : {"e.txt", "c.txt", "a.txt", "d.txt", "b.txt"})
        ASSERT_TRUE(WriteBytes(Path(name), std::string("file ") + name + "\n"));
    CViewVarkelViewer* view = Open("a.txt");
    ASSERT_NE(view, nullptr);
    for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"})
    {
        Key(view, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path(name));
        EXPECT_EQ(Text(view), std::string("file ") + name + "\n");
    }
    // At the end nothing moves; Alt+Left goes back.
    Key(view, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("e.txt"));
    Key(view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("d.txt"));
    // Up one level lists the folder above and opens its first entry.
    view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_UP_ONE_LEVEL);
    FlushEvents();
    // The entries of the folder above are not set up by this test, so the check asks only that the
    // window shows some path after the move.
    EXPECT_FALSE(view->GetFilePath().empty());
}

TEST_F(ViewerCommandsTest, ANameThatIsPartOfAnotherIsFoundWhole)
{
    // The names are picked to mislead a search for the current file in the folder listing: a.txt
    // is the tail of ba.txt, it equals A.txt when case is ignored, and x*y.txt holds a wildcard
    // character. Each file contains its own name, so the text identifies it.
    for (const char* name : {"ba.txt", "a.txt", "A.txt", "x*y.txt"})
        ASSERT_TRUE(WriteBytes(Path(name), name));
    CViewVarkelViewer* view = Open("a.txt");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> seen{WideToUtf8(view->GetFilePath())};
    // Five steps are more than four files need. Steps that do not move are filtered out by
    // comparing with the last path recorded, so staying at the last file adds no entries.
    for (int i = 0; i < 5; ++i)
    {
        view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_FORWARD);
        FlushEvents();
        if (seen.back() != WideToUtf8(view->GetFilePath()))
            seen.push_back(WideToUtf8(view->GetFilePath()));
    }
    // The middle of the walk is left open, because where A.txt falls next to a.txt depends on how
    // the listing orders case. The start, the end and at least one move are what is fixed.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], Path("a.txt"));
    EXPECT_EQ(seen.back(), Path("x*y.txt"));
    EXPECT_EQ(Text(view), "x*y.txt");
}
TEST_F(ViewerCommandsTest, MovingOnAsksAboutUnsavedEditsFirst)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "body\n"));
    ASSERT_TRUE(WriteBytes(Path("b.txt"), "next\n"));
    CViewVarkelViewer* view = Open("a.txt", true);
    ASSERT_NE(view, nullptr);
    // The caret of a freshly opened file stands at offset 0, so the typed letter lands in front
    // and body becomes xbody.
    Key(view, Qt::Key_X);
    ASSERT_TRUE(view->GetDocument()->IsModified());
    {
        // Cancel keeps the edited file in the window.
        BoxAnswerer answer(QMessageBox::Cancel, QString());
        view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_FORWARD);
        FlushEvents();
        // The box text is filled in only when a box was answered, so a text that is not empty is
        // the proof that the question was asked.
        EXPECT_FALSE(answer.text.isEmpty());
    }
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("a.txt"));
    EXPECT_EQ(Text(view), "xbody\n");
    {
        // Yes saves, then the next file shows.
        BoxAnswerer answer(QMessageBox::Yes, QString());
        view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_FORWARD);
        FlushEvents();
    }
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("b.txt"));
    EXPECT_EQ(Text(view), "next\n");
    // Read from disc and not from a view, as the view now shows the other file. Binary mode keeps
    // the line end as written, and if the file cannot be opened the string stays empty and the
    // comparison fails.
    std::string saved;
    if (FILE* f = std::fopen(Path("a.txt").c_str(), "rb"))
    {
        char buffer[64];
        saved.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    EXPECT_EQ(saved, "xbody\n");
}

TEST_F(ViewerCommandsTest, RefreshRereadsAChangedFileAndAsksAboutEdits)
{
    ASSERT_TRUE(WriteBytes(Path("r.txt"), "old\n"));
    CViewVarkelViewer* view = Open("r.txt", true);
    ASSERT_NE(view, nullptr);
    // Unchanged on disc: nothing to read again.
    view->SendMessage(WM_COMMAND, ID_VIEW_REFRESH);
    FlushEvents();
    EXPECT_EQ(Text(view), "old\n");
    // Changed outside: read again.
    ASSERT_TRUE(WriteBytes(Path("r.txt"), "newer text\n"));
    view->SendMessage(WM_COMMAND, ID_VIEW_REFRESH);
    FlushEvents();
    EXPECT_EQ(Text(view), "newer text\n");
    // Edited: the question decides; No keeps the edits.
    Key(view, Qt::Key_X);
    // Taken from the view and not spelled out, because where the letter lands depends on where the
    // caret stands after the text was read again.
    const std::string edited = Text(view);
    {
        BoxAnswerer answer(QMessageBox::No, QString());
        view->SendMessage(WM_COMMAND, ID_VIEW_REFRESH);
        FlushEvents();
        EXPECT_TRUE(answer.text.contains(QStringLiteral("Would you like to refresh?")));
    }
    EXPECT_EQ(Text(view), edited);
    {
        BoxAnswerer answer(QMessageBox::Yes, QString());
        view->SendMessage(WM_COMMAND, ID_VIEW_REFRESH);
        FlushEvents();
    }
    EXPECT_EQ(Text(view), "newer text\n");
}

TEST_F(ViewerCommandsTest, TextSettingsPreviewCancelAndOk)
{
    ASSERT_TRUE(WriteBytes(Path("s.txt"), "a\tb\x01c\n"));
    CViewVarkelViewer* view = Open("s.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    const CTextSettingsDlg::Values before = CTextSettingsDlg::ReadText(*text);
    uint32_t next = RGB(40, 50, 60);
    CColorPickerButton::SetColorPrompt(
        [&next](const QColor&, QWidget*)
        {
            const QColor chosen = ColorRefToQColor(next);
            next += RGB(1, 1, 1);
            return chosen;
        });
    const auto changeAll = [&](CTextSettingsDlg* dialog)
    {
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(dialog->GetPicker(i), Qt::LeftButton);
        dialog->GetHiliteCheck()->click();
        // Adding 3 modulo 5 keeps the index between 0 and 4 and can never give the old value back:
        // 0 becomes 3, and 4 becomes 2. The change is thus visible whatever mode the text started
        // in.
        dialog->GetModeCombo()->setCurrentIndex((before.displayModeIndex + 3) % 5);
        FlushEvents();
    };
    // This dialog is not modal. Key() returns while it is still open, so the test can work on it
    // directly and does not need AnswerModal.
    Key(view, Qt::Key_F9, Qt::ControlModifier);
    CTextSettingsDlg* dialog = view->GetTextSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    changeAll(dialog);
    // Read from the text control while the dialog is still open and neither button has been
    // pressed, which shows that each change is applied to the text at once.
    const CTextSettingsDlg::Values changed = CTextSettingsDlg::ReadText(*text);
    EXPECT_EQ(changed.colors[0], RGB(40, 50, 60));
    EXPECT_EQ(changed.colors[5], RGB(45, 55, 65));
    // Colour 4 of the control is the one set by the fourth picker, number 3, hence (43,53,63). The
    // order of the pickers and the colour numbers of the control are not the same.
    EXPECT_EQ(uint32_t(text->SendMessage(TVM_GETCOLOR, 4)), RGB(43, 53, 63));
    EXPECT_NE(changed.hiliteCurrentLine, before.hiliteCurrentLine);
    EXPECT_EQ(changed.displayModeIndex, (before.displayModeIndex + 3) % 5);
    SaveTestImage(dialog->grab().toImage(), QStringLiteral("text-settings"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(CTextSettingsDlg::ReadText(*text) == before);

    // OK stores the eight values, the display mode as its combo index.
    QApplication::setActiveWindow(m_pMain);
    Key(view, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_TRUE(dialog->isVisible());
    // Cancel has put the text back to its first values, so the same changes take effect again and
    // the check mark and the mode once more end up different from before.
    changeAll(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    // The prompt refers to a local of this test and is installed for the whole class of buttons,
    // so it has to be removed before the test returns.
    CColorPickerButton::SetColorPrompt(nullptr);
    auto& options = CProgramOptions::GetInstance();
    // The second round of clicks began at 46, so picker 0 gives (46,56,66) for the background and
    // picker 5 gives (51,61,71) for the highlighted line.
    EXPECT_EQ(options.m_colorViewBackEnabled, RGB(46, 56, 66));
    EXPECT_EQ(options.m_colorViewCurrLineHilite, RGB(51, 61, 71));
    EXPECT_EQ(options.m_nViewMultiSymbolsDisplayMode, uint32_t((before.displayModeIndex + 3) % 5));
    EXPECT_EQ(options.m_bViewHiliteCurrLine != 0, !before.hiliteCurrentLine);
    // Put back for the tests that follow.
    CTextSettingsDlg::ApplyToText(*text, before);
}
TEST_F(ViewerCommandsTest, EncodingDialogRedecodesLiveAndCancelRestores)
{
    // "Привет" in windows-1251.
    ASSERT_TRUE(WriteBytes(Path("ru.txt"), "\xcf\xf0\xe8\xe2\xe5\xf2\n"));
    CViewVarkelViewer* view = Open("ru.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    // WM_USER + 65 asks the text control for the code page it decodes with. The page and the text
    // seen on opening are kept as the state Cancel has to restore.
    const uint32_t shownPage = uint32_t(text->SendMessage(WM_USER + 65));
    const std::string shownText = Text(view);
    // If the file were decoded as windows-1251 from the start, choosing that page later would
    // change nothing and the test would prove nothing.
    ASSERT_NE(shownText, "Привет\n");
    // Every log line while the dialog is in use: the tree reports nothing.
    struct Journal : ILogPublisher
    {
        // The log manager is given a pointer to this local object. Removing it in the destructor
        // also covers an ASSERT that leaves the test early, which would otherwise leave the
        // manager with a pointer to a dead object.
        Journal() { LogManager::GetInstance().AddPublisher(u"Journal", this); }
        ~Journal() { LogManager::GetInstance().RemovePublisher(u"Journal"); }
        void Publish(const WString& line, int) override { lines.push_back(WideToUtf8(line)); }
        std::vector<std::string> lines;
    } journal;

    Key(view, Qt::Key_F8);
    CEncodingSelectDlg* dialog = view->GetEncodingDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    CPropertyTree* tree = dialog->GetTree();
    EXPECT_EQ(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QStringLiteral("_All"));
    // The tree has no current item when the page in use is not one it lists, so the two are
    // compared only if there is one.
    if (QTreeWidgetItem* current = tree->currentItem())
    {
        EXPECT_EQ(CEncodingSelectDlg::GetItemCodePage(current), shownPage);
    }

    const auto choose = [&](QTreeWidgetItem* item)
    {
        // A failed ASSERT inside a lambda returns from the lambda alone. The failure is recorded,
        // but the test itself goes on with its next line.
        ASSERT_TRUE(ClickTreeItem(tree, item));
        FlushEvents();
    };
    // A group is no page: the text stays as it is.
    choose(tree->topLevelItem(0));
    EXPECT_EQ(Text(view), shownText);

    choose(dialog->FindPageItem(1251, u"Cyrillic"));
    // In windows-1251 the six bytes 0xCF 0xF0 0xE8 0xE2 0xE5 0xF2 are the six letters of the word,
    // and the text changes on the click alone, before OK.
    EXPECT_EQ(Text(view), "Привет\n");
    EXPECT_EQ(uint32_t(text->SendMessage(WM_USER + 65)), 1251u);
    QImage dialogImage = dialog->grab().toImage();
    QImage textImage = text->grab().toImage();
    SaveTestImage(dialogImage, QStringLiteral("encoding-dialog-cp1251"));
    SaveTestImage(textImage, QStringLiteral("encoding-text-cp1251"));
    EXPECT_TRUE(ImageHasContent(dialogImage));
    EXPECT_TRUE(ImageHasContent(textImage));
    // The chosen code page shows the chosen picture, the others the plain one.
    EXPECT_EQ(tree->GetItemImage(dialog->FindPageItem(1251, u"Cyrillic")), 0);
    EXPECT_EQ(tree->GetItemImage(dialog->FindPageItem(866)), 1);
    EXPECT_EQ(journal.lines, std::vector<std::string>());

    // Two more picks, then Cancel: the page the view had when shown.
    choose(dialog->FindPageItem(866));
    // Two picks in a row tell the possible restore points apart: going back one step would give
    // 866, while Cancel has to give the page in use when the dialog was shown.
    choose(dialog->FindPageItem(20866));
    EXPECT_EQ(uint32_t(text->SendMessage(WM_USER + 65)), 20866u);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    FlushEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(uint32_t(text->SendMessage(WM_USER + 65)), shownPage);
    EXPECT_EQ(Text(view), shownText);

    // OK keeps a pick; the next Cancel goes back to it.
    QApplication::setActiveWindow(m_pMain);
    // The dialog object is the same one as before, hidden and shown again, so the pointer taken at
    // the first opening stays in use.
    Key(view, Qt::Key_F8);
    ASSERT_TRUE(dialog->isVisible());
    choose(dialog->FindPageItem(1251, u"Cyrillic"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    QApplication::setActiveWindow(m_pMain);
    Key(view, Qt::Key_F8);
    // By now OK has made 1251 the page in use when the dialog is shown. Picking 866 and cancelling
    // must therefore lead back to 1251 and not to the page the file was opened with.
    choose(dialog->FindPageItem(866));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(Text(view), "Привет\n");

    // A page the tree does not list is still the page Cancel goes back to.
    view->SetCodePage(4242);
    QApplication::setActiveWindow(m_pMain);
    Key(view, Qt::Key_F8);
    // With no item for 4242 the page to go back to cannot be remembered as a tree item; it has to
    // be kept as a number, which the final check reads back from the control.
    EXPECT_EQ(tree->currentItem(), nullptr);
    choose(dialog->FindPageItem(866));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(uint32_t(text->SendMessage(WM_USER + 65)), 4242u);
}
TEST_F(ViewerCommandsTest, TextFilterDialogPicksAFilterByName)
{
    ASSERT_TRUE(WriteBytes(Path("tf.txt"), "text\n"));
    CViewVarkelViewer* view = Open("tf.txt");
    ASSERT_NE(view, nullptr);
    const std::vector<WString> names = view->GetFilterNames();
    ASSERT_GE(names.size(), 2u);
    view->SelectFilter(0);
    FlushEvents();
    const QString other = QString::fromStdU16String(names[1]);
    struct Case
    {
        QString typed; // empty: leave the text as shown
        const char* button;
        int expected;
    };
    // The rows run on one view and each starts from the filter the previous one left: 0 stays 0
    // through Cancel and the unknown name, the name in capitals selects 1, and an untouched box
    // confirmed with OK keeps 1.
    const Case cases[] = {
        {other, "cancel", 0},             // Cancel changes nothing
        {QStringLiteral("no such filter"), "ok", 0}, // a name no filter has
        {other.toUpper(), "ok", 1},       // names compare without case
        {QString(), "ok", 1},             // the current name again
    };
    bool grabbed = false;
    for (const Case& c : cases)
    {
        bool seen = false;
        // A zero timer fires as soon as events are processed, which here is the loop of the dialog
        // that F6 opens. Should it fire with no such dialog up, seen stays false and the check
        // below fails.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog = dynamic_cast<CSelectTextFilterDlg*>(
                                   QApplication::activeModalWidget());
                               if (!dialog)
                                   return;
                               seen = true;
                               QComboBox* combo = dialog->GetCombo();
                               EXPECT_EQ(combo->count(), int(names.size()));
                               EXPECT_EQ(combo->currentText().toStdU16String(),
                                         names[size_t(view->GetFilterIndex())]);
                               if (!grabbed)
                               {
                                   const QImage image = dialog->grab().toImage();
                                   SaveTestImage(image, QStringLiteral("text-filter"));
                                   EXPECT_TRUE(ImageHasContent(image));
                                   grabbed = true;
                               }
                               if (!c.typed.isEmpty())
                               {
                                   // Ctrl+A selects the name shown, so the typed one replaces it.
                                   // Without that the keys would be added to the name already in
                                   // the box.
                                   QTest::keyClick(combo->lineEdit(), Qt::Key_A,
                                                   Qt::ControlModifier);
                                   QTest::keyClicks(combo->lineEdit(), c.typed);
                               }
                               QTest::mouseClick(dialog->findChild<QPushButton*>(
                                                     QString::fromLatin1(c.button)),
                                                 Qt::LeftButton);
                           });
        QApplication::setActiveWindow(m_pMain);
        Key(view, Qt::Key_F6);
        EXPECT_TRUE(seen) << c.typed.toStdString();
        EXPECT_EQ(view->GetFilterIndex(), c.expected) << c.typed.toStdString();
    }
}
TEST_F(ViewerCommandsTest, TextFilterDialogShowsTheChosenNameAsGiven)
{
    struct Case
    {
        std::vector<WString> names;
        WString chosen;
        int selected; // the entry shown as chosen
    };
    // The rows separate the selected entry from the text. For Other the list marks entry 0, Plain,
    // while the box still reads Other; with an empty list the index is -1 and the text remains
    // Mine.
    const Case cases[] = {
        {{u"Plain", u"Bytes", u"Plain"}, u"Plain", 2}, // the last equal entry
        {{u"Plain", u"Bytes"}, u"Other", 0},           // none equal: the first
        {{}, u"Mine", -1},                             // nothing to list
    };
    for (const Case& c : cases)
    {
        CSelectTextFilterDlg dialog(m_pMain);
        dialog.m_filterNames = c.names;
        dialog.m_strChosen = c.chosen;
        bool seen = false;
        QTimer::singleShot(0,
                           [&]
                           {
                               if (QApplication::activeModalWidget() != &dialog)
                                   return;
                               seen = true;
                               QComboBox* combo = dialog.GetCombo();
                               EXPECT_EQ(combo->count(), int(c.names.size()));
                               EXPECT_EQ(combo->currentIndex(), c.selected);
                               // The box must show the given name even where the list has no such
                               // entry, because the text is what comes back through m_strChosen
                               // after OK.
                               EXPECT_EQ(combo->currentText().toStdU16String(), c.chosen);
                               QTest::mouseClick(dialog.findChild<QPushButton*>(
                                                     QStringLiteral("ok")),
                                                 Qt::LeftButton);
                           });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(seen);
        EXPECT_EQ(WideToUtf8(dialog.m_strChosen), WideToUtf8(c.chosen));
    }
}
} // namespace

TEST_F(ViewerCommandsTest, GoToLineMovesTheCaretInTextAndHex)
{
    std::string body;
    for (int i = 1; i <= 2000; ++i)
        body += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteBytes(Path("lines.txt"), body));
    CViewVarkelViewer* view = Open("lines.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeText);
    TextView* text = view->GetTextView();
    // The count is taken from the control and not from the loop, since the text ends in a line
    // break and the control decides whether the empty line after it counts.
    const int64_t lines = int64_t(text->SendMessage(TVM_LINECOUNT));

    // Answers the prompt with the typed text (null: Cancel) and notes the
    // line the prompt offered.
    auto goTo = [&](const char* typed)
    {
        // Holds what the prompt offers before it is overwritten. The dialog's buttons are found by
        // their object names, 1 for OK and 2 for Cancel.
        QString offered;
        const bool seen = AnswerModal<CGoToLineDlg>(
            view, Qt::Key_F8, Qt::AltModifier,
            [&](CGoToLineDlg* dialog)
            {
                offered = dialog->GetEdit()->text();
                if (typed)
                    dialog->GetEdit()->setText(QString::fromLatin1(typed));
                QTest::mouseClick(
                    dialog->findChild<QPushButton*>(QString::fromLatin1(typed ? "1" : "2")),
                    Qt::LeftButton);
            });
        EXPECT_TRUE(seen);
        return offered;
    };
    struct Case
    {
        const char* typed;
        int64_t caretLine; // 0-based line the caret is then on
        const char* offeredNext;
    };
    // Typed lines count from 1 and caret lines from 0, so 1000 leads to 999 and the next prompt
    // offers 1000 again. The last number has 23 digits, more than 64 bits can hold, and must still
    // end on the last line and not wrap to some other one. Its row has no next offer, as no prompt
    // follows.
    const Case cases[] = {
        {"1000", 999, "1000"},
        {nullptr, 999, "1000"}, // Cancel stays
        {"0", 0, "1"},          // line 0 is the first
        {"99999999999999999999999", lines - 1, nullptr}, // past the end: the last
    };
    EXPECT_EQ(goTo("1000").toStdString(), "1");
    // The first row has already been run above, so each round first checks the caret the previous
    // row left, then opens the prompt, which must offer that row's line, and enters its own. The
    // caret after the last row is checked behind the loop.
    for (size_t i = 1; i < std::size(cases); ++i)
    {
        EXPECT_EQ(int64_t(text->SendMessage(TVM_GETCARETLINE)), cases[i - 1].caretLine) << i;
        const QString offered = goTo(cases[i].typed);
        EXPECT_EQ(offered.toStdString(), cases[i - 1].offeredNext) << i;
    }
    EXPECT_EQ(int64_t(text->SendMessage(TVM_GETCARETLINE)), lines - 1);
    // The caret offset must equal the offset the control gives for the last line, so the jump is
    // checked by position as well as by line number.
    EXPECT_EQ(uint64_t(text->SendMessage(WM_USER + 20)),
              uint64_t(text->SendMessage(WM_USER + 23, WPARAM(lines - 1))));

    // In hex a line is a row of the editor.
    view->SendMessage(WM_COMMAND, ID_VIEWER_TOGGLE_HEX);
    FlushEvents();
    ASSERT_EQ(view->GetMode(), kViewerModeHex);
    const uint64_t row = view->GetHexEditor()->GetBytesPerRow();
    ASSERT_GT(row, 0u);
    goTo("3");
    EXPECT_EQ(view->GetHexEditor()->GetCaret(), 2 * row);
}

namespace
{
// A program that writes its working folder and then each argument, one a
// line, to `out` (renamed into place once whole).
std::string WriteRecorder(const std::string& script, const std::string& out)
{
    std::ofstream f(script);
    // The output goes to a .part file first and is renamed when complete, so a reader that waits
    // for the final name never sees half of it. The path stands in single quotes in the script and
    // so must not contain one itself.
    f << "#!/bin/sh\n"
      << "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << out << ".part'\n"
      << "mv '" << out << ".part' '" << out << "'\n";
    // Closing writes out what the stream still buffers, so the script is complete before it is
    // made executable and run.
    f.close();
    ::chmod(script.c_str(), 0755);
    return script;
}

std::string WaitForFile(const std::string& path)
{
    // Waits at most 500 times 10 ms, about five seconds, since the program runs on its own and the
    // command that starts it does not wait for the output. On a timeout the text returned matches
    // no expected output, so the comparison fails with a readable value.
    for (int i = 0; i < 500; ++i)
    {
        std::ifstream in(path);
        if (in)
        {
            std::stringstream all;
            all << in.rdbuf();
            return all.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(never written)";
}
} // namespace

TEST_F(ViewerCommandsTest, ExternalProgramsGetTheFileAsOneArgument)
{
    ASSERT_EQ(::mkdir(Path("in dir").c_str(), 0700), 0);
    // The name holds what tends to break on the way to a program: spaces that would split it,
    // $(id) that a shell would run, a leading dash in its last part and a byte 0xFF that is not
    // valid UTF-8. The recorder must report it as a single line with the same bytes.
    const std::string name = "in dir/-x $(id) \xff.txt";
    ASSERT_TRUE(WriteBytes(Path(name), "text\n"));
    CViewVarkelViewer* view = Open(name);
    ASSERT_NE(view, nullptr);
    const std::string out = Path("out");
    const WString script = Utf8ToWide(WriteRecorder(Path("record.sh"), out));

    auto& options = CProgramOptions::GetInstance();
    const WString editor = options.m_strEditProgramPath;
    const WString diff = options.m_strDiffProgramPath;
    const WString console = options.m_strConsoleProgramPath;
    options.m_strEditProgramPath = script;
    options.m_strDiffProgramPath = script;
    options.m_strConsoleProgramPath = script;
    // The recorder prints its own working folder first. The editor and the compare program are
    // expected to inherit this one, while the console is started elsewhere.
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    struct Case
    {
        UINT command;
        std::string expected;
    };
    const Case cases[] = {
        {ID_TOOLS_START_EXTERNAL_EDITOR, std::string(cwd) + "\n" + Path(name) + "\n"},
        {ID_TOOLS_START_EXTERNAL_COMPARE, std::string(cwd) + "\n" + Path(name) + "\n"},
        // The console starts in the file's folder, without arguments, and
        // our own working folder stays.
        {ID_TOOLS_START_EXTERNAL_CONSOLE, Path("in dir") + "\n"},
    };
    // The output of the previous row is deleted before the command runs; otherwise WaitForFile
    // would find the old file at once and return that.
    for (const Case& c : cases)
    {
        ::unlink(out.c_str());
        view->SendMessage(WM_COMMAND, c.command);
        EXPECT_EQ(WaitForFile(out), c.expected) << c.command;
        char now[4096] = {};
        ASSERT_NE(::getcwd(now, sizeof now), nullptr);
        EXPECT_STREQ(now, cwd);
    }

    // Drive Select is the main window's drives menu.
    m_pMain->m_commands.clear();
    view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_DRIVE_SELECT);
    EXPECT_EQ(m_pMain->m_commands, std::vector<UINT>{33340});

    // A quick-launch button runs the external command of its place.
    const auto commands = options.m_vecExternalCommands;
    // Buttons map to the list by offset from ID_EXTERNAL_FIRST. The list gets an empty entry at
    // place 0 and this one at place 1, so first + 1 runs the script and first + 2 points behind
    // the end.
    ExternalCommand command;
    command.m_strCommand = script;
    // The quotes around the placeholder keep a name with spaces together as one argument.
    command.m_strArguments = u"\"${FullName}\"";
    options.m_vecExternalCommands = {ExternalCommand(), command};
    ::unlink(out.c_str());
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_FIRST + 1);
    EXPECT_EQ(WaitForFile(out), std::string(cwd) + "\n" + Path(name) + "\n");
    // The list is put back only after this, so that place 2 is tested against the list of two and
    // not against whatever the options held before.
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_FIRST + 2); // no command there
    options.m_vecExternalCommands = commands;

    // A program that is not there: a message, nothing started.
    options.m_strEditProgramPath = WPath("no such program");
    {
        BoxAnswerer answer(QMessageBox::Ok, QString());
        view->SendMessage(WM_COMMAND, ID_TOOLS_START_EXTERNAL_EDITOR);
        EXPECT_NE(answer.text.toStdString().find("Cannot start"), std::string::npos);
    }
    options.m_strEditProgramPath = editor;
    options.m_strDiffProgramPath = diff;
    options.m_strConsoleProgramPath = console;
}

TEST_F(ViewerCommandsTest, RefreshFromProjectOpensTheProjectsFile)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "first\n"));
    // The index file's name sorts between a.txt and z.txt, so one step forward from it must reach
    // z.txt; a walk that still stood at a.txt would come to p.idx instead.
    ASSERT_TRUE(WriteBytes(Path("p.idx"), "project index\n"));
    ASSERT_TRUE(WriteBytes(Path("z.txt"), "last\n"));
    CViewVarkelViewer* view = Open("a.txt", true);
    ASSERT_NE(view, nullptr);
    SearchProject& project = GetSearchProject();
    // The search project is shared by the process, and SetSingleSource replaces its sources, so
    // both lists are copied here and set again at the end.
    const std::vector<WString> folders = project.GetFolders();
    const std::vector<WString> indexes = project.GetIndexFiles();
    project.SetSingleSource(WPath("p.idx"));
    // Unsaved edits are offered first: Cancel keeps them; No drops them.
    Key(view, Qt::Key_X);
    // Cancel has to come first. It leaves the edit in place, so the question is asked again on the
    // second round, where No discards the edit and the project's file opens.
    for (const auto button : {QMessageBox::Cancel, QMessageBox::No})
    {
        BoxAnswerer answer(button, QString());
        view->SendMessage(WM_COMMAND, ID_VIEW_REFRESH_FROM_PROJECT);
        FlushEvents();
        EXPECT_FALSE(answer.text.isEmpty());
        if (button == QMessageBox::Cancel)
        {
            EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("a.txt"));
            EXPECT_EQ(Text(view), "xfirst\n");
        }
    }
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("p.idx"));
    // The walk goes on from the project's file in its folder.
    view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_FORWARD);
    FlushEvents();
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("z.txt"));
    project.SetIndexFiles(indexes);
    project.SetFolders(folders);
}

TEST_F(ViewerCommandsTest, FontDialogStoresTheFontAndColoursTheText)
{
    ASSERT_TRUE(WriteBytes(Path("font.txt"), "some text\n"));
    CViewVarkelViewer* view = Open("font.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    auto& stored = CProgramOptions::GetInstance().m_viewerFont;
    const LOGFONTW before = stored;
    const uint32_t colour = uint32_t(text->SendMessage(TVM_GETCOLOR, 0));
    // A colour value keeps red in its lowest byte, so 0x0000C8 is red 200 with no green or blue.
    const uint32_t red = 0x0000C8;

    // Answers the font dialog: a font of 17 pixels and red, then OK or
    // Cancel.
    auto answer = [&](bool ok)
    {
        return AnswerModal<QFontDialog>(
            view, Qt::Key_F8, Qt::ControlModifier,
            [&](QFontDialog* dialog)
            {
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPixelSize(17);
                dialog->setCurrentFont(font);
                auto* button =
                    dialog->findChild<CColorPickerButton*>(QStringLiteral("colour"));
                ASSERT_NE(button, nullptr);
                // True on both openings: the first one is cancelled, so the second must again
                // start from the text's old colour.
                EXPECT_EQ(button->GetColor(), colour);
                button->SetColor(red);
                const QImage image = dialog->grab().toImage();
                SaveTestImage(image, QStringLiteral("font-dialog"));
                EXPECT_TRUE(ImageHasContent(image));
                if (ok)
                    dialog->accept();
                else
                    dialog->reject();
            });
    };
    ASSERT_TRUE(answer(false));
    EXPECT_EQ(stored.lfHeight, before.lfHeight); // Cancel changes nothing
    EXPECT_EQ(uint32_t(text->SendMessage(TVM_GETCOLOR, 0)), colour);

    ASSERT_TRUE(answer(true));
    // 17 pixels are stored as -17, the negative form that stands for a character height.
    EXPECT_EQ(stored.lfHeight, -17);
    EXPECT_EQ(view->GetViewFont().pixelSize(), 17);
    EXPECT_EQ(uint32_t(text->SendMessage(TVM_GETCOLOR, 0)), red);
    // Which face name comes back can depend on the fonts installed on the machine, so only its
    // presence is checked.
    EXPECT_FALSE(std::u16string(stored.lfFaceName).empty());
    stored = before;
}

TEST_F(ViewerCommandsTest, DrivesOpenTheirRootsAfterAskingAboutEdits)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "body\n"));
    for (const char* folder : {"d1", "d2"})
        ASSERT_EQ(::mkdir(Path(folder).c_str(), 0700), 0);
    // A reference into the options, so the assignments below change what the drive buttons see,
    // and the last line of the test restores it.
    auto& drives = CProgramOptions::GetInstance().m_vecDrives;
    const std::vector<WString> saved = drives;
    // Drive commands map to this list by offset from ID_DRIVE_FIRST: place 0 is an empty button,
    // place 1 opens d1 and place 2 lies past the end.
    drives = {u"", WPath("d1")};
    CViewVarkelViewer* view = Open("a.txt", true);
    ASSERT_NE(view, nullptr);
    Key(view, Qt::Key_X);
    ASSERT_TRUE(view->GetDocument()->IsModified());

    // An empty button and one past the list do nothing, not even ask.
    for (UINT id : {ID_DRIVE_FIRST, ID_DRIVE_FIRST + 2})
    {
        BoxAnswerer answer(QMessageBox::Cancel, QString());
        view->SendMessage(WM_COMMAND, id);
        FlushEvents();
        // The text is modified at this point, so an empty answer shows that the drive is looked up
        // before the question about unsaved edits is put.
        EXPECT_TRUE(answer.text.isEmpty()) << id;
    }
    {
        BoxAnswerer answer(QMessageBox::Cancel, QString());
        view->SendMessage(WM_COMMAND, ID_DRIVE_FIRST + 1);
        FlushEvents();
        EXPECT_FALSE(answer.text.isEmpty());
    }
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("a.txt"));
    {
        BoxAnswerer answer(QMessageBox::No, QString());
        view->SendMessage(WM_COMMAND, ID_DRIVE_FIRST + 1);
        FlushEvents();
    }
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("d1"));

    // The drives menu offers the drives alone and opens the one picked.
    view->m_listDrives = [&]
    {
        // Replaces the machine's real drives with two test folders, so the menu's content is
        // known.
        return std::vector<DriveItem>{{WPath("d1"), WPath("d1") + u" fixed", DRIVE_FIXED, u""},
                                      {WPath("d2"), WPath("d2") + u" fixed", DRIVE_FIXED, u""}};
    };
    QStringList texts;
    QString preselected;
    int pick = 1;
    // Takes the place of showing the menu: it records the entries and the preselected one, then
    // returns the action a user would have picked. Null stands for a menu that was dismissed. The
    // lambda reads pick by reference, so setting it to -1 later changes the answer.
    view->m_runDrivesMenu = [&](QMenu& menu) -> QAction*
    {
        texts.clear();
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        preselected = menu.defaultAction() ? menu.defaultAction()->text() : QString();
        // The index counts separators too. Place 1 is the second drive because the menu begins
        // with the two drives, as the list of texts confirms.
        return pick < 0 ? nullptr : menu.actions().at(pick);
    };
    view->ShowDrivesMenu();
    FlushEvents();
    EXPECT_EQ(texts, (QStringList{QString::fromStdString(Path("d1") + " fixed"),
                                  QString::fromStdString(Path("d2") + " fixed")}));
    // The first drive is preselected because the window shows d1 when the menu opens.
    EXPECT_EQ(preselected, QString::fromStdString(Path("d1") + " fixed"));
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("d2"));
    // Dismissed: the window stays where it is.
    pick = -1;
    view->ShowDrivesMenu();
    FlushEvents();
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("d2"));
    drives = saved;
}

TEST_F(ViewerCommandsTest, SplitterCommandsActAsCtrlArrowsInTheText)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "alpha beta gamma"));
    CViewVarkelViewer* view = Open("a.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    ASSERT_NE(text, nullptr);
    // The commands and their keys (which the accelerators turn into the
    // commands) move the caret a word, as the text control does.
    struct Case
    {
        Qt::Key start;
        UINT command;
        Qt::Key key;
        uint64_t caret;
    } cases[] = {{Qt::Key_End, ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT, Qt::Key_Left, 11},
                 {Qt::Key_Home, ID_WINDOW_HANDLE_MOVE_SPLITTER_RIGHT, Qt::Key_Right, 5}};
    // Each row is run twice from the same start, once by command and once by key, and must end at
    // the same offset. In this text gamma begins at 11 and alpha ends at 5: going left from the
    // end stops at the start of a word, going right from the beginning stops behind one.
    for (const Case& c : cases)
    {
        Key(view, c.start, Qt::ControlModifier);
        view->SendMessage(WM_COMMAND, c.command);
        FlushEvents();
        EXPECT_EQ(text->GetCaretOffset(), c.caret) << c.command;
        Key(view, c.start, Qt::ControlModifier);
        Key(view, c.key, Qt::ControlModifier);
        EXPECT_EQ(text->GetCaretOffset(), c.caret) << c.command;
    }
}

TEST_F(ViewerCommandsTest, ShowAsBytesAndANewFileUseTheBytesFilter)
{
    ASSERT_TRUE(WriteBytes(Path("tf.txt"), "text\n"));
    CViewVarkelViewer* view = Open("tf.txt");
    ASSERT_NE(view, nullptr);
    const std::vector<WString> names = view->GetFilterNames();
    const auto bytes = std::find(names.begin(), names.end(), FilterBits::Name());
    ASSERT_NE(bytes, names.end());
    const int bytesIndex = int(bytes - names.begin());
    // Starts from a filter other than the bytes one, so that the command has something to change.
    view->SelectFilter(bytesIndex == 0 ? 1 : 0);
    FlushEvents();
    auto& stored = CProgramOptions::GetInstance().m_mapViewerExtFilter;
    // Copied before the first use of stored[...], as the subscript inserts an empty entry for a
    // key that is missing.
    const auto saved = stored;

    view->SendMessage(WM_COMMAND, kCmdShowAsBytes);
    FlushEvents();
    EXPECT_EQ(view->GetFilterIndex(), bytesIndex);
    EXPECT_EQ(stored[u"txt"], FilterBits::Name());
    auto* combo = view->findChild<QComboBox*>(QStringLiteral("filterCombo"));
    // The combo box is checked only if the view has one; its absence is not counted as a failure.
    if (combo)
    {
        EXPECT_EQ(combo->currentText().toStdU16String(), FilterBits::Name());
    }
    // Again: already shown as bytes, nothing changes.
    stored[u"txt"] = u"marker";
    // The marker is a name the command would not write itself. If it survives, the second command
    // left the stored choice for the extension alone and did not store the same filter again.
    view->SendMessage(WM_COMMAND, kCmdShowAsBytes);
    FlushEvents();
    EXPECT_EQ(view->GetFilterIndex(), bytesIndex);
    EXPECT_EQ(stored[u"txt"], u"marker");
    stored = saved;

    // Ctrl+N opens an empty editor window beside the viewer.
    const size_t before = m_pDocs->GetTemplates()[kEditorTemplate]->GetDocuments().size();
    Key(view, Qt::Key_N, Qt::ControlModifier);
    const auto& editors = m_pDocs->GetTemplates()[kEditorTemplate]->GetDocuments();
    // The new document is recognised by the count growing by one, which makes the last entry of
    // the list the one Ctrl+N opened.
    ASSERT_EQ(editors.size(), before + 1);
    CViewVarkelViewer* editor = ViewOf(editors.back());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->GetFilePath().empty());
    EXPECT_EQ(Text(editor), "");
    EXPECT_EQ(WideToUtf8(view->GetFilePath()), Path("tf.txt"));
}

TEST_F(ViewerCommandsTest, InsertFileAsTextPutsTheFilesTextAtTheCaret)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "body\n"));
    // The string is joined from parts so that the NUL stays inside it; written as one literal it
    // would end there. The file holds ten bytes, five of them in front of the NUL.
    ASSERT_TRUE(WriteBytes(Path("part.txt"), std::string("part ") + '\0' + "tail"));
    CViewVarkelViewer* view = Open("a.txt", true);
    ASSERT_NE(view, nullptr);
    // Picks the file in the open dialog the command shows (empty: Cancel),
    // typing its whole path as a user would.
    const auto insert = [&](const std::string& pick)
    {
        // Armed before the command, as the open dialog blocks it. Shown() tells afterwards whether
        // the dialog came up at all, which is how the read-only case below is checked.
        WindowAnswerer<QFileDialog> answer(
            [&](QFileDialog& dialog)
            {
                if (pick.empty())
                {
                    dialog.reject();
                    return;
                }
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(pick));
                QTest::keyClick(name, Qt::Key_Return);
            });
        view->SendMessage(WM_COMMAND, ID_EDIT_ADVANCED_INSERT_FILE_AS_TEXT);
        FlushEvents();
        return answer.Shown();
    };
    Key(view, Qt::Key_End);
    EXPECT_TRUE(insert(""));
    EXPECT_EQ(Text(view), "body\n");
    // The text up to its NUL arrives at the caret.
    EXPECT_TRUE(insert(Path("part.txt")));
    // End puts the caret behind body but in front of the line break, so the five characters of the
    // part go in between and nothing of tail arrives.
    EXPECT_EQ(Text(view), "bodypart \n");
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // A read-only viewer offers no dialog.
    CViewVarkelViewer* viewer = Open("part.txt");
    ASSERT_NE(viewer, nullptr);
    // The insert lambda holds view by reference, so pointing it at the second window makes the
    // same lambda send its command there.
    view = viewer;
    EXPECT_FALSE(insert(Path("a.txt")));
}

TEST_F(ViewerCommandsTest, SearchWordToolsJumpBetweenTheHighlightedWords)
{
    // Set before the file is opened because the view takes its highlight words then, and cleared
    // right after so that files opened later get none. Of the search string only the quoted part
    // becomes a word.
    CProgramOptions::GetInstance().m_strSearchString = u"x:/\"beta\"";
    ASSERT_TRUE(WriteBytes(Path("w.txt"), "alpha beta gamma beta\n"));
    CViewVarkelViewer* view = Open("w.txt");
    CProgramOptions::GetInstance().m_strSearchString.clear();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetHighlightWords(), std::vector<WString>{u"beta"});
    const auto caret = [&] { return view->GetTextView()->SendMessage(WM_USER + 20); };
    const auto command = [&](UINT id)
    {
        view->SendMessage(WM_COMMAND, id);
        FlushEvents();
    };
    // Each jump selects the word, the caret at its end in the direction
    // of travel.
    ASSERT_EQ(caret(), 0);
    command(ID_VIEWER_NEXT_SEARCH_WORD);
    // The word beta stands at 6 to 10 and again at 17 to 21. Going forward the caret ends behind
    // the word, so the two jumps give 10 and 21.
    EXPECT_EQ(caret(), 10);
    command(ID_VIEWER_NEXT_SEARCH_WORD);
    EXPECT_EQ(caret(), 21);
    command(ID_VIEWER_PREVIOUS_SEARCH_WORD);
    // Going back from 21, the nearest word is the second beta itself, and the caret ends at its
    // start, 17, and not at the first beta.
    EXPECT_EQ(caret(), 17);
    // The second half lets the check pass where no widget of the application has the focus, as
    // when the windows are not active.
    EXPECT_TRUE(view->GetTextView()->hasFocus() || !QApplication::focusWidget())
        << "the text takes the focus";

    // With the highlight switched off there is no word to go to.
    command(ID_VIEWER_HIGHLIGHT_WORDS);
    EXPECT_FALSE(view->IsHighlightOn());
    command(ID_VIEWER_NEXT_SEARCH_WORD);
    EXPECT_EQ(caret(), 17);
    command(ID_VIEWER_HIGHLIGHT_WORDS);
    command(ID_VIEWER_NEXT_SEARCH_WORD);
    // The caret did not move while the highlight was off, so the next jump starts at 17 and finds
    // the second beta again.
    EXPECT_EQ(caret(), 21);
}

TEST_F(ViewerCommandsTest, CompactFilterToolShowsTheFiltersTextAsItCame)
{
    // The run of spaces and the empty lines between the blocks are what compacting can shorten;
    // the three words must be there in both forms.
    ASSERT_TRUE(WriteBytes(Path("s.html"), "<pre>one     two</pre>\n\n\n\n<pre>three</pre>\n"));
    CViewVarkelViewer* view = Open("s.html");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsCompactFilterText());
    const WString compact = view->GetDocumentText();
    view->SendMessage(WM_COMMAND, ID_VIEWER_COMPACT_FILTER_TEXT);
    FlushEvents();
    EXPECT_FALSE(view->IsCompactFilterText());
    const WString whole = view->GetDocumentText();
    // Only the lengths are compared, so the test does not fix how the filter lays out its text.
    // The exact comparison comes last, when switching back must give the first text again.
    EXPECT_GT(whole.size(), compact.size()) << WideToUtf8(whole);
    for (const char16_t* word : {u"one", u"two", u"three"})
    {
        EXPECT_NE(compact.find(word), WString::npos);
        EXPECT_NE(whole.find(word), WString::npos);
    }
    view->SendMessage(WM_COMMAND, ID_VIEWER_COMPACT_FILTER_TEXT);
    FlushEvents();
    EXPECT_EQ(view->GetDocumentText(), compact);
}

TEST_F(ViewerCommandsTest, TheTextsMenuHoldsTheSevenEditCommands)
{
    ASSERT_TRUE(WriteBytes(Path("m.txt"), "menu text\n"));
    CViewVarkelViewer* view = Open("m.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    std::vector<QString> items;
    QTimer::singleShot(0,
                       [&]
                       {
                           // A context menu is a popup and not a modal dialog, so it is found
                           // through activePopupWidget.
                           auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                           if (!menu)
                               return;
                           SaveTestImage(menu->grab().toImage(), QStringLiteral("viewer-text-menu"));
                           QAction* all = nullptr;
                           for (QAction* action : menu->actions())
                               if (!action->isSeparator())
                               {
                                   items.push_back(action->text());
                                   if (action->text().startsWith(QStringLiteral("Select &All")))
                                       all = action;
                               }
                           // Both branches close the menu. It has to be closed for the right click
                           // that opened it to return; choosing Select All also shows that the
                           // entry really runs.
                           if (all)
                           {
                               menu->setActiveAction(all);
                               QTest::keyClick(menu, Qt::Key_Return);
                           }
                           else
                               QTest::keyClick(menu, Qt::Key_Escape);
                       });
    QTest::mouseClick(text->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 5));
    FlushEvents();
    const std::vector<QString> expected = {
        "&Undo\tCtrl+Z", "Redo\tCtrl+Y", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
        "&Paste\tCtrl+V", "&Delete\tDel", "Select &All\tCtrl+A"};
    EXPECT_EQ(items, expected);
    // The file has ten characters, nine of text and the line break, and Select All takes them all.
    EXPECT_EQ(text->SendMessage(TVM_GETSELLENGTH), 10) << "Select All of the menu ran";
}

TEST_F(ViewerCommandsTest, OverwritePaneNamesTheEditMode)
{
    ASSERT_TRUE(WriteBytes(Path("o.txt"), "overwrite\n"));
    CViewVarkelViewer* view = Open("o.txt");
    ASSERT_NE(view, nullptr);
    QLabel pane(QStringLiteral("OVR"));
    // Lets the view update a loose label in place of the status bar's pane. A disabled pane gets a
    // suffix, so each expected text also requires the pane to be enabled.
    const auto shown = [&]
    {
        CIndicatorCmdUI state(ID_INDICATOR_OVR, &pane);
        state.DoUpdate(view, false);
        return pane.text().toStdString() + (pane.isEnabled() ? "" : " (disabled)");
    };
    // The rows are steps of one session. Insert mode in the viewer outlasts a visit to hex, which
    // shows READ there, and INS comes back with the text. In the editor the hex view starts as
    // OVR, and the last command turns it to READ.
    struct Step
    {
        bool editor; // the step opens the file in the editor
        UINT command; // 0: none
        const char* text;
    } const steps[] = {
        {false, 0, "READ"},
        {false, ID_TOOLS_FILES_MANAGE_COPY_TO, "INS"}, // F5: the text takes insertions
        {false, ID_VIEWER_TOGGLE_HEX, "READ"},         // the viewer's bytes stay read-only
        {false, ID_VIEWER_TOGGLE_HEX, "INS"},
        {false, ID_TOOLS_FILES_MANAGE_COPY_TO, "READ"},
        {true, 0, "INS"},
        {true, ID_VIEWER_TOGGLE_HEX, "OVR"}, // the editor's bytes are overwritten
        {true, ID_TOOLS_FILES_MANAGE_COPY_TO, "READ"},
    };
    for (const Step& s : steps)
    {
        // Only the first editor row opens the editor. The next row finds a view that is not
        // read-only and keeps working on it, so the mode reached so far is not lost.
        if (s.editor && view->IsReadOnly())
        {
            view = Open("o.txt", true);
            ASSERT_NE(view, nullptr);
        }
        if (s.command)
            view->SendMessage(WM_COMMAND, s.command);
        FlushEvents();
        EXPECT_EQ(shown(), s.text) << s.editor << " " << s.command;
    }
}

TEST_F(ViewerCommandsTest, FindToolAndAltF1ReachTheMainWindow)
{
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "find\n"));
    CViewVarkelViewer* view = Open("f.txt");
    ASSERT_NE(view, nullptr);
    // Opening the file may already have sent something to the main window, so both records are
    // emptied to hold only what the command causes.
    m_pMain->m_notifications.clear();
    m_pMain->m_commands.clear();
    view->SendMessage(WM_COMMAND, ID_VIEWER_FIND_TOOL);
    FlushEvents();
    // The document pane's find first, then the quick find over this view.
    ASSERT_GE(m_pMain->m_notifications.size(), 2u);
    // The order of the two notifications is part of what is tested, so they are compared by
    // position, while the command is only looked for anywhere in the list.
    EXPECT_EQ(m_pMain->m_notifications[0], 1124u);
    EXPECT_EQ(m_pMain->m_notifications[1], 1156u);
    EXPECT_NE(std::find(m_pMain->m_commands.begin(), m_pMain->m_commands.end(), 32928u),
              m_pMain->m_commands.end());

    // Alt+F1 of the key row asks the main window for the drives menu.
    m_pMain->m_commands.clear();
    view->SendMessage(WM_COMMAND, ID_FKEY_ALT);
    FlushEvents();
    EXPECT_NE(std::find(m_pMain->m_commands.begin(), m_pMain->m_commands.end(), 33340u),
              m_pMain->m_commands.end());
}

TEST_F(ViewerCommandsTest, ContentCopyOffersTheSelectionAndRefusesAnExistingResult)
{
    // The archive command hooks are global. The old set is kept because
    // InstallArchiveOperationWindows replaces it, and it is set again at the end.
    const ArchiveCommandSeams old = GetArchiveCommandSeams();
    InstallArchiveOperationWindows();
    CThreadsManager::GetInstance().SetWorkerMain(threadContentCopy, ContentCopyMain);
    ASSERT_TRUE(WriteBytes(Path("src.txt"), "0123456789"));
    ASSERT_TRUE(WriteBytes(Path("to.bin"), "XXXX"));
    CViewVarkelViewer* view = Open("src.txt");
    ASSERT_NE(view, nullptr);
    // Select 2345 from its end, so the caret stands at its start.
    view->GoToOffset(6);
    // Four steps left from offset 6 select 2 to 6, the digits 2345, and leave the caret at 2. The
    // dialog must therefore offer the start of the selection, 2, and its length, 4; a caret at the
    // other end would hide a mix-up of the two.
    for (int i = 0; i < 4; ++i)
        Key(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(view->GetTextView()->SendMessage(WM_USER + 20), 2);
    ASSERT_EQ(view->GetTextView()->SendMessage(TVM_GETSELLENGTH), 4);

    QString offered[3];
    WhenShown<CFileContentCopyDlg>(
        [&](CFileContentCopyDlg& dialog)
        {
            offered[0] = dialog.GetFrom()->currentText();
            offered[1] = dialog.GetNumberEdit(0)->text();
            offered[2] = dialog.GetNumberEdit(1)->text();
            SaveTestImage(dialog.grab().toImage(), QStringLiteral("viewer-content-copy"));
            // Bare names are typed, and the result is later read under the test folder, so they
            // are resolved against the folder of the file shown.
            TypeInto(dialog.GetTo(), QStringLiteral("to.bin"));
            TypeInto(dialog.GetResult(), QStringLiteral("out.bin"));
            QTest::keyClick(dialog.GetTo()->lineEdit(), Qt::Key_Return);
        });
    view->SendMessage(WM_COMMAND, ID_FKEY_CTRL_F5);
    FlushEvents();
    EXPECT_EQ(offered[0].toStdString(), Path("src.txt"));
    EXPECT_EQ(offered[1].toStdString(), "2");
    EXPECT_EQ(offered[2].toStdString(), "4");
    // The job writes the result: the copied range, then the To file.
    std::string result;
    // The copy runs as a job beside this thread, so the test polls for up to 30 seconds while
    // events go on being handled. Waiting for all 8 bytes, four of the range and four of to.bin,
    // avoids comparing a result that is only half written; a missing file reads as empty.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            std::ifstream in(Path("out.bin"), std::ios::binary);
            result.assign(std::istreambuf_iterator<char>(in), {});
            return result.size() == 8;
        },
        30000))
        << result;
    EXPECT_EQ(result, "2345XXXX");

    // The same result again: refused with the name, nothing written.
    BoxAnswerer box(QMessageBox::Ok, QStringLiteral("viewer-content-copy-refused"));
    // Both answers are armed before the command: this one fills in the dialog, and the box
    // answerer above takes the refusal that follows from it.
    WhenShown<CFileContentCopyDlg>(
        [&](CFileContentCopyDlg& dialog)
        {
            TypeInto(dialog.GetTo(), QStringLiteral("to.bin"));
            TypeInto(dialog.GetResult(), QStringLiteral("out.bin"));
            QTest::keyClick(dialog.GetTo()->lineEdit(), Qt::Key_Return);
        });
    view->SendMessage(WM_COMMAND, ID_FKEY_CTRL_F5);
    FlushEvents();
    EXPECT_TRUE(box.text.contains(QString::fromStdString(Path("out.bin")))) << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    SetArchiveCommandSeams(old);
}
