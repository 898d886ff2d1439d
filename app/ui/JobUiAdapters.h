// The job layer's ways to the user-interface thread:
// - job notifications (starting, jobs updated) and the finished command go
//   through the window-message layer (GetMessageJobWindows), which queues
//   them on the GUI thread of the Qt windows;
// - the main window's progress messages 0x7400-0x7403 are posted to the
//   main window with their values in wParam and lParam;
// - the questions jobs ask (stop a job? replace a file?) are message boxes
//   on the GUI thread, the asking thread waiting for the answer.
//
//   InstallJobUiAdapters(CThreadsManager::GetInstance(), &docManager);
#pragma once

#include "base/ErrorPrompt.h"
#include "jobs/model/MainWndProgMonitor.h"

class CThreadsManager;
class IFolderRefresher;

// Posts to whatever is the main window at the time of the report; nothing
// when there is none.
class CMainWndProgressPoster final : public IMainWndProgressPoster
{
public:
    void PostProgress(uint32_t message, uint64_t first, uint64_t second) override;
};

// A question box with the request's buttons and icon (the registry's stop
// question and the project's replace question: OK/Cancel, question icon),
// the application's name as caption when it has none, owned by the main
// window and asked on the GUI thread; Cancel when there is no GUI.
class CQtJobQuestion final : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override;
};

CMainWndProgressPoster& GetMainWndProgressPoster();
CQtJobQuestion& GetQtJobQuestion();

// Gives the registry its question, its folder refresher (may be null) and
// builds the main window's progress monitor with the Qt poster. Call on the
// GUI thread at start-up.
void InstallJobUiAdapters(CThreadsManager& jobs, IFolderRefresher* refresher);
