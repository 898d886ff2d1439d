// varkel-bench fileop copy|move [--answer skip|overwrite|append|newer]
//                   [--no-count] [--priority LEVEL] TARGET PATH...
// varkel-bench fileop delete [--no-count] [--priority LEVEL] PATH...
//
// Runs the file manager's commands headless, as a panel gives them: the
// paths' folder is listed by a folder-display job into a panel's model,
// the paths' rows are selected, and the copy, move or delete command runs
// its rules (a move within one file system renames at once), the starter
// and the job to its end. The paths must lie in one folder. The delete
// question is answered Yes; existing targets get --answer (default: ask,
// which headless means skip). --no-count skips the count before the work.
// --priority gives the job the level the window's slider sets (0 idle ..
// 3 normal .. 5 highest; without it the default, below normal), so that it
// can be measured against a tool that runs at normal priority.
// The counts go to standard output with a line for each item the job did
// not copy (the exit status is then 1), the time and the job's messages to
// standard error.
#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "filemanager/operations/CopyJob.h"
#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/PanelCommands.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/walk/SpiderProcessorFactory.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace
{
int FileOpUsage()
{
    std::fprintf(stderr,
                 "usage: varkel-bench fileop copy|move [--answer skip|overwrite|append|newer] "
                 "[--no-count] [--priority 0-5] TARGET PATH...\n"
                 "       varkel-bench fileop delete [--no-count] [--priority 0-5] PATH...\n");
    return 2;
}

WString FileOpAbsolute(const std::string& arg)
{
    WString path = Utf8ToWide(arg);
    if (path.empty() || path[0] != u'/')
        path = GetCurrentFolder() + path;
    CanonicalizePath(path);
    return path.empty() ? WString(u"/") : path;
}

bool FileOpParseAnswer(const std::string& text, int32_t& answer)
{
    const struct
    {
        const char* name;
        int32_t value;
    } answers[] = {{"overwrite", 1}, {"skip", 2}, {"append", 3}, {"newer", 4}};
    for (const auto& a : answers)
        if (text == a.name)
        {
            answer = a.value;
            return true;
        }
    return false;
}
} // namespace

