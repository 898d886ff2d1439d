// CFrameWnd: a window that frames views (a QMainWindow: bars, a status bar,
// the view as its central widget). Commands reach a frame as WM_COMMAND,
// from a QAction of the frame (menu item, toolbar button, shortcut) or from
// code, and are offered to its active view, that view's document, the frame
// itself and then the application; an MDI frame puts its active child frame
// between (see MDIWnd.h).
//
// Commands are QActions keyed by id (GetCommandAction): triggering one sends
// WM_COMMAND to the frame, so a click, its shortcut and a WM_COMMAND sent by
// code take the same road. Their update handlers run before a menu hooked
// with HookMenuUpdates shows, every 200 ms for the buttons of visible tool
// bars and for indicators, and soon after the focus or the active MDI child
// changes.
#pragma once

#include "platform/ui/Wnd.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <vector>

class CDocument;
class CDocTemplate;
class CView;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

// What a frame is created with: the class of its view, the document it
// shows and the template that made it.
struct CCreateContext
{
    CRuntimeClassRef m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public QMainWindow, public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Sends WM_CREATE with the context (OnCreate -> OnCreateClient makes the
    // view); false, the frame destroyed, when that fails.
    virtual bool LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = 0, CWnd* pParentWnd = nullptr,
                           CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* pViewNew, bool bNotify = true);
    // This frame; an MDI frame answers its active child.
    virtual CFrameWnd* GetActiveFrame();
    virtual CDocument* GetActiveDocument();

    // Shows the frame (-1: as it is, else a show command) and activates it.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Makes the first view active, sends WM_INITIALUPDATE to every view
    // inside and shows the frame; then sets its title.
    virtual void InitialUpdateFrame(CDocument* pDoc, bool bMakeVisible);
    virtual void OnUpdateFrameTitle(bool bAddToTitle);
    void SetTitle(const WString& title) { m_strTitle = title; }
    const WString& GetTitle() const { return m_strTitle; }

    // The message pane of the status bar of the outermost frame.
    virtual void SetMessageText(const WString& text);

    // A view of the context's class inside the frame (its central widget when
    // it has none yet). Null when the view fails, or when its class is not
    // part of the program, which leaves the frame empty.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The frame's action for a command, made on first ask.
    QAction* GetCommandAction(UINT nID);
    QAction* FindCommandAction(UINT nID) const;
    // Runs the update handlers of a menu's items before it shows (and of its
    // submenus' items before they show).
    void HookMenuUpdates(QMenu* pMenu);
    void HookMenuUpdates(QMenuBar* pMenuBar);
    // A status-bar indicator: its update handler enables it or sets its text.
    void AddIndicator(UINT nID, QLabel* pLabel);
    // Runs the update handlers of every visible tool-bar button and
    // indicator now; PostUpdateCommandUI does it once, soon.
    void UpdateCommandUI();
    void PostUpdateCommandUI();

    // Whether a command without update handler is disabled when no target
    // has a handler for it.
    bool m_bAutoMenuEnable = true;

    // The focus moved: the view it lies in becomes its frame's active view.
    static void OnFocusChanged(QWidget* pNow);

protected:
    virtual bool OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    int OnCreate(LPCREATESTRUCT lpcs);
    // Closing: asks the document or, for the main window, the application
    // to save; the last frame of a document closes the document.
    void OnClose();
    void OnDestroy();
    void PostNcDestroy() override;
    void closeEvent(QCloseEvent* event) override;

    UINT m_nIDHelp = 0;
    WString m_strTitle;
    // Set while an MDI frame routes a command through this child: the main
    // frame and the application come after it.
    bool m_bInParentRoute = false;
    QTimer* m_pIdleUpdateTimer = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend class CView;
    friend class CMDIFrameWnd;
    CView* m_pViewActive = nullptr;
    std::map<UINT, QAction*> m_actions;
    std::vector<std::pair<UINT, QPointer<QLabel>>> m_indicators;
    bool m_bUpdatePending = false;
};
