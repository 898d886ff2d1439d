// Finding a document filter by its display name in a list of filters, as
// the grids that let the user choose a filter per extension do.
#pragma once

#include "base/Strings.h"
#include "kestrin/filters/FilterI.h"

struct FilterList
{
    // The first filter of the list, in the list's order, whose name equals
    // name under the interface language's case-sensitive collation; null
    // when none does.
    template <class List> static FilterI* FindByName(const List& filters, const WString& name)
    {
        WString other;
        for (FilterI* filter : filters)
        {
            if (!filter)
                continue;
            filter->GetName(other);
            if (CompareCollate(other, name) == 0)
                return filter;
        }
        return nullptr;
    }
};
