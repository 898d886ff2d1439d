/*
 * Drives the document manager through a real MDI main window, with small fake documents and views
 * in place of the program's own. The fixture fills the template table by position, so each opening
 * method ends in a known document class and view class. Fake views note the start position,
 * console launch and commands they are given, and fake result lists count their reloads; the tests
 * read these records back through ViewOf. Windows are destroyed by deferred deletion and some
 * commands arrive through the event queue, so several checks need the events processed first.
 */
#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorPrompt.h"
#include "platform/CommandIds.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Paints its document's title in large letters; records the pending
// position it found and the commands that reached it.
class CFakeView : public CView
{
    DECLARE_DYNCREATE(CFakeView)
public:
    ViewPosition m_startPosition;
    std::vector<WString> m_consoleArgs;
    WString m_consoleFolder;
    bool m_closeConsole = false;
    std::vector<UINT> m_commands;

    void OnInitialUpdate() override
    {
        // The pending position and launch are there to be read while the view is being created.
        // They are copied here because the launch is gone once the open has finished: a test
        // expects GetPendingConsoleLaunch to give null by then.
        m_startPosition = GetPendingViewerPosition();
        if (const ExternalLaunchPlan* launch = GetPendingConsoleLaunch())
        {
            m_consoleArgs = launch->args;
            m_consoleFolder = launch->folder;
            m_closeConsole = launch->closeConsole;
        }
        CView::OnInitialUpdate();
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the base class handles it, so a command counts as received whether or not
        // anything acts on it.
        m_commands.push_back(UINT(wParam));
        return CView::OnCommand(wParam, lParam);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(250, 250, 235));
        painter.setPen(QColor(20, 20, 60));
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        const CDocument* doc = GetDocument();
        painter.drawText(rect(), Qt::AlignCenter,
                         doc ? QString::fromStdU16String(doc->GetTitle()) : QString());
    }
};
IMPLEMENT_DYNCREATE(CFakeView, CView)

class CFakeViewerDoc : public CDocument, public IViewerDocument
{
    DECLARE_DYNCREATE(CFakeViewerDoc)
};
IMPLEMENT_DYNCREATE(CFakeViewerDoc, CDocument)

class CFakeResultsDoc : public CDocument, public IResultListDocument
{
    DECLARE_DYNCREATE(CFakeResultsDoc)
public:
    std::vector<ResultList> GetResultLists() override
    {
        // The list is built anew on each call, so a test may change m_listed after the window is
        // open. The callback holds a bare pointer to this document and must not be called after
        // the document is gone.
        ResultList list;
        list.listedFolder = m_listed;
        list.document = this;
        list.reloadColumnTitles = [this] { ++m_reloads; };
        return {list};
    }
    WString m_listed;
    int m_reloads = 0;
};
IMPLEMENT_DYNCREATE(CFakeResultsDoc, CDocument)

class CFailingNewDoc : public CDocument
{
    DECLARE_DYNCREATE(CFailingNewDoc)
public:
    // Refusing here makes the creation of a new document fail after its template has been found,
    // which is the case the files manager test needs.
    bool OnNewDocument() override { return false; }
};
IMPLEMENT_DYNCREATE(CFailingNewDoc, CDocument)

CFakeView* ViewOf(CDocument* doc)
{
    // Gives null for a null document, for one without views and for a first view of another class,
    // so callers that dereference the result rely on an open that succeeded.
    return doc && !doc->GetViews().empty() ? dynamic_cast<CFakeView*>(doc->GetViews().front())
                                           : nullptr;
}

