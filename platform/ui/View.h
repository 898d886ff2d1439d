// CView: a window that shows a document. It is a QWidget; a view with
// controls inside lays them out in itself (and usually makes the main one
// its focus proxy). A view gets focus -> it becomes its frame's active view
// -> commands reach it first, then its document.
#pragma once

#include "platform/ui/Wnd.h"

#include <QWidget>

class CDocument;

class CView : public QWidget, public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // The view's own map, then its document's.
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // WM_INITIALUPDATE, sent once when its frame is first shown: by default
    // OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // The document changed (UpdateAllViews); by default repaints.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // The view became (or stopped being) its frame's active view; by default
    // an activated view takes the focus when its window is active.
    virtual void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend class CDocument;
    friend class CFrameWnd;
    CFrameWnd* m_pActiveIn = nullptr; // the frame whose active view this is
};
