/*
 * Holds the process's one application pointer and the main window reference, and forwards the
 * rest: document calls go to the document manager, profile calls to the shared profile store,
 * message boxes to the error prompt. The constructor publishes the object for AfxGetApp and the
 * destructor withdraws it. The manager exists only once a template was added or one was set, so
 * each document call first checks for it and otherwise gives the answer of an application without
 * documents.
 */
#include "platform/ui/WinApp.h"

#include "base/ProfileStore.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace
{
CWinApp* g_pApp = nullptr;
}

// The handle is read at the moment of assignment and published with it. A window whose handle ends
// later stays in m_pWnd until something else is assigned here.
CMainWndRef& CMainWndRef::operator=(CWnd* pWnd)
{
    m_pWnd = pWnd;
    SetMainWindowHandle(pWnd ? pWnd->m_hWnd : nullptr);
    return *this;
}

CWinApp::CWinApp(const WChar* lpszAppName) : m_pszAppName(lpszAppName ? lpszAppName : u"")
{
    // With two objects alive, the one constructed last is the one AfxGetApp answers.
    g_pApp = this;
    EnsureGuiMessageQueue();
}

CWinApp::~CWinApp()
{
    // Goes first, while AfxGetApp and the main window pointer still answer to code that runs
    // during the deletion.
    delete m_pDocManager;
    // Runs CMainWndRef's assignment, so the handle published to other threads is cleared as well.
    m_pMainWnd = nullptr;
    // A newer application object may have taken the place; its pointer must stay.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& rPos) const
{
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(rPos) : nullptr;
}

bool CWinApp::SaveAllModified()
{
    // No manager means no documents, so nothing stands in the way of closing and the answer is
    // true.
    return !m_pDocManager || m_pDocManager->SaveAllModified();
}

void CWinApp::CloseAllDocuments(bool bEndSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

CDocument* CWinApp::OpenDocumentFile(const WChar* lpszFileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

void CWinApp::OnAppExit()
{
    // Asks the main window to close by message rather than destroying it, so its WM_CLOSE handler
    // runs. Without a main window nothing happens.
    if (CWnd* main = m_pMainWnd)
        main->SendMessage(WM_CLOSE);
}

int CWinApp::DoMessageBox(const WString& prompt, UINT nType, UINT)
{
    ErrorPromptRequest request;
    request.text = prompt;
    request.caption = m_pszAppName;
    request.type = nType;
    // Takes the published handle rather than m_pMainWnd, which is the form meant for reading from
    // other threads.
    request.parent = GetMainWindowHandle();
    return GetErrorPrompt().Ask(request);
}

void CWinApp::SetProfileFile(const WString& settingsFilePath)
{
    GetProfileStore().SetFilePath(settingsFilePath);
}

WString CWinApp::GetProfileString(const WChar* lpszSection, const WChar* lpszEntry,
                                  const WChar* lpszDefault) const
{
    return GetProfileStore().GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

bool CWinApp::WriteProfileString(const WChar* lpszSection, const WChar* lpszEntry,
                                 const WChar* lpszValue)
{
    return GetProfileStore().WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

UINT CWinApp::GetProfileInt(const WChar* lpszSection, const WChar* lpszEntry, int nDefault) const
{
    return GetProfileStore().GetProfileInt(lpszSection, lpszEntry, nDefault);
}

bool CWinApp::WriteProfileInt(const WChar* lpszSection, const WChar* lpszEntry, int nValue)
{
    return GetProfileStore().WriteProfileInt(lpszSection, lpszEntry, nValue);
}

bool CWinApp::GetProfileBinary(const WChar* lpszSection, const WChar* lpszEntry,
                               std::vector<BYTE>& data) const
{
    return GetProfileStore().GetProfileBinary(lpszSection, lpszEntry, data);
}

bool CWinApp::WriteProfileBinary(const WChar* lpszSection, const WChar* lpszEntry,
                                 const BYTE* pData, UINT nBytes)
{
    return GetProfileStore().WriteProfileBinary(lpszSection, lpszEntry, pData, nBytes);
}

bool CWinApp::FlushProfile()
{
    return GetProfileStore().FlushProfile();
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? static_cast<CWnd*>(g_pApp->m_pMainWnd) : nullptr;
}

int AfxMessageBox(const WString& text, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, nType, nIDHelp);
    // Before an application object is made, or after it is gone, the prompt gets neither a caption
    // nor a parent.
    ErrorPromptRequest request;
    request.text = text;
    request.type = nType;
    return GetErrorPrompt().Ask(request);
}
