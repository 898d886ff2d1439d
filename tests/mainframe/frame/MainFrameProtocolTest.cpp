// What the rest of the program asks of the main window: the notification
// codes, the job progress pane and the progress relay, finished jobs, the
// search box and the project box, minimising, the pane and window commands.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/core/SearchProject.h"
#include "app/ui/JobUiAdapters.h"
#include "app/ui/PaneViewInterfaces.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/View.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <thread>

namespace
{
std::vector<UINT> g_commands;
std::vector<UINT> g_notes;
std::vector<WString> g_opened;

// The active child's view: sees the commands the frame sends itself.
class CRecordingView : public CView
{
    DECLARE_DYNCREATE(CRecordingView)
public:
    CRecordingView() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void OnCommandSeen(UINT nID) { g_commands.push_back(nID); }
    void OnUpdateSeen(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }
    void OnJobsUpdated(NMHDR* header, LRESULT*) { g_notes.push_back(header->code); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRecordingView, CView)
BEGIN_MESSAGE_MAP(CRecordingView, CView)
ON_COMMAND_RANGE(32971, 32971, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(33314, 33314, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(57636, 57636, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(32792, 32792, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(33588, 33588, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(57634, 57634, &CRecordingView::OnCommandSeen)
ON_UPDATE_COMMAND_UI_RANGE(32971, 32971, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(33314, 33314, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(57636, 57636, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(32792, 32792, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(33588, 33588, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(57634, 57634, &CRecordingView::OnUpdateSeen)
ON_NOTIFY(1132, 0, &CRecordingView::OnJobsUpdated)
END_MESSAGE_MAP()

// The Document pane's viewer, recording the files it is asked to show.
class CViewVarkelViewer : public CView, public IDocumentFileViewer
{
    DECLARE_DYNCREATE(CViewVarkelViewer)
public:
    void OpenFile(const WString& path, bool) override { g_opened.push_back(path); }
    WString GetDocumentText() override { return u"document words"; }
};
IMPLEMENT_DYNCREATE(CViewVarkelViewer, CView)

template <class F> bool WaitFor(F condition)
{
    return QTest::qWaitFor(condition, 5000);
}

size_t CountOf(const std::vector<UINT>& ids, UINT id)
{
    return size_t(std::count(ids.begin(), ids.end(), id));
}

void QuickWorker(ThreadInfo* info)
{
    ThreadInfo::NotifyFinished(info);
}
} // namespace

class MainFrameProtocolTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        g_commands.clear();
        g_notes.clear();
        g_opened.clear();
        CProgramOptions::GetInstance().m_mapSearchHistory.clear();
        CProgramOptions::GetInstance().ResetProjectHistoryTo({});
        CProgramOptions::GetInstance().m_strSearchString.clear();
        CMainFrame::SetTrayIconProbe(nullptr);
        ASSERT_NE(OpenFrame(), nullptr);
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        ASSERT_NE(OpenChild(), nullptr);
    }
    void TearDown() override
    {
        CMainFrame::SetTrayIconProbe(nullptr);
        CMainFrame::SetOpenFileChooser(nullptr);
        MainFrameTest::TearDown();
    }

    CFrameSingleChild* OpenChild()
    {
        auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CRecordingView);
        if (!child->LoadFrame(0, 0, m_pFrame, &context))
            return nullptr;
        child->SetTitle(u"Results");
        child->InitialUpdateFrame(nullptr, true);
        m_pView = child->GetActiveView();
        if (m_pView)
            m_pView->SetFocus();
        QCoreApplication::processEvents();
        return child;
    }

    LRESULT Notify(UINT code, UINT_PTR idFrom, std::any payload, bool* handled = nullptr)
    {
        NMPAYLOAD nm = MakeNotify(nullptr, idFrom, code, std::move(payload));
        LRESULT result = -7;
        const bool done = m_pFrame->OnNotify(WPARAM(idFrom), LPARAM(&nm), &result);
        if (handled)
            *handled = done;
        return result;
    }

    WString Dir(const QString& name = {})
    {
        QString path = m_dir.path();
        if (!name.isEmpty())
        {
            QDir(m_dir.path()).mkpath(name);
            path += QLatin1Char('/') + name;
        }
        return path.toStdU16String();
    }

    static WString Sources()
    {
        SearchProject& project = GetSearchProject();
        std::lock_guard lock(project.GetLock());
        return project.GetSourcesString();
    }

    void TypeInto(QComboBox* combo, const WString& text)
    {
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(combo->lineEdit(), QString::fromStdU16String(text));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    CView* m_pView = nullptr;
};

TEST_F(MainFrameProtocolTest, NotificationCodesDoWhatTheyStandFor)
{
    // 1124 with 5: stored all the same, one assertion line.
    Notify(1124, 0, WPARAM(5));
    EXPECT_EQ(m_pFrame->m_nUseDocumentPane, 5);
    EXPECT_EQ(m_log.Count(u"assert ( MainFrm, 141 ): "
                          u"0 <= nUseDocumentPane && nUseDocumentPane <= 4"),
              1u);
    m_pFrame->m_nUseDocumentPane = 0;

    // 1137..1140 sent with idFrom 1 belong to others: nothing moves.
    CProgramOptions::GetInstance().ResetProjectHistoryTo({Dir(QStringLiteral("a")), Dir(QStringLiteral("b"))});
    m_pFrame->FillPathHistoryCombo(1);
    m_pFrame->GetSearchCombo()->setEditText(QStringLiteral("words"));
    const WString before = Sources();
    for (UINT code : {1137u, 1138u, 1139u, 1140u})
        Notify(code, 1, {});
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentIndex(), 1);
    EXPECT_EQ(Sources(), before);
    EXPECT_TRUE(CProgramOptions::GetInstance().m_strSearchString.empty());

    // 1127: the path applied; the refresh only with idFrom 1.
    const WString dir = Dir(QStringLiteral("p"));
    EXPECT_EQ(Notify(1127, 0, dir), 1);
    EXPECT_EQ(Sources(), dir + u"/;");
    EXPECT_EQ(CountOf(g_commands, 32971), 0u);
    Notify(1127, 1, dir);
    EXPECT_EQ(CountOf(g_commands, 32971), 1u);

    // 1134 while the Document pane is closed opens nothing.
    CDockingPane* document = m_pFrame->FindPane(ID_PANE_DOCUMENT);
    m_pFrame->GetPaneManager().SetAutoHide(document, false);
    m_pFrame->GetPaneManager().ShowPane(document);
    ASSERT_TRUE(WaitFor([&] { return m_pFrame->GetDocumentPaneViewer() != nullptr; }));
    m_pFrame->GetPaneManager().ClosePane(document);
    Notify(1134, 0, WString(u"/tmp/file.txt"));
    EXPECT_TRUE(g_opened.empty());
    m_pFrame->GetPaneManager().ShowPane(document);
    Notify(1134, 0, WString(u"/tmp/file.txt"));
    EXPECT_EQ(g_opened, std::vector<WString>{u"/tmp/file.txt"});

    // 1131 twice: one pane with the bar.
    Notify(1131, 0, {});
    Notify(1131, 0, {});
    QStatusBar* status = m_pFrame->GetStatusBarWidget();
    EXPECT_EQ(status->findChildren<QWidget*>(QStringLiteral("59144")).size(), 1);
    EXPECT_TRUE(m_pFrame->HasJobProgressPane());
    EXPECT_EQ(m_pFrame->GetJobProgress()->maximum(), 5000);
    // 1132 without a job running takes it away.
    Notify(1132, 0, WPARAM(0));
    EXPECT_FALSE(m_pFrame->HasJobProgressPane());

    // 1169 without a taskbar: handled, nothing else.
    bool handled = false;
    std::pair<uint64_t, uint64_t> counters{1, 2};
    Notify(1169, 0, &counters, &handled);
    EXPECT_TRUE(handled);

    // Unknown codes, null texts and unknown panes do nothing.
    Notify(1163, 0, {}, &handled);
    EXPECT_FALSE(handled);
    Notify(1127, 0, static_cast<const WChar*>(nullptr), &handled);
    EXPECT_TRUE(handled);
    Notify(1159, 0, WPARAM(4242), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Notify(1154, 0, {}), LRESULT(m_pFrame->GetActiveViewAnywhere()));
    EXPECT_EQ(Notify(1166, 0, {}), 0);
}
