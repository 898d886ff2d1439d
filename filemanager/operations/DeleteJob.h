// The delete job (job type 8): deletes the chosen items for good — files,
// folders with everything in them (a link goes as itself, never what it
// points to), single streams, and files and folders on FTP servers — last
// block first, counting every deleted file. An Abort answered to a failure
// stops the job; so does a stop request, before the next item.
#pragma once

#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/core/ThreadStartInfo.h"

#include <memory>

class CDataDisplay4Shell;
class CThreadsManager;
class ThreadInfo;

class CDeleteInfo : public IThreadStartInfo, public IRefreshTarget
{
public:
    CDeleteInfo();
    ~CDeleteInfo() override;

    IFileOperationProgress* CreateTaskDlg(EnumProcessStoper* stop);
    IFileOperationProgress* GetTaskDlg() const { return m_taskDlg.get(); }
    WString GetRefreshTarget() const override { return m_strLocation; }

    SelectionItems m_items;
    WString m_strLocation;
    uint64_t m_nJobId = ~uint64_t(0);
    HWND m_pOwner = nullptr;
    // Files deleted by the finished job.
    uint64_t m_nDeletedFiles = 0;

private:
    std::unique_ptr<IFileOperationProgress> m_taskDlg;
};

void DeleteMain(ThreadInfo* info);

// Starts the job over the rows of the blocks, resolved here on the caller's
// thread; answers the job id.
uint64_t StartDelete(CThreadsManager& jobs, CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                     HWND owner);
