// The process-wide engine as the program sets it up for jobs over folders
// on the disk: the folder and file enumerators, the folder spider, and every
// file read through the Bytes Filter. Registered once per test program; the
// worker mains and the filter mode stay each fixture's own choice.
#pragma once

#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinFactories.h"

inline void RegisterDiskJobEngine()
{
    static const bool done = []
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
        GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
        FiltersManager& filters = *GetFiltersManager();
        filters.Clear();
        filters.AddFilter(GetFilterBits());
        filters.AddFilter(GetFilterNone());
        filters.RegisterExtension(u"*", GetFilterBits());
        return true;
    }();
    (void)done;
}
