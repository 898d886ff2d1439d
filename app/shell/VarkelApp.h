// CVarkelApp: the program's application object. It runs the start of the
// program (log file, settings, extension tables, job workers, document
// templates, the main window and its saved placement), takes the commands
// no window takes, shows every message box of the program with the header
// convention, filters Escape in dialogs, and undoes its set-up at the end.
//
// One per process, made before the QApplication's loop runs:
//   CVarkelApp app;
//   app.SetCommandLine(arguments);
//   int code = app.InitInstance() ? qApp->exec() : 0;
//   app.ExitInstance();
//
// The main window is the class registered as "CMainFrame" when the program
// has one; without it a plain main window stands in, so the program starts
// and closes the same way.
#pragma once

#include "app/shell/StartupSteps.h"
#include "base/PerfTimer.h"
#include "platform/CommandIds.h"
#include "platform/ui/WinApp.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAppMessageFilter;
class CFrameWnd;
class CMDIChildWnd;
class CVarkelDocManager;

class CVarkelApp : public CWinApp
{
    DECLARE_DYNAMIC(CVarkelApp)
public:
    // Makes the document manager before anything else can make another.
    CVarkelApp();
    ~CVarkelApp() override;

    // The arguments as main() got them, the program first.
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }

    // The start-up sequence; false ends the program.
    virtual bool InitInstance();
    // The shut-down sequence; answers the exit code.
    virtual int ExitInstance();

    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    int DoMessageBox(const WString& prompt, UINT nType, UINT nIDPrompt) override;

    CVarkelDocManager* GetVarkelDocManager() const;
    bool IsHiddenStart() const { return m_bHiddenStart; }
    // The range handed to the start-up network scan.
    ScanRange GetScanRange() const { return m_scanRange; }
    // Whether the main window is the stand-in (no "CMainFrame" in the
    // program).
    bool IsStandInMainWindow() const { return m_bStandInMainWindow; }

    // A logout or shutdown asked the run to end (SIGTERM, SIGHUP): it ends
    // as File > Exit ends it, once the menus, questions and dialogs open
    // now are closed as Escape closes them.
    void EndSession(int signal);

    // What command 33245 runs: reopening the windows of the last run.
    void SetRestoreDocumentsHook(std::function<void()> hook)
    {
        m_restoreDocuments = std::move(hook);
    }

protected:
    void OnAppAbout();
    void OnHelpIndex() {}
    void OnContextHelp() {}
    void OnFileNewNothing() {}
    void OnFileOpenCommand() { OnFileOpen(); }
    void OnAppExitCommand() { OnAppExit(); }
    void OnFoldersTree();
    void OnUpdateLeaveAsIs(CCmdUI*) {}
    void OnConsole();
    void OnEditCommand(UINT nID);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    void OnRestoreDocuments();
    void OnWindowList();
    void OnUacCheck();

    DECLARE_MESSAGE_MAP()

private:
    // Logs the label and the seconds since the previous line, then
    // restarts the stopwatch.
    void LogStartTime(const WChar* label);
    CFrameWnd* CreateMainFrameObject();
    // Opens the file or folder named on the command line; a path that does
    // not open ends no start.
    bool ProcessShellCommand();
    void ApplySavedPlacement(CFrameWnd* pFrame);
    void StartNetworkScan();
    void ContinueEndSession();

    std::vector<std::string> m_args;
    PerfTimer m_startTimer;
    bool m_bHiddenStart = false;
    bool m_bStandInMainWindow = false;
    bool m_bForwardingEditCommand = false;
    ScanRange m_scanRange;
    std::unique_ptr<CAppMessageFilter> m_pMessageFilter;
    std::function<void()> m_restoreDocuments;
    // The window of the path named on the command line, until the last
    // run's windows have opened behind it.
    CMDIChildWnd* m_pCommandLineWindow = nullptr;
};
