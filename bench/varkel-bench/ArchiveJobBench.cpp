// varkel-bench archivejob [--format F] [--level N] [--password P] [--he]
//                         [--volume SIZE] [--no-count] DIR NAME
// varkel-bench contentcopy [--buffer] FROM TO RESULT COPYOFF COPYCOUNT
//                          REPLOFF REPLCOUNT
//
// The panel's archive and content-copy jobs, headless, through the job
// registry. archivejob lists DIR as a panel does, selects every row but
// "..", and packs them into NAME (a bare name lands in DIR); --no-count
// skips the totals. contentcopy splices FROM's range over TO's range into
// RESULT (empty: over TO); --buffer refuses in-kernel copies. Messages and
// the time go to standard error.
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/ListingJob.h"
#include "filemanager/operations/ArchiveJob.h"
#include "filemanager/operations/ContentCopyJob.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"
#include "base/ErrorPrompt.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// A relative argument is joined to the current folder before canonicalizing, so that "." and ".."
// parts are resolved over the whole path. An empty argument yields the current folder, which is
// why callers with optional paths test for empty first.
WString AbsolutePath(const std::string& arg)
{
    WString path = Utf8ToWide(arg);
    if (path.empty() || path[0] != u'/')
        path = GetCurrentFolder() + path;
    CanonicalizePath(path);
    return path.empty() ? WString(u"/") : path;
}

// Succeeds only when the whole text is one number. Base 0 lets the prefix choose the radix: "10"
// is 10, "0x10" is 16 and "010" is 8. The value may be overwritten even when the result is false,
// so use it only after success.
bool ParseNumber(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a stale error would
    // reject a good number.
    errno = 0;
    value = std::strtoull(text.c_str(), &end, 0);
    // The end test refuses trailing text such as "12k". The minus test is needed because strtoull
    // accepts "-1" and wraps it to the largest 64-bit value.
    return errno == 0 && end && *end == '\0' && text[0] != '-';
}

// Every message is answered with OK whatever buttons it asked for, so a job cannot stall waiting
// for a user. The title and flags are dropped.
void InstallMessagePrinter()
{
    FileOperationSeams seams;
    seams.messageBox = [](const WString& text, const WString&, unsigned)
    {
        std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
        return IDOK;
    };
    SetFileOperationSeams(seams);
}

int ArchiveUsage()
{
    std::fprintf(stderr, "usage: varkel-bench archivejob [--format F] [--level N] [--password P] "
                         "[--he] [--volume SIZE] [--no-count] DIR NAME\n");
    return 2;
}

int ContentCopyUsage()
{
    std::fprintf(stderr, "usage: varkel-bench contentcopy [--buffer] FROM TO RESULT COPYOFF "
                         "COPYCOUNT REPLOFF REPLCOUNT\n");
    return 2;
}
} // namespace

