/*
 * Turns the plug-in tables into prototype filters, walking the extensions and making a filter the
 * first time a named class turns up. Each new filter then collects its extensions from the same
 * tables, and both maps are given the same pointer.
 */
#include "sources/filters/ExternalIFilterFactory.h"

#include "base/LogManager.h"
#include "sources/filters/ExternalIFilter.h"
#include "sources/filters/TextFilterImplementations.h"

ExternalIFilterFactory::ExternalIFilterFactory(const TextFilterImplementations& tables)
{
    Fill(tables);
}

ExternalIFilterFactory::~ExternalIFilterFactory()
{
    Release();
}

void ExternalIFilterFactory::Release()
{
    // Only this map deletes; the other points at the same filters and is merely cleared.
    for (auto& entry : m_mapClsid2Filter)
        delete entry.second;
    m_mapClsid2Filter.clear();
    m_mapExtention2Filter.clear();
}

void ExternalIFilterFactory::Fill(const TextFilterImplementations& tables)
{
    // Filling again deletes the earlier prototypes, so pointers taken from the maps before are
    // then invalid.
    Release();
    for (const auto& [extension, clsid] : tables.m_mapExtensions)
    {
        const auto handler = tables.m_mapHandlers.find(clsid);
        // A class met before is passed over, because AddExtensions has already claimed its other
        // extensions.
        if (handler == tables.m_mapHandlers.end() || handler->second.m_strName.empty() ||
            m_mapClsid2Filter.count(clsid) != 0)
            continue;
        const auto itE2F = m_mapExtention2Filter.find(extension);
        if (itE2F != m_mapExtention2Filter.end())
            ReportAssertionA("itE2F == m_mapExtention2Filter.end()", __FILE__, __LINE__);
        auto* filter = new ExternalIFilter(handler->second.m_strPath, true);
        filter->Unload();
        filter->SetClsid(clsid);
        filter->SetDisplayName(handler->second.m_strName + u" *");
        filter->AddExtensions(tables);
        m_mapClsid2Filter[clsid] = filter;
        m_mapExtention2Filter[extension] = filter;
    }
}
