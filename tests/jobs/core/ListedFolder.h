// Result sets for the list model's tests: a folder listed by the real
// listing worker, as a file panel shows it, and big synthetic sets for the
// job's mechanics (a million rows that no test should make on the disk).
#pragma once

#include "jobs/core/SearcherMain.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "tests/jobs/DiskJobEngine.h"
#include "tests/jobs/core/JobFakes.h"

#include <memory>
#include <string>
#include <vector>

// The folder as the listing job gives it to a panel: time and size of each
// item, sorted by kind and name, the parent row first.
inline std::unique_ptr<ResultStructure> ListFolder(const std::string& folder, bool allLevels)
{
    RegisterDiskJobEngine();
    // File names only, as a listing needs; the mode is put back after.
    FiltersManager& filters = *GetFiltersManager();
    const auto mode = filters.m_nMode;
    filters.m_nMode = FiltersManager::ModeNone;
    FakeJobWindows windows;
    ThreadInfo job(1, threadDisplayFolder, &windows);
    ISearchParams& p = job.m_params;
    p.m_nDepth = allLevels ? -1 : 1;
    p.bUseEnum = true;
    p.m_bTimeSize = true;
    p.m_bRemapIds = true;
    p.m_bSortResults = true;
    p.m_bIterativeWalk = true;
    p.m_vecPaths = {Utf8ToWide(folder)};
    SearcherMain(&job);
    filters.m_nMode = mode;
    EXPECT_TRUE(job.m_bSuccess);
    return std::unique_ptr<ResultStructure>(job.ReleaseJobResult());
}

// A results model over a set it owns, the parent row first.
class ListedModel
{
public:
    explicit ListedModel(std::unique_ptr<ResultStructure> results) : m_results(std::move(results))
    {
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(m_results.get());
    }
    ListedModel(const std::string& folder, bool allLevels) : ListedModel(ListFolder(folder, allLevels))
    {
    }

    CDataDisplay4Shell& Model() { return m_model; }
    ResultStructure* Results() { return m_results.get(); }

    // Names of the shown rows after the parent row, in shown order.
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> names;
        for (uint32_t row = 1; row < m_model.GetItemCount(); ++row)
            names.push_back(WideToUtf8(m_model.GetItemName(m_model.GetItemIndex(row))));
        return names;
    }

private:
    std::unique_ptr<ResultStructure> m_results;
    CDataDisplay4Shell m_model{{}, {}};
};

// count rows in all (the parent row and count - 1 items under one root):
// item i is named "f<i % names>" and has size i.
inline std::unique_ptr<ResultStructure> SyntheticResults(uint32_t count, uint32_t names = 1000)
{
    auto results = std::make_unique<ResultStructure>();
    Index2FileBase* tree = CreateIndex2File(9);
    tree->AllocateBlock(u"TimeSize", 9);
    const uint32_t root = tree->AddResource(u"/synthetic", cUIMax);
    results->AddIndex2File(tree);
    results->Reserve(count, false, false);
    std::vector<WString> pool;
    for (uint32_t k = 0; k < names; ++k)
        pool.push_back(u"f" + Utf8ToWide(std::to_string(k)));
    for (uint32_t i = 1; i < count; ++i)
        results->Add(0, tree->AddResource(pool[i % names], root), false);
    results->EnableBlockCache();
    for (uint32_t i = 1; i < count; ++i)
        results->SetSize(i, i);
    results->ClearBlockCache();
    results->SetSearchPaths(u"/synthetic/");
    return results;
}
