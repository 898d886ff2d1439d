// WalkRunner: one run of the engine over start paths, set up the way a job
// sets it up, so that jobs, the benchmark driver and tests do not wire
// spiders by hand.
//
// It holds what the walks of one run share: the filters manager and the
// enumerator registry (the run's own: filled by the caller, or copied from
// the process-wide ones by CopyProcessRegistries), the spider factories
// (the generic one to begin with), the file filter (default criteria:
// every item passes), the progress monitor, the stop flag and the
// parameters that spiders are built with.
//
// Walk takes a group of start paths: it creates the spider through the
// spider factories (the best factory that accepts the group's first path),
// gives it all of the above, the processor and the tree, and runs the
// processor's BeginWalk, the spider's Run and EndWalk. RunSpider does the
// same with a spider the caller built. A job that walks several groups
// (each drive, the single files, the network's shares) into one processor
// begins and ends the processor itself and runs each group with RunPart.
//
// The processor is either borrowed (a reference: the caller keeps it and
// deletes it) or handed over (a unique_ptr: it goes with the spider at the
// end of the walk). A run is used from one thread at a time (a network
// scan's share walks take turns under the scan's processor lock).
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/CFileFilter.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

#include <memory>
#include <vector>

class IResourceProcessor;
class Index2FileBase;
class ResultStructure;
class SpiderProcessor;

class WalkRunner
{
public:
    WalkRunner();
    ~WalkRunner();
    WalkRunner(const WalkRunner&) = delete;
    WalkRunner& operator=(const WalkRunner&) = delete;

    // The run's filters manager and enumerator registry become copies of
    // the process-wide ones; the filters get the mode and the run's stop
    // interface (they are the run's own clones).
    void CopyProcessRegistries(int32_t filterMode = FiltersManager::ModeByExtension);
    // The criteria of the file filter.
    void SetFileCriteria(const CFileFilterInfo& criteria);
    // The stop interface the walks poll: the run's own flag unless another
    // is given (null gives the flag back).
    void SetStopEnum(IStopEnum* stop);
    IStopEnum* GetStopEnum() { return m_pStopEnum ? m_pStopEnum : &m_stop; }

    // Walks the paths as one group into the tree (may be null); depth -1 is
    // unlimited. False when no spider serves the paths, when a path could
    // not be walked completely or when a stop came.
    bool Walk(const std::vector<WString>& paths, IResourceProcessor& processor,
              Index2FileBase* tree, uint32_t sizeHint = 0, int32_t depth = -1);
    bool Walk(const std::vector<WString>& paths, std::unique_ptr<IResourceProcessor> processor,
              Index2FileBase* tree, uint32_t sizeHint = 0, int32_t depth = -1);
    // The same with the caller's spider and its start paths.
    bool RunSpider(SpiderProcessor& spider, IResourceProcessor& processor, Index2FileBase* tree,
                   uint32_t sizeHint = 0, int32_t depth = -1);

    // The spider of a group of start paths, built by the best factory that
    // accepts the first one, with the paths set; null when none serves them.
    std::unique_ptr<SpiderProcessor> CreateSpider(const std::vector<WString>& paths);
    // One part of a walk whose processor the caller begins and ends: the
    // spider is set up as Walk sets it up and run. Its count starts at
    // m_nProcessNum and is left there. The processor may be null: the items
    // are then recorded only.
    bool RunPart(SpiderProcessor& spider, IResourceProcessor* processor, Index2FileBase* tree,
                 int32_t depth = -1);

    FiltersManager m_filters;
    ResourceEnumAbstractFactory m_registry;
    SpiderProcessorAbstractFactory m_spiders;
    CFileFilter m_fileFilter{CFileFilterInfo()};
    IOperationProgress* m_pProgress = nullptr;
    StopFlag m_stop;
    ParamsHolder m_params;
    // 1 breadth-first, anything else depth-first.
    int32_t m_nWalkOrder = 0;
    // false selects the recursive walk.
    bool m_bIterative = true;
    // Threads that read the resources' content, for processors that give
    // workers (1: everything on the walking thread). Results are the same
    // for any count.
    uint32_t m_nReadThreads = 1;
    // false: files' named streams are not listed (a walk that wants no
    // more than the files' own data).
    bool m_bWithStreams = true;
    // The earlier result that the spider of the start path "SearchResults"
    // walks (borrowed).
    ResultStructure* m_pEarlierResult = nullptr;
    // The items the parts of the walk have counted so far (RunPart).
    uint32_t m_nProcessNum = 0;

private:
    void Prepare(SpiderProcessor& spider, Index2FileBase* tree);
    bool Run(SpiderProcessor& spider, IResourceProcessor& processor, uint32_t sizeHint,
             int32_t depth);

    IStopEnum* m_pStopEnum = nullptr;
};
