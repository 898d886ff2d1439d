// What the file-operation tests share: the disk engine a job walks with, a
// folder listed by a real folder-display job into a panel's model, and a
// job registry of the test's own whose copy and delete jobs run the real
// workers.
#pragma once

#include "filemanager/operations/CopyJob.h"
#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"
#include "tests/jobs/DiskJobEngine.h"
#include "tests/jobs/core/JobFakes.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>

inline void RegisterDiskEngine()
{
    RegisterDiskJobEngine();
    GetFiltersManager()->m_nMode = FiltersManager::ModeByExtension;
}

// A folder on the shared-memory file system (a second device beside the
// build disk); empty when there is none.
class ShmFolder
{
public:
    ShmFolder()
    {
        std::string pattern = "/dev/shm/varkel-test-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~ShmFolder()
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }
    ShmFolder(const ShmFolder&) = delete;
    ShmFolder& operator=(const ShmFolder&) = delete;
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& rel) const { return m_root + "/" + rel; }

private:
    std::string m_root;
};

// A panel's model over a folder, listed as the panel lists it.
class ListedFolder
{
public:
    // withTimes: the listing collects times, sizes and attributes (the
    // panels' SEARCH_COLLECT_TIMESIZE).
    explicit ListedFolder(const std::string& folder, bool withTimes = true)
        : m_folder(folder), m_bWithTimes(withTimes)
    {
        Relist();
    }

    void Relist()
    {
        ThreadInfo job(1, threadDisplayFolder, &m_windows);
        ISearchParams& p = job.m_params;
        p.m_nDepth = 1;
        p.bUseEnum = true;
        p.m_bSortResults = true;
        p.m_bRemapIds = true;
        p.m_bIterativeWalk = true;
        p.m_bIntoArchives = true;
        p.m_bTimeSize = m_bWithTimes;
        p.m_vecPaths = {Utf8ToWide(m_folder)};
        SearcherMain(&job);
        std::unique_ptr<ResultStructure> result(job.ReleaseJobResult());
        ASSERT_NE(result, nullptr);
        model.m_nHeadRows = 1;
        model.SetResultStructure(result.get());
        m_result = std::move(result);
    }

    // The shown row of a name; -1 when not listed.
    int32_t Row(const std::string& name)
    {
        for (uint32_t row = 1; row < model.GetItemCount(); ++row)
            if (WideToUtf8(model.GetItemName(model.GetItemIndex(row))) == name)
                return int32_t(row);
        return -1;
    }

    // One block per name, in row order.
    SelectedBlocks Blocks(std::initializer_list<std::string> names)
    {
        std::vector<uint32_t> rows;
        for (const std::string& name : names)
        {
            const int32_t row = name == ".." ? 0 : Row(name);
            EXPECT_GE(row, 0) << name;
            rows.push_back(uint32_t(row));
        }
        std::sort(rows.begin(), rows.end());
        SelectedBlocks blocks;
        for (uint32_t row : rows)
        {
            if (!blocks.empty() && blocks.back().nIndexEnd == row)
                blocks.back().nIndexEnd = row + 1;
            else
                blocks.push_back({row, row + 1});
        }
        return blocks;
    }

    CDataDisplay4Shell model{{}, {}};

private:
    std::string m_folder;
    bool m_bWithTimes;
    FakeJobWindows m_windows;
    std::unique_ptr<ResultStructure> m_result;
};

// A registry whose copy and delete jobs run the real workers.
class OperationJobs
{
public:
    OperationJobs()
    {
        RegisterDiskEngine();
        jobs.SetWorkerMain(threadCopy, SearcherMain);
        jobs.SetWorkerMain(threadDelete, DeleteMain);
    }

    void CountFirst(bool on)
    {
        jobs.SetSettingsSource(
            [on]
            {
                JobStartSettings settings;
                settings.bShowTotalProgress = on;
                return settings;
            });
    }

    bool Wait(uint64_t id)
    {
        ThreadInfo* job = jobs.FindJob(id);
        return job && WaitUntil([job] { return job->IsFinished(); }, 60000);
    }

    template <class Info>
    Info* StartInfo(uint64_t id)
    {
        ThreadInfo* job = jobs.FindJob(id);
        return job ? dynamic_cast<Info*>(job->m_pThreadStartInfo) : nullptr;
    }

    FakeJobWindows windows;
    CThreadsManager jobs{&windows};
};

// Installs seams for a test and takes them out at its end.
class ScopedSeams
{
public:
    explicit ScopedSeams(const FileOperationSeams& seams) : m_old(GetFileOperationSeams())
    {
        SetFileOperationSeams(seams);
    }
    ~ScopedSeams() { SetFileOperationSeams(m_old); }

private:
    FileOperationSeams m_old;
};

inline ino_t InodeOf(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline dev_t DeviceOf(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seams whose progress runs `onBytes` with the current source each time
// the job counts written bytes (on the job's thread): what another
// program does to the files while the job runs.
inline FileOperationSeams SeamsActingOnBytes(std::function<void(const WString&)> onBytes)
{
    FileOperationSeams seams;
    seams.createProgress = [onBytes](FileOperationKind, EnumProcessStoper*, HWND)
    {
        struct Progress : IFileOperationProgress
        {
            explicit Progress(std::function<void(const WString&)> f) : act(std::move(f)) {}
            bool SetDone(uint64_t done) override
            {
                act(GetCurrentItem());
                return IFileOperationProgress::SetDone(done);
            }
            std::function<void(const WString&)> act;
        };
        return std::unique_ptr<IFileOperationProgress>(new Progress(onBytes));
    };
    return seams;
}
