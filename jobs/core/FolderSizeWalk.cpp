#include "jobs/core/FolderSizeWalk.h"

#include "base/OperationProgress.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/WalkRunner.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// Each walk adds a tree to the job's result, which holds at most 254.
constexpr size_t kMostWalks = 32;

// What one walking thread owns: a walk runner with its own filters and
// enumerator registry, the size processor and the tree.
class SizeWalker
{
public:
    explicit SizeWalker(const FolderSizeWalkSetup& setup) : m_setup(setup)
    {
        m_runner.SetStopEnum(setup.stop);
        m_runner.m_filters.CopyFrom(*setup.filters);
        m_runner.m_filters.SetStopEnum(setup.stop);
        m_runner.m_filters.SetDefaultCharset(setup.charset);
        m_runner.m_filters.SetProcessFileNames(setup.addFileNames);
        m_runner.m_registry.CopyFrom(*setup.registry);
        m_runner.SetFileCriteria(*setup.criteria);
        m_runner.m_pProgress = setup.progress;
        // With threads to spare, the folders below are listed ahead by a
        // pool of their own (the iterative walk's): the sums do not depend
        // on the order the items come in.
        m_runner.m_bIterative = setup.readThreads > 1;
        m_runner.m_nReadThreads = setup.readThreads;
        m_runner.m_bWithStreams = false;
        m_composite.AddChild(&m_size);
        m_tree.reset(CreateIndex2File(uint8_t(m_composite.GetBlockSize())));
        m_composite.BeginWalk(0);
    }

    // False when the folder could not be walked whole from its start; its
    // records are then taken out of the tree.
    bool Walk(const WString& folder)
    {
        const uint32_t first = m_tree->GetSize();
        SpiderProcessor spider(m_setup.params);
        spider.SetStartPaths({folder});
        m_runner.m_nProcessNum = first;
        if (m_runner.RunPart(spider, &m_composite, m_tree.get()))
            return true;
        // A stop leaves everything to be dropped anyway; a folder that
        // could not be listed must not read as empty.
        if (!IsStopRequested(m_setup.stop))
            m_tree->ClearFrom(first);
        return false;
    }

    // The tree with every folder's sum, or null when it holds nothing.
    std::unique_ptr<Index2FileBase> Finish()
    {
        m_composite.EndWalk();
        m_composite.SetIndex2File(nullptr);
        if (m_tree->GetSize() == 0)
            return nullptr;
        RPSize::SumFolderSizes(m_tree.get());
        return std::move(m_tree);
    }

private:
    const FolderSizeWalkSetup& m_setup;
    WalkRunner m_runner;
    RPSize m_size;
    ResourceProcessorComposite m_composite;
    std::unique_ptr<Index2FileBase> m_tree;
};
} // namespace

FolderSizeWalkResult WalkFolderSizes(const std::vector<WString>& folders,
                                     const FolderSizeWalkSetup& setup)
{
    FolderSizeWalkResult result;
    if (folders.empty())
        return result;
    const size_t threads =
        std::clamp<size_t>(setup.threads, 1, std::min(folders.size(), kMostWalks));
    // The threads left over list ahead for the walks, shared out evenly.
    FolderSizeWalkSetup shared = setup;
    shared.readThreads = uint32_t(std::max<size_t>(1, setup.threads / threads));
    std::atomic<size_t> next{0};
    // One byte each: the threads mark theirs at once.
    std::vector<char> failed(folders.size(), 0);
    std::vector<std::unique_ptr<Index2FileBase>> trees(threads);
    const auto work = [&](size_t slot)
    {
        SizeWalker walker(shared);
        for (size_t k = next++; k < folders.size(); k = next++)
        {
            if (IsStopRequested(setup.stop))
                break;
            if (!walker.Walk(folders[k]))
                failed[k] = 1;
        }
        trees[slot] = walker.Finish();
    };
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads - 1);
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work, t);
        work(0);
    }
    for (std::unique_ptr<Index2FileBase>& tree : trees)
        if (tree)
        {
            result.items += tree->GetSize();
            result.trees.push_back(std::move(tree));
        }
    for (size_t k = 0; k < folders.size(); ++k)
        if (failed[k])
            result.unwalked.push_back(folders[k]);
    return result;
}
