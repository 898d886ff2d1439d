// How the job registry and job records reach the windows: the main window,
// listener windows, the finished command. The user interface answers
// through the window-message layer (MessageJobWindows); tests install
// scripted fakes.
//
// Notifications go as WM_NOTIFY with hwndFrom = the main window, idFrom 0,
// code kJobStartingNotify or kJobsUpdatedNotify; the payload is a
// JobsNotifyPayload holding the flag the message's wParam carried. Each
// notification carries its header by value, so a receiver of a queued one
// needs nothing kept alive by the sender.
#pragma once

#include "platform/WindowMessages.h"

constexpr UINT kJobStartingNotify = 1131;
constexpr UINT kJobsUpdatedNotify = 1132;

struct JobsNotifyPayload
{
    WPARAM flag = 0;
};

class IJobWindows
{
public:
    // The main window, null when there is none.
    virtual HWND GetMainWindow() = 0;
    virtual bool IsWindow(HWND window) = 0;
    // WM_NOTIFY to one window: synchronous waits until it is handled.
    virtual void SendJobNotify(HWND target, const NMHDR& header, WPARAM flag, bool synchronous) = 0;
    // WM_COMMAND ID_JOB_FINISHED to the main window; from any thread.
    virtual void PostFinishedCommand(HWND mainWindow) = 0;

protected:
    ~IJobWindows() = default;
};

// The window-message layer's windows.
IJobWindows& GetMessageJobWindows();

// Refreshes every results list that shows the given folder (the document
// manager); after copy, delete and archive jobs.
class IFolderRefresher
{
public:
    virtual void RefreshFolderViews(const WString& path) = 0;

protected:
    ~IFolderRefresher() = default;
};
