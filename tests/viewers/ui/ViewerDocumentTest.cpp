// The viewer and editor documents: the title mark, the question before a
// modified file closes (answered as a user would), saving through the view,
// the place asked of the view, and the view's remaining window behaviour
// (classes by name, the embedded filter list, Esc, the first F3, the find
// notice).
#include "tests/viewers/ui/ViewerTestHost.h"

#include "platform/CommandIds.h"
#include "table/ui/DocumentSave.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/WindowAnswerer.h"
#include "viewers/ui/MsgReachStartPoint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace
{
// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, so a save that wrote nothing shows up as a mismatch against the expected text.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds an editor with an unsaved change to the shared host. Nothing needs clearing up here: the
// host's TearDown resets the modified flags before closing, so no question is left waiting for an
// answer.
class ViewerDocumentTest : public ViewerHostTest
{
protected:
    // The editor with one character typed at the start.
    CViewVarkelViewer* EditedFile(const std::string& name)
    {
        // The disk keeps "body\n" while the view holds "xbody\n" after the key press. The tests
        // below tell a discarded change from a saved one by which of the two they read back.
        EXPECT_TRUE(WriteBytes(Path(name), "body\n"));
        CViewVarkelViewer* view = Open(name, true);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a pointer. The failure is recorded here, null goes back, and each caller asserts on it.
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        view->GetTextView()->setFocus();
        QTest::keyClick(view->GetTextView(), Qt::Key_X);
        FlushEvents();
        return view;
    }
};

TEST_F(ViewerDocumentTest, TitleMarkFollowsTheModifiedFlag)
{
    // Each row is a title, the flag and the expected result. The mark is added once, so "t.csv *"
    // stays as it is when modified; it is removed when the flag is off, and an empty title still
    // gets " *".
    const struct
    {
        const char16_t* title;
        bool modified;
        const char16_t* shown;
    } cases[] = {
        {u"t.csv", true, u"t.csv *"},
        {u"t.csv *", true, u"t.csv *"},
        {u"t.csv *", false, u"t.csv"},
        {u"a", true, u"a *"},
        {u"", true, u" *"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeDocumentTitle(c.title, c.modified), c.shown);

    CViewVarkelViewer* view = EditedFile("edit.txt");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"edit.txt *");
    // Setting the flag a second time must not give "edit.txt * *".
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->GetTitle(), u"edit.txt *");
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->GetTitle(), u"edit.txt");

    // The display path loses trailing separators.
    auto* viewerDoc = static_cast<CDocVarkelViewer*>(doc);
    // The flag was cleared just above, so the title expected below is the bare last folder name
    // with no mark. Both trailing slashes have to go, or that last name would be empty.
    viewerDoc->SetPathName(u"/data/folder//", false);
    EXPECT_EQ(viewerDoc->GetDisplayPath(), u"/data/folder");
    EXPECT_EQ(viewerDoc->GetTitle(), u"folder");
}