// Carries out pending deleteLater calls. They are sent by name because processEvents alone leaves
// deferred deletions waiting when no event loop is running. Three rounds are made, since one
// deletion or event may post the next.
void FlushDeletes()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class DocManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is in place before any template is added, because the tests look the
        // templates up through it by position.
        m_app.m_pDocManager = new CVarkelDocManager;
        m_pMain = new CMDIFrameWnd;
        ASSERT_TRUE(m_pMain->LoadFrame(128));
        m_pMain->SetTitle(u"Varkel");
        m_app.m_pMainWnd = m_pMain;
        m_pMain->resize(900, 600);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
        const CRuntimeClass* child = RUNTIME_CLASS(CMDIChildWnd);
        const CRuntimeClass* view = RUNTIME_CLASS(CFakeView);
        // The row number is the template's position in the table. Row 0 can list results, row 1
        // fails to create a new document, and rows 2 and 3 count as viewer documents. Rows 4, 6
        // and 9 name a view class that does not exist in this test, so opening them has to give
        // null.
        struct Row
        {
            CRuntimeClassRef doc;
            CRuntimeClassRef view;
        } rows[kVarkelTemplateCount] = {
            {RUNTIME_CLASS(CFakeResultsDoc), view},
            {RUNTIME_CLASS(CFailingNewDoc), view},
            {RUNTIME_CLASS(CFakeViewerDoc), view},
            {RUNTIME_CLASS(CFakeViewerDoc), view},
            {RUNTIME_CLASS(CVarkelDoc), "CViewNotThereYet"},
            {RUNTIME_CLASS(CVarkelDoc), view},
            {RUNTIME_CLASS(CVarkelDoc), "CViewNotThereYet"},
            {RUNTIME_CLASS(CVarkelDoc), view},
            {RUNTIME_CLASS(CVarkelDoc), view},
            {RUNTIME_CLASS(CVarkelDoc), "CViewNotThereYet"},
        };
        // Added in index order, as the position is what identifies a template later. The full
        // screen position gets a template class of its own, which the first test checks.
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            CDocTemplate* t =
                i == kFullScreenTemplate
                    ? new CVfsMultiDocTemplate(kVarkelDocStringId, rows[i].doc, child, rows[i].view)
                    : new CMultiDocTemplate(kVarkelDocStringId, rows[i].doc, child, rows[i].view);
            // The index goes into the name used for window titles: i = 0 gives "Win0-", and the
            // first window opened from it is titled "Win0-1". A single digit is made, so this
            // scheme holds for indexes 0 to 9.
            t->m_strDocStrings = u"\nWin" + WString(1, WChar(u'0' + i)) + u"-\n";
            m_app.AddDocTemplate(t);
        }
        m_pDocs = GetVarkelDocManager();
        ASSERT_NE(m_pDocs, nullptr);
    }

    void TearDown() override
    {
        // Documents are closed while the main window still exists. The frame is destroyed only if
        // it still has a handle, and the deletions are flushed last so that no window is left over
        // for the next test.
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        FlushDeletes();
    }

    CWinApp m_app{u"Varkel"};
    CMDIFrameWnd* m_pMain = nullptr;
    CVarkelDocManager* m_pDocs = nullptr;
};
} // namespace

TEST_F(DocManagerTest, TemplatesSitAtTheirPositions)
{
    EXPECT_EQ(m_pDocs->GetTemplateAt(kViewerTemplate), m_pDocs->GetTemplates()[2]);
    EXPECT_TRUE(
        m_pDocs->GetTemplateAt(kFullScreenTemplate)->IsKindOf(RUNTIME_CLASS(CVfsMultiDocTemplate)));
    // One step below and one step above the valid range: both have to give null and not read
    // outside the table.
    EXPECT_EQ(m_pDocs->GetTemplateAt(-1), nullptr);
    EXPECT_EQ(m_pDocs->GetTemplateAt(kVarkelTemplateCount), nullptr);

    // The program's own table: every class named, none linked into this test.
    CVarkelDocManager real;
    // A separate manager is filled, so the program's table can be checked without disturbing the
    // fake templates of the fixture.
    AddVarkelDocTemplates(real);
    ASSERT_EQ(real.GetTemplates().size(), size_t(kVarkelTemplateCount));
    WString title;
    ASSERT_TRUE(real.GetTemplateAt(0)->GetDocString(title, CDocTemplate::regFileTypeId));
    EXPECT_EQ(title, u"Varkel.Document");
    EXPECT_EQ(real.GetTemplateAt(0)->m_nIDResource, kVarkelDocStringId);
    EXPECT_TRUE(
        real.GetTemplateAt(kFullScreenTemplate)->IsKindOf(RUNTIME_CLASS(CVfsMultiDocTemplate)));
}

