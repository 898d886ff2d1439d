/*
 * Fills the registries that decide how files are found and read: filters by extension, enumeration
 * factories by key and spider factories by priority. Initialize works in stages on one map from
 * extension to name: filters are registered and seed names the map lacks, the factories follow,
 * plugins load, and ApplyExtFilterMap then binds each extension to the filter or factory its name
 * stands for. The order matters, since each stage builds on what the earlier ones registered, and
 * the caller's map is changed on the way.
 */
#include "mainframe/config/KestrinConfig.h"

#include "base/Strings.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SearchInResults.h"
#include "mainframe/config/BookmarksManager.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/config/KestrinFactories.h"
#include "mainframe/config/KestrinSourceSlots.h"

#include <initializer_list>

namespace
{
WString NameOf(const FilterI* filter)
{
    WString name;
    filter->GetName(name);
    return name;
}

FilterI* Call(FilterI* (*get)())
{
    return get ? get() : nullptr;
}

// Appends a new factory at the priority given (a factory of the same name
// is replaced where it stands).
void AddSpider(SpiderProcessorFactory* factory, int32_t priority)
{
    factory->m_nPriority = priority;
    GetSpiderProcessorAbstractFactory().AddFactory(factory, true);
}

// The folder and file factories are statics that outlive one Initialize, so both fields are set
// afresh on each run.
void RegisterEnumFactory(ResourceEnumFactoryI& factory, IOperationProgress* progress)
{
    factory.m_pFileFilter = nullptr;
    factory.m_pProgress = progress;
    WString key;
    factory.GetMask(key);
    GetResourceEnumAbstractFactory()->RegisterFactory(key, &factory);
}
} // namespace

KestrinConfig::~KestrinConfig()
{
    UnloadPlugins();
}

void KestrinConfig::Initialize(ExtFilterMap& map)
{
    // Plugins of an earlier call go first, since LoadPlugins runs again below.
    UnloadPlugins();
    GetBookmarksManager();

    ClaimMapExtensions(map);
    FiltersManager& filters = *GetFiltersManager();
    filters.AddFilter(GetFilterNone());

    const KestrinSourceSlots& slots = GetKestrinSourceSlots();
    if (slots.getExternalIFilters)
    {
        // External filters come before the built-in groups: seeding never replaces an entry, so an
        // extension seeded here keeps its name when a group offers the same one.
        std::vector<FilterI*> external;
        slots.getExternalIFilters(external);
        for (FilterI* filter : external)
            if (filters.AddFilter(filter))
                SeedExtFilterMap(filter, map);
    }

    // The built-in filters in the order that decides each extension's
    // default: a group seeds the map when any of its bindings is new.
    struct Group
    {
        std::initializer_list<const char16_t*> extensions;
        FilterI* filter;
    };
    // Fetched once because the pdf and ps groups share it; with an empty slot it is null and the
    // loop passes over both.
    FilterI* pdf = Call(slots.getFilterPdf);
    const Group groups[] = {
        {{u"pdf"}, pdf},
        {{u"txt", u"avi"}, GetFilterBits()},
        {{u"html", u"htm"}, GetFilterHtml()},
        {{u"djvu", u"djv"}, Call(slots.getFilterDjvu)},
        {{u"doc", u"rtf"}, Call(slots.getFilterDoc)},
        {{u"xls"}, Call(slots.getFilterXls)},
        {{u"ppt"}, Call(slots.getFilterPpt)},
        {{u"ps"}, pdf},
        {{u"*"}, GetFilterNone()},
    };
    for (const Group& group : groups)
    {
        if (!group.filter)
            continue;
        bool added = false;
        // RegisterExtension stands left of the || so that it runs for each extension; the other
        // way round, success with txt would leave avi unregistered.
        for (const char16_t* extension : group.extensions)
            added = filters.RegisterExtension(extension, group.filter) || added;
        if (added)
            SeedExtFilterMap(group.filter, map);
    }
    // Repeated because seeding may have added extensions that the first pass did not see.
    ClaimMapExtensions(map);

    static ResourceEnumFolderFactory folders;
    RegisterEnumFactory(folders, &IndexProgressMonitor::GetInstance());
    static ResourceEnumFileFactory files;
    RegisterEnumFactory(files, &IndexProgressMonitor::GetInstance());
    if (slots.getNetworkScanFactory)
        RegisterEnumFactory(*slots.getNetworkScanFactory(), nullptr);
    ResourceEnum7zFactory* archives = GetResourceEnum7zFactory();
    GetResourceEnumAbstractFactory()->RegisterFactory(ResourceEnum7zFactory::DefaultKey(),
                                                      archives);
    for (const WString& extension : archives->m_setExtensions)
    {
        GetFilterNone()->AddExtension(extension);
        GetFilterBits()->AddExtension(extension);
    }

    // Priority 10 beats the plain factory's 1; among equals the earlier wins.
    AddSpider(new SpiderProcessorFactory, 1);
    if (slots.makeNtfsVolumeFactory)
        AddSpider(slots.makeNtfsVolumeFactory(), 10);
    if (slots.makeNetworkFactory)
        AddSpider(slots.makeNetworkFactory(), 10);
    AddSpider(new SearchInResultsFactory, 10);
    if (slots.makeSearchInFtpResults)
        AddSpider(new SearchInFtpResultsFactory, 10);
    if (slots.makeFtpFactory)
        AddSpider(slots.makeFtpFactory(), 10);

    // Plugins load before the last two steps, so that any filters and factories they add can enter
    // the extension table and be found by name.
    LoadPlugins();
    FillExtensionsManager(ExtensionsManager::GetInstance());
    ApplyExtFilterMap(map);
}