int RunFileOp(const std::vector<std::string>& args)
{
    if (args.empty())
        return FileOpUsage();
    const std::string op = args[0];
    if (op != "copy" && op != "move" && op != "delete")
        return FileOpUsage();
    bool count = true;
    int32_t answer = 0;
    int priority = -1;
    std::vector<std::string> rest;
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--no-count")
            count = false;
        else if (args[i] == "--priority" && i + 1 < args.size())
        {
            const std::string& level = args[++i];
            if (level.size() != 1 || level[0] < '0' || level[0] > '5')
                return FileOpUsage();
            priority = level[0] - '0';
        }
        else if (args[i] == "--answer" && i + 1 < args.size() && op != "delete")
        {
            if (!FileOpParseAnswer(args[++i], answer))
                return FileOpUsage();
        }
        else
            rest.push_back(args[i]);
    }
    const size_t first = op == "delete" ? 0 : 1;
    if (rest.size() < first + 1)
        return FileOpUsage();
    std::vector<WString> paths;
    for (size_t i = first; i < rest.size(); ++i)
        paths.push_back(FileOpAbsolute(rest[i]));
    const WString folder = GetPathFolder(paths[0]);
    for (const WString& path : paths)
        if (GetPathFolder(path) != folder || !PathExists(path))
        {
            std::fprintf(stderr, "not an item of %s: %s\n", WideToUtf8(folder).c_str(),
                         WideToUtf8(path).c_str());
            return 2;
        }

    RegisterEngine();
    // The jobs' workers find their walker where start-up puts it.
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    CThreadsManager jobs;
    jobs.SetWorkerMain(threadCopy, SearcherMain);
    jobs.SetWorkerMain(threadDelete, DeleteMain);
    if (priority >= 0)
        jobs.SetPriorityLevel(priority);
    jobs.SetSettingsSource(
        [count]
        {
            JobStartSettings settings;
            settings.bShowTotalProgress = count;
            return settings;
        });

    const auto start = std::chrono::steady_clock::now();
    // The panel's listing.
    ThreadInfo listing(0, threadDisplayFolder);
    ISearchParams& p = listing.m_params;
    p.m_nDepth = 1;
    // One reading thread: the rows are those of the panel's listing, whose
    // start of a worker on every core is paid before any command is given
    // and is no part of the command's cost.
    p.m_nReadThreads = 1;
    p.bUseEnum = true;
    p.m_bSortResults = true;
    p.m_bRemapIds = true;
    p.m_bIterativeWalk = true;
    p.m_vecPaths = {folder};
    SearcherMain(&listing);
    std::unique_ptr<ResultStructure> result(listing.ReleaseJobResult());
    if (!result)
    {
        std::fprintf(stderr, "cannot list %s\n", WideToUtf8(folder).c_str());
        return 1;
    }
    CDataDisplay4Shell model{{}, {}};
    model.m_nHeadRows = 1;
    model.SetResultStructure(result.get());
    const std::set<WString> wanted(paths.begin(), paths.end());
    SelectedBlocks blocks;
    for (uint32_t row = 1; row < model.GetItemCount(); ++row)
    {
        if (!wanted.count(model.GetItemPath(model.GetItemIndex(row))))
            continue;
        if (!blocks.empty() && blocks.back().nIndexEnd == row)
            blocks.back().nIndexEnd = row + 1;
        else
            blocks.push_back({row, row + 1});
    }
    if (blocks.empty())
    {
        std::fprintf(stderr, "none of the paths is listed in %s (%u rows)\n",
                     WideToUtf8(folder).c_str(), model.GetItemCount());
        if (model.GetItemCount() > 1)
            std::fprintf(stderr, "first row: %s\n",
                         WideToUtf8(model.GetItemPath(model.GetItemIndex(1))).c_str());
        return 1;
    }
    const double listed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    FileOperationSeams seams;
    const WString target = op == "delete" ? WString() : FileOpAbsolute(rest[0]);
    seams.messageBox = [](const WString& text, const WString&, unsigned type)
    {
        if ((type & MB_TYPEMASK) == MB_YESNO)
            return IDYES;
        std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
        return IDOK;
    };
    seams.askDestination = [&](bool, const WString&, CopyDestination& destination)
    {
        destination.text = target;
        destination.existing = answer;
        return true;
    };
    SetFileOperationSeams(seams);

    PrintingErrorPrompt prompt;
    ScopedErrorPrompt printed(&prompt);
    PanelCommandContext context;
    context.model = &model;
    context.selected = blocks;
    context.focused = blocks.empty() ? -1 : int32_t(blocks[0].nIndexBegin);
    context.opposite = target;
    context.jobs = &jobs;
    const auto work = std::chrono::steady_clock::now();
    const PanelCommandResult done = op == "delete"
                                        ? RunDeleteCommand(context, false)
                                        : RunCopyMoveCommand(context, op == "copy", false);
    ThreadInfo* job = done.jobId == PanelCommandResult::kNoJob ? nullptr : jobs.FindJob(done.jobId);
    if (job)
        job->WaitFinished(std::chrono::hours(24));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - work).count();
    // A failure the job or the rename gave up on is the run's failure too.
    bool ok = job ? job->m_bSuccess : done.jobId == PanelCommandResult::kNoJob;
    ok = ok && done.failed == 0;
    if (auto* info = job ? dynamic_cast<CCopyInfo*>(job->m_pThreadStartInfo) : nullptr)
    {
        std::printf("%s %llu files, %llu bytes", op == "copy" ? "copied" : "moved",
                    static_cast<unsigned long long>(info->m_nCopiedFiles),
                    static_cast<unsigned long long>(info->m_nCopiedBytes));
        if (info->m_nFailures > 0)
            std::printf("; %llu items not %s", static_cast<unsigned long long>(info->m_nFailures),
                        op == "copy" ? "copied" : "moved");
        std::printf("\n");
        // Each item not done, also those of a job that stopped on an error
        // (which shows no end message).
        for (const WString& failure : info->m_vecFailures)
            std::printf("%s\n", WideToUtf8(failure).c_str());
        ok = ok && info->m_nFailures == 0;
    }
    else if (auto* info = job ? dynamic_cast<CDeleteInfo*>(job->m_pThreadStartInfo) : nullptr)
        std::printf("deleted %llu files\n", static_cast<unsigned long long>(info->m_nDeletedFiles));
    else if (done.failed > 0)
        std::printf("%u items stay where they were: their rename failed\n", done.failed);
    else
        std::printf("%s at once, no job\n", op == "move" ? "renamed" : "nothing");
    std::fprintf(stderr, "fileop: listing %.3f s, %s %.3f s\n", listed, op.c_str(), seconds);
    // The flushes before a replacement takes an old file's place and before
    // a move removes its sources.
    if (auto* info = job ? dynamic_cast<CCopyInfo*>(job->m_pThreadStartInfo) : nullptr)
        std::fprintf(stderr, "fileop: of which flushes %.3f s\n",
                     double(info->m_nFlushMicros) / 1e6);
    jobs.FreeFinishedThreads();
    SetFileOperationSeams(FileOperationSeams());
    return ok ? 0 : 1;
}
