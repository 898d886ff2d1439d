/*
 * Runs a model's column filter on the job's thread and passes progress and the end to the owner's
 * window as messages.
 */
#include "jobs/model/FilterJob.h"

#include "jobs/model/DataDisplay4Base.h"

void CFilterJobWindow::OnFilterProgress(uint32_t rows)
{
    if (m_hWnd)
        ::PostMessage(m_hWnd, kProgressMessage, WPARAM(rows), 0);
}

void CFilterJobWindow::OnFilterDone()
{
    if (m_hWnd)
        ::SendNotifyMessage(m_hWnd, kDoneMessage, 0, 0);
}

unsigned FilterThreadProc(FilterJob* job)
{
    if (!job)
        return 0;
    // A local copy: ApplyFilter may change it through its address, and the record is not read
    // again once the done flag is set.
    IFilterJobOwner* owner = job->pOwner;
    if (job->pModel)
        job->pModel->ApplyFilter(job->bRefine, job->nChangedColumn, job->pStop, &owner,
                                 job->pProgress, job->nSpare);
    if (job->pDone)
        job->pDone->store(true, std::memory_order_release);
    if (owner)
        owner->OnFilterDone();
    return 0;
}
