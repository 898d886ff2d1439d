// CWinApp: the application object, last in every command route. It holds
// the main window, the document templates (through its document manager)
// and the profile calls, and shows the framework's message boxes.
//
// One per process, made on the GUI thread after the QApplication:
//   CWinApp app(u"Varkel");
//   app.AddDocTemplate(new CMultiDocTemplate(...));
//   app.m_pMainWnd = pMainFrame;
#pragma once

#include "base/ErrorPrompt.h"
#include "platform/ui/DocManager.h"

class CWnd;

// The main window pointer; setting it also publishes its handle to other
// threads (GetMainWindowHandle).
class CMainWndRef
{
public:
    CMainWndRef& operator=(CWnd* pWnd);
    operator CWnd*() const { return m_pWnd; } // NOLINT: reads like the plain pointer
    CWnd* operator->() const { return m_pWnd; }

private:
    CWnd* m_pWnd = nullptr;
};

class CWinApp : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const WChar* lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    WString m_pszAppName;
    CMainWndRef m_pMainWnd;
    // Made by the first AddDocTemplate unless set before; owned.
    CDocManager* m_pDocManager = nullptr;

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& rPos) const;
    // Every modified document of every template is asked; false on Cancel.
    virtual bool SaveAllModified();
    void CloseAllDocuments(bool bEndSession);
    virtual CDocument* OpenDocumentFile(const WChar* lpszFileName);

    // Handlers for the application's message map.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // The session is ending (a logout, a shutdown): the run ends as File >
    // Exit ends it, but no question is asked, as nobody may be there to
    // answer it (a modified document is named in the log, not saved).
    void SetEndingSession() { m_bEndingSession = true; }
    bool IsEndingSession() const { return m_bEndingSession; }

    // The box behind AfxMessageBox: the error prompt with the application's
    // name as caption, owned by the main window. Answers the button.
    virtual int DoMessageBox(const WString& prompt, UINT nType, UINT nIDPrompt);

    // The profile (base/ProfileStore.h), kept in the settings file.
    void SetProfileFile(const WString& settingsFilePath);
    WString GetProfileString(const WChar* lpszSection, const WChar* lpszEntry,
                             const WChar* lpszDefault = u"") const;
    bool WriteProfileString(const WChar* lpszSection, const WChar* lpszEntry,
                            const WChar* lpszValue);
    UINT GetProfileInt(const WChar* lpszSection, const WChar* lpszEntry, int nDefault) const;
    bool WriteProfileInt(const WChar* lpszSection, const WChar* lpszEntry, int nValue);
    bool GetProfileBinary(const WChar* lpszSection, const WChar* lpszEntry,
                          std::vector<BYTE>& data) const;
    bool WriteProfileBinary(const WChar* lpszSection, const WChar* lpszEntry, const BYTE* pData,
                            UINT nBytes);
    bool FlushProfile();

private:
    bool m_bEndingSession = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's DoMessageBox, or the error prompt when there is no
// application object.
int AfxMessageBox(const WString& text, UINT nType = MB_OK, UINT nIDHelp = 0);