TEST_F(DocManagerTest, AFileAnOpenViewerShowsActivatesThatWindowAndIgnoresThePosition)
{
    ViewPosition first;
    first.caretOffset = 10;
    CDocument* doc = m_pDocs->OpenInViewer(u"/data/Notes.txt", first);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ViewOf(doc)->m_startPosition.caretOffset, 10);
    CDocument* other = m_pDocs->OpenInViewer(u"/data/other.txt", ViewPosition());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_pMain->MDIGetActive()->GetActiveDocument(), other);

    // The second open asks for offset 99, yet the view must still hold 10: the existing window is
    // brought forward and no view is created to take the new position.
    ViewPosition second;
    second.caretOffset = 99;
    EXPECT_EQ(m_pDocs->OpenInViewer(u"/data/Notes.txt", second), doc);
    EXPECT_EQ(m_pMain->MDIGetActive()->GetActiveDocument(), doc);
    EXPECT_EQ(ViewOf(doc)->m_startPosition.caretOffset, 10);
    // Three opens, two windows: Notes.txt was reused.
    EXPECT_EQ(m_pMain->GetChildFrames().size(), 2u);

    // Paths are case-sensitive here: another case is another file.
    CDocument* otherCase = m_pDocs->OpenInViewer(u"/data/notes.txt", ViewPosition());
    ASSERT_NE(otherCase, nullptr);
    EXPECT_NE(otherCase, doc);
    // The editor template keeps its own windows.
    CDocument* edited = m_pDocs->OpenInEditor(u"/data/Notes.txt", ViewPosition());
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited, doc);
    EXPECT_EQ(edited->GetDocTemplate(), m_pDocs->GetTemplateAt(kEditorTemplate));
}

TEST_F(DocManagerTest, AnUnsetPositionTakesTheStoredOneAndTheNewViewFindsIt)
{
    ViewPosition stored;
    stored.caretOffset = 1234;
    stored.hexFirstVisibleOffset = 4096;
    // Stored in the options singleton, not in the fixture, so it outlives this test. The path is
    // one that the other tests here do not use.
    CProgramOptions::GetInstance().SetViewerPosition(u"/data/remembered.log", stored);
    CDocument* doc = m_pDocs->OpenInViewer(u"/data/remembered.log", ViewPosition());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ViewOf(doc)->m_startPosition.caretOffset, 1234);
    EXPECT_EQ(ViewOf(doc)->m_startPosition.hexFirstVisibleOffset, 4096);

    // With neither a given nor a stored position the view must see an unset one, which also shows
    // that the position from the previous open does not linger.
    CDocument* fresh = m_pDocs->OpenInViewer(u"/data/never-seen.log", ViewPosition());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(ViewOf(fresh)->m_startPosition.IsUnset());
}

TEST_F(DocManagerTest, EmptyPathsOpenEmptyWindowsAndMissingViewsOpenNothing)
{
    CDocument* mail = m_pDocs->OpenEmailWindow(u"");
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->GetPathName().empty());
    CDocument* table = m_pDocs->OpenInTableViewer(u"");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->GetPathName().empty());
    CDocument* withFile = m_pDocs->OpenInTableViewer(u"/data/sheet.csv");
    ASSERT_NE(withFile, nullptr);
    EXPECT_EQ(withFile->GetPathName(), u"/data/sheet.csv");
    CDocument* console = m_pDocs->OpenConsole(u"/home");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetPathName(), u"/home");

    // Counted after the successful opens, so the comparison below shows that the two failed ones
    // left no empty frame behind.
    const size_t windows = m_pMain->GetChildFrames().size();
    EXPECT_EQ(m_pDocs->OpenWebBrowser(), nullptr);
    EXPECT_EQ(m_pDocs->GetTemplateAt(kFoldersTreeTemplate)->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(m_pMain->GetChildFrames().size(), windows);
}

