/*
 * Wires a spider to the shared parts of one run and drives it between the processor's BeginWalk
 * and EndWalk. The entry points differ in who builds the spider, who owns the processor and who
 * begins and ends it, but they all set the spider up through Prepare. The spider gets pointers to
 * the runner's members, so the runner has to outlive the walk.
 */
#include "kestrin/walk/WalkRunner.h"

#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/walk/SearchInResults.h"
#include "kestrin/walk/SpiderProcessor.h"

WalkRunner::WalkRunner()
{
    m_spiders.AddFactory(new SpiderProcessorFactory, true);
}

WalkRunner::~WalkRunner() = default;

void WalkRunner::CopyProcessRegistries(int32_t filterMode)
{
    m_filters.CopyFrom(*GetFiltersManager());
    m_filters.m_nMode = filterMode;
    // The stop interface is read at this moment: a later SetStopEnum does not touch the filters,
    // so it belongs before this call.
    m_filters.SetStopEnum(GetStopEnum());
    m_registry.CopyFrom(*GetResourceEnumAbstractFactory());
}

void WalkRunner::SetFileCriteria(const CFileFilterInfo& criteria)
{
    m_fileFilter = CFileFilter(criteria);
}

void WalkRunner::SetStopEnum(IStopEnum* stop)
{
    m_pStopEnum = stop;
}

std::unique_ptr<SpiderProcessor> WalkRunner::CreateSpider(const std::vector<WString>& paths)
{
    if (paths.empty())
        return nullptr;
    std::unique_ptr<SpiderProcessor> spider(m_spiders.CreateSpiderProcessor(paths[0], &m_params));
    if (spider)
        spider->SetStartPaths(paths);
    // Setting the start paths forgets a result: it is given afterwards.
    if (auto* inResults = dynamic_cast<SearchInResults*>(spider.get()))
        inResults->SetResultStructure(m_pEarlierResult);
    return spider;
}

void WalkRunner::Prepare(SpiderProcessor& spider, Index2FileBase* tree)
{
    spider.m_pFileFilter = &m_fileFilter;
    spider.m_pFiltersManager = &m_filters;
    spider.m_pResourceEnumAbstractFactory = &m_registry;
    spider.m_pProgress = m_pProgress;
    spider.m_pStopEnum = GetStopEnum();
    spider.m_nWalkOrder = m_nWalkOrder;
    spider.m_bIterative = m_bIterative;
    spider.m_nReadThreads = m_nReadThreads;
    spider.m_bWithStreams = m_bWithStreams;
    // After the processor: the spider hands the tree on to it.
    spider.SetIndex2File(tree);
}

// EndWalk follows even when the spider returns false, so a processor that was begun is also ended
// after a stop or an incomplete walk.
bool WalkRunner::Run(SpiderProcessor& spider, IResourceProcessor& processor, uint32_t sizeHint,
                     int32_t depth)
{
    processor.BeginWalk(sizeHint);
    const bool ok = spider.Run(depth);
    processor.EndWalk();
    return ok;
}

bool WalkRunner::Walk(const std::vector<WString>& paths, IResourceProcessor& processor,
                      Index2FileBase* tree, uint32_t sizeHint, int32_t depth)
{
    std::unique_ptr<SpiderProcessor> spider = CreateSpider(paths);
    if (!spider)
        return false;
    spider->m_pProcessor = &processor;
    Prepare(*spider, tree);
    return Run(*spider, processor, sizeHint, depth);
}

bool WalkRunner::Walk(const std::vector<WString>& paths,
                      std::unique_ptr<IResourceProcessor> processor, Index2FileBase* tree,
                      uint32_t sizeHint, int32_t depth)
{
    std::unique_ptr<SpiderProcessor> spider = CreateSpider(paths);
    if (!spider || !processor)
        return false;
    // The reference is taken before the move empties the pointer. It stays valid through Run
    // because the spider, which now owns the processor, lives until this function returns.
    IResourceProcessor& fed = *processor;
    spider->AdoptProcessor(std::move(processor));
    Prepare(*spider, tree);
    return Run(*spider, fed, sizeHint, depth);
}

bool WalkRunner::RunSpider(SpiderProcessor& spider, IResourceProcessor& processor,
                           Index2FileBase* tree, uint32_t sizeHint, int32_t depth)
{
    spider.m_pProcessor = &processor;
    Prepare(spider, tree);
    return Run(spider, processor, sizeHint, depth);
}

bool WalkRunner::RunPart(SpiderProcessor& spider, IResourceProcessor* processor,
                         Index2FileBase* tree, int32_t depth)
{
    spider.m_pProcessor = processor;
    // The count runs on across parts: if one part leaves m_nProcessNum at 120, the next one starts
    // from 120.
    spider.m_nProcessNumStart = m_nProcessNum;
    Prepare(spider, tree);
    const bool ok = spider.Run(depth);
    m_nProcessNum = spider.GetProcessNum();
    return ok;
}
