// The main window's part in the panel benchmarks: it frees finished jobs
// (which also writes folder sizes back) and relists the panel's document
// when the panel changed its folder.
#pragma once

#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/ui/DocSearchResults.h"
#include "platform/CommandIds.h"
#include "platform/WindowMessages.h"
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
    ListingMainWindow(const ListingMainWindow&) = delete;
    ListingMainWindow& operator=(const ListingMainWindow&) = delete;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == ID_JOB_FINISHED)
            CThreadsManager::GetInstance().FreeFinishedThreads();
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 1126 && doc)
            doc->Relist();
        return 0;
    }
    CDocSearchResults* doc = nullptr;

private:
    HWND m_handle = nullptr;
};
