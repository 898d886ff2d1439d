// The main window's part for benchmarks that list folders in file panels:
// it frees finished jobs and relists the document of the panel that
// changed its folder (set `doc` to that panel's document).
#pragma once

#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/ui/DocSearchResults.h"
#include "platform/ui/GuiThread.h"

class ListingMainWindow final : public IMessageTarget
{
public:
    ListingMainWindow()
    {
        EnsureGuiMessageQueue();
        m_handle = RegisterWindowHandle(this);
        SetMainWindowHandle(m_handle);
    }
    ~ListingMainWindow()
    {
        SetMainWindowHandle(nullptr);
        UnregisterWindowHandle(m_handle);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == kJobFinishedCommand)
            CThreadsManager::GetInstance().FreeFinishedThreads();
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 1126 && doc)
            doc->Relist();
        return 0;
    }
    CDocSearchResults* doc = nullptr;

private:
    HWND m_handle = nullptr;
};
