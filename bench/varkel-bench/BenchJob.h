// What a job builds around a walk, for the commands that run engine
// operations the way the jobs do (walk, search, index, duplicates,
// classification, copy).
//
// RegisterEngine does once what start-up does: the folder, file and
// network-scan enumerator factories in the process-wide registry, the
// built-in and document filters in the process-wide filters manager; it also
// sends the document readers' notes to standard error. BenchJob is a walk
// runner with the job's private copies of both (the filters in the given
// mode), start-up's spider factories and the cache-size parameter.
#pragma once

#include "base/Types.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/walk/WalkRunner.h"

#include <string>
#include <vector>

void RegisterEngine();

class BenchJob : public WalkRunner
{
public:
    // mode: the filters manager's mode (FiltersManager::Mode).
    explicit BenchJob(int32_t mode = FiltersManager::ModeByExtension);

    ParamCacheSizeI m_cacheSize;
};

// Command-line paths as start folders (UTF-8 in, normalised as a job does;
// "Network" and "Net" are kept as typed). Each path that does not exist is
// named on standard error ("no such file or folder: PATH") and left out; a
// command that is left with none exits non-zero.
std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args,
                                        bool keepNested = false);