// Returns 2 for bad arguments, 1 when listing or archiving fails, and 0 only when the job
// succeeded and names what it made.
int RunArchiveJob(const std::vector<std::string>& args)
{
    ArchiveOptions options;
    options.format = u"7z";
    bool count = true;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // A value option standing last has nothing to consume and falls through to the positional
        // arguments: "DIR NAME --level" leaves three of them and ends in the usage text.
        const bool more = i + 1 < args.size();
        if (args[i] == "--format" && more)
            options.format = Utf8ToWide(args[++i]);
        else if (args[i] == "--level" && more)
            options.level = std::atoi(args[++i].c_str());
        else if (args[i] == "--password" && more)
            options.password = Utf8ToWide(args[++i]);
        else if (args[i] == "--he")
            options.encryptNames = true;
        else if (args[i] == "--volume" && more)
        {
            // The index is advanced inside this condition, so the error message below prints the
            // value, not the option.
            if (!ParseVolumeText(Utf8ToWide(args[++i]), options.volumeSize))
            {
                std::fprintf(stderr, "not a volume size of at least 64K: %s\n", args[i].c_str());
                return 2;
            }
        }
        else if (args[i] == "--no-count")
            count = false;
        else
            rest.push_back(args[i]);
    }
    if (rest.size() != 2)
        return ArchiveUsage();
    options.archive = Utf8ToWide(rest[1]);

    CThreadsManager jobs;
    jobs.SetWorkerMain(threadArchive, ArchiveMain);
    // The flag is captured by value, so the callback does not depend on the local variable.
    jobs.SetSettingsSource(
        [count]
        {
            JobStartSettings settings;
            settings.bShowTotalProgress = count;
            return settings;
        });
    InstallMessagePrinter();

    // Declared before the model so that it is destroyed after it.
    std::unique_ptr<ResultStructure> result;
    CDataDisplay4Shell model{{}, {}};
    double listed = 0;
    if (!ListIntoModel(rest[0], false, result, model, listed))
        return 1;
    // Row 0 is the ".." row, so a count of 1 means an empty folder.
    if (model.GetItemCount() < 2)
    {
        std::fprintf(stderr, "%s lists nothing\n", rest[0].c_str());
        return 1;
    }
    // Starting at 1 leaves out row 0; with five items the block is {1, 5}.
    const SelectedBlocks blocks = {{1, model.GetItemCount()}};
    const auto work = std::chrono::steady_clock::now();
    const uint64_t id = StartArchive(jobs, model, blocks, options, nullptr);
    ThreadInfo* job = jobs.FindJob(id);
    if (job)
        job->WaitFinished(std::chrono::hours(24));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - work).count();
    // A missing job or start information of another type gives null, which counts as failure
    // below.
    auto* info = job ? dynamic_cast<CArchiveInfo*>(job->m_pThreadStartInfo) : nullptr;
    const bool ok = job && job->m_bSuccess && info && !info->m_strMade.empty();
    // The path is printed whenever one was made, even if the success flag is off; the exit status
    // needs both.
    if (info && !info->m_strMade.empty())
        std::printf("%s\n", WideToUtf8(info->m_strMade).c_str());
    std::fprintf(stderr, "archivejob: listing %.3f s, archive %.3f s\n", listed, seconds);
    // Comes after the last use of job and info, which may not outlive this call.
    jobs.FreeFinishedThreads();
    SetFileOperationSeams(FileOperationSeams());
    return ok ? 0 : 1;
}

int RunContentCopy(const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    bool buffer = false;
    for (const std::string& arg : args)
    {
        if (arg == "--buffer")
            buffer = true;
        else
            rest.push_back(arg);
    }
    if (rest.size() != 7)
        return ContentCopyUsage();
    ContentCopyRequest request;
    // Empty paths stay empty here, since AbsolutePath would turn them into the current folder and
    // an empty RESULT has its own meaning.
    request.from = rest[0].empty() ? WString() : AbsolutePath(rest[0]);
    request.to = rest[1].empty() ? WString() : AbsolutePath(rest[1]);
    request.result = rest[2].empty() ? WString() : AbsolutePath(rest[2]);
    if (!ParseNumber(rest[3], request.copyOffset) || !ParseNumber(rest[4], request.copyCount) ||
        !ParseNumber(rest[5], request.replaceOffset) || !ParseNumber(rest[6], request.replaceCount))
        return ContentCopyUsage();
    // Set in both cases and before the job starts, so the worker sees the chosen mode.
    SetContentCopyInKernel(!buffer);
    CThreadsManager jobs;
    jobs.SetWorkerMain(threadContentCopy, ContentCopyMain);
    InstallMessagePrinter();
    const auto start = std::chrono::steady_clock::now();
    const uint64_t id = StartContentCopy(jobs, request);
    ThreadInfo* job = jobs.FindJob(id);
    if (job)
        job->WaitFinished(std::chrono::hours(24));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A job that cannot be found counts as failed.
    const bool ok = job && job->m_bSuccess;
    std::fprintf(stderr, "contentcopy: %.3f s\n", seconds);
    jobs.FreeFinishedThreads();
    SetFileOperationSeams(FileOperationSeams());
    return ok ? 0 : 1;
}
