// What the results-document tests share: the engine and the job registry as
// start-up wires them (the listing worker can be held at its start), a
// main window that answers the project steps and the finished command as
// the program's main window does, and panel views that record what reaches
// them.
#pragma once

#include "app/core/SearchProject.h"
#include "app/ui/VarkelDocManager.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "jobs/ui/PanelInterfaces.h"
#include "platform/ui/View.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

// While set, listing and duplicate jobs wait at their start (until stopped).
extern std::atomic<bool> g_holdJobs;

// Folder and file enumerators, every file read as bytes, the generic
// spider; the registry's workers for listings and duplicate searches.
void WireJobs();

struct CommandState
{
    bool enabled;
    int checked;
};
// The state the document's update handler gives the command.
CommandState UpdateOf(CDocSearchResults* doc, UINT id);
// The command as a menu sends it, through the document's map.
void Command(CDocSearchResults* doc, UINT id);

class RecordingMainWindow final : public IMessageTarget
{
public:
    RecordingMainWindow();
    ~RecordingMainWindow();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND handle = nullptr;
    std::vector<UINT> commands;
    std::vector<UINT> notifies;
    // The project combo's entries and selection.
    std::vector<WString> projects;
    size_t selection = 0;
};

class CFakePanelView : public CView, public IPanelView
{
public:
    std::vector<UINT> commands;
    // The reset-position flag as each update found it.
    std::vector<int> resetSeen;
    std::vector<std::pair<UINT, WPARAM>> notifies;
    WString pathToFocus;
    WString viewMode = u"Report";
    int thumbSize = 96;
    bool hasPane = true;
    int paneHeight = 120;
    std::vector<bool> paneFlags = std::vector<bool>(6, true);
    int recreated = 0;
    // Each replacement of the rows: whether the selection was to be kept,
    // and whether the rows were replaced by then.
    std::vector<bool> keepAsked;
    int replaced = 0;

    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    WString GetViewModeName() override { return viewMode; }
    void SetViewModeByName(const WString& name) override { viewMode = name; }
    int GetThumbnailSize() override { return thumbSize; }
    void SetThumbSize(int cx, int) override { thumbSize = cx; }
    bool HasItemInfoPane() override { return hasPane; }
    int GetInfoWndHeight() override { return hasPane ? paneHeight : 0; }
    void SetInfoPaneHeight(int height) override { paneHeight = std::clamp(height, 1, 300); }
    std::vector<bool> GetInfoWndVisibility() override
    {
        return hasPane ? paneFlags : std::vector<bool>();
    }
    void SetInfoWndFlag(size_t index, bool show) override { paneFlags.at(index) = show; }
    void SetPathToFocus(const WString& path) override { pathToFocus = path; }
    void RecreateViewColumns() override { ++recreated; }
    void OnRowsReplacing(bool keep) override { keepAsked.push_back(keep); }
    void OnRowsReplaced() override { ++replaced; }
};

class DocFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WireJobs(); }
    void SetUp() override;
    void TearDown() override;

    CFakePanelView* AddView(CDocSearchResults* doc);
    // Waits until every job is freed (the main window frees them).
    static bool WaitIdle();
    bool OpenAndWait(CDocSearchResults* doc, const std::string& path);
    // The names of the shown rows, the parent row left out.
    static std::vector<std::string> RowNames(CDocSearchResults* doc);

    RecordingMainWindow m_main;
    CVarkelDocManager m_manager;
    TempTree m_tree;
    std::unique_ptr<CDocSearchResults2In1> m_doc;
    CDocSearchResults* m_left = nullptr;
    CDocSearchResults* m_right = nullptr;
    CFakePanelView* m_view = nullptr;
    std::vector<CFakePanelView*> m_views;
};
