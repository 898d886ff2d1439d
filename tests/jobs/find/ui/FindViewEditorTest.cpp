// View (6): the focused file opens in the editor window, whose views are
// told to show it as text (command 109).
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/ui/VarkelDocManager.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace
{
// Runs the dialog's View button against a small application with a real frame and document
// manager, where this view class records the commands it gets. The test registers its templates,
// shows a result holding one file, and clicks View first with nothing focused and then with the
// file focused. It then follows the new child frame to its document and view to check the
// template, the path and command 109.
class CEditorView : public CView
{
    DECLARE_DYNCREATE(CEditorView)
public:
    std::vector<UINT> m_commands;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The command id is in the low word of wParam. It is noted before the base class handles
        // the command as usual.
        m_commands.push_back(LOWORD(wParam));
        return CView::OnCommand(wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CEditorView, CView)

class CEditorDoc : public CDocument, public IViewerDocument
{
    DECLARE_DYNCREATE(CEditorDoc)
};
IMPLEMENT_DYNCREATE(CEditorDoc, CDocument)

TEST_F(FindDialogTest, ViewOpensTheFocusedFileInTheEditor)
{
    CWinApp app{u"Varkel"};
    app.m_pDocManager = new CVarkelDocManager;
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(128));
    app.m_pMainWnd = frame;
    // Every template gets the same document, frame and view classes, so the class of the opened
    // view says nothing about which one was used; the test compares template pointers instead.
    for (int i = 0; i < kVarkelTemplateCount; ++i)
        app.AddDocTemplate(new CMultiDocTemplate(kVarkelDocStringId, RUNTIME_CLASS(CEditorDoc),
                                                 RUNTIME_CLASS(CMDIChildWnd),
                                                 RUNTIME_CLASS(CEditorView)));

    auto* results = new ResultStructure;
    Index2FileBase* tree = CreateIndex2File(14);
    tree->AllocateBlock(u"TimeSize", 9);
    const uint32_t root = tree->AddResource(Utf8ToWide(m_tree.Path("docs")), cUIMax);
    results->AddIndex2File(tree);
    results->Reserve(1, false, false);
    results->Add(0, tree->AddResource(u"alpha.txt", root), false);
    m_pDialog->SetResult(results);
    m_pDialog->OnResultsReady();
    CDataDisplay4Shell* model = m_pDialog->GetDisplayStructure();
    // One row was added and the parent row comes on top, so the file is item 1, the one focused
    // for the second click.
    ASSERT_EQ(model->GetItemCount(), 2u);
    // Nothing focused: nothing opens.
    m_pDialog->GetResultsList()->SetFocusedItem(-1);
    QTest::mouseClick(m_pDialog->findChild<QPushButton*>(QStringLiteral("6")), Qt::LeftButton);
    EXPECT_TRUE(frame->GetChildFrames().empty());

    m_pDialog->GetResultsList()->SetFocusedItem(1);
    QTest::mouseClick(m_pDialog->findChild<QPushButton*>(QStringLiteral("6")), Qt::LeftButton);
    auto* docs = GetVarkelDocManager();
    ASSERT_TRUE(docs);
    CDocTemplate* editor = docs->GetTemplateAt(kEditorTemplate);
    ASSERT_EQ(frame->GetChildFrames().size(), 1u);
    CDocument* doc = frame->GetChildFrames().front()->GetActiveDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetDocTemplate(), editor);
    EXPECT_EQ(WideToUtf8(doc->GetPathName()), m_tree.Path("docs/alpha.txt"));
    auto* view = dynamic_cast<CEditorView*>(doc->GetViews().front());
    ASSERT_TRUE(view);
    // Exactly one 109 is required; other commands may arrive as well without failing the test.
    EXPECT_EQ(std::count(view->m_commands.begin(), view->m_commands.end(), 109u), 1);
    // The dialog stays as it was.
    EXPECT_EQ(model->GetItemCount(), 2u);

    // The documents close first, then the frame goes, and the main window pointer is cleared
    // before the local app is destroyed.
    app.CloseAllDocuments(false);
    frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    // Objects released with deleteLater go away only when their DeferredDelete event is delivered,
    // which is asked for by name here. Handling events can post more of them, hence several
    // rounds.
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
} // namespace
