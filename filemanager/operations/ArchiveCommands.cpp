/*
 * Carries two panel commands from the current rows to a started job. Each command checks its
 * context, works out what to propose, asks through an installed callback and starts the job only
 * on a yes. Any earlier way out returns the default result, which starts nothing. The callbacks
 * sit in one shared structure behind a mutex.
 */
#include "filemanager/operations/ArchiveCommands.h"

#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/WinFileConstants.h"

#include <mutex>

namespace
{
std::mutex g_seamsLock;
ArchiveCommandSeams g_seams;
} // namespace

void SetArchiveCommandSeams(const ArchiveCommandSeams& seams)
{
    std::lock_guard lock(g_seamsLock);
    g_seams = seams;
}

ArchiveCommandSeams GetArchiveCommandSeams()
{
    std::lock_guard lock(g_seamsLock);
    // Returns a copy, so the lock is released before a caller opens a dialog through it.
    return g_seams;
}

PanelCommandResult RunCreateArchiveCommand(const PanelCommandContext& context)
{
    PanelCommandResult result;
    if (!context.model)
        return result;
    const SelectedBlocks blocks = PickBlocks(context.selected, context.focused, false);
    if (blocks.empty())
        return result;
    const auto ask = GetArchiveCommandSeams().askArchive;
    ArchiveOptions options;
    if (!ask || !ask(MakeDefaultArchiveName(blocks, *context.model), options))
        return result;
    // The context may bring its own job manager; without one the shared instance is used.
    CThreadsManager& jobs = context.jobs ? *context.jobs : CThreadsManager::GetInstance();
    result.jobId = StartArchive(jobs, *context.model, blocks, options, context.owner);
    result.clearSelection = true;
    return result;
}

PanelCommandResult RunContentCopyCommand(const PanelCommandContext& context)
{
    PanelCommandResult result;
    CDataDisplay4Shell* model = context.model;
    // The negative test must come before the cast, which would turn -1 into a huge row number.
    if (!model || context.focused < 0 || uint32_t(context.focused) >= model->GetItemCount())
    {
        VARKEL_ASSERT(model != nullptr && "m_pDataDisplay");
        return result;
    }
    const uint32_t row = uint32_t(context.focused);
    const bool parentRow = row == 0 && model->m_nHeadRows > 0;
    WString name, folder;
    if (!parentRow)
    {
        const uint32_t position = model->GetItemIndex(row);
        name = model->GetItemName(position);
        const WString path = model->GetItemPath(position);
        // Cuts the name off the end of the path: "/home/u/a.txt" without "a.txt" leaves
        // "/home/u/", then "/home/u". A bare "/" is kept by the size test below.
        folder = path.size() >= name.size() ? path.substr(0, path.size() - name.size()) : WString();
        if (folder.size() > 1)
            RemoveTrailingSeparators(folder);
    }
    // A folder gives no From file; its name is not offered.
    if (GetRowAttributes(*model, row) & FILE_ATTRIBUTE_DIRECTORY)
        name.clear();
    // With no opposite folder, the source's own folder is proposed as the target.
    const WString target = context.opposite.empty() ? folder : context.opposite;

    const auto ask = GetArchiveCommandSeams().askContentCopy;
    ContentCopyRequest request;
    request.from = name;
    if (!ask || !ask(folder, target, request))
        return result;
    // Checked after the dialog, because the paths in the request may have been changed there.
    const WString refused = CheckContentCopyPaths(request);
    if (!refused.empty())
    {
        ShowOperationMessage(refused, u"Varkel", MB_OK | MB_ICONWARNING);
        return result;
    }
    CThreadsManager& jobs = context.jobs ? *context.jobs : CThreadsManager::GetInstance();
    result.jobId = StartContentCopy(jobs, request);
    return result;
}