TEST_F(DocManagerTest, AFifoOrADeviceIsSaidForWhatItIsAndOpensNoWindow)
{
    // The process id keeps runs that share a temporary folder apart. That matters for mkfifo,
    // which fails if the path already exists.
    const std::string folder = testing::TempDir() + "docmanager-special-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string plain = folder + "/plain.txt";
    // The unnamed QFile creates the file and closes it again at the end of the statement, leaving
    // an empty plain file.
    ASSERT_TRUE(QFile(QString::fromStdString(plain)).open(QIODevice::WriteOnly));

    struct Case
    {
        std::string path;
        const char16_t* said;
    };
    // Two paths, each tried in the viewer and in the editor, make four passes. Neither may be
    // opened for reading: a FIFO without a writer would block the test.
    for (const Case& c : {Case{fifo, u"is a FIFO (named pipe)"}, Case{"/dev/null", u"is a character device"}})
        for (const bool edit : {false, true})
        {
            // A new prompt for each pass, so a count of 1 means that this one open asked exactly
            // once.
            ScriptedErrorPrompt prompt;
            ScopedErrorPrompt scoped(&prompt);
            const size_t windows = m_pMain->GetChildFrames().size();
            const WString path = Utf8ToWide(c.path);
            CDocument* doc = edit ? m_pDocs->OpenInEditor(path, ViewPosition())
                                  : m_pDocs->OpenInViewer(path, ViewPosition());
            EXPECT_EQ(doc, nullptr) << c.path;
            EXPECT_EQ(m_pMain->GetChildFrames().size(), windows) << c.path;
            ASSERT_EQ(prompt.GetRequestCount(), 1u) << c.path;
            const WString text = prompt.GetRequests()[0].text;
            EXPECT_NE(text.find(path), WString::npos) << WideToUtf8(text);
            EXPECT_NE(text.find(c.said), WString::npos) << WideToUtf8(text);
        }
    // A file still opens, without a word.
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scoped(&prompt);
    EXPECT_NE(m_pDocs->OpenInViewer(Utf8ToWide(plain), ViewPosition()), nullptr);
    EXPECT_EQ(prompt.GetRequestCount(), 0u);
    std::filesystem::remove_all(folder);
}

TEST_F(DocManagerTest, AConsoleCommandReachesTheConsoleViewWhileItIsCreated)
{
    // For "/srv/a b.txt" the start folder ${Path} becomes "/srv" and the argument ${Name} becomes
    // "a b.txt". The space in the name is there to show that it stays one argument.
    ExternalCommand command;
    command.m_strCommand = u"/usr/bin/less";
    command.m_strArguments = u"${Name}";
    command.m_strStartFolder = u"${Path}";
    command.m_bRunInConsole = 1;
    command.m_bCloseShellWindow = 1;
    CDocument* doc = nullptr;
    // The callback opens the console while Execute is still running, which is when the view can
    // find the launch plan. Opening it after Execute returned would leave the view without
    // arguments.
    ASSERT_TRUE(command.Execute(u"/srv/a b.txt",
                                [&](const WString& folder)
                                {
                                    doc = m_pDocs->OpenConsole(folder);
                                    return doc != nullptr;
                                }));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), u"/srv");
    ASSERT_FALSE(doc->GetViews().empty());
    const auto* view = dynamic_cast<CFakeView*>(doc->GetViews().front());
    ASSERT_NE(view, nullptr);
    // With -c a shell takes the argument after the script as $0, so ${1} is element 3, the
    // program, and ${2} is element 4, the file name. Passing them as arguments keeps the name out
    // of the script text, and the quotes keep its space from splitting it.
    ASSERT_EQ(view->m_consoleArgs.size(), 5u);
    EXPECT_EQ(view->m_consoleArgs[0], u"-c");
    EXPECT_EQ(view->m_consoleArgs[1], u"\"${1}\" \"${2}\"");
    EXPECT_EQ(view->m_consoleArgs[3], u"/usr/bin/less");
    EXPECT_EQ(view->m_consoleArgs[4], u"a b.txt");
    EXPECT_EQ(view->m_consoleFolder, u"/srv");
    EXPECT_TRUE(view->m_closeConsole);
    EXPECT_EQ(GetPendingConsoleLaunch(), nullptr);
}

