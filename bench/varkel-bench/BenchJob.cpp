#include "bench/varkel-bench/BenchJob.h"

#include "base/FileQueries.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "platform/Utf8.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"

#include <cstdio>

void RegisterEngine()
{
    static const bool registered = []
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        ResourceEnumAbstractFactory* registry = GetResourceEnumAbstractFactory();
        registry->RegisterFactory(u"*?folder", &folders);
        registry->RegisterFactory(u"*?file", &files);
        FiltersManager* filters = GetFiltersManager();
        for (const WString& ext : GetFilterBits()->GetExtensions())
            filters->RegisterExtension(ext, GetFilterBits());
        filters->AddFilter(GetFilterNone());
        filters->RegisterExtension(u"html", GetFilterHtml());
        filters->RegisterExtension(u"htm", GetFilterHtml());
        for (FilterI* document : std::initializer_list<FilterI*>{GetFilterDoc(), GetFilterPpt()})
            for (const WString& ext : document->GetExtensions())
                filters->RegisterExtension(ext, document);
        // The document readers' notes go to standard error, so that the
        // results on standard output stay clean.
        SetDocDiagnosticSink(
            [](DocStream, std::string_view line, void*)
            {
                std::fwrite(line.data(), 1, line.size(), stderr);
                std::fputc('\n', stderr);
            },
            nullptr);
        return true;
    }();
    (void)registered;
}

BenchJob::BenchJob(int32_t mode)
{
    RegisterEngine();
    CopyProcessRegistries(mode);
    m_params.Add(&m_cacheSize);
}

std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args)
{
    std::vector<WString> paths;
    for (const std::string& a : args)
        paths.push_back(Utf8ToWide(a));
    NormalizeStartFolders(paths, false);
    return paths;
}
