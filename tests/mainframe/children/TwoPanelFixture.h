// What the two-panel window tests share: the engine and job registry as
// start-up wires them, the real main window with the document manager's
// ten templates, a step clock and a drive menu that record, and helpers
// that open a two-panel window and wait for its listings.
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "mainframe/children/Frame2Columns.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/ui/WinApp.h"
#include "tests/support/TempTree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct DrivesMenuCall
{
    CViewPicturesList* target = nullptr;
    CViewPicturesList* focused = nullptr;
    bool noPreselect = true;
};

class TwoPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The two-panel window of a document, or null.
    static CFrame2Columns* FrameOf(CDocument* doc);
    // The active two-panel window of the main window, or null.
    CFrame2Columns* ActiveFrame() const;
    std::vector<CFrame2Columns*> Frames() const;
    // Opens a new two-panel window over the folders, split in half, and
    // waits for both listings.
    CFrame2Columns* OpenWindow(const WString& left, const WString& right);
    // Waits until the panel's document lists the folder (compared without
    // trailing slashes) and its list shows the rows.
    static bool WaitListing(CViewPicturesList* panel, const WString& folder);
    static bool WaitIdle();
    static WString Listed(CViewPicturesList* panel);
    static int32_t RowOf(CViewPicturesList* panel, const std::string& name);
    // A key to the focused widget of the main window, as a user types it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    WString W(const std::string& rel) const;
    // Folders "l" and "r", each with a file (a listing of an empty folder
    // hands the panel no result).
    void MakeTwoFolders();

    CWinApp m_app{u"Varkel"};
    QTemporaryDir m_settings;
    CVarkelDocManager* m_docs = nullptr;
    CMainFrame* m_main = nullptr;
    TempTree m_tree;
    std::vector<DrivesMenuCall> m_driveMenus;
    std::vector<WString> m_launched;
    static inline uint64_t s_now = 1000000;
};
