// The usage report of the run, sent when the event loop first runs, with
// the primary screen's size and colour depth.
#pragma once

void SendFirstIdleUsageReport();
