// What the panel benchmarks share: the disk walk their jobs list and total
// folders with, and a file panel over a new results document in a shown
// frame, whose document the main-window stand-in relists.
#pragma once

#include "bench/varkel-ui-bench/ListingMainWindow.h"

#include <memory>

class CFrameWnd;
class CViewPicturesList;

// The folder and file enumerators and the spider; registered once.
void RegisterBenchDiskWalk();

// The panel (900 by 700) in a frame, shown; null when the document does
// not start. The caller deletes the frame before closing the document.
CViewPicturesList* OpenBenchPanel(ListingMainWindow& main, std::unique_ptr<CDocSearchResults>& doc,
                                  CFrameWnd*& frame);
