// The MDI windows: CMDIFrameWnd is the main window (a QMainWindow whose
// central widget is a tabbed QMdiArea); each CMDIChildWnd is a frame inside
// one maximised QMdiSubWindow, shown as a tab.
//
// An MDI frame routes a command to its own active view (a docking pane's
// view that has the focus), then to the active child frame (its active
// view, that view's document, the child frame), then to its own handlers
// and last to the application.
#pragma once

#include "platform/ui/FrameWnd.h"

#include <QPointer>

#include <vector>

class CMDIChildWnd;
class CMDIChildSubWindow;
class QMdiArea;
class QMdiSubWindow;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    // The child frame whose tab is current, or null.
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* pChild);
    // Every child frame, in tab order.
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    // Back from separate windows to tabs (they come back maximised), and
    // separate windows instead of tabs (only they can be arranged).
    void UseTabbedView();
    void UseWindowView();
    // The area changed between tabs and separate windows.
    virtual void OnMdiViewModeChanged() {}

    CFrameWnd* GetActiveFrame() override;
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* pSubWindow);

    QMdiArea* m_pMdiArea = nullptr;
    QPointer<QMdiSubWindow> m_pLastActive;
    bool m_bSwitchingView = false;
};

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Creates the frame in a new sub-window of the MDI frame given, else of
    // the application's main window; false when there is none.
    bool LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = 0, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    QMdiSubWindow* GetMdiSubWindow() const;
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize();
    void MDIRestore();

    // Shows the sub-window maximised (SW_SHOWNORMAL or SW_RESTORE: normal)
    // and makes it the current tab.
    void ActivateFrame(int nCmdShow = -1) override;
    // The document's title, also on the tab.
    void OnUpdateFrameTitle(bool bAddToTitle) override;
    // The tab became current or stopped being current; by default tells the
    // active view.
    virtual void OnMDIActivate(bool bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

protected:
    void PostNcDestroy() override;

private:
    friend class CMDIChildSubWindow;
    CMDIChildSubWindow* m_pSubWindow = nullptr; // cleared when it goes first
};
