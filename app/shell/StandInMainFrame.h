// The main window the program shows while it has no main-window class of
// its own ("CMainFrame"): an empty MDI frame titled "Varkel" with the main
// menu and keys, which keeps the main window's part of start-up and
// shut-down: it holds activation while the start runs, says in the log when
// the process lacks administrator rights, and when it closes stores its
// placement, saves the settings file and keeps its layout in the profile.
#pragma once

#include "app/ui/AppMainFrame.h"
#include "platform/ui/MDIWnd.h"

class CStandInMainFrame : public CMDIFrameWnd, public IVarkelMainFrame
{
    DECLARE_DYNAMIC(CStandInMainFrame)
public:
    CStandInMainFrame();

    bool LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = 0, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    // Ignored while the start holds activation.
    void ActivateFrame(int nCmdShow = -1) override;
    // Saves what outlives the run, then destroys the window.
    bool DestroyWindow() override;

    void SetStartingUp(bool bStartingUp) override { m_bStartingUp = bStartingUp; }
    bool IsStartingUp() const override { return m_bStartingUp; }
    void SetInTray(bool bInTray) override { m_bInTray = bInTray; }
    bool IsInTray() const override { return m_bInTray; }

private:
    bool m_bStartingUp = true;
    bool m_bInTray = false;
};

// The profile section of the window's bar layout.
inline constexpr WChar kCommandBarsStateSection[] = u"CommandBarsState";
