// What a job builds around a walk, for the commands that run engine
// operations the way the jobs do (walk, search, index, duplicates,
// classification, copy).
//
// RegisterEngine does once what start-up does: the folder, file,
// network-scan and archive enumerator factories in the process-wide
// registry, the built-in and document filters in the process-wide filters
// manager; it also sends the document readers' notes to standard error. BenchJob is a walk
// runner with the job's private copies of both (the filters in the given
// mode), start-up's spider factories, the NTFS reader's under the search
// worker's priority rule (and one that walks an archive named as
// a start path through its enumerator) and the cache-size parameter.
#pragma once

#include "base/ErrorPrompt.h"
#include "base/Types.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/core/QuietProcessor.h"
#include "kestrin/walk/WalkRunner.h"
#include "sources/ntfs/NtfsVolume.h"

#include <atomic>
#include <string>
#include <vector>

void RegisterEngine();

// The error boxes of a run without a window: each box's text (the call, the
// path and the system's reason) goes to standard error, and the box is
// answered as a job without a window answers it (Abort where offered).
class PrintingErrorPrompt : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override;
};

// Set once the walk met a folder it could not list or a file it could not
// read; the command's results stand, its exit status becomes 1, as
// grep -r's does.
extern std::atomic<bool> g_unreadable;

class BenchJob : public WalkRunner
{
public:
    // mode: the filters manager's mode (FiltersManager::Mode).
    explicit BenchJob(int32_t mode = FiltersManager::ModeByExtension);

    // The walks of WalkRunner, with the NTFS reader's priority set for the
    // paths and depth first, as the search worker sets it.
    bool Walk(const std::vector<WString>& paths, IResourceProcessor& processor,
              Index2FileBase* tree, uint32_t sizeHint = 0, int32_t depth = -1);
    bool Walk(const std::vector<WString>& paths, std::unique_ptr<IResourceProcessor> processor,
              Index2FileBase* tree, uint32_t sizeHint = 0, int32_t depth = -1);

    ParamCacheSizeI m_cacheSize;
    // The worker's own NTFS factory (not owned by the factory list).
    NtfsVolumeFactory m_ntfs;
};

// Command-line paths as start folders (UTF-8 in, normalised as a job does;
// "Network" and "Net" are kept as typed). Each path that does not exist is
// named on standard error ("no such file or folder: PATH") and left out; a
// command that is left with none exits non-zero.
std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args,
                                        bool keepNested = false);
