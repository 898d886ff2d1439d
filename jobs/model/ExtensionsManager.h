// The handlers of every file extension: the document filters that turn such
// a file into text and the enumerator factories that open it as a container.
// The grids that choose a filter per extension offer these; the settings
// take each extension's default filter name from here.
//
// Extensions are kept without the dot; "*" serves every extension the table
// lacks and starts with the bytes filter only. The table owns neither the
// filters nor the factories.
#pragma once

#include "base/Types.h"

#include <map>
#include <set>

class FilterI;
class ResourceEnumFactoryI;

struct ExtensionSets
{
    std::set<FilterI*> filters;
    std::set<ResourceEnumFactoryI*> enumFactories;
};

class ExtensionsManager
{
public:
    // The process-wide table, built on first use.
    static ExtensionsManager& GetInstance();

    // The table as the null and bytes filters' extension sets make it now;
    // a second instance serves tests.
    ExtensionsManager();
    virtual ~ExtensionsManager() = default;

    // The filters of the extension (any case; empty means "*"), else those
    // of "*"; null when "*" is missing too.
    std::set<FilterI*>* FindByExtension(const WString& extension);
    // Refills the map with extension -> the name of "<none>" where the null
    // filter serves the extension, else of "Bytes Filter" where the bytes
    // filter does; other extensions get no entry.
    void FillDefaultFilterNames(std::map<WString, WString>& map) const;

    std::map<WString, ExtensionSets> m_mapExtensions;
};

// Registers every extension the system's filter handlers know with the null
// and then the bytes filter, handler or not.
void RegisterIFilterExtensions();
