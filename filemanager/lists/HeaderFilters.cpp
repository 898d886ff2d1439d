/*
 * Keeps one filter text per column id and answers the header's questions that depend on plain
 * values alone. The map holds no empty texts: applying one erases the entry, so a missing key and
 * an empty filter mean the same. The two changing methods return whether something changed, which
 * tells the caller if the list has to be filtered again. The menu functions share no state with
 * the map.
 */
#include "filemanager/lists/HeaderFilters.h"

#include <algorithm>

bool CHeaderFilters::ApplyFilterText(int32_t columnId, const WString& text)
{
    // Clearing a column that had no filter returns false, so it does not count as a change.
    if (text.empty())
        return m_mapFilters.erase(columnId) != 0;
    auto it = m_mapFilters.find(columnId);
    if (it == m_mapFilters.end())
    {
        m_mapFilters.emplace(columnId, text);
        return true;
    }
    if (it->second == text)
        return false;
    it->second = text;
    return true;
}

bool CHeaderFilters::ClearAllFilters(bool editHadText)
{
    // Read before the clear, which would otherwise make the map look empty every time.
    const bool changed = !m_mapFilters.empty() || editHadText;
    m_mapFilters.clear();
    return changed;
}

WString CHeaderFilters::GetFilterText(int32_t columnId) const
{
    auto it = m_mapFilters.find(columnId);
    return it == m_mapFilters.end() ? WString() : it->second;
}

int32_t CHeaderFilters::ClampColumnWidth(int32_t width)
{
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

int32_t CHeaderFilters::NextFilterItem(int32_t item, int32_t itemCount, bool backwards)
{
    if (itemCount <= 0)
        return -1;
    // A stale item is pulled into range first, so -1 counts as 0. With 5 items, going back from 0
    // gives (0 + 5 - 1) % 5 = 4, and going forward from 4 gives 0; adding itemCount keeps the
    // dividend from turning negative.
    item = std::clamp(item, 0, itemCount - 1);
    return backwards ? (item + itemCount - 1) % itemCount : (item + 1) % itemCount;
}

WString FilterMenuExtensions(uint32_t command)
{
    switch (command)
    {
    case FilterMenuCommands::kImages:
        return u"bmp;cda;emf;gif;jfif;jpe;jpeg;jpg;pic;png;psd";
    case FilterMenuCommands::kVideo:
        return u"3g2;3ga;3gp;3gp2;3gpp;ac3;alac;amr;amv;aob;ape;asf;asx;avi;bdmv;divx;dts;dv;evo;"
               u"f4v;flac;flc;fli;flic;flv;hdmov;m1v;m2p;m2t;m2ts;m2v;m3u8;m4b;m4v;mka;mkv;mlp;"
               u"mod;mov;mp2v;mp4;mp4v;mpa;mpc;mpcpl;mpe;mpeg;mpg;mpls;mpv2;mpv4;mts;mxf;oga;ogg;"
               u"ogm;ogv;opus;pva;ra;rec;rm;rmm;rmvb;rt;thm;trp;ts;tta;tts;vob;webm;wms;wmv;wmz;"
               u"wpl;wv";
    case FilterMenuCommands::kMusic:
        return u"adt;adts;aif;aifc;aiff;au;cda;m3u;m4a;mp2;mp3;mid;midi;rmi;snd;wav;wax;wm;wma;"
               u"wmd;wmdb;wmx;wvx";
    default:
        return WString();
    }
}

std::vector<ColumnMenuItem> BuildColumnMenu(const ColumnMap& columns,
                                            const std::set<int32_t>& shownColumnIds,
                                            bool addColumnItem)
{
    constexpr int32_t kMenuPositions = 100;
    // The first descriptor (in id order) at each menu position.
    const ColumnMap::value_type* atPosition[kMenuPositions] = {};
    for (const auto& entry : columns)
    {
        const int32_t position = entry.second.m_nDefaultPosition;
        // Positions outside 0..99 get no menu entry. The map runs in ascending id order, so when
        // ids 12 and 40 share position 3, id 12 fills the slot and 40 is left out.
        if (position >= 0 && position < kMenuPositions && !atPosition[position])
            atPosition[position] = &entry;
    }
    std::vector<ColumnMenuItem> menu;
    for (const ColumnMap::value_type* entry : atPosition)
    {
        if (!entry)
            continue;
        const ColumnInfo* info = &entry->second;
        ColumnMenuItem item;
        for (WChar c : info->m_strTitle)
        {
            // A single "&" in a menu text marks the mnemonic letter, so "R&D" is passed on as
            // "R&&D" to show as written.
            item.strText.push_back(c);
            if (c == u'&')
                item.strText.push_back(c);
        }
        item.nCommand = static_cast<uint32_t>(info->m_nCommand);
        item.bChecked = shownColumnIds.count(entry->first) != 0;
        menu.push_back(std::move(item));
    }
    if (addColumnItem)
    {
        ColumnMenuItem separator;
        separator.bSeparator = true;
        menu.push_back(separator);
        ColumnMenuItem add;
        add.strText = u"Add Column";
        add.nCommand = ID_TOOLS_TABLE_ADD_COLUMN;
        menu.push_back(std::move(add));
    }
    return menu;
}
