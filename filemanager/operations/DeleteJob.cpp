#include "filemanager/operations/DeleteJob.h"

#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpOperations.h"

namespace
{
// Passes every question on and stops the job when the answer is Abort: an
// Abort given to one item's failure ends the whole delete.
class AbortStopsJob : public IErrorPrompt
{
public:
    AbortStopsJob(IErrorPrompt& inner, EnumProcessStoper& stop) : m_inner(inner), m_stop(stop) {}

    int Ask(const ErrorPromptRequest& request) override
    {
        const int answer = m_inner.Ask(request);
        if (answer == IDABORT)
            m_stop.RequestStop();
        return answer;
    }

private:
    IErrorPrompt& m_inner;
    EnumProcessStoper& m_stop;
};

// Repeats a share call while it fails and the answer is Retry; false when
// it is given up (Ignore) or the job is stopped (Abort).
template <class Call>
bool AttemptOnShare(const WChar* api, const WString& path, HWND parent, IStopEnum* stop,
                    Call&& call)
{
    for (;;)
    {
        errno = 0;
        if (call())
            return true;
        const int code = errno != 0 ? errno : EIO;
        if (ShowApiErrorBox(api, code, path, parent, MB_ABORTRETRYIGNORE | MB_ICONERROR) !=
                IDRETRY ||
            IsStopRequested(stop))
            return false;
    }
}

// An item of a share with everything in it: each file counted as a step.
// True when it is gone.
bool DeleteShareItem(const WString& path, bool folder, HWND parent,
                     IOperationProgress* progress, IStopEnum* stop)
{
    if (IsStopRequested(stop))
        return false;
    WString bare = path;
    while (bare.size() > 6 && bare.back() == u'/')
        bare.pop_back();
    const std::string address = WideToUtf8(bare);
    if (!folder)
    {
        const bool deleted = AttemptOnShare(u"DeleteFile", bare, parent, stop,
                                            [&] { return RemoveSmbFile(address); });
        if (deleted && progress)
            progress->Step();
        return deleted;
    }
    std::vector<SmbEntry> entries;
    if (!AttemptOnShare(u"FindFirstFile", bare, parent, stop,
                        [&] { return ListSmbFolder(address + "/", entries); }))
        return false;
    for (const SmbEntry& entry : entries)
        DeleteShareItem(bare + u"/" + Utf8ToWide(entry.name), entry.kind == SmbEntryKind::Folder,
                        parent, progress, stop);
    if (IsStopRequested(stop))
        return false;
    return AttemptOnShare(u"RemoveDirectory", bare, parent, stop,
                          [&] { return RemoveSmbFolder(address); });
}
} // namespace

CDeleteInfo::CDeleteInfo() = default;
CDeleteInfo::~CDeleteInfo() = default;

IFileOperationProgress* CDeleteInfo::CreateTaskDlg(EnumProcessStoper* stop)
{
    VARKEL_ASSERT(!m_taskDlg && "0 == m_taskDlg");
    if (!m_taskDlg)
        m_taskDlg = CreateOperationProgress(FileOperationKind::Delete, stop, m_pOwner);
    return m_taskDlg.get();
}

void DeleteMain(ThreadInfo* job)
{
    if (!job)
    {
        VARKEL_ASSERT(job != nullptr && "pParam");
        return;
    }
    LogLine(u"Execute delete...", LOG_INFO);
    auto* info = dynamic_cast<CDeleteInfo*>(job->m_pThreadStartInfo);
    if (!info)
    {
        VARKEL_ASSERT(info != nullptr && "pDeleteInfo");
        ThreadInfo::NotifyFinished(job);
        return;
    }
    AbortStopsJob prompt(GetErrorPrompt(), job->m_stopper);
    ScopedThreadErrorPrompt scopedPrompt(&prompt);
    FtpConnectionHolder ftp;
    IFileOperationProgress* progress = info->GetTaskDlg();
    if (progress)
    {
        uint64_t count = 0;
        if (job->m_params.m_bShowTotalProgress)
        {
            std::vector<WString> folders, files, streams, network, ftpFiles, paths;
            FoldersByRoot byRoot;
            CollectSelectionPaths(info->m_items, folders, files, streams, network, ftpFiles,
                                  byRoot);
            for (std::vector<WString>* list : {&folders, &files, &streams})
                paths.insert(paths.end(), list->begin(), list->end());
            progress->SetRange(0, 0);
            const uint64_t size =
                RunCountJob(paths, CFileFilterInfo(), count, &job->m_stopper, false, true);
            progress->SetTotalSize(size);
        }
        progress->SetTotalItems(count);
        progress->SetRange(0, count);
    }
    bool ok = true;
    for (const SelectionItem& item : info->m_items)
    {
        if (job->m_stopper.IsStopRequested())
        {
            ok = false;
            break;
        }
        if (item.parentRow || item.path.empty())
            continue;
        if (progress)
            progress->SetText(item.path);
        if (IsUrlPath(item.path))
            FtpDeleteItem(ftp, item.attributes, info->m_pOwner, progress, &job->m_stopper,
                          item.path);
        else if (IsSmbPath(item.path))
            DeleteShareItem(item.path, (item.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                            info->m_pOwner, progress, &job->m_stopper);
        else
            DeleteItem(item.path, item.attributes, info->m_pOwner, progress, &job->m_stopper);
    }
    if (progress)
        info->m_nDeletedFiles = progress->GetSteps();
    job->m_bSuccess = ok && !job->m_stopper.IsStopSignalled();
    ftp.Release();
    ThreadInfo::NotifyFinished(job);
}

uint64_t StartDelete(CThreadsManager& jobs, CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                     HWND owner)
{
    auto* info = new CDeleteInfo;
    info->m_items = ResolveSelection(blocks, model);
    info->m_strLocation = GetModelLocation(model);
    info->m_pOwner = owner;
    info->m_params.m_nDepth = -1;
    info->m_params.m_bShowTotalProgress = jobs.GetStartSettings().bShowTotalProgress;
    return jobs.StartJob(threadDelete, info, true,
                         [info](ThreadInfo& job)
                         {
                             info->m_nJobId = job.m_nId;
                             info->CreateTaskDlg(&job.m_stopper);
                         });
}
