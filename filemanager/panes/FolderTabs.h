// The folder tabs of a panel: the strip the bar shows (items in their shown
// order, each with its key and text, and the selection) kept in step with
// the document's map from key to tab record. The map keeps the creation
// order; dragging reorders only the strip.
//
// The record type is the document's: it has m_nPermanentName, m_strTitle
// and m_strPath and is made from (title, path).
#pragma once

#include "platform/WinTypes.h"

#include <map>
#include <optional>
#include <vector>

struct FolderTabItem
{
    int key = 0;
    WString text;
};

struct FolderTabStrip
{
    std::vector<FolderTabItem> items;
    int selected = -1;

    int Count() const { return int(items.size()); }
    const FolderTabItem* Selected() const
    {
        return selected >= 0 && selected < Count() ? &items[size_t(selected)] : nullptr;
    }
};

// The title of a tab without a permanent name: the folder's last component.
WString FolderTabTitle(const WString& path);

namespace foldertabs
{
// A key no tab has: one more than the largest (two tabs made at once must
// not share one).
template <class Tab>
int NewKey(const std::map<int, Tab>& map)
{
    return map.empty() ? 1 : map.rbegin()->first + 1;
}

// The strip as the bar first shows it: each tab put in front, so the strip
// lists the map backwards.
template <class Tab>
void FillOnCreate(FolderTabStrip& strip, const std::map<int, Tab>& map)
{
    strip.items.clear();
    for (const auto& [key, tab] : map)
        strip.items.insert(strip.items.begin(), FolderTabItem{key, tab.m_strTitle});
    strip.selected = strip.items.empty() ? -1 : 0;
}

// The strip again from the map, in the map's order, with the tab of `key`
// selected (the first when it is not there).
template <class Tab>
void Rebuild(FolderTabStrip& strip, const std::map<int, Tab>& map, int key)
{
    strip.items.clear();
    int select = 0;
    for (const auto& [k, tab] : map)
    {
        if (k == key)
            select = strip.Count();
        strip.items.push_back(FolderTabItem{k, tab.m_strTitle});
    }
    strip.selected = strip.items.empty() ? -1 : (select < int(map.size()) ? select : 0);
}

// The folder the selected tab opens; none without a selection or record.
template <class Tab>
std::optional<WString> ActivateSelected(const FolderTabStrip& strip, const std::map<int, Tab>& map)
{
    const FolderTabItem* item = strip.Selected();
    if (!item)
        return std::nullopt;
    const auto it = map.find(item->key);
    if (it == map.end())
        return std::nullopt;
    return it->second.m_strPath;
}

// The current tab takes the path; its title follows unless it is permanent.
template <class Tab>
void SetCurrentPath(FolderTabStrip& strip, std::map<int, Tab>& map, const WString& path)
{
    if (!strip.Selected())
        return;
    if (!map.contains(strip.items[size_t(strip.selected)].key))
    {
        // The document's tabs were replaced under the strip (a window put
        // back at start): the strip follows them rather than adding a tab.
        Rebuild(strip, map, strip.items[size_t(strip.selected)].key);
        if (!strip.Selected())
            return;
    }
    FolderTabItem& item = strip.items[size_t(strip.selected)];
    Tab& tab = map.at(item.key);
    tab.m_strPath = path;
    if (!tab.m_nPermanentName)
        tab.m_strTitle = FolderTabTitle(path);
    item.text = tab.m_strTitle;
}

// A copy of the selected tab appended and selected.
template <class Tab>
void NewTab(FolderTabStrip& strip, std::map<int, Tab>& map)
{
    WString text;
    int key = 0;
    if (const FolderTabItem* item = strip.Selected())
    {
        text = item->text;
        key = item->key;
    }
    const int newKey = NewKey(map);
    const auto it = map.find(key);
    const WString path = it != map.end() ? it->second.m_strPath : text;
    map.emplace(newKey, Tab(text, path));
    strip.items.push_back(FolderTabItem{newKey, text});
    strip.selected = strip.Count() - 1;
}

template <class Tab>
bool Rename(FolderTabStrip& strip, std::map<int, Tab>& map, const WString& title, bool permanent)
{
    if (!strip.Selected())
        return false;
    FolderTabItem& item = strip.items[size_t(strip.selected)];
    Tab& tab = map[item.key];
    tab.m_strTitle = title;
    tab.m_nPermanentName = permanent ? 1 : 0;
    item.text = title;
    return true;
}

// Drops the tab at the index from the strip and the map; the selection
// stays on the tab it was on (none when that one went).
template <class Tab>
void CloseTab(FolderTabStrip& strip, std::map<int, Tab>& map, int index)
{
    if (index < 0 || index >= strip.Count())
        return;
    map.erase(strip.items[size_t(index)].key);
    strip.items.erase(strip.items.begin() + index);
    if (strip.selected == index)
        strip.selected = -1;
    else if (strip.selected > index)
        --strip.selected;
}

// Closes the selected tab and selects its neighbour (the one before it when
// it was the last); answers the folder to open then.
template <class Tab>
std::optional<WString> CloseCurrent(FolderTabStrip& strip, std::map<int, Tab>& map)
{
    int index = strip.selected;
    const bool wasLast = index == strip.Count() - 1;
    CloseTab(strip, map, index);
    if (wasLast)
        --index;
    if (index >= 0 && index < strip.Count())
        strip.selected = index;
    return ActivateSelected(strip, map);
}

// Every tab but the current one closed; answers the folder to show.
template <class Tab>
std::optional<WString> CloseAll(FolderTabStrip& strip, std::map<int, Tab>& map)
{
    while (strip.Count() > 1)
    {
        const int before = strip.Count();
        CloseTab(strip, map, strip.selected == 0 ? 1 : 0);
        if (strip.Count() == before)
            break;
    }
    if (strip.Count() == 1)
        strip.selected = 0;
    return ActivateSelected(strip, map);
}

// The next tab, after the last the first; answers the folder to open.
template <class Tab>
std::optional<WString> Next(FolderTabStrip& strip, const std::map<int, Tab>& map)
{
    if (strip.items.empty())
        return std::nullopt;
    strip.selected = strip.selected + 1 >= strip.Count() ? 0 : strip.selected + 1;
    return ActivateSelected(strip, map);
}
}  // namespace foldertabs

// A pressed tab dragged over another: it moves there (the map is left as
// it is). Answers the index it now has.
int MoveFolderTab(FolderTabStrip& strip, int from, int to);
