/*
 * Keeps an enumerator's path and owns its data stream, which is deleted on release or destruction.
 */
#include "kestrin/ResourceEnumI.h"

#include "kestrin/DataStreamI.h"

ResourceEnumI::~ResourceEnumI() { ReleaseDataStream(); }

DataStreamI* ResourceEnumI::GetDataStream() { return m_pDataStream; }

void ResourceEnumI::SetPath(const WString& path) { m_strPath = path; }

void ResourceEnumI::ReleaseDataStream()
{
    delete m_pDataStream;
    m_pDataStream = nullptr;
}
