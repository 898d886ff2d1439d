/*
 * Builds a table from each extension to the filters that serve it, out of the extension sets of
 * the null and bytes filters. The constructor copies those sets, so RegisterIFilterExtensions has
 * to run before the first GetInstance for its extensions to get entries.
 */
#include "jobs/model/ExtensionsManager.h"

#include "base/Strings.h"
#include "jobs/model/TextFilterImplementations.h"
#include "kestrin/filters/FilterNone.h"

ExtensionsManager& ExtensionsManager::GetInstance()
{
    static ExtensionsManager manager;
    return manager;
}

ExtensionsManager::ExtensionsManager()
{
    FilterI* none = GetFilterNone();
    FilterI* bits = GetFilterBits();
    m_mapExtensions[u"*"].filters.insert(bits);
    for (const WString& extension : none->GetExtensions())
        m_mapExtensions.emplace(extension, ExtensionSets{{none}, {}});
    // Creates the entry where the null filter has none, so an extension in both sets ends up with
    // both filters.
    for (const WString& extension : bits->GetExtensions())
        m_mapExtensions[extension].filters.insert(bits);
}

std::set<FilterI*>* ExtensionsManager::FindByExtension(const WString& extension)
{
    WString key = extension.empty() ? WString(u"*") : extension;
    MakeLower(key);
    auto it = m_mapExtensions.find(key);
    if (it == m_mapExtensions.end())
        it = m_mapExtensions.find(u"*");
    return it == m_mapExtensions.end() ? nullptr : &it->second.filters;
}

void ExtensionsManager::FillDefaultFilterNames(std::map<WString, WString>& map) const
{
    map.clear();
    WString name;
    auto find = [&name](const std::set<FilterI*>& filters, const WString& wanted) -> bool
    {
        for (FilterI* filter : filters)
        {
            // The captured name keeps the last name read, so after a match it holds the matching
            // filter's own spelling, which the loop below stores.
            filter->GetName(name);
            if (CompareNoCase(name, wanted) == 0)
                return true;
        }
        return false;
    };
    for (const auto& [extension, sets] : m_mapExtensions)
        if (find(sets.filters, FilterNone::Name()) || find(sets.filters, FilterBits::Name()))
            map[extension] = name;
}

void RegisterIFilterExtensions()
{
    for (const auto& entry : GetTextFilterImplementations()->m_mapExtensions)
    {
        GetFilterNone()->AddExtension(entry.first);
        GetFilterBits()->AddExtension(entry.first);
    }
}
