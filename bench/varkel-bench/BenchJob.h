// What a job builds around a walk, for the commands that run engine
// operations the way the jobs do (walk, search, and later index, duplicates
// and classification).
//
// RegisterEngine does once what start-up does: the folder, file and archive
// enumerator factories in the process-wide registry, the built-in filters in
// the process-wide filters manager. BenchJob holds the job's private copies
// (filters manager and enumerator registry copied from the process-wide
// ones, the generic spider factory, an accept-all file filter, a stop flag,
// the parameters) and walks one start path at a time with a borrowed
// processor: BeginWalk, the spider's Run, EndWalk.
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"
#include "kestrin/CFileFilter.h"
#include "kestrin/FiltersManager.h"
#include "kestrin/ParamsHolder.h"
#include "kestrin/ResourceEnumAbstractFactory.h"
#include "kestrin/SpiderProcessorFactory.h"

#include <string>
#include <vector>

class IResourceProcessor;
class Index2FileBase;
class SpiderProcessor;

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

// The spider for a start path: the job's factory's, except that an archive
// given as a start path (or a path inside one) is walked through its
// enumerator by the spider that walks result lists, as a job walks the
// archive items of a result.
SpiderProcessor* CreateStartSpider(SpiderProcessorAbstractFactory& spiders, const WString& path,
                                   ParamsHolder* params);

// Command-line paths as start folders (UTF-8 in, normalised as a job does).
std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args);
