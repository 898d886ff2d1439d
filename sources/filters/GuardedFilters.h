// Which filters of outside formats run in the filter host (FilterHost.h)
// and which in the program: one table, one row per filter. The PDF and DjVu
// filters call libraries that cannot be made safe from outside and run
// guarded; the Word, RTF, Excel and PowerPoint readers are our own (every
// count checked, fuzzed) and run in process unless their row says
// otherwise, in which case the host runs them under the same limits.
#pragma once

#include "kestrin/filters/FilterI.h"

struct GuardedFilterRow
{
    const WChar* name;
    bool guarded;
    // The filter may read files beside the document (its folder is opened
    // for the host).
    bool readsBeside;
};

// The table, in the order of its rows.
const GuardedFilterRow* GetGuardedFilterTable(size_t& count);
// The row of the filter with that name; null when it has none.
const GuardedFilterRow* FindGuardedFilterRow(WStringView name);

// The prototype the program registers for the filter of that name: its
// guarded stand-in when the row says guarded, else the filter itself
// (null for a name without a row).
FilterI* GetDocumentFilter(WStringView name);
