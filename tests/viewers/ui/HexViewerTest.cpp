// The viewer in hex: command 115 and F4, places kept and told to the
// document, typed edits saved with Ctrl+S, the clipboard between two
// viewers, the find dialog's find, bookmarks, the go-to-offset and hex
// settings dialogs, and files that cannot be shown.
#include "tests/viewers/ui/ViewerTestHost.h"

#include "platform/VirtualKeys.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/ui/ColorPickerButton.h"
#include "viewers/ui/GoToOffsetDlg.h"
#include "viewers/ui/HexSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <sys/fsuid.h>
#include <sys/stat.h>

namespace hex_viewer_test
{
namespace
{
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

class HexViewerTest : public ViewerHostTest
{
protected:
    // Opens the file and shows it in hex as the file manager's command does.
    CViewVarkelViewer* OpenInHex(const std::string& name, bool editor = false)
    {
        CViewVarkelViewer* view = Open(name, editor);
        if (!view)
            return nullptr;
        view->SendMessage(WM_COMMAND, ID_VIEW_IN_HEX);
        FlushEvents();
        return view;
    }

    void Key(CViewVarkelViewer* view, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = view->GetMode() == kViewerModeHex
                              ? static_cast<QWidget*>(view->GetHexEditor())
                              : static_cast<QWidget*>(view->GetTextView());
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        FlushEvents();
    }
};

TEST_F(HexViewerTest, F4ShowsHexAndBackKeepingPlaces)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteBytes(Path("lines.txt"), text));
    CViewVarkelViewer* view = Open("lines.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeText);
    view->GoToOffset(2000);
    const int64_t textCaret = view->GetCaretOffset();
    ASSERT_EQ(textCaret, 2000);

    Key(view, Qt::Key_F4);
    ASSERT_EQ(view->GetMode(), kViewerModeHex);
    CHexEditorVrk* hex = view->GetHexEditor();
    ASSERT_TRUE(hex->isVisible());
    EXPECT_FALSE(view->GetTextView()->isVisible());
    EXPECT_EQ(hex->GetSize(), text.size());
    EXPECT_TRUE(hex->hasFocus());
    // Moves in hex; the document asks for both places.
    Key(view, Qt::Key_PageDown);
    Key(view, Qt::Key_Right);
    const uint64_t hexCaret = hex->GetCaret();
    ASSERT_GT(hexCaret, 0u);
    auto* doc = dynamic_cast<CDocVarkelViewer*>(view->GetDocument());
    ASSERT_NE(doc, nullptr);
    ViewPosition place;
    doc->GetViewPosition(place);
    EXPECT_EQ(place.hexCaretOffset, int64_t(hexCaret));
    EXPECT_EQ(place.hexFirstVisibleOffset, int64_t(hex->GetTop()));
    EXPECT_EQ(place.caretOffset, textCaret);
    EXPECT_EQ(view->GetCaretOffset(), int64_t(hexCaret));

    // F4 again: the text where it was; and back to hex where it was.
    Key(view, Qt::Key_F4);
    ASSERT_EQ(view->GetMode(), kViewerModeText);
    EXPECT_EQ(view->GetCaretOffset(), textCaret);
    Key(view, Qt::Key_F4);
    ASSERT_EQ(view->GetMode(), kViewerModeHex);
    EXPECT_EQ(hex->GetCaret(), hexCaret);
    const QImage picture = view->grab().toImage();
    SaveTestImage(picture, QStringLiteral("hexview-viewer"));
    EXPECT_TRUE(ImageHasContent(picture));
    // A viewer opens read-only: typing changes nothing.
    Key(view, Qt::Key_A);
    EXPECT_FALSE(hex->IsModified());
}

TEST_F(HexViewerTest, CommandInHexStaysInHexAndRemembersThePlace)
{
    ASSERT_TRUE(WriteBytes(Path("data.bin"), std::string(5000, 'q')));
    CViewVarkelViewer* view = OpenInHex("data.bin");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeHex);
    EXPECT_EQ(view->GetPreviousMode(), kViewerModeHex);
    // F4 after the command stays in hex.
    Key(view, Qt::Key_F4);
    EXPECT_EQ(view->GetMode(), kViewerModeHex);
    view->GoToOffset(4321);
    EXPECT_EQ(view->GetHexEditor()->GetCaret(), 4321u);
    // Closing keeps the place for the next time.
    CDocument* doc = view->GetDocument();
    doc->OnCloseDocument();
    FlushEvents();
    ViewPosition kept;
    CProgramOptions::GetInstance().GetViewerPosition(WPath("data.bin"), kept);
    EXPECT_EQ(kept.hexCaretOffset, 4321);
    CViewVarkelViewer* again = OpenInHex("data.bin");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetHexEditor()->GetCaret(), 4321u);
}

