// The main window's commands for the jobs that belong to no results
// document (the index build and the classificator) and the job priority
// slider.
#include "mainframe/frame/MainFrame.h"

#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "mainframe/config/JobCommandRules.h"
#include "platform/ui/CmdUI.h"

#include <QSignalBlocker>
#include <QSlider>

void CMainFrame::OnIndexStart()
{
    CThreadsManager::GetInstance().StartIndexer();
}

void CMainFrame::OnClassificatorStart()
{
    CThreadsManager::GetInstance().StartClassifier();
}

// The pause is cooperative: each job waits at its next stop poll, and
// there is no animation pane to take down.
void CMainFrame::OnIndexPause()
{
    CThreadsManager::GetInstance().SuspendAll();
}

void CMainFrame::OnStopJob()
{
    CThreadsManager::GetInstance().AskStopThread(0, GetActiveJobId(), false);
}

void CMainFrame::OnClassificatorStop()
{
    CThreadsManager::GetInstance().AskStopThread(threadClassifier, CThreadsManager::kAnyJob, false);
}

void CMainFrame::OnOptions()
{
    ShowOptionsDialog(false);
}

void CMainFrame::OnUpdateJobStart(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsJobCommandEnabled(JobCommandRule::Start, IsJobRunning(), IsJobPaused()));
}

void CMainFrame::OnUpdateJobPause(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsJobCommandEnabled(JobCommandRule::Pause, IsJobRunning(), IsJobPaused()));
}

void CMainFrame::OnUpdateJobStop(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsJobCommandEnabled(JobCommandRule::Stop, IsJobRunning(), IsJobPaused()));
    // The progress pane goes at the first idle update after the last job.
    UpdateJobProgressPane(false);
}

void CMainFrame::OnPrioritySliderMoved(int nPosition)
{
    if (!m_wndPrioritySlider)
        return;
    CThreadsManager::GetInstance().SetPriorityLevel(
        PriorityLevelFromSlider(nPosition, m_wndPrioritySlider->maximum()));
}

void CMainFrame::OnUpdatePrioritySlider(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    QSlider* slider = m_wndPrioritySlider;
    if (!slider)
        return;
    const int wanted = SliderPositionFromPriorityLevel(
        CThreadsManager::GetInstance().GetPriorityLevel(), slider->maximum());
    if (slider->value() != wanted)
    {
        // Following the level is no move of the user's.
        const QSignalBlocker quiet(slider);
        slider->setValue(wanted);
    }
}
