#include "sources/network/EnumHandler.h"

#include "base/LogManager.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/tree/Index2FileBase.h"
#include "sources/network/EnumWorker.h"

CEnumHandler::CEnumHandler() : m_echoProbe(EchoHost) {}

CEnumHandler::~CEnumHandler()
{
    std::vector<CEnumWorker*> workers;
    {
        std::lock_guard<std::mutex> lock(m_workersLock);
        workers.swap(m_vecWorkers);
    }
    // Every thread has ended before any worker goes: a thread that has just
    // said it finished may still be returning from its worker's Run.
    for (CEnumWorker* worker : workers)
        worker->Join();
    for (CEnumWorker* worker : workers)
        delete worker;
}

void CEnumHandler::AddWorker(CEnumWorker* worker)
{
    std::lock_guard<std::mutex> lock(m_workersLock);
    m_vecWorkers.push_back(worker);
}

void CEnumHandler::WaitAllDone()
{
    m_allDone.Wait();
    if (m_nThreadCount.load() != 0)
        ReportAssertion(u"0 == m_nThreadCount", u"EnumHandler", __LINE__);
}

void CEnumHandler::ThreadStarting()
{
    m_allDone.Update([this] { return m_nThreadCount.fetch_add(1) == 0 ? -1 : 0; });
}

void CEnumHandler::ThreadEnded()
{
    m_allDone.Update([this] { return m_nThreadCount.fetch_sub(1) == 1 ? 1 : 0; });
}

int32_t CEnumHandler::Report(const WString& name, int32_t parent, DWORD attributes)
{
    if (!m_pIndex2File || !m_pProcessor)
        return -1;
    const uint32_t index = m_pIndex2File->AddResource(name, parent < 0 ? cUIMax : uint32_t(parent));
    if (index == cUIMax || index > uint32_t(INT32_MAX))
        return -1;
    WIN32_FIND_DATAW item;
    item.dwFileAttributes = attributes;
    DataStreamMem stream;
    stream.SetFindData(item);
    std::lock_guard<std::mutex> lock(m_reportLock);
    // A resource of its own: what the processor kept of the one before (a
    // file of a share walk that held the searched text) is not this one's.
    m_pProcessor->BeginResource();
    m_pProcessor->SetDataStream(&stream);
    m_pProcessor->ResourceDone(index, 0, false);
    m_pProcessor->DetachDataStream();
    return int32_t(index);
}
