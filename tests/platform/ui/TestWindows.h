// Small document, view, frame and application classes for the framework's
// tests. Every link of the command route handles a range of ids and writes
// "<link> <id>" into RouteLog() when it runs:
//   1001          view, document, child frame, main frame, application
//   1002          document, child frame, main frame, application
//   1003          child frame, main frame, application
//   1004          main frame, application
//   1005          application
//   1006          nobody
//   1010..1019    child frame
//   1020          main frame; the view's update handler disables it
//   1021          main frame; its update handler checks it
//   1022          nobody; the application's update handler enables it
#pragma once

#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <string>
#include <vector>

std::vector<std::string>& RouteLog();

class CTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CTestDoc)
public:
    // A path holding "unreadable" fails to open.
    bool OnOpenDocument(const WChar* lpszPathName) override;
    WString m_strSaved;
    bool OnSaveDocument(const WChar* lpszPathName) override;

protected:
    void OnRoute(UINT nID);
    DECLARE_MESSAGE_MAP()
};

// Paints its name and its document's title in large dark letters over a
// light background.
class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)
public:
    std::string m_name = "view";
    int m_nUpdates = 0;
    int m_nInitialUpdates = 0;
    LPARAM m_lLastHint = 0;
    CView* m_pLastSender = nullptr;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnRoute(UINT nID);
    void OnUpdateDisabled(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CTestChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CTestChild)
protected:
    void OnRoute(UINT nID);
    DECLARE_MESSAGE_MAP()
};

class CTestMain : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CTestMain)
protected:
    void OnRoute(UINT nID);
    void OnUpdateChecked(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp(u"Varkel") {}

protected:
    void OnRoute(UINT nID);
    void OnUpdateEnabled(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// Deletes what was destroyed (windows go on the next turn of the loop).
void FlushDeletes();
