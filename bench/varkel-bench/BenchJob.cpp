#include "bench/varkel-bench/BenchJob.h"

#include "base/FileQueries.h"
#include "kestrin/FilterHtml.h"
#include "kestrin/FilterNone.h"
#include "kestrin/IResourceProcessor.h"
#include "kestrin/ResourceEnumFile.h"
#include "kestrin/ResourceEnumFolder.h"
#include "kestrin/SearchInResults.h"
#include "kestrin/SpiderProcessor.h"
#include "platform/Utf8.h"
#include "sources/archives/ArchiveEnumFactory.h"

#include <memory>

void RegisterEngine()
{
    static const bool registered = []
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        ResourceEnumAbstractFactory* registry = GetResourceEnumAbstractFactory();
        registry->RegisterFactory(u"*?folder", &folders);
        registry->RegisterFactory(u"*?file", &files);
        RegisterArchiveEnumFactory(*registry, GetArchiveEnumFactory());
        FiltersManager* filters = GetFiltersManager();
        for (const WString& ext : GetFilterBits()->GetExtensions())
            filters->RegisterExtension(ext, GetFilterBits());
        filters->AddFilter(GetFilterNone());
        filters->RegisterExtension(u"html", GetFilterHtml());
        filters->RegisterExtension(u"htm", GetFilterHtml());
        return true;
    }();
    (void)registered;
}

BenchJob::BenchJob(int32_t mode)
{
    RegisterEngine();
    m_filters.CopyFrom(*GetFiltersManager());
    m_filters.m_nMode = mode;
    m_filters.SetStopEnum(&m_stop);
    m_registry.CopyFrom(*GetResourceEnumAbstractFactory());
    m_spiders.AddFactory(new SpiderProcessorFactory, true);
    m_params.Add(&m_cacheSize);
}

bool BenchJob::Walk(const WString& path, IResourceProcessor* processor, Index2FileBase* tree,
                    int32_t depth)
{
    return WalkAll({path}, processor, tree, 0, depth);
}

bool BenchJob::WalkAll(const std::vector<WString>& paths, IResourceProcessor* processor,
                       Index2FileBase* tree, uint32_t sizeHint, int32_t depth)
{
    if (paths.empty())
        return false;
    std::unique_ptr<SpiderProcessor> spider(CreateStartSpider(m_spiders, paths[0], &m_params));
    if (!spider)
        return false;
    spider->m_pFileFilter = &m_fileFilter;
    spider->m_pFiltersManager = &m_filters;
    spider->m_pResourceEnumAbstractFactory = &m_registry;
    spider->m_pStopEnum = &m_stop;
    spider->m_pProcessor = processor;
    spider->SetStartPaths(paths);
    spider->SetIndex2File(tree);
    processor->BeginWalk(sizeHint);
    const bool ok = spider->Run(depth);
    processor->EndWalk();
    // The job owns its processors; the spider only borrowed this one.
    spider->m_pProcessor = nullptr;
    return ok;
}

SpiderProcessor* CreateStartSpider(SpiderProcessorAbstractFactory& spiders, const WString& path,
                                   ParamsHolder* params)
{
    WString container;
    if (FindContainerFile(path, container))
        return new SearchInResults(params);
    return spiders.CreateSpiderProcessor(path, params);
}

std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args)
{
    std::vector<WString> paths;
    for (const std::string& a : args)
        paths.push_back(Utf8ToWide(a));
    NormalizeStartFolders(paths, false);
    return paths;
}
