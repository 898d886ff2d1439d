// The rows of a per-extension filter grid ("Filter for Types"): one row per
// extension the handler table knows, under the heading of its category,
// bound to the map entry that names the extension's filter. And the three
// grid commands that give every listed row the same kind of filter.
//
//   std::vector<TypeFilterRow> rows = BuildTypeFilterRows(
//       ExtensionsManager::GetInstance(), ExtensionsCategoriesManager::GetInstance(),
//       *GetFiltersManager(), record.m_mapExtFilter);
//   for (const TypeFilterRow& row : rows) ... a text item bound to *row.pValue
//
//   item->SetValue(FilterNameForCommand(ID_FILTER_FIRST_FOR_ALL, item->GetCaption(),
//                                       ExtensionsManager::GetInstance()));
#pragma once

#include "mainframe/config/KestrinConfig.h"
#include "platform/WinTypes.h"

#include <vector>

class ExtensionsCategoriesManager;
class ExtensionsManager;
class FiltersManager;

struct TypeFilterRow
{
    WString extension; // the row's caption
    WString category;  // the heading it goes under
    // The map entry the row edits: the extension's own, else the one of the
    // empty key (which every extension without an entry then shares).
    WString* pValue = nullptr;
    // The names of the extension's document filters, then of its archive
    // factories.
    std::vector<WString> choices;
};

// One row per extension of the handler table, in key order. An extension
// whose category (its own, else that of "*") is missing or is no heading of
// the category set gets no row; nor does one without a map entry (its own,
// else the empty key's). Each row's entry is set to a name the row can show:
// the stored name when one of the extension's filters or archive factories
// has it, else the filter the manager serves for the extension, else
// "<none>".
std::vector<TypeFilterRow> BuildTypeFilterRows(ExtensionsManager& extensions,
                                               const ExtensionsCategoriesManager& categories,
                                               FiltersManager& filters, ExtFilterMap& map);

// The value a grid command (ID_FILTER_NONE_FOR_ALL, ID_FILTER_BYTES_FOR_ALL,
// ID_FILTER_FIRST_FOR_ALL) gives a row with this caption: "<none>", "Bytes
// Filter", or the first filter of the caption's extension that is neither
// (the bytes filter's name when it has none). Empty for other commands.
WString FilterNameForCommand(UINT command, const WString& caption, ExtensionsManager& extensions);