TEST_F(HexViewerTest, TypedEditsSavedWithCtrlS)
{
    ASSERT_TRUE(WriteBytes(Path("edit.bin"), std::string("\x00\x11\x22\x33\x44\x55", 6)));
    CViewVarkelViewer* view = OpenInHex("edit.bin", true);
    ASSERT_NE(view, nullptr);
    CHexEditorVrk* hex = view->GetHexEditor();
    ASSERT_FALSE(hex->IsReadOnly());
    hex->setFocus();
    QTest::keyClicks(hex, QStringLiteral("c0ffee"));
    Key(view, Qt::Key_Insert);
    QTest::keyClicks(hex, QStringLiteral("ab"));
    Key(view, Qt::Key_Delete);
    FlushEvents();
    EXPECT_TRUE(view->GetDocument()->IsModified());
    Key(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(Path("edit.bin")), std::string("\xC0\xFF\xEE\xAB\x44\x55", 6));
    EXPECT_FALSE(view->GetDocument()->IsModified());
    // The edit commands of the window reach the hex editor.
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    EXPECT_EQ(hex->GetSelectionEnd(), 6u);
    view->SendMessage(WM_COMMAND, ID_EDIT_DELETE);
    EXPECT_EQ(hex->GetSize(), 0u);
    view->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_EQ(hex->GetSize(), 6u);
}

TEST_F(HexViewerTest, CopyInOneViewerPastesRawBytesInAnother)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    ASSERT_TRUE(WriteBytes(Path("from.bin"), all));
    ASSERT_TRUE(WriteBytes(Path("to.bin"), ""));
    CViewVarkelViewer* from = OpenInHex("from.bin");
    ASSERT_NE(from, nullptr);
    from->GetHexEditor()->SetCodePage(1255);
    from->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    Key(from, Qt::Key_C, Qt::ControlModifier);
    CViewVarkelViewer* to = OpenInHex("to.bin", true);
    ASSERT_NE(to, nullptr);
    to->GetHexEditor()->SetCodePage(1255);
    Key(to, Qt::Key_V, Qt::ControlModifier);
    Key(to, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(Path("to.bin")), all);
}

TEST_F(HexViewerTest, FindDialogFindsAndBookmarksInHex)
{
    std::string bytes(3000, '.');
    bytes.replace(100, 4, "KEYS");
    bytes.replace(2500, 4, "keys");
    ASSERT_TRUE(WriteBytes(Path("find.bin"), bytes));
    CViewVarkelViewer* view = OpenInHex("find.bin");
    ASSERT_NE(view, nullptr);
    CHexEditorVrk* hex = view->GetHexEditor();
    m_pMain->m_findText = u"keys";
    Key(view, Qt::Key_F3);
    uint64_t low = 0, high = 0;
    hex->NormalizedSelection(low, high);
    EXPECT_EQ(low, 100u);
    EXPECT_EQ(high, 104u);
    Key(view, Qt::Key_F3);
    hex->NormalizedSelection(low, high);
    EXPECT_EQ(low, 2500u);
    // A hex sequence and a bookmark on each match from the caret on.
    view->GoToOffset(0);
    view->BookmarkAllMatches(u"6B657973", false, false, false, false, FIND_HEX_DIGITS);
    ASSERT_EQ(GetBookmarks().GetCount(), 1u);
    EXPECT_EQ(GetBookmarks().GetAt(0).m_offset, 2500u);
    EXPECT_GE(hex->FindRowMark(2500 / hex->GetBytesPerRow()), 0);
    // Ctrl+F2 on that row takes it away again.
    view->GoToOffset(2501);
    EXPECT_TRUE(view->ToggleBookmark());
    EXPECT_EQ(GetBookmarks().GetCount(), 0u);
    EXPECT_LT(hex->FindRowMark(2500 / hex->GetBytesPerRow()), 0);
    // Replace all in an editor.
    CViewVarkelViewer* editor = OpenInHex("find.bin", true);
    ASSERT_NE(editor, nullptr);
    editor->ReplaceAllText(u"keys", u"door", false, false, false, false, 0);
    std::string now(bytes.size(), '\0');
    editor->GetHexEditor()->GetDocument().ReadBytes(0, now.data(), now.size());
    EXPECT_EQ(now.substr(100, 4), "door");
    EXPECT_EQ(now.substr(2500, 4), "door");
}