TEST_F(DocManagerTest, AFilesManagerWhoseNewDocumentFailsLeavesNoFrame)
{
    EXPECT_EQ(m_pDocs->OpenNewFilesManager(), nullptr);
    // Deferred deletions run first, so that a frame already given up is not counted as an open
    // window.
    FlushDeletes();
    EXPECT_TRUE(m_pDocs->GetTemplateAt(kFilesManagerTemplate)->GetDocuments().empty());
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
}

TEST_F(DocManagerTest, TitlesFollowTheModifiedFlag)
{
    // Adding the mark to a marked title and removing it from a plain one change nothing, so the
    // function can be applied to a title in either state.
    EXPECT_EQ(MakeModifiedTitle(u"notes", true), u"notes *");
    EXPECT_EQ(MakeModifiedTitle(u"notes *", true), u"notes *");
    EXPECT_EQ(MakeModifiedTitle(u"notes *", false), u"notes");
    EXPECT_EQ(MakeModifiedTitle(u"notes", false), u"notes");

    CDocument* doc = m_pDocs->OpenConsole(u"/tmp");
    ASSERT_NE(doc, nullptr);
    const WString title = doc->GetTitle();
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->GetTitle(), title + u" *");
    // Setting the flag a second time must not give a second star.
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->GetTitle(), title + u" *");
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->GetTitle(), title);
    // A path does not change the title.
    doc->SetPathName(u"/var", true);
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_EQ(doc->GetPathName(), u"/var");
}

TEST_F(DocManagerTest, FinishedJobsRefreshTheListsShowingTheirFolder)
{
    auto* shown = dynamic_cast<CFakeResultsDoc*>(m_pDocs->OpenNewResultsWindow());
    auto* elsewhere = dynamic_cast<CFakeResultsDoc*>(m_pDocs->OpenNewResultsWindow());
    ASSERT_TRUE(shown && elsewhere);
    // The two folders differ in case, and the one refreshed below ends in a backslash where the
    // shown one ends in a slash. A trailing separator of either kind is ignored, while a
    // difference in case means another folder.
    shown->m_listed = u"/data/target/";
    elsewhere->m_listed = u"/data/Target";
    m_pDocs->RefreshFolderViews(u"/data/target\\");
    // Lets queued commands reach the views before they are compared.
    QCoreApplication::processEvents();
    // Comparing the whole vector also proves that the refresh came once and that no other command
    // came with it.
    EXPECT_EQ(ViewOf(shown)->m_commands, std::vector<UINT>{ID_VIEW_REFRESH});
    EXPECT_TRUE(ViewOf(elsewhere)->m_commands.empty());

    m_pDocs->RefreshResultLists();
    // No events are processed in between: the reload callbacks have to run within the call itself,
    // and for both windows, whatever folder they list.
    EXPECT_EQ(shown->m_reloads, 1);
    EXPECT_EQ(elsewhere->m_reloads, 1);

    CDocument* viewer = m_pDocs->OpenInViewer(u"/data/a.txt", ViewPosition());
    ASSERT_NE(viewer, nullptr);
    m_pDocs->NotifyViewerDocuments();
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewOf(viewer)->m_commands, std::vector<UINT>{ID_BOOKMARKS_CHANGED});
    EXPECT_TRUE(ViewOf(elsewhere)->m_commands.empty());

    int recorded = 0;
    // The hook captures a local by reference, so it must not be called after this test has
    // returned.
    m_pDocs->SetRecordOpenWindowsHook([&] { ++recorded; });
    EXPECT_TRUE(m_pDocs->SaveAllModified());
    EXPECT_EQ(recorded, 1);
}

