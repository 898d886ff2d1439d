/*
 * Keeps the one table of function pointers through which the configuration reaches the content
 * sources. The table is filled with the build's defaults on its first use, read through a constant
 * reference and replaced only as a whole. Filling it builds no filter or factory; that happens
 * when a slot is called.
 */
#include "mainframe/config/KestrinSourceSlots.h"

#include "jobs/model/TextFilterImplementations.h"
#include "sources/filters/ExternalIFilter.h"
#include "sources/filters/ExternalIFilterFactory.h"
#include "sources/filters/GuardedFilters.h"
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
    // The pointers come from this static factory's map, so each call appends the same filters
    // again; the vector is not cleared first.
    static ExternalIFilterFactory factory(*GetTextFilterImplementations());
    for (const auto& entry : factory.m_mapClsid2Filter)
        filters.push_back(entry.second);
}
} // namespace

KestrinSourceSlots DefaultKestrinSourceSlots()
{
    // The sources fill their slots here as they join the build.
    KestrinSourceSlots slots;
    // Each document filter as the guarded-filter table places it.
    slots.getFilterPdf = []() -> FilterI* { return GetDocumentFilter(u"Pdf Filter"); };
    slots.getFilterDjvu = []() -> FilterI* { return GetDocumentFilter(u"Djvu Filter"); };
    slots.getFilterDoc = []() -> FilterI* { return GetDocumentFilter(u"Doc Filter"); };
    slots.getFilterXls = []() -> FilterI* { return GetDocumentFilter(u"Xls Filter"); };
    slots.getFilterPpt = []() -> FilterI* { return GetDocumentFilter(u"Ppt Filter"); };
    slots.getExternalIFilters = &GetExternalIFilters;
    // Having no captures, the lambda converts to the plain function pointer the slot holds, and it
    // returns the new object as the base type.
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
    // The whole table is copied: a slot left null becomes empty instead of keeping its default,
    // and references handed out earlier see the change.
    Slots() = slots;
}