TEST_F(HexViewerTest, GoToOffsetDialog)
{
    ASSERT_TRUE(WriteBytes(Path("go.bin"), std::string(1000, 'g')));
    CViewVarkelViewer* view = OpenInHex("go.bin");
    ASSERT_NE(view, nullptr);
    Key(view, Qt::Key_F9, Qt::AltModifier);
    GoToOffsetDlg* dialog = view->GetGoToOffsetDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GetOriginList()->count(), 4);
    EXPECT_EQ(dialog->GetOriginList()->itemText(3), QStringLiteral("end (back from)"));
    EXPECT_TRUE(dialog->GetUnitButton()->toolTip().contains(QStringLiteral("Sectors")));
    QLineEdit* edit = dialog->GetNumberEdit();
    struct Case
    {
        const char* name;
        QString typed;
        int units; // clicks on the unit button
        int origin;
        uint64_t caret;
    } const cases[] = {
        {"bytes from the beginning", QStringLiteral("100"), 0, 0, 100},
        {"words from here", QStringLiteral("10"), 1, 1, 120},
        {"double words back from here", QStringLiteral("5"), 2, 2, 100},
        {"back from the end", QStringLiteral("1"), 0, 3, 999},
        {"letters are not taken", QStringLiteral("abc"), 0, 0, 0},
        {"no minus sign", QStringLiteral("-5"), 0, 0, 5},
        {"thirty digits saturate", QString(30, QLatin1Char('9')), 2, 0, 1000},
        // Three clicks on a file go round to bytes.
        {"units cycle", QStringLiteral("7"), 3, 0, 7},
    };
    for (const Case& c : cases)
    {
        dialog->m_nCurrentPosition = view->GetHexEditor()->GetCaret();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        for (int i = 0; i < c.units; ++i)
            QTest::mouseClick(dialog->GetUnitButton(), Qt::LeftButton);
        dialog->GetOriginList()->setCurrentIndex(c.origin);
        QTest::mouseClick(dialog->GetGoButton(), Qt::LeftButton);
        EXPECT_EQ(view->GetHexEditor()->GetCaret(), c.caret) << c.name;
        while (dialog->GetUnitButton()->text() != QStringLiteral("Byte&s"))
            QTest::mouseClick(dialog->GetUnitButton(), Qt::LeftButton);
    }
    // The base toggle reads the number in hexadecimal.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QStringLiteral("20"));
    QTest::mouseClick(dialog->GetBaseButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->GetBaseButton()->text(), QStringLiteral("(hexadec.)"));
    dialog->GetOriginList()->setCurrentIndex(0);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(view->GetHexEditor()->GetCaret(), 20u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->m_nShowCmd, UINT(SW_HIDE));
}

