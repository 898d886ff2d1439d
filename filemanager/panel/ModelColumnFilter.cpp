/*
 * Passes the panel's filter questions to the list model and runs its filter job on the calling
 * thread, copying one PanelFilterJob into one FilterJob. The stop and owner wrappers live on that
 * thread's stack, so they are valid only until the job function returns.
 */
#include "filemanager/panel/ModelColumnFilter.h"

#include "base/OperationProgress.h"
#include "jobs/model/DataDisplay4Base.h"
#include "jobs/model/FilterJob.h"

namespace
{
// The panel's stop flag as the job's stop request.
class PanelStop : public StopFlag
{
public:
    explicit PanelStop(std::atomic<bool>* stop) : m_pStop(stop) {}
    bool IsStopRequested() override
    {
        // Either source stops the job; with a null panel flag only the base class's own flag
        // counts.
        return StopFlag::IsStopRequested() || (m_pStop && m_pStop->load());
    }

private:
    std::atomic<bool>* m_pStop;
};
} // namespace

bool CModelColumnFilter::IsFilterChanged(CDataDisplay4Base* model, const FilterMap& filters,
                                         bool& narrow, int32_t& changedColumn)
{
    // Reset before the model is asked, so a null model gives false, not narrowed, column -1.
    narrow = false;
    changedColumn = -1;
    return model && model->IsFilterChanged(filters, narrow, changedColumn);
}

bool CModelColumnFilter::SetFilter(CDataDisplay4Base* model, const FilterMap& filters)
{
    return model && model->SetFilter(filters);
}

void CModelColumnFilter::FilterThreadProc(PanelFilterJob* panelJob)
{
    PanelStop stop(panelJob->pStop);
    CFilterJobWindow owner(panelJob->hOwner);
    FilterJob job;
    job.pModel = panelJob->pDataDisplay;
    job.bRefine = panelJob->bNarrow;
    job.nChangedColumn = panelJob->nChangedColumn;
    job.pProgress = panelJob->pProgress;
    job.nSpare = panelJob->nReserved0;
    job.pOwnerData = panelJob->pListLock;
    job.pDone = panelJob->pDone;
    job.pStop = &stop;
    job.pOwner = &owner;
    ::FilterThreadProc(&job);
}

std::shared_ptr<IPanelColumnFilter> MakeModelColumnFilter()
{
    // Built on the first call and shared afterwards; the adapter has no fields, so sharing it
    // carries no state between panels.
    static const std::shared_ptr<IPanelColumnFilter> filter =
        std::make_shared<CModelColumnFilter>();
    return filter;
}
