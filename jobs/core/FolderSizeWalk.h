// The folder-size job's walk: the start folders of one mount point are
// walked on several threads at once, each thread taking the next folder not
// yet taken and walking it whole with its own spider, processor, filters and
// enumerator registry (as two jobs that run side by side would), into a tree
// of its own. The size job only reads back the summed sizes of its start
// folders, so the walk feeds the size processor alone and keeps no result
// rows; every file still gets its record, whose size the sum carries to
// each of its folders, as a walk on one thread would.
//
// A start folder that cannot be walked (it cannot be listed, or is gone)
// leaves no record behind: its row keeps waiting for its size while the
// other folders get theirs, and the folder's enumerator has logged why.
#pragma once

#include "base/Types.h"

#include <memory>
#include <vector>

class CFileFilterInfo;
class FiltersManager;
class IOperationProgress;
class IStopEnum;
class Index2FileBase;
class ParamsHolder;
class ResourceEnumAbstractFactory;

struct FolderSizeWalkSetup
{
    // Copied by each thread (filters are cloned).
    const FiltersManager* filters = nullptr;
    const ResourceEnumAbstractFactory* registry = nullptr;
    const CFileFilterInfo* criteria = nullptr;
    WString charset;
    bool addFileNames = false;
    // Shared, read only while the walk runs.
    ParamsHolder* params = nullptr;
    IOperationProgress* progress = nullptr;
    IStopEnum* stop = nullptr;
    // Threads the walk may use: as many folders as that (32 at the most)
    // are walked at once, and what is left over lists folders ahead.
    uint32_t threads = 1;
    // Set by the walk: each folder's listing-ahead threads (1: none).
    uint32_t readThreads = 1;
};

struct FolderSizeWalkResult
{
    // One tree per thread that walked a folder, folder sums done; the
    // caller registers them with its result in this order.
    std::vector<std::unique_ptr<Index2FileBase>> trees;
    // Start folders that could not be walked, in the order given.
    std::vector<WString> unwalked;
    // The files, folders and other items recorded.
    uint64_t items = 0;
};

// Walks the folders (all of one mount point) to unlimited depth. A stop
// ends every thread between two items; the caller then keeps nothing.
FolderSizeWalkResult WalkFolderSizes(const std::vector<WString>& folders,
                                     const FolderSizeWalkSetup& setup);
