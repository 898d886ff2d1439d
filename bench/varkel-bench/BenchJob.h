// What a job builds around a walk, for the commands that run engine
// operations the way the jobs do (walk, search, and later index, duplicates
// and classification).
//
// RegisterEngine does once what start-up does: the folder, file and
// network-scan enumerator factories in the process-wide registry, the
// built-in filters in the process-wide filters manager. BenchJob holds the
// job's private copies (filters manager and enumerator registry copied from
// the process-wide ones, the spider factories, an accept-all file filter, a
// stop flag,
// the parameters) and walks one start path at a time with a borrowed
// processor: BeginWalk, the spider's Run, EndWalk.
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"
#include "kestrin/CFileFilter.h"
#include "kestrin/FiltersManager.h"
#include "kestrin/IResourceProcessor.h"
#include "kestrin/ParamsHolder.h"
#include "kestrin/ResourceEnumAbstractFactory.h"
#include "kestrin/SpiderProcessorFactory.h"

#include <string>
#include <vector>

class Index2FileBase;

void RegisterEngine();

class BenchJob
{
public:
    // mode: the filters manager's mode (FiltersManager::Mode).
    explicit BenchJob(int32_t mode = FiltersManager::ModeByExtension);

    // Walks path into tree with the processor (borrowed); depth -1 is
    // unlimited. False when the path could not be walked completely.
    bool Walk(const WString& path, IResourceProcessor* processor, Index2FileBase* tree,
              int32_t depth = -1);
    // Walks every path with one spider and one BeginWalk (sizeHint) and
    // EndWalk, as a job whose paths form one group.
    bool WalkAll(const std::vector<WString>& paths, IResourceProcessor* processor,
                 Index2FileBase* tree, uint32_t sizeHint, int32_t depth = -1);

    FiltersManager m_filters;
    ResourceEnumAbstractFactory m_registry;
    CFileFilter m_fileFilter{CFileFilterInfo()};
    SpiderProcessorAbstractFactory m_spiders;
    StopFlag m_stop;
    ParamCacheSizeI m_cacheSize;
    ParamsHolder m_params;
};

// A processor that needs no content and takes every call without doing
// anything: the commands' processors override what they look at.
class QuietProcessor : public IResourceProcessor
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return false; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI*) override {}
    void EndResource() override {}
    void DetachDataStream() override {}
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase*) override {}
    Index2FileBase* GetIndex2File() override { return nullptr; }
    void GetName(WString& name) override { name = u"Quiet"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }
};

// The spider factories start-up registers: the generic one (priority 1) and
// the network's ("Network", "Net"; priority 10).
void AddSpiderFactories(SpiderProcessorAbstractFactory& spiders);

// Command-line paths as start folders (UTF-8 in, normalised as a job does;
// "Network" and "Net" are kept as typed).
std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args);
