/*
 * Carries the job code's calls to the windows as window messages: a notification is either sent
 * and waited for or sent without waiting, and the finished command is posted. All callers share
 * one object, which holds no state.
 */
#include "jobs/core/JobWindows.h"

#include "platform/CommandIds.h"
#include "platform/Ids.h"

namespace
{
class MessageJobWindows final : public IJobWindows
{
public:
    HWND GetMainWindow() override { return GetMainWindowHandle(); }
    // Without the leading :: the method would call itself.
    bool IsWindow(HWND window) override { return ::IsWindow(window); }
    void SendJobNotify(HWND target, const NMHDR& header, WPARAM flag, bool synchronous) override
    {
        NMPAYLOAD notify =
            MakeNotify(header.hwndFrom, header.idFrom, header.code, JobsNotifyPayload{flag});
        if (synchronous)
            SendMessage(target, notify);
        else
            SendNotifyMessage(target, notify);
    }
    void PostFinishedCommand(HWND mainWindow) override
    {
        PostMessage(mainWindow, WM_COMMAND, ID_JOB_FINISHED, 0);
    }
};
} // namespace

IJobWindows& GetMessageJobWindows()
{
    static MessageJobWindows windows;
    return windows;
}
