// The search library's start-up configuration: the one object that fills
// the process-wide registries (filters by extension, enumerator factories by
// key, spider factories by priority, the extension table of the settings
// grids) and loads the plug-ins.
//
//   static KestrinConfig config;
//   config.Initialize(options.m_searchExtFilter);   // once, on the UI thread
//   ...
//   ApplyExtFilterMap(map);                          // before every job start
//
// Initialize seeds the caller's extension map ("SEARCH_EXT_FILTER") with a
// default filter for every extension some filter claims, never replacing an
// entry the user made; ApplyExtFilterMap binds a map's choices into the
// registries, which the next job copies. The parts the content sources
// supply come from the source table (KestrinSourceSlots.h).
#pragma once

#include "base/Types.h"

#include <map>
#include <vector>

class ExtensionsManager;
class FilterI;
class FiltersManager;
class ResourceEnumAbstractFactory;
class ResourceEnumI;

// Extension (without the dot, compared exactly) -> the display name of a
// document filter, or the name of an enumerator factory (archives).
using ExtFilterMap = std::map<WString, WString>;

class KestrinConfig
{
public:
    // The exports a plug-in may have; one of them is called once per load,
    // with a null argument, its result unused.
    static constexpr const char* kFilterEntry = "GetPluginFilter";
    static constexpr const char* kFactoryEntry = "GetPluginResourceEnumFactory";

    KestrinConfig() = default;
    virtual ~KestrinConfig();
    KestrinConfig(const KestrinConfig&) = delete;
    KestrinConfig& operator=(const KestrinConfig&) = delete;

    // Fills the registries and seeds the map (see the steps in the source).
    // May run again: the plug-ins are unloaded and loaded again, bindings and
    // factories of the same key or name are replaced, never doubled.
    void Initialize(ExtFilterMap& map);

    // The plug-in folder: GetProgramDir() + "/Plugins/" unless set.
    void SetPluginFolder(const WString& folder) { m_strPluginFolder = folder; }
    WString GetPluginFolder() const;
    // Loads every trusted shared library under the plug-in folder that has
    // an entry point, and calls it.
    void LoadPlugins();
    void UnloadPlugins();

    struct Plugin
    {
        void* handle;
        WString path;
    };
    // The libraries kept loaded, in the order they were loaded.
    const std::vector<Plugin>& GetPlugins() const { return m_plugins; }

private:
    void LoadPluginsIn(ResourceEnumI& walk);
    void LoadPlugin(const WString& path);

    WString m_strPluginFolder;
    std::vector<Plugin> m_plugins;
};

// Adds every key of the map to the extension sets of the null filter
// ("<none>") and the bytes filter ("Bytes Filter").
void ClaimMapExtensions(const ExtFilterMap& map);
// Maps every extension the filter claims and the map lacks to the filter's
// name; existing entries stay.
void SeedExtFilterMap(FilterI* filter, ExtFilterMap& map);
// Binds the map's choices into the process-wide registries. A name that is
// neither a filter nor a factory becomes "<none>" in the map itself.
void ApplyExtFilterMap(ExtFilterMap& map);
// The same against any pair of registries (the viewer's private ones).
void ApplyExtFilterMapTo(ExtFilterMap& map, FiltersManager& filters,
                         ResourceEnumAbstractFactory& registry);
// Adds the filters of the process-wide filters manager and the factories of
// the process-wide registry to the entries of the extensions they claim;
// nothing is removed.
void FillExtensionsManager(ExtensionsManager& extensions);
