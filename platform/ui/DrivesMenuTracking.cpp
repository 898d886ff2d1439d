/*
 * Keeps one file-local flag, clear at start, behind a getter and setter.
 */
#include "platform/ui/DrivesMenuTracking.h"

namespace
{
bool g_bTrackingDrivesMenu = false;
}

bool IsTrackingDrivesMenu()
{
    return g_bTrackingDrivesMenu;
}

void SetTrackingDrivesMenu(bool bTracking)
{
    g_bTrackingDrivesMenu = bTracking;
}
