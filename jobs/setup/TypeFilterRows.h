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
    // The map entry the row edits: the extension's own, else the shared one
    // (see TypeFilterRowRules), which every extension without an entry of
    // its own then edits.
    WString* pValue = nullptr;
    bool shared = false;
    // The name the row shows (see BuildTypeFilterRows).
    WString value;
    // The names of the extension's document filters, then of its archive
    // factories.
    std::vector<WString> choices;
};

// How a grid's rows are made. The classificator's: extensions without an
// entry share the empty key's, and a name the extension does not offer
// shows the filter the manager serves for it. The index's: they share "*",
// and such a name shows "<none>".
struct TypeFilterRowRules
{
    WString sharedKey;
    bool servedFilterFallback = true;
    // The options' grid: a stored name no handler of the extension has
    // shows as it is and stays, so that a plug-in that did not load this
    // run keeps its mapping unless the user changes the row.
    bool keepUnmatchedName = false;
};

// One row per extension of the handler table, in key order. An extension
// whose category (its own, else that of "*") is missing or is no heading of
// the category set gets no row; nor does one without a map entry (its own,
// else the shared one). Each row shows a name it can offer: the stored name
// when one of the extension's archive factories or filters has it, else
// (by the rules) the filter the manager serves for the extension, else
// "<none>". A row's own entry is set to that name; a shared entry is left
// as stored until a row of it is edited, so that opening the grid changes
// nothing the user did not touch.
std::vector<TypeFilterRow> BuildTypeFilterRows(ExtensionsManager& extensions,
                                               const ExtensionsCategoriesManager& categories,
                                               FiltersManager& filters, ExtFilterMap& map,
                                               const TypeFilterRowRules& rules = {});

// The value a grid command (ID_FILTER_NONE_FOR_ALL, ID_FILTER_BYTES_FOR_ALL,
// ID_FILTER_FIRST_FOR_ALL) gives a row with this caption: "<none>", "Bytes
// Filter", or the first filter of the caption's extension that is neither
// (the bytes filter's name when it has none). Empty for other commands.
WString FilterNameForCommand(UINT command, const WString& caption, ExtensionsManager& extensions);
