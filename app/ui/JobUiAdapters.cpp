/*
 * Connects the job layer to the GUI: progress reports are posted without waiting, while a question
 * blocks its asker until the box is answered. InstallJobUiAdapters hands both adapters over by
 * address, which stays good because they are function-local statics.
 */
#include "app/ui/JobUiAdapters.h"

#include "app/ui/AppMessageBox.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/QtErrorPrompt.h"
#include "platform/ui/WinApp.h"

void CMainWndProgressPoster::PostProgress(uint32_t message, uint64_t first, uint64_t second)
{
    if (HWND main = GetMainWindowHandle())
        PostMessage(main, message, static_cast<WPARAM>(first), static_cast<LPARAM>(second));
}

int CQtJobQuestion::Ask(const ErrorPromptRequest& request)
{
    // The request is const, so gaps are filled in a copy; a caption or parent the caller gave is
    // kept.
    ErrorPromptRequest shown = request;
    if (shown.caption.empty())
        shown.caption = GetAppMessageBoxCaption(AfxGetApp());
    if (!shown.parent)
        shown.parent = GetMainWindowHandle();
    // Cancel is the safe answer of a question nobody can see.
    return AskOnGuiThread([&] { return ShowMessageBox(shown); }, IDCANCEL);
}

CMainWndProgressPoster& GetMainWndProgressPoster()
{
    static CMainWndProgressPoster poster;
    return poster;
}

CQtJobQuestion& GetQtJobQuestion()
{
    static CQtJobQuestion question;
    return question;
}

void InstallJobUiAdapters(CThreadsManager& jobs, IFolderRefresher* refresher)
{
    EnsureGuiMessageQueue();
    jobs.SetQuestion(&GetQtJobQuestion());
    // A null refresher leaves the registry's present one untouched.
    if (refresher)
        jobs.SetFolderRefresher(refresher);
    MainWndProgMonitor::GetInstance(&GetMainWndProgressPoster());
}
