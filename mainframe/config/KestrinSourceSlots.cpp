#include "mainframe/config/KestrinSourceSlots.h"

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