TEST_F(DocManagerTest, FileNewAndFileOpenAsAUserDrivesThem)
{
    m_app.OnFileNew();
    ASSERT_EQ(m_pDocs->GetTemplateAt(kSearchResultsTemplate)->GetDocuments().size(), 1u);

    const QString path = QString::fromStdString(::testing::TempDir()) + "opened.txt";
    {
        // The inner block closes the file, so it is fully written before the dialog lists the
        // folder.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
    }
    // The dialog starts in the current search project's folder.
    const QString folder = QFileInfo(path).absolutePath();
    GetSearchProject().SetSingleSource(folder.toStdU16String());
    QString title;
    QString filters;
    QString startFolder;
    // Types the file's name into the dialog's name field and presses Enter
    // once the dialog is up.
    QTimer poll;
    // OnFileOpen blocks in the dialog's own event loop, so the dialog has to be driven from a
    // timer started beforehand. The captured strings carry what was seen there back to the checks
    // after the call.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         auto* dialog =
                             qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                         // Until the dialog is up the timer simply tries again 10 ms later.
                         if (!dialog || !dialog->isVisible())
                             return;
                         // Stopped before anything else is done, since the steps below may process
                         // events and a second tick would start typing again.
                         poll.stop();
                         title = dialog->windowTitle();
                         startFolder = dialog->directory().absolutePath();
                         filters = dialog->nameFilters().join(";;");
                         SaveTestImage(dialog->grab().toImage(), "file-open-dialog");
                         auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                         if (!name)
                         {
                             // Without the field the dialog is cancelled, so OnFileOpen returns
                             // and the checks fail where they would otherwise wait forever.
                             dialog->reject();
                             return;
                         }
                         name->setFocus();
                         QTest::keyClicks(name, QFileInfo(path).fileName());
                         QTest::keyClick(name, Qt::Key_Return);
                         // A dialog that did not take the name must not hang the test.
                         if (dialog->isVisible())
                             dialog->reject();
                     });
    poll.start(10);
    m_app.OnFileOpen();
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(filters, "All Files (*.*)");
    EXPECT_EQ(startFolder, folder);
    // Files opened from the menu go to the editor template, and the viewer template must stay
    // empty.
    const auto& edited = m_pDocs->GetTemplateAt(kEditorTemplate)->GetDocuments();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(edited.front()->GetPathName()), path);
    EXPECT_TRUE(m_pDocs->GetTemplateAt(kViewerTemplate)->GetDocuments().empty());
    QFile::remove(path);
}

TEST_F(DocManagerTest, TheMainWindowShowsAViewerAndATwoPanelWindowAsTabs)
{
    ASSERT_NE(m_pDocs->OpenNewResultsWindow(), nullptr);
    ASSERT_NE(m_pDocs->OpenInViewer(u"/data/readme.txt", ViewPosition()), nullptr);
    // Gives the main window a chance to lay out its tabs before they are counted and drawn.
    QCoreApplication::processEvents();
    auto* tabs = m_pMain->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    // A results window without a file takes the template's name and a number, while a viewer is
    // titled by its file name.
    EXPECT_EQ(tabs->tabText(0), "Win0-1");
    EXPECT_EQ(tabs->tabText(1), "readme.txt");
    const QImage shot = m_pMain->grab().toImage();
    SaveTestImage(shot, "doc-manager-two-tabs");
    EXPECT_TRUE(ImageHasContent(shot));
    CMDIChildWnd* active = m_pMain->MDIGetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(ImageHasContent(active->GetMdiSubWindow()->grab().toImage()));
}

TEST(QtNameFilters, ProgramFilterStringsBecomeQtFilters)
{
    // Pairs of label and pattern, separated by bars, become Qt filters joined by ";;". A label
    // that already ends in its pattern is kept as it is.
    EXPECT_EQ(ToQtNameFilters(u"Text files (*.txt)|*.txt|All Files (*.*)|*.*||"),
              "Text files (*.txt);;All Files (*.*)");
    // A label without its pattern gets it added in brackets, as Qt reads the patterns from there.
    EXPECT_EQ(ToQtNameFilters(u"Text|*.txt|All|*.*||"), "Text (*.txt);;All (*.*)");
    // Several patterns are separated by semicolons on the way in and by spaces on the way out:
    // "*.png;*.jpg" becomes "*.png *.jpg".
    EXPECT_EQ(ToQtNameFilters(u"Pictures|*.png;*.jpg||"), "Pictures (*.png *.jpg)");
    EXPECT_EQ(ToQtNameFilters(u""), "");
}
