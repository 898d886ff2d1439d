/*
 * Joins the extension table, the categories and a map of filter names into grid rows, and picks
 * the name a bulk command gives a row. For each extension BuildTypeFilterRows looks for a heading
 * and a map entry, skips the extension when either is absent, and has ResolveValue settle the
 * shown name. Stored names are matched against the names the handlers report. Building the rows
 * can itself write to the map, so the caller's settings may change before the user edits anything.
 */
#include "jobs/setup/TypeFilterRows.h"

#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "platform/Ids.h"

namespace
{
WString NameOf(const FilterI* filter)
{
    WString name;
    filter->GetName(name);
    return name;
}

WString NameOf(const ResourceEnumFactoryI* factory)
{
    WString name;
    factory->GetName(name);
    return name;
}

const WString* FindCategory(const ExtensionsCategoriesManager& categories,
                            const WString& extension)
{
    auto it = categories.m_mapCategories.find(extension);
    // Only an extension missing from the map falls back to "*". One whose own category is not in
    // the set gets null, even when the category of "*" is there.
    if (it == categories.m_mapCategories.end())
        it = categories.m_mapCategories.find(u"*");
    if (it == categories.m_mapCategories.end() || !categories.m_setCategories.count(it->second))
        return nullptr;
    return &it->second;
}

// The stored name when the extension offers it, else (by the rules) the
// manager's filter for the extension, else "<none>". An archive factory's
// name stays: the row offers it, and turning it into a filter would change
// the user's choice on every OK.
WString ResolveValue(const WString& stored, const WString& extension, const ExtensionSets& sets,
                     FiltersManager& filters, const TypeFilterRowRules& rules)
{
    for (const ResourceEnumFactoryI* factory : sets.enumFactories)
        if (NameOf(factory) == stored)
            return stored;
    for (const FilterI* filter : sets.filters)
        if (NameOf(filter) == stored)
            return stored;
    // This comes before the manager's fallback, so with keepUnmatchedName set only an empty stored
    // name gets past it.
    if (rules.keepUnmatchedName && !stored.empty())
        return stored;
    if (rules.servedFilterFallback)
        if (const FilterI* served = filters.GetFilter(extension))
            return NameOf(served);
    return FilterNone::Name();
}
} // namespace

std::vector<TypeFilterRow> BuildTypeFilterRows(ExtensionsManager& extensions,
                                               const ExtensionsCategoriesManager& categories,
                                               FiltersManager& filters, ExtFilterMap& map,
                                               const TypeFilterRowRules& rules)
{
    std::vector<TypeFilterRow> rows;
    for (const auto& [extension, sets] : extensions.m_mapExtensions)
    {
        const WString* category = FindCategory(categories, extension);
        if (!category)
            continue;
        auto entry = map.find(extension);
        const bool shared = entry == map.end();
        if (shared)
            entry = map.find(rules.sharedKey);
        // The lookups use find, which inserts nothing, so building rows never adds an entry to the
        // map.
        if (entry == map.end())
            continue;
        TypeFilterRow row;
        row.extension = extension;
        row.category = *category;
        // The row keeps an address inside the caller's map, so the map must outlive the rows and
        // the entry must not be erased while they are in use.
        row.pValue = &entry->second;
        row.shared = shared;
        for (const FilterI* filter : sets.filters)
            row.choices.push_back(NameOf(filter));
        for (const ResourceEnumFactoryI* factory : sets.enumFactories)
            row.choices.push_back(NameOf(factory));
        row.value = ResolveValue(*row.pValue, extension, sets, filters, rules);
        // Several rows can point at one shared entry. If extension "a" offers the stored name and
        // "b" does not, writing back the name resolved for "b" would change the setting of "a" as
        // well.
        if (!shared)
            *row.pValue = row.value;
        rows.push_back(std::move(row));
    }
    return rows;
}

WString FilterNameForCommand(UINT command, const WString& caption, ExtensionsManager& extensions)
{
    switch (command)
    {
    case ID_FILTER_NONE_FOR_ALL:
        return FilterNone::Name();
    case ID_FILTER_BYTES_FOR_ALL:
        return FilterBits::Name();
    case ID_FILTER_FIRST_FOR_ALL:
        if (const std::set<FilterI*>* set = extensions.FindByExtension(caption))
            for (const FilterI* filter : *set)
            {
                WString name = NameOf(filter);
                if (name != FilterNone::Name() && name != FilterBits::Name())
                    return name;
            }
        // Reached both when the extension is not found and when its set holds nothing but the two
        // filters skipped above.
        return FilterBits::Name();
    default:
        return WString();
    }
}
