// The texts of the file rows that need no window: sizes worked out for rows
// the model has not filled yet, the top line of a thumbnail, and the status
// line's counts with their plural words.
#pragma once

#include "base/Types.h"
#include "app/core/ProgramOptions.h"
#include "jobs/model/DataDisplay4Shell.h"

#include <cstdint>

// A size that stands for "no size".
constexpr uint64_t kNoSize = ~uint64_t(0);

// The size part of a thumbnail's top text: bytes below 1024, whole
// kilobytes with " KB" below 1 MB, else whole megabytes with " MB", with
// thousands separators. Empty for a folder of 0 bytes and for no size.
WString FormatThumbSizeText(uint64_t size, bool isFolder);

// The top text of a thumbnail: "size, index/count" with both parts shown,
// "index/count" when only the position is shown or the size is empty,
// "size" with the size alone.
WString FormatThumbTopText(const WString& sizeText, uint32_t index, uint32_t count,
                           bool showPosition, bool showSize);

// The text of the Size (163) or Size (in bytes) (291) cell of a row read
// from the file system: empty for a folder; 163 in whole kilobytes with
// " KB" from 1024 bytes on, else the byte count; 291 the byte count; both
// with thousands separators. Empty for other columns.
WString FormatSizeCellText(int32_t columnId, uint64_t size, bool isFolder);

// Which of the three plural words a count takes: 0 for 1, 1 for 2 to 4,
// 2 for every other count.
int PluralFormIndex(uint64_t count);

// The status line: with rows selected "N items selected ( ... )" listing
// each kind with a non-zero count and its total bytes; with nothing
// selected "N items" over the shown rows; empty without rows.
WString FormatSelectionStatus(const CDataDisplay4Shell::SelectionSums& sums, uint64_t rowCount);

// The text colour of a row by its attributes: compressed, else sparse, else
// hidden take the colours of the settings ("COLOR_COMPRESSED_FILES",
// "COLOR_SPARSE_FILES", "COLOR_HIDDEN_FILES"); other rows keep the default.
// attributes 0 (not yet known) is read by the caller from the file system.
COLORREF GetItemTextColorFor(uint32_t attributes, COLORREF defaultColor);