TEST_F(ViewerDocumentTest, CloseAsksCancelKeepsNoDiscardsYesSaves)
{
    CViewVarkelViewer* view = EditedFile("cancel.txt");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    CFrameWnd* frame = view->GetParentFrame();
    {
        // The answerer has to exist before WM_CLOSE is sent, because the question is modal and
        // SendMessage returns only once it has been answered. The title and text it saw are
        // checked afterwards.
        BoxAnswerer answer(QMessageBox::Cancel, QStringLiteral("viewer-ask-to-save"));
        frame->SendMessage(WM_CLOSE);
        FlushEvents();
        EXPECT_EQ(answer.title, QStringLiteral("Text Editor"));
        EXPECT_EQ(answer.text, QStringLiteral("Save changes to cancel.txt?"));
    }
    // An assertion that stops the test, because the next block sends to the same frame again and
    // would use a dead pointer if Cancel had closed it.
    ASSERT_EQ(m_pMain->GetChildFrames().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
    {
        BoxAnswerer answer(QMessageBox::No, QString());
        frame->SendMessage(WM_CLOSE);
        FlushEvents();
    }
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
    // The typed "x" was dropped: the file still holds what EditedFile wrote.
    EXPECT_EQ(ReadAll(Path("cancel.txt")), "body\n");

    // The earlier view, document and frame went with the closed window, so this part starts from a
    // new file and fetches the frame anew.
    view = EditedFile("saved.txt");
    ASSERT_NE(view, nullptr);
    {
        BoxAnswerer answer(QMessageBox::Yes, QString());
        view->GetParentFrame()->SendMessage(WM_CLOSE);
        FlushEvents();
    }
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
    EXPECT_EQ(ReadAll(Path("saved.txt")), "xbody\n");
}

TEST_F(ViewerDocumentTest, SaveGoesThroughTheViewAndNeedsOne)
{
    CViewVarkelViewer* view = EditedFile("first.txt");
    ASSERT_NE(view, nullptr);
    auto* doc = static_cast<CDocVarkelViewer*>(view->GetDocument());
    // Save As to another path: the view writes there, the document follows.
    EXPECT_TRUE(doc->DoSave(WPath("copy.txt").c_str()));
    EXPECT_EQ(ReadAll(Path("copy.txt")), "xbody\n");
    EXPECT_EQ(doc->GetPathName(), WPath("copy.txt"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"copy.txt");
    // The view's own command, Ctrl+S's id.
    QTest::keyClick(view->GetTextView(), Qt::Key_Y);
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    // The caret stayed behind the "x" through the save, so "y" lands second. The text goes to
    // copy.txt, which shows that the document now saves to its new path.
    EXPECT_EQ(ReadAll(Path("copy.txt")), "xybody\n");

    // Save As without a path asks for one with the text-files filter.
    QStringList filters;
    // Set up before DoSave, which blocks while its dialog is open. The filters are copied out by
    // reference because the dialog may be gone by the time they are checked.
    WindowAnswerer<QFileDialog> ask(
        [&](QFileDialog& dialog)
        {
            filters = dialog.nameFilters();
            // This is the object name Qt gives the name field in its own file dialog; a native
            // dialog has no such child to find.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdU16String(WPath("asked.txt")));
            QTest::keyClick(name, Qt::Key_Return);
        });
    EXPECT_TRUE(doc->DoSave(nullptr));
    EXPECT_TRUE(ask.Shown());
    // value(0) gives an empty string for an empty list, so a dialog without filters fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(filters.value(0), QStringLiteral("Text files (*.txt)"));
    EXPECT_EQ(ReadAll(Path("asked.txt")), "xybody\n");
    EXPECT_EQ(doc->GetPathName(), WPath("asked.txt"));

    // A document without a live view saves nothing and keeps its path.
    CDocVarkelViewer lone;
    lone.SetPathName(WPath("lone.txt"), false);
    EXPECT_FALSE(SaveDocumentThroughViews(lone, WPath("other.txt").c_str()));
    EXPECT_EQ(lone.GetPathName(), WPath("lone.txt"));
    // The framework's own save of the document is never the way.
    EXPECT_FALSE(lone.OnSaveDocument(WPath("lone.txt").c_str()));
}

TEST_F(ViewerDocumentTest, ClassesByNameAndTheirInterfaces)
{
    for (const char* name :
         {"CViewVarkelViewer", "CViewVarkelEditor", "CDocVarkelViewer", "CDocVarkelEditor"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
    // Created by name alone, without a window or document, so the test owns the object and deletes
    // it through the pointer.
    std::unique_ptr<CViewVarkelViewer> editor(
        CreateObjectAs<CViewVarkelViewer>(CRuntimeClass::FromName("CViewVarkelEditor")));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsReadOnly());
    // The editor ignores the request: it stays writable even when asked to be read-only.
    editor->SetReadOnly(true);
    EXPECT_FALSE(editor->IsReadOnly());
    IViewFileManagerCommands* keys = editor.get();
    EXPECT_EQ(WideToUtf8(keys->GetFKeyLabel(2, kFKeyShift | kFKeyLeftCtrl)), "Prev Find");
    EXPECT_FALSE(keys->NeedsLabelRefresh());
}

TEST_F(ViewerDocumentTest, EmbeddedViewHasTheFilterListAndNoWatch)
{
    ASSERT_TRUE(WriteBytes(Path("page.html"), "<p>Some   <b>bold</b> text</p>\n"));
    CWnd panel;
    QWidget host;
    host.resize(600, 400);
    auto* view = CreateObjectAs<CViewVarkelViewer>(RUNTIME_CLASS(CViewVarkelViewer));
    ASSERT_NE(view, nullptr);
    // The view is parented to a plain widget, with no frame, template or document manager
    // involved, and is then expected to report itself as embedded.
    view->setParent(&host);
    ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST));
    view->resize(600, 400);
    host.show();
    EXPECT_TRUE(view->IsEmbedded());
    view->OpenFile(WPath("page.html"), false);
    QComboBox* combo = view->GetFilterCombo();
    ASSERT_NE(combo, nullptr);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    EXPECT_TRUE(names.contains(QStringLiteral("Html Filter"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Bytes Filter")));
    // The host's suite setup maps "html" to this filter, so it is chosen without any action by the
    // user.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Html Filter"));
    EXPECT_EQ(view->GetDocumentText().find(u"<b>"), WString::npos);
    SaveTestImage(host.grab().toImage(), QStringLiteral("viewer-embedded-with-filter-list"));

    // The user picks the bytes: the markup shows, and the choice is kept.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Bytes Filter")));
    FlushEvents();
    EXPECT_NE(view->GetDocumentText().find(u"<b>bold</b>"), WString::npos);
    EXPECT_EQ(CProgramOptions::GetInstance().m_mapViewerExtFilter[u"html"], u"Bytes Filter");
    // Choosing the first filter again also restores the shared options. The map is filled once for
    // the process and not in SetUp, so a leftover "Bytes Filter" would carry over into later
    // tests.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Html Filter")));
    FlushEvents();
    EXPECT_EQ(CProgramOptions::GetInstance().m_mapViewerExtFilter[u"html"], u"Html Filter");

    // Opening the same path again changes nothing; a change on disk is not
    // watched in a panel.
    view->GoToOffset(3);
    view->OpenFile(WPath("page.html"), false);
    // Offset 3 is not the start, so a reload that put the caret back to 0 would be noticed.
    EXPECT_EQ(view->GetCaretOffset(), 3);
    ASSERT_TRUE(WriteBytes(Path("page.html"), "<p>changed</p>\n"));
    // Called directly, so the result does not depend on waiting for a check to come round.
    view->CheckFileChanged();
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    view->DestroyWindow();
    FlushEvents();
}

TEST_F(ViewerDocumentTest, EscAndTheFirstF3CloseTheViewersWindow)
{
    ASSERT_TRUE(WriteBytes(Path("esc.txt"), "text\n"));
    CViewVarkelViewer* view = Open("esc.txt");
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view->GetTextView(), Qt::Key_Escape);
    FlushEvents();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());

    // A folder shows nothing: F3 in the first seconds closes the window
    // again, unless the view sits in the main window's document pane.
    ASSERT_EQ(::mkdir(Path("dir").c_str(), 0700), 0);
    view = Open("dir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsClosingTimerRunning());
    // Entering the pane state stops the closing timer, and the command sent next then leaves the
    // window open.
    view->SetDocumentPaneState(true);
    EXPECT_FALSE(view->IsClosingTimerRunning());
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_VIEW);
    FlushEvents();
    EXPECT_EQ(m_pMain->GetChildFrames().size(), 1u);
    // This window has to go before the second half, whose final check expects no child frames at
    // all.
    view->GetDocument()->OnCloseDocument();
    FlushEvents();
    view = Open("dir");
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_VIEW);
    FlushEvents();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
}

TEST_F(ViewerDocumentTest, ReachStartNoticeKeepsItsCheckBox)
{
    // Two passes with a new dialog each: left ticked, the flag comes back true; unticked, it comes
    // back false.
    for (bool untick : {false, true})
    {
        CMsgReachStartPoint dialog(m_pMain);
        // Set before DoModal, since the check box is expected to be ticked from it when the dialog
        // appears.
        dialog.m_bAlwaysShow = true;
        WindowAnswerer<CMsgReachStartPoint> answer(
            [&] { return &dialog; },
            [&](CMsgReachStartPoint&)
            {
                EXPECT_TRUE(dialog.GetCheck()->isChecked());
                // A click defaults to the widget's centre, which can lie beyond the label where a
                // check box does not react. The point 6 pixels from the left edge aims at the box
                // itself.
                if (untick)
                    QTest::mouseClick(dialog.GetCheck(), Qt::LeftButton, {},
                                      QPoint(6, dialog.GetCheck()->height() / 2));
                SaveTestImage(dialog.grab().toImage(), QStringLiteral("viewer-reach-start-notice"));
                auto* box = dialog.findChild<QDialogButtonBox*>();
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_bAlwaysShow, !untick);
    }
}
} // namespace
