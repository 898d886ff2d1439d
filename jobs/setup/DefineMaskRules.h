// What the mask dialog decides, without its window: the names its combo
// offers, which toolbar buttons are usable, what choosing a name, a toolbar
// command and OK do to the edited filter and to the settings' filters.
//
// The dialog holds one CDefineMaskRules over the settings and the filter it
// edits; the grid writes into that filter directly, and the dialog asks
// these rules after every change:
//
//   CDefineMaskRules rules(options, m_filter, clearItemText);
//   combo->addItems(rules.GetNameItems());      // names, then the clear item
//   button->setEnabled(rules.IsCommandEnabled(ID_USE_FOR_SEARCH));
//   if (rules.OnCommand(ID_LOAD_SEARCH_FILTER)) RebuildGrid();
//   rules.OnOK(comboText);
//
// The settings' filters change at once (a "use" command, the clear item,
// OK); a later Cancel does not undo them.
#pragma once

#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/WinTypes.h"

#include <vector>

class CProgramOptions;

class CDefineMaskRules
{
public:
    // The toolbar, left to right (0 for a separator).
    static const UINT kToolbarCommands[9];

    CDefineMaskRules(CProgramOptions& options, CFileFilterInfo& edited, WString clearItemText);

    // Every named filter that has a name, in list order, then the clear item.
    std::vector<WString> GetNameItems() const;
    // OK is usable while the name, trimmed, is not empty.
    static bool IsOkEnabled(const WString& comboText);
    // A load or use button is usable exactly when the edited filter differs
    // from the filter it would load or replace.
    bool IsCommandEnabled(UINT id) const;

    enum class Selection
    {
        Nothing, // no named filter has that name
        Loaded,  // the edited filter is now that named filter
        Cleared, // every named filter is gone
    };
    // The item at index of a combo holding count items was chosen. The
    // clear item is the last one, whatever its text; any other item loads
    // the first named filter of exactly that name.
    Selection OnNameSelected(size_t index, size_t count, const WString& text);

    // A load command (true: the edited filter changed, the grid must show it
    // anew) or a use command (false). Other ids do nothing.
    bool OnCommand(UINT id);

    // Stores the edited filter under the trimmed name: replaces the first
    // named filter of that name in any case (which then takes the new
    // spelling), else appends a copy. An empty name stores nothing.
    void SaveNamedFilter(const WString& comboText);
    // A non-empty trimmed name becomes the edited filter's name; the edited
    // filter becomes the search filter and is stored under its name.
    void OnOK(const WString& comboText);

private:
    // The settings' filter a command loads or replaces; null for others.
    CFileFilterInfo* FilterOf(UINT id) const;

    CProgramOptions& m_options;
    CFileFilterInfo& m_edited;
    WString m_strClearItem;
};

// The filter a mask field ("*.txt", ">name") presets the mask dialog with:
// for ">name" a copy of the named filter of that name (any case), or a
// default filter that carries the name when there is none; for any other
// text a copy of the search filter. The text is trimmed first.
CFileFilterInfo PresetFilterForMaskField(const CProgramOptions& options, WString fieldText);
// The mask field after the dialog's OK: ">" and the filter's name, or empty
// for a filter without a name.
WString MaskFieldAfterOK(const CFileFilterInfo& filter);
