// The host the viewer window tests share: an application with the document
// manager, a main window with the program's keys that plays the find
// dialog's part (F3 arrives as code 1162 and is answered with a find of the
// text the dialog holds), the viewer and editor templates at their places,
// and the real filter registries.
#pragma once

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"
#include "tests/harness/QtTestHarness.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/ViewFilePic.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "viewers/ui/ViewerFiltersManager.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class CTestMainFrame : public CMDIFrameWnd
{
public:
    WString m_findText;
    bool m_findUp = false;
    std::vector<UINT> m_notifications;
    std::vector<WString> m_texts; // the text of each 1160 and 1161
    std::vector<UINT> m_commands; // the command ids that reached the window

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back(UINT(LOWORD(wParam)));
        return CMDIFrameWnd::OnCommand(wParam, lParam);
    }
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header)
        {
            m_notifications.push_back(header->code);
            if (header->code == 1160 || header->code == 1161)
                if (const WString* text = GetNotifyPayload<WString>(const_cast<NMHDR*>(header)))
                    m_texts.push_back(*text);
            if (header->code == 1162 || header->code == 1164)
                if (auto* view =
                        dynamic_cast<CViewVarkelViewer*>(CWnd::FromHandle(header->hwndFrom)))
                {
                    view->FindText(m_findText, false, false, header->code == 1164 || m_findUp,
                                   false, 0);
                    return true;
                }
        }
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    }
};

// The reach-start notice answered by script.
class ScriptedReachStart : public IReachStartPrompt
{
public:
    bool ShowReachStartPoint(bool& alwaysShow) override
    {
        ++shown;
        alwaysShow = keepShowing;
        return true;
    }
    int shown = 0;
    bool keepShowing = true;
};

inline void FlushEvents()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return ok;
}

class ViewerHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static const bool registries = []
        {
            static KestrinConfig config;
            config.SetPluginFolder(u"/nonexistent/");
            ExtFilterMap map;
            map[u"html"] = u"Html Filter";
            map[u"nul"] = u"<none>";
            config.Initialize(map);
            // The viewer starts from the same choices as the search.
            CProgramOptions::GetInstance().m_mapViewerExtFilter = map;
            GetViewerFiltersManager();
            return true;
        }();
        (void)registries;
        CViewVarkelViewer::SetOwnFrameClassName("CMDIChildWnd");
    }

    void SetUp() override
    {
        auto& options = CProgramOptions::GetInstance();
        options.m_nDisplaySizeInfo = 10485760;
        options.m_strSearchString.clear();
        options.m_mapViewerPositions.clear();
        GetBookmarks().Clear();
        char pattern[] = "/tmp/viewer-ui-XXXXXX";
        const char* base = std::getenv("TEST_TMPDIR");
        m_dir = base ? std::string(base) + "/viewer-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++s_counter)
                     : std::string(::mkdtemp(pattern));
        ::mkdir(m_dir.c_str(), 0700);

        m_app.m_pDocManager = new CVarkelDocManager;
        m_pMain = new CTestMainFrame;
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_MAINFRAME));
        m_pMain->SetTitle(u"Varkel");
        m_app.m_pMainWnd = m_pMain;
        InstallAccelerators(m_pMain, IDR_MAINFRAME);
        m_pMain->resize(900, 600);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
        const CRuntimeClass* child = RUNTIME_CLASS(CMDIChildWnd);
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            CRuntimeClassRef doc = "CVarkelDoc";
            CRuntimeClassRef view = "CViewNotThereYet";
            if (i == kViewerTemplate)
                doc = RUNTIME_CLASS(CDocVarkelViewer), view = "CViewVarkelViewer";
            if (i == kEditorTemplate)
                doc = RUNTIME_CLASS(CDocVarkelEditor), view = "CViewVarkelEditor";
            auto* t = new CMultiDocTemplate(kVarkelDocStringId, doc, child, view);
            t->m_strDocStrings = u"\nViewer\n";
            m_app.AddDocTemplate(t);
        }
        m_pDocs = GetVarkelDocManager();
        ASSERT_NE(m_pDocs, nullptr);
    }

    void TearDown() override
    {
        // Modified documents close unasked here.
        for (CDocTemplate* t : m_pDocs->GetTemplates())
            for (CDocument* doc : std::vector<CDocument*>(t->GetDocuments()))
                doc->SetModifiedFlag(false);
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        FlushEvents();
        // A viewer's picture pane decodes its file on a thread of its own,
        // which outlives the window and holds the file open until it ends:
        // the next test starts once it has.
        EXPECT_TRUE(QTest::qWaitFor([] { return CViewFilePic::s_nRunningLoaders.load() == 0; }, 60000));
        GetBookmarks().Clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    WString WPath(const std::string& name) const { return Utf8ToWide(Path(name)); }

    // Whether the document is still open: a window whose file could not be
    // opened closes itself, and its document goes with it.
    bool IsOpen(CDocument* doc) const
    {
        for (CDocTemplate* docTemplate : m_pDocs->GetTemplates())
            for (CDocument* open : docTemplate->GetDocuments())
                if (open == doc)
                    return true;
        return false;
    }

    CViewVarkelViewer* ViewOf(CDocument* doc) const
    {
        return doc && IsOpen(doc) && !doc->GetViews().empty()
                   ? dynamic_cast<CViewVarkelViewer*>(doc->GetViews().front())
                   : nullptr;
    }

    CViewVarkelViewer* Open(const std::string& name, bool editor = false,
                            ViewPosition position = ViewPosition())
    {
        CDocument* doc = editor ? m_pDocs->OpenInEditor(WPath(name), position)
                                : m_pDocs->OpenInViewer(WPath(name), position);
        FlushEvents();
        return ViewOf(doc);
    }

    static inline int s_counter = 0;
    CWinApp m_app{u"Varkel"};
    CTestMainFrame* m_pMain = nullptr;
    CVarkelDocManager* m_pDocs = nullptr;
    std::string m_dir;
};
