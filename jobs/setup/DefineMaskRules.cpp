/*
 * Copies filter settings between the filter being edited and those held in the options: the
 * search, index and class filters and the named list. FilterOf maps a command to its options
 * filter, and both the enabling and the running of commands rely on it. The options and the edited
 * filter are held by reference, so changes land directly in the caller's objects, which must
 * outlive the rules. OnOK settles the name and the mask first, because the copies it then makes
 * take them over.
 */
#include "jobs/setup/DefineMaskRules.h"

#include "app/core/ProgramOptions.h"
#include "base/Strings.h"
#include "platform/Ids.h"

const UINT CDefineMaskRules::kToolbarCommands[9] = {
    ID_LOAD_DEFAULT_FILTER, 0, ID_LOAD_SEARCH_FILTER, ID_LOAD_INDEX_FILTER, ID_LOAD_CLASS_FILTER,
    0, ID_USE_FOR_SEARCH, ID_USE_FOR_INDEX, ID_USE_FOR_CLASS};

namespace
{
WString Trimmed(WString text)
{
    TrimBlanks(text);
    return text;
}

const CFileFilterInfo& DefaultFilter()
{
    // Built once and never changed, so it serves both as the source of the load command and as the
    // yardstick for enabling its button.
    static const CFileFilterInfo filter;
    return filter;
}
} // namespace

CDefineMaskRules::CDefineMaskRules(CProgramOptions& options, CFileFilterInfo& edited,
                                   WString clearItemText)
    : m_options(options), m_edited(edited), m_strClearItem(std::move(clearItemText))
{
}

std::vector<WString> CDefineMaskRules::GetNameItems() const
{
    std::vector<WString> items;
    for (const CFileFilterInfo& filter : m_options.m_vecFilters)
        if (!filter.m_strName.empty())
            items.push_back(filter.m_strName);
    // OnNameSelected recognises this item by its being last, so nothing may be added after it.
    items.push_back(m_strClearItem);
    return items;
}

bool CDefineMaskRules::IsOkEnabled(const WString& comboText)
{
    return !Trimmed(comboText).empty();
}

CFileFilterInfo* CDefineMaskRules::FilterOf(UINT id) const
{
    // A load command and its use counterpart give the same filter; only the copy direction in
    // OnCommand differs. OnCommand dereferences the result unchecked, so an id added to its
    // copying cases needs a case here too.
    switch (id)
    {
    case ID_LOAD_SEARCH_FILTER:
    case ID_USE_FOR_SEARCH:
        return &m_options.m_searchFilter;
    case ID_LOAD_INDEX_FILTER:
    case ID_USE_FOR_INDEX:
        return &m_options.GetIndexParams().m_fileFilter;
    case ID_LOAD_CLASS_FILTER:
    case ID_USE_FOR_CLASS:
        return &m_options.GetClassificatorParams().m_fileFilter;
    default:
        return nullptr;
    }
}

bool CDefineMaskRules::IsCommandEnabled(UINT id) const
{
    if (id == ID_LOAD_DEFAULT_FILTER)
        return !m_edited.IsEqual(DefaultFilter());
    const CFileFilterInfo* other = FilterOf(id);
    return other && !m_edited.IsEqual(*other);
}

CDefineMaskRules::Selection CDefineMaskRules::OnNameSelected(size_t index, size_t count,
                                                             const WString& text)
{
    // The clear item is known by its place, so a filter that happens to be
    // called like it is loaded like any other.
    if (count != 0 && index == count - 1)
    {
        // With three items the clear item is index 2. The count test matters because count - 1
        // wraps to the largest size_t for an empty combo, and an index of -1 would equal that and
        // clear the list.
        m_options.m_vecFilters.clear();
        return Selection::Cleared;
    }
    for (const CFileFilterInfo& filter : m_options.m_vecFilters)
        if (!filter.m_strName.empty() && filter.m_strName == text)
        {
            m_edited.CopyFrom(filter);
            return Selection::Loaded;
        }
    return Selection::Nothing;
}

bool CDefineMaskRules::OnCommand(UINT id)
{
    switch (id)
    {
    case ID_LOAD_DEFAULT_FILTER:
        m_edited.CopyFrom(DefaultFilter());
        return true;
    case ID_LOAD_SEARCH_FILTER:
    case ID_LOAD_INDEX_FILTER:
    case ID_LOAD_CLASS_FILTER:
        m_edited.CopyFrom(*FilterOf(id));
        return true;
    case ID_USE_FOR_SEARCH:
    case ID_USE_FOR_INDEX:
    case ID_USE_FOR_CLASS:
        FilterOf(id)->CopyFrom(m_edited);
        return false;
    default:
        return false;
    }
}

void CDefineMaskRules::SaveNamedFilter(const WString& comboText)
{
    const WString name = Trimmed(comboText);
    if (name.empty())
        return;
    for (CFileFilterInfo& filter : m_options.m_vecFilters)
        if (CompareNoCase(filter.m_strName, name) == 0)
        {
            filter.CopyFrom(m_edited);
            return;
        }
    // Set before the copy is appended, so that the new entry and the edited filter both carry the
    // trimmed name.
    m_edited.m_strName = name;
    m_options.m_vecFilters.push_back(m_edited);
}

void CDefineMaskRules::OnOK(const WString& comboText)
{
    const WString name = Trimmed(comboText);
    // With an empty name the edited filter keeps the name it had. The search filter is still
    // replaced below, but SaveNamedFilter then stores nothing.
    if (!name.empty())
        m_edited.m_strName = name;
    // The grid wrote the mask text only; the jobs match with the compiled one.
    m_edited.PrepareMask();
    m_options.m_searchFilter.CopyFrom(m_edited);
    SaveNamedFilter(comboText);
}

CFileFilterInfo PresetFilterForMaskField(const CProgramOptions& options, WString fieldText)
{
    TrimBlanks(fieldText);
    if (fieldText.empty() || fieldText.front() != u'>')
        return options.m_searchFilter;
    const WString name = fieldText.substr(1);
    for (const CFileFilterInfo& filter : options.m_vecFilters)
        if (CompareNoCase(filter.m_strName, name) == 0)
            return filter;
    CFileFilterInfo filter;
    filter.m_strName = name;
    return filter;
}

WString MaskFieldAfterOK(const CFileFilterInfo& filter)
{
    return filter.m_strName.empty() ? WString() : u">" + filter.m_strName;
}
