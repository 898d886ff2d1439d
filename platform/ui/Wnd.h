// CWnd: a window of the framework. It is a mix-in of a Qt widget class
// (CView is a QWidget, CFrameWnd a QMainWindow, CDialog a QDialog): the
// widget is what the user sees, CWnd gives it a handle, a message map,
// WindowProc and timers.
//
// Messages reach WindowProc through the handle (SendMessage, PostMessage,
// see platform/WindowMessages.h); WM_COMMAND goes to OnCommand and through
// OnCmdMsg's routing, WM_NOTIFY to OnNotify and the same routing, other
// messages to the message map's ON_MESSAGE and ON_WM_ entries.
//
// Windows live on the GUI thread: create, use and destroy them there.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/WindowMessages.h"
#include "platform/WindowPlacement.h"

#include <map>
#include <memory>

class QTimer;
class QWidget;
class CFrameWnd;
struct CCreateContext;

class CWnd : public CCmdTarget, public IMessageTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Null once the window is destroyed.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The widget this window is.
    QWidget* GetWidget() const;
    // The live window of a handle or a widget, else null.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromWidget(const QWidget* pWidget);
    // The window the widget is or lies inside, else null.
    static CWnd* FromWidgetOrAncestor(const QWidget* pWidget);

    // Puts the window into its parent and sends it WM_CREATE with the
    // context; false (the window destroyed) when OnCreate answers -1.
    virtual bool Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // Sends WM_DESTROY to the window and to every window inside it, ends
    // their handles and timers, then hands the widget to PostNcDestroy.
    virtual bool DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  bool bDeep = true);

    // WM_TIMER with the id every nElapse ms until KillTimer; setting an id
    // again restarts it. Answers the id, or 0 for a destroyed window.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    bool KillTimer(UINT_PTR nIDEvent);

    CWnd* GetParent() const;
    // The nearest frame the window lies inside (not itself), or null.
    CFrameWnd* GetParentFrame() const;
    // The outermost frame the window lies inside, or the window itself when
    // it is a frame inside none.
    CFrameWnd* GetTopLevelFrame() const;

    int GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(int nID) { m_nID = nID; }
    void SetWindowText(const WString& text);
    WString GetWindowText() const;
    bool ShowWindow(int nCmdShow);
    bool IsWindowVisible() const;
    void SetFocus();

    bool GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    bool SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The message map's entry for the message, else DefWindowProc.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A command (menu 0, accelerator 1, control codes): refused when the
    // command's update handlers disable it, else routed through OnCmdMsg.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // After DestroyWindow: hides the widget and deletes it on the next turn
    // of the event loop.
    virtual void PostNcDestroy();
    // WM_CREATE with the parameters; false, the window destroyed, when
    // OnCreate answers -1.
    bool SendCreate(CWnd* pParentWnd, void* lpCreateParams);
    // Ends the handle and the timers (destructors call it first, so that
    // nothing reaches a half-destroyed window).
    void ReleaseHandle();

    int m_nID = 0;

private:
    mutable QWidget* m_pWidget = nullptr;
    bool m_bDestroying = false;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> m_timers;
};

// The main window's widget (a parent for dialogs over it); null before the
// main window exists.
QWidget* GetMainWindowWidget();
