#include "mainframe/config/KestrinSourceSlots.h"

#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "sources/network/NetworkScaner.h"
#include "sources/network/NetworkSpiderProcessor.h"

namespace
{
KestrinSourceSlots& Slots()
{
    static KestrinSourceSlots slots = DefaultKestrinSourceSlots();
    return slots;
}
} // namespace

KestrinSourceSlots DefaultKestrinSourceSlots()
{
    // The sources fill their slots here as they join the build.
    KestrinSourceSlots slots;
    slots.getFilterDoc = []() -> FilterI* { return GetFilterDoc(); };
    slots.getFilterPpt = []() -> FilterI* { return GetFilterPpt(); };
    slots.makeNetworkFactory = []() -> SpiderProcessorFactory* { return new NetworkFactory; };
    slots.getNetworkScanFactory = []() -> ResourceEnumFactoryI* { return GetNetworkScanFactory(); };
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
