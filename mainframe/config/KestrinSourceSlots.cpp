#include "mainframe/config/KestrinSourceSlots.h"

#include "jobs/model/TextFilterImplementations.h"
#include "sources/filters/ExternalIFilter.h"
#include "sources/filters/ExternalIFilterFactory.h"
#include "sources/filters/FilterDjvu.h"
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPdf.h"
#include "sources/filters/FilterPpt.h"
#include "sources/filters/FilterXls.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "sources/network/NetworkScaner.h"
#include "sources/network/NetworkSpiderProcessor.h"
#include "sources/ntfs/NtfsVolume.h"

namespace
{
KestrinSourceSlots& Slots()
{
    static KestrinSourceSlots slots = DefaultKestrinSourceSlots();
    return slots;
}

// The filters of the declared plug-ins, built on the first call.
void GetExternalIFilters(std::vector<FilterI*>& filters)
{
    static ExternalIFilterFactory factory(*GetTextFilterImplementations());
    for (const auto& entry : factory.m_mapClsid2Filter)
        filters.push_back(entry.second);
}
} // namespace

KestrinSourceSlots DefaultKestrinSourceSlots()
{
    // The sources fill their slots here as they join the build.
    KestrinSourceSlots slots;
    slots.getFilterPdf = []() -> FilterI* { return GetFilterPdf(); };
    slots.getFilterDjvu = []() -> FilterI* { return GetFilterDjvu(); };
    slots.getFilterDoc = []() -> FilterI* { return GetFilterDoc(); };
    slots.getFilterXls = []() -> FilterI* { return GetFilterXls(); };
    slots.getFilterPpt = []() -> FilterI* { return GetFilterPpt(); };
    slots.getExternalIFilters = &GetExternalIFilters;
    slots.makeNtfsVolumeFactory = []() -> SpiderProcessorFactory* { return new NtfsVolumeFactory; };
    slots.makeNetworkFactory = []() -> SpiderProcessorFactory* { return new NetworkFactory; };
    slots.getNetworkScanFactory = []() -> ResourceEnumFactoryI* { return GetNetworkScanFactory(); };
    slots.makeFtpFactory = &MakeFtpFactory;
    slots.makeSearchInFtpResults = &MakeSearchInFtpResults;
    return slots;
}

const KestrinSourceSlots& GetKestrinSourceSlots()
{
    return Slots();
}

void SetKestrinSourceSlots(const KestrinSourceSlots& slots)
{
    Slots() = slots;
}
