// Spiders: turn start paths into a stream of resources for one processor.
//
// ResourceSpider holds what every spider shares: the resource tree, the file
// filter, the filters manager and enumerator registry, the progress monitor,
// the stop interface, the walk order and the start paths, plus the two walks
// over nested enumerators:
//
// - WalkIterative keeps the enumerators that wait to be listed in a pending
//   list, unopened, so only one listing is open at a time; it takes the
//   first pending one for breadth-first order (walk order 1), the last one
//   otherwise, and polls the stop interface before every item.
// - WalkRecursive descends as soon as an item is a container; it does not
//   poll the stop interface (Run polls after each start path).
//
// Both call ProcessItem for every nested enumerator (a container item),
// ProcessBareItem for an item given without one, and ProcessContent for
// every item with content, and delete every enumerator
// they are handed, also on a stop. The job fills the public members before
// Run.
#pragma once

#include "base/Types.h"

#include <vector>

class FiltersManager;
class IOperationProgress;
class IStopEnum;
class Index2FileBase;
class ResourceEnumAbstractFactory;
class ResourceEnumI;
class ResourceFilterI;

class ResourceSpider
{
public:
    ResourceSpider() = default;
    virtual ~ResourceSpider() = default;
    ResourceSpider(const ResourceSpider&) = delete;
    ResourceSpider& operator=(const ResourceSpider&) = delete;

    // The current item of e has content; record is its tree record or cUIMax.
    virtual void ProcessContent(ResourceEnumI* e, uint32_t record) = 0;
    // An item that is itself a container, under the parent record.
    virtual void ProcessItem(ResourceEnumI* nested, uint32_t parent) = 0;
    // The current item of e, given bare (see ResourceEnumI::OpenCurrent):
    // recorded and shown as ProcessItem would a nested enumerator made for
    // it; returns its record. Only spiders that ask for bare items get them.
    virtual uint32_t ProcessBareItem(ResourceEnumI* e, uint32_t parent);
    // Replaces the start paths; true when there are any.
    virtual bool SetStartPaths(const std::vector<WString>& paths);
    virtual void SetIndex2File(Index2FileBase* tree);
    // Walks every start path; depth -1 is unlimited. True when every walk
    // succeeded and no stop came.
    virtual bool Run(int32_t depth) = 0;

    // Both return whether the walk ended without a stop.
    bool WalkIterative(ResourceEnumI* root);
    bool WalkRecursive(ResourceEnumI* e);

    WString GetResourcePath(uint32_t record);
    // Gives the record the next processing number; returns that number.
    uint32_t NextProcessNum(uint32_t record);

    Index2FileBase* m_pIndex2File = nullptr;
    ResourceFilterI* m_pFileFilter = nullptr;
    FiltersManager* m_pFiltersManager = nullptr;
    ResourceEnumAbstractFactory* m_pResourceEnumAbstractFactory = nullptr;
    IOperationProgress* m_pProgress = nullptr;
    IStopEnum* m_pStopEnum = nullptr;
    // 1 breadth-first, anything else depth-first.
    int32_t m_nWalkOrder = 0;
    std::vector<WString> m_vecStartPaths;
    uint32_t m_nProcessNum = 0;
    uint32_t m_nProcessNumStart = 0;

protected:
    bool StopRequested() const;
};
