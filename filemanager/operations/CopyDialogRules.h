// What the copy destination dialog decides without its window: which
// history folders it offers and which file filter its mask text gives.
//
//   combo->addItems(ExistingHistoryFolders(options.GetProjectHistory()));
//   answer.filter = ResolveCopyMask(options, maskText, answer.filterActive);
#pragma once

#include "base/Types.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <vector>

class CProgramOptions;

// The entries of the project history that are existing folders, in order;
// projects of several folders and project files are left out.
std::vector<WString> ExistingHistoryFolders(const std::vector<WString>& history);

// The filter of a mask text, prepared for matching. ">name" copies the saved
// filter of that name (any case); an unknown name gives a fresh filter with
// that name, appended to the saved filters. Any other text is the filter's
// mask. active says whether the copy filters at all: an empty text and ">"
// alone copy everything.
CFileFilterInfo ResolveCopyMask(CProgramOptions& options, WString text, bool& active);

// What the destination dialog says it copies: the one item's name in
// quotes, or the number of items ("3 items").
WString DescribeCopiedItems(size_t count, const WString& singleName);

// The dialog's label with what is copied in place of the table text's
// placeholder ("Copy x file(s) to:"); a text without one is shown as it is.
WString MakeCopyLabel(const WString& format, const WString& items);
