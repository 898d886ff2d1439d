/*
 * Makes a publisher the owner of at most one job result and cuts its tie to the registry on
 * destruction.
 */
#include "jobs/core/ThreadStartInfo.h"

#include "jobs/core/ThreadsManager.h"
#include "kestrin/results/ResultStructure.h"

IRPublisher::~IRPublisher()
{
    if (m_pJobRegistry)
        m_pJobRegistry->ForgetPublisher(this);
    delete m_pResult;
}

void IRPublisher::SetResult(ResultStructure* result)
{
    // Handing in the held result again must not delete it.
    if (result == m_pResult)
        return;
    ResultStructure* previous = m_pResult;
    m_pResult = result;
    delete previous;
}

ResultStructure* IRPublisher::DetachResult()
{
    ResultStructure* result = m_pResult;
    m_pResult = nullptr;
    return result;
}
