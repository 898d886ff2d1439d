// The process-wide flag of the drives menu: set by the menu for as long as
// it is open, read by the application's key filter, which swallows the Alt
// keys meanwhile so that Alt does not close the menu. GUI thread only.
#pragma once

bool IsTrackingDrivesMenu();
void SetTrackingDrivesMenu(bool bTracking);
