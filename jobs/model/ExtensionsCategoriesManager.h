// The category of every file extension ("Text", "Multimedia", "Archive",
// "Other", "Other (simple)"): the grids that choose a filter per extension
// group their rows under one heading per category.
//
// Extensions are kept without the dot; built-in ones are lower-case, those
// of the system's filter handlers keep their registered case. The key "*"
// holds the category of every extension the table lacks. The first
// insertion of an extension wins.
#pragma once

#include "base/Types.h"

#include <map>
#include <set>

class ExtensionsCategoriesManager
{
public:
    // The process-wide table, built on first use (on the UI thread, before
    // any job starts).
    static ExtensionsCategoriesManager& GetInstance();

    // The built-in table; a second instance serves tests.
    ExtensionsCategoriesManager();
    virtual ~ExtensionsCategoriesManager() = default;

    // Adds every extension the system's filter handlers know, by the
    // handler's name; extensions already present keep their category.
    void AddSystemIFilters();

    // The category of an extension by exact key, else that of "*".
    const WString& GetCategory(const WString& extension) const;

    // Ordered by UTF-16 code units, case-sensitive.
    std::set<WString> m_setCategories;
    std::map<WString, WString> m_mapCategories;
};
