// The main window's end of the job progress: the monitor tells it the
// taskbar button's progress state, which the window keeps on its own thread.
#pragma once

#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/frame/MainFrame.h"

#include <QMetaObject>

class CTaskbarProgressSink final : public IMainWindowProgressSink
{
public:
    explicit CTaskbarProgressSink(CMainFrame* pFrame) : m_pFrame(pFrame) {}

    // On the reporting thread, under the monitor's lock (the frame takes the
    // sink away under that lock before it goes): handed on, never waited
    // for. The progress value has no taskbar to go to.
    void NotifyProgress(uint32_t code, uint64_t first, uint64_t) override
    {
        if (code != NM_PROGRESS_STATE)
            return;
        CMainFrame* frame = m_pFrame;
        QMetaObject::invokeMethod(
            frame, [frame, first] { frame->SetTaskbarProgressState(first); },
            Qt::QueuedConnection);
    }

private:
    CMainFrame* m_pFrame;
};
