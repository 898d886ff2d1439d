// The file-system spider: walks start folders and files for one processor.
//
// Run opens each start path with the registry's "*?folder" or "*?file"
// enumerator, records it as a root of the resource tree and walks it.
// ProcessItem records a container item and shows the processor its find data
// through a small memory stream; ProcessContent records an item with content
// and lets the item's filter feed the processor. The network, FTP and NTFS
// spiders derive from it and reuse both.
//
// The processor is the job's: m_pProcessor only points to it, unless it
// was handed over with AdoptProcessor, and then it goes with the spider.
// WalkRunner sets a spider up and runs it. The copy hook and the login
// parameter are picked from the ParamsHolder the spider is built with.
#pragma once

#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/walk/ResourceSpider.h"

#include <memory>
#include <string>
#include <vector>

class AskLoginPasswordI;
class CopyHookI;
class IResourceProcessor;
class OrderedReader;
class ParamsHolder;

class SpiderProcessor : public ResourceSpider
{
public:
    explicit SpiderProcessor(ParamsHolder* params);
    ~SpiderProcessor() override;

    void ProcessContent(ResourceEnumI* e, uint32_t record) override;
    void ProcessItem(ResourceEnumI* nested, uint32_t parent) override;
    uint32_t ProcessBareItem(ResourceEnumI* e, uint32_t parent) override;
    void SetIndex2File(Index2FileBase* tree) override;
    bool Run(int32_t depth) override;

    // m_nProcessNum, but not more than the tree's record count.
    uint32_t GetProcessNum() const;

    // Forward to the main window's progress (installed by the application).
    static void SetMainProgressDone(uint64_t done);
    static void SetMainProgressRange(uint64_t value);
    static void SetMainProgressMonitor(IOperationProgress* monitor);

    // The processor the walk feeds (borrowed).
    IResourceProcessor* m_pProcessor = nullptr;
    // Makes the processor the one the walk feeds and the spider's own.
    void AdoptProcessor(std::unique_ptr<IResourceProcessor> processor);
    // false selects the recursive walk.
    bool m_bIterative = true;
    // Read by the result-list spider: list entries without an enumerator of
    // their own are opened through "*?file".
    bool m_bUseDefaultKey = true;
    // Threads that read content (OrderedReader): used when there are two or
    // more, the processor gives workers and nothing is copied.
    uint32_t m_nReadThreads = 1;
    // false: the files' named streams are not listed (a walk that only sums
    // sizes leaves them out anyway).
    bool m_bWithStreams = true;

protected:
    ParamsHolder* m_pParams;
    CopyHookI* m_pCopyData = nullptr;
    AskLoginPasswordI* m_pAskLoginPassword = nullptr;

private:
    using LeftOut = std::shared_ptr<const std::vector<std::string>>;
    // Walks the start paths with ParallelWalk when it serves them (local
    // folders, a processor that keeps only some resources); false, with
    // nothing walked, when it does not.
    bool WalkInParallel(int32_t depth, const LeftOut& leftOut, bool& result);
    // Records an item named m_strName under parent (a start path when parent
    // is cUIMax) and has the processor told of it; returns its record.
    uint32_t AddItem(const WIN32_FIND_DATAW* findData, uint32_t parent);
    // The processor's calls for a container item.
    void DeliverItem(bool accepted, const WIN32_FIND_DATAW* findData, uint32_t record);
    // A container item waiting for its turn while content is read on
    // several threads.
    struct PendingItem
    {
        WIN32_FIND_DATAW findData;
        uint32_t record;
        bool accepted;
        bool known;
    };
    PendingItem& PushItem();
    // Delivers the oldest pending item (steps run in the order queued).
    void DeliverPendingItem();

    std::unique_ptr<IResourceProcessor> m_ownedProcessor;
    // Set while Run reads on several threads.
    OrderedReader* m_pReader = nullptr;
    // The pending items, a ring (oldest at m_nItemsFront): a step that
    // carried its item's record would be a memory block of its own for
    // every file.
    std::vector<PendingItem> m_items;
    size_t m_nItemsFront = 0;
    size_t m_nItems = 0;
    // Carries each container item's find data to the processor.
    DataStreamMem m_itemStream;
    // The block buffer every content stream of the walk reads into, one
    // stream after the other: a stream per folder would otherwise map, fault
    // in and unmap a buffer of its own.
    LockedBuffer m_streamBuffer;
    WString m_strName;
};