TEST_F(HexViewerTest, DialogsFollowTheirViewAndGoWithIt)
{
    ASSERT_TRUE(WriteBytes(Path("one.bin"), std::string(100, '1')));
    ASSERT_TRUE(WriteBytes(Path("two.bin"), std::string(100, '2')));
    CViewVarkelViewer* one = OpenInHex("one.bin");
    ASSERT_NE(one, nullptr);
    Key(one, Qt::Key_F9, Qt::AltModifier);
    QPointer<GoToOffsetDlg> dialog = one->GetGoToOffsetDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // Another viewer comes to the front: the dialog hides with its view.
    CViewVarkelViewer* two = OpenInHex("two.bin");
    ASSERT_NE(two, nullptr);
    FlushEvents();
    EXPECT_FALSE(dialog->isVisible());
    // Back to the first: it shows again.
    m_pMain->MDIActivate(dynamic_cast<CMDIChildWnd*>(one->GetParentFrame()));
    FlushEvents();
    EXPECT_TRUE(dialog->isVisible());
    // Closed with OK, it stays hidden when its view comes back.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    m_pMain->MDIActivate(dynamic_cast<CMDIChildWnd*>(two->GetParentFrame()));
    m_pMain->MDIActivate(dynamic_cast<CMDIChildWnd*>(one->GetParentFrame()));
    FlushEvents();
    EXPECT_FALSE(dialog->isVisible());
    // The view's end is the dialog's.
    one->GetDocument()->OnCloseDocument();
    FlushEvents();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(HexViewerTest, HexSettingsPreviewCancelAndOk)
{
    ASSERT_TRUE(WriteBytes(Path("set.bin"), std::string(300, 's')));
    CViewVarkelViewer* view = OpenInHex("set.bin");
    ASSERT_NE(view, nullptr);
    CHexEditorVrk* hex = view->GetHexEditor();
    const CHexSettingsDlg::Values before = CHexSettingsDlg::ReadEditor(*hex);
    const uint32_t rowLength = hex->GetBytesPerRow();
    uint32_t next = RGB(10, 20, 30);
    CColorPickerButton::SetColorPrompt(
        [&next](const QColor&, QWidget*)
        {
            const QColor chosen = ColorRefToQColor(next);
            next += RGB(1, 1, 1);
            return chosen;
        });
    // Changes every value, watching the preview.
    const auto changeAll = [&](CHexSettingsDlg* dialog)
    {
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(dialog->GetCheck(i), Qt::LeftButton);
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(dialog->GetPicker(i), Qt::LeftButton);
    };
    Key(view, Qt::Key_F9, Qt::ControlModifier);
    CHexSettingsDlg* dialog = view->GetHexSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    changeAll(dialog);
    const CHexSettingsDlg::Values changed = CHexSettingsDlg::ReadEditor(*hex);
    EXPECT_FALSE(changed.showAddress);
    EXPECT_FALSE(changed.showHex);
    EXPECT_FALSE(changed.showAscii);
    EXPECT_EQ(changed.back, RGB(10, 20, 30));
    EXPECT_EQ(changed.hiliteText, RGB(13, 23, 33));
    EXPECT_NE(hex->GetBytesPerRow(), rowLength);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(CHexSettingsDlg::ReadEditor(*hex) == before);
    EXPECT_EQ(hex->GetBytesPerRow(), rowLength);

    // OK stores the values in the options and the settings file.
    QApplication::setActiveWindow(m_pMain);
    Key(view, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_TRUE(dialog->isVisible());
    changeAll(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    CColorPickerButton::SetColorPrompt(nullptr);
    auto& options = CProgramOptions::GetInstance();
    EXPECT_EQ(options.m_bViewHexShowAddress, 0);
    EXPECT_EQ(options.m_colorViewBackEnabled, RGB(14, 24, 34));
    EXPECT_EQ(options.m_colorViewTextHiliteEnabled, RGB(17, 27, 37));
    const std::string file = Path("Varkel.ini");
    ASSERT_TRUE(options.SaveIniFile(Utf8ToWide(file)));
    const std::string saved = ReadAll(file);
    std::string narrow;
    for (size_t i = 0; i + 1 < saved.size(); i += 2)
        narrow += saved[i];
    EXPECT_NE(narrow.find("VIEW_HEX_SHOW_ADDRESS=FALSE"), std::string::npos);
    EXPECT_NE(narrow.find("COLOR_VIEW_BACK_ENABLED=" + std::to_string(RGB(14, 24, 34))),
              std::string::npos);
    // Put back for the tests that follow.
    options.m_bViewHexShowAddress = options.m_bViewHexShowHex = options.m_bViewHexShowAscii = 1;
    options.m_colorViewBackEnabled = before.back;
    options.m_colorViewTextEnabled = before.text;
    options.m_colorViewBackHiliteEnabled = before.hiliteBack;
    options.m_colorViewTextHiliteEnabled = before.hiliteText;
}

TEST_F(HexViewerTest, FilesThatCannotBeShownLeaveTheWindowResponsive)
{
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(WriteBytes(Path("secret.bin"), "not for everyone"));
    ASSERT_EQ(::chmod(Path("secret.bin").c_str(), 0), 0);
    ASSERT_TRUE(WriteBytes(Path("empty.bin"), ""));
    struct Case
    {
        const char* name;
        std::string path;
        bool asNobody;
        uint64_t rows;
        bool refused;
    } const cases[] = {
        {"a FIFO", Path("pipe"), false, 0, true},
        {"a character device", "/dev/zero", false, 0, true},
        {"a file nobody may read", Path("secret.bin"), true, 0, true},
        {"an empty file", Path("empty.bin"), false, 1, false},
    };
    for (const Case& c : cases)
    {
        // As root the file calls of this thread run as nobody.
        const bool root = ::geteuid() == 0 && c.asNobody;
        const int before = root ? ::setfsuid(65534) : 0;
        CDocument* doc = m_pDocs->OpenInViewer(Utf8ToWide(c.path), ViewPosition());
        FlushEvents();
        if (c.refused)
        {
            // Said for what it is, with no window left that could block on
            // it or be typed into.
            EXPECT_TRUE(doc == nullptr || !IsOpen(doc)) << c.name;
            if (root)
                ::setfsuid(uid_t(before));
            continue;
        }
        CViewVarkelViewer* view = ViewOf(doc);
        ASSERT_NE(view, nullptr) << c.name;
        view->SendMessage(WM_COMMAND, ID_VIEW_IN_HEX);
        FlushEvents();
        if (root)
            ::setfsuid(uid_t(before));
        EXPECT_EQ(view->GetMode(), kViewerModeHex) << c.name;
        CHexEditorVrk* hex = view->GetHexEditor();
        EXPECT_EQ(hex->GetSize(), 0u) << c.name;
        hex->repaint();
        EXPECT_EQ(uint64_t(hex->PreparePaint()), c.rows) << c.name;
        // Keys are taken and nothing hangs.
        Key(view, Qt::Key_PageDown);
        Key(view, Qt::Key_4);
        EXPECT_EQ(hex->GetSize(), 0u) << c.name;
        doc->OnCloseDocument();
        FlushEvents();
    }
}
} // namespace
} // namespace hex_viewer_test
