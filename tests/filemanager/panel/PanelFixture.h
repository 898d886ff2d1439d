// What the panel tests share: the engine and job registry as start-up wires
// them (listings can be held at their start), a main window that answers
// the panel's notifications as the program's does, a launcher and drive
// menu that record, the modifier keys as the test sets them, and a panel
// in a plain frame over a real results document.
#pragma once

#include "app/core/SearchProject.h"
#include "app/ui/VarkelDocManager.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "platform/ui/FrameWnd.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

extern std::atomic<bool> g_holdPanelJobs;
// The modifier keys the panel reads (FSHIFT, FCONTROL, FALT).
extern BYTE g_heldModifiers;
extern uint64_t g_panelNow;

// A frame window (never shown), so that the status line's text reaches it
// as it reaches the program's main window.
class PanelMainWindow final : public CFrameWnd
{
public:
    PanelMainWindow();
    ~PanelMainWindow();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetMessageText(const WString& text) override { status.push_back(text); }

    HWND handle = nullptr;
    // The panel whose document 1126 relists; null: no listing.
    CDocSearchResults* active = nullptr;
    bool relist = true;
    std::vector<UINT> commands;
    std::vector<UINT> notifies;
    std::vector<WString> paths1127;
    std::vector<WString> folders1129;
    // The texts handed to the console (1145).
    std::vector<WString> console1145;
    // Every status-line text, in order.
    std::vector<WString> status;
};

struct LaunchCall
{
    std::string kind; // "default" or "program"
    WString path;
    std::vector<WString> args;
    WString folder;
};

class PanelFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A panel over a new results document in a plain frame.
    CViewPicturesList* MakePanel(int width = 700, int height = 400);
    void DestroyPanel();
    // Navigates and waits for the listing to arrive in the panel.
    bool ListFolder(const std::string& path);
    static bool WaitIdle();
    // The shown row of a name; -1 when none.
    int32_t RowOf(const std::string& name) const;
    std::vector<std::string> ShownNames() const;
    WString Shown(int32_t row) const;
    CListCtrl4Shell* List() const { return m_panel->GetShellList(); }
    CDataDisplay4Shell* Model() const { return m_panel->GetDisplayStructure(); }

    PanelMainWindow m_main;
    CVarkelDocManager m_manager;
    TempTree m_tree;
    std::unique_ptr<CDocSearchResults> m_doc;
    CFrameWnd* m_frame = nullptr;
    CViewPicturesList* m_panel = nullptr;
    std::vector<LaunchCall> m_launched;
    int m_driveMenus = 0;
    int m_archiveAnswer = 1;
    std::vector<WString> m_archiveAsked;
    bool m_launchFails = false;
    bool m_programFails = false;
};
