// The parts of the search library's configuration that the content sources
// supply: document filters, the system's filter handlers, spider factories
// and the network enumerator. KestrinConfig::Initialize takes each of them
// from this table; an empty slot is skipped and changes nothing else, so a
// build without a source configures everything the other sources give.
//
// A source fills its slot in DefaultKestrinSourceSlots (KestrinSourceSlots.cpp)
// with the accessor or maker its own library exports, e.g.
//   slots.getFilterPdf = &GetFilterPdf;
// and mainframe_config links that library. Tests put tables of their own in
// place with SetKestrinSourceSlots.
#pragma once

#include <vector>

class FilterI;
class ParamsHolder;
class ResourceEnumFactoryI;
class ResourceEnumI;
class SpiderProcessor;
class SpiderProcessorFactory;

struct KestrinSourceSlots
{
    // The process-wide prototype filters ("Pdf Filter", "Djvu Filter",
    // "Doc Filter", "Xls Filter", "Ppt Filter"), each claiming its own
    // extensions when built.
    FilterI* (*getFilterPdf)() = nullptr;
    FilterI* (*getFilterDjvu)() = nullptr;
    FilterI* (*getFilterDoc)() = nullptr;
    FilterI* (*getFilterXls)() = nullptr;
    FilterI* (*getFilterPpt)() = nullptr;
    // The filters of the system's filter handlers, one per handler, in the
    // order of the handler map (the external filter factory, built on the
    // first call).
    void (*getExternalIFilters)(std::vector<FilterI*>& filters) = nullptr;
    // New spider factories ("NtfsVolumeFactory", "NetworkFactory",
    // "FtpFactory"), owned by the caller.
    SpiderProcessorFactory* (*makeNtfsVolumeFactory)() = nullptr;
    SpiderProcessorFactory* (*makeNetworkFactory)() = nullptr;
    SpiderProcessorFactory* (*makeFtpFactory)() = nullptr;
    // The spider over an earlier FTP result list, made by
    // SearchInFtpResultsFactory.
    SpiderProcessor* (*makeSearchInFtpResults)(ParamsHolder* params) = nullptr;
    // The process-wide factory of the network-neighbourhood enumerator
    // ("*?network", "network").
    ResourceEnumFactoryI* (*getNetworkScanFactory)() = nullptr;
};

// The table Initialize reads: the build's own unless a test set another.
const KestrinSourceSlots& GetKestrinSourceSlots();
void SetKestrinSourceSlots(const KestrinSourceSlots& slots);
// The slots this build fills.
KestrinSourceSlots DefaultKestrinSourceSlots();
