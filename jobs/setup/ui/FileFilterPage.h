// The file-filter page: the twenty items of one file filter (include flag,
// mask, sizes, the three date windows, the attribute and kind exclusions)
// under a heading of a property grid, each bound to its field. The mask
// dialog and the classificator parameters dialog build it over their
// filters; the heading is expanded.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

class CFileFilterInfo;
class CPropertyGridItem;

// masks: the drop-down of the mask item (FILE_MASKS), in order; typed
// masks are taken too.
void BuildFileFilterPage(CPropertyGridItem* pCategory, CFileFilterInfo& filter,
                         const std::vector<WString>& masks);