void ClaimMapExtensions(const ExtFilterMap& map)
{
    for (const auto& entry : map)
    {
        GetFilterNone()->AddExtension(entry.first);
        GetFilterBits()->AddExtension(entry.first);
    }
}

// An extension already in the map keeps its name, because emplace does not overwrite: a stored
// choice beats a default, and among defaults the filter seeded first wins.
void SeedExtFilterMap(FilterI* filter, ExtFilterMap& map)
{
    const WString name = NameOf(filter);
    for (const WString& extension : filter->GetExtensions())
        map.emplace(extension, name);
}

void ApplyExtFilterMap(ExtFilterMap& map)
{
    ApplyExtFilterMapTo(map, *GetFiltersManager(), *GetResourceEnumAbstractFactory());
}

// Looks each name up among both the filters and the factories. When only a factory matches, the
// extension is bound to the none filter, while the factory is registered for it and its name stays
// in the map.
void ApplyExtFilterMapTo(ExtFilterMap& map, FiltersManager& filters,
                         ResourceEnumAbstractFactory& registry)
{
    for (auto& [extension, name] : map)
    {
        FilterI* filter = filters.FindFilterByName(name);
        ResourceEnumFactoryI* factory = registry.FindFactoryByName(name);
        if (!filter)
        {
            filter = GetFilterNone();
            // A name that matches neither is replaced in the caller's map, which then shows the
            // filter really in force.
            if (!factory)
                name = FilterNone::Name();
        }
        filters.RegisterExtension(extension, filter);
        // The registry's keys are lower case, as the walks look them up.
        const WString key = ResourceEnumI::RegistryKeyOf(extension);
        if (factory)
            registry.RegisterFactory(key, factory);
        else if (registry.FindFactory(key))
        {
            // A filter named for an archive extension: the file is read,
            // not opened as a container.
            registry.RegisterFactory(key, nullptr);
            name = NameOf(filter);
        }
    }
}

// Has to follow the registrations, as it records what the filters and factories list at that
// moment. Entries are only added, so an extension handled by both sides gathers both in one
// record.
void FillExtensionsManager(ExtensionsManager& extensions)
{
    std::vector<FilterI*> filters;
    GetFiltersManager()->GetFilters(filters);
    for (FilterI* filter : filters)
        for (const WString& extension : filter->GetExtensions())
            extensions.m_mapExtensions[extension].filters.insert(filter);
    std::vector<ResourceEnumFactoryI*> factories;
    GetResourceEnumAbstractFactory()->GetFactories(factories);
    for (ResourceEnumFactoryI* factory : factories)
        for (const WString& extension : factory->m_setExtensions)
            extensions.m_mapExtensions[extension].enumFactories.insert(factory);
}
