/*
 * Builds one file from up to three pieces: the start of the To file, a range of the From file, and
 * the rest of the To file after the replaced range. The pieces go in that order into a temporary
 * file beside the target, which is renamed into place only once whole, so a failed copy leaves the
 * target as it was. Without a result path the To file itself is replaced. The request crosses to
 * the job thread as three paths and eight 32-bit numbers, and is put together again there.
 */
#include "filemanager/operations/ContentCopyJob.h"

#include "app/core/AppStringTable.h"
#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/HandleCalls.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One mebibyte for each read and write of the fallback copy, allocated only when a range first
// needs it.
constexpr size_t kBufferSize = 1 << 20;
// In-kernel copies go in larger steps; the stop flag is read between them.
constexpr uint64_t kKernelStep = uint64_t(64) << 20;
const WChar kCaption[] = u"File content copy";

// Relaxed order is enough because no other data depends on this flag. Each range reads it once at
// its start, so a change takes effect from the next range.
std::atomic<bool> g_inKernel{true};

// Keeps a huge count meaning "to the end". With offset 10 and count UINT64_MAX a plain sum would
// wrap to 9 and the tail would be copied from byte 9; the capped sum lies past any file, so the
// tail is empty.
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// One open file of the job.
struct JobFile
{
    FileHandle fd;
    uint64_t size = 0;
};

// Size and handle come from the same open file, so they agree even if the path is given to another
// file afterwards. errno is saved before the message is built, because building strings may change
// it.
bool OpenSource(const WString& path, JobFile& file, WString& error)
{
    // Never blocks on a FIFO or a device: those are refused.
    file.fd = FileHandle(OpenFileForRead(NativePath(path), true));
    FileStatus status;
    if (!file.fd.IsValid() || !GetOpenFileStatus(file.fd.Get(), status))
    {
        const int code = errno;
        error = u"The file cannot be opened:\n" + path + u"\n" + GetSystemErrorText(code);
        return false;
    }
    file.size = status.size;
    return true;
}

// Appends ranges to one output file. m_written is the output position and carries on from one
// CopyRange to the next, so the order of the calls is the order of the bytes in the result. It
// borrows the output descriptor and does not close it.
class Splicer
{
public:
    Splicer(int out, IStopEnum* stop, IOperationProgress* progress)
        : m_out(out), m_stop(stop), m_progress(progress)
    {
    }

    // Copies count bytes of `from` at offset to the end of the result.
    // Fewer bytes than asked (the file shrank) is a failure too.
    bool CopyRange(int from, uint64_t offset, uint64_t count, const WString& name, WString& error)
    {
        // Progress restarts for each range, so the bar runs once per piece and not once for the
        // whole file.
        if (m_progress)
        {
            m_progress->SetRange(0, count);
            m_progress->SetDone(0);
        }
        uint64_t done = 0;
        bool kernel = g_inKernel.load(std::memory_order_relaxed);
        // A count of 0 never enters the loop, which is why the caller may pass the descriptor of a
        // file that was not opened, as long as its count is 0.
        while (done < count)
        {
            if (IsStopRequested(m_stop))
            {
                error = u"The content copy was stopped.";
                return false;
            }
            int64_t n = -1;
            if (kernel)
            {
                const uint64_t step = std::min(count - done, kKernelStep);
                // Both offsets are given explicitly, so no shared file position is involved and
                // the To file can serve the head and the tail through one descriptor.
                n = CopyFileRangeAt(from, offset + done, m_out, m_written, step);
                // These codes mean that this pair of files cannot be copied in the kernel, not
                // that the data is bad. Neither done nor m_written has moved, so the buffer
                // resumes at the same byte. The choice is local: the next range tries the kernel
                // again, since it may read from another file system.
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                              errno == EOPNOTSUPP))
                {
                    // The file systems refuse: the buffer from here on.
                    kernel = false;
                    continue;
                }
                if (n < 0)
                    return Fail(u"The file cannot be copied", name, errno, error);
            }
            else
            {
                if (!m_buffer)
                    m_buffer.reset(new char[kBufferSize]);
                const size_t step = size_t(std::min<uint64_t>(count - done, kBufferSize));
                n = ReadAt(from, m_buffer.get(), step, offset + done);
                if (n < 0)
                    return Fail(u"The file cannot be read", name, errno, error);
                if (n > 0 && WriteAt(m_out, m_buffer.get(), size_t(n), m_written) != n)
                    return Fail(u"The result cannot be written", m_resultName, errno, error);
            }
            // End of file before count bytes were copied. Without this check the loop would spin
            // forever, as done would stop growing.
            if (n == 0)
            {
                error = u"The file became shorter while it was copied:\n" + name;
                return false;
            }
            // A call may copy less than the step; only the bytes really moved are counted, and the
            // loop asks for the rest.
            done += uint64_t(n);
            m_written += uint64_t(n);
            if (m_progress)
                m_progress->SetDone(done);
        }
        return true;
    }

    WString m_resultName;

private:
    static bool Fail(const WChar* what, const WString& name, int code, WString& error)
    {
        error = WString(what) + u":\n" + name + u"\n" + GetSystemErrorText(code);
        return false;
    }

    int m_out;
    IStopEnum* m_stop;
    IOperationProgress* m_progress;
    uint64_t m_written = 0;
    std::unique_ptr<char[]> m_buffer;
};

// The path a replace acts on: a To file that is a link is followed to the
// file it names, so the link stays and its file gets the new bytes.
WString ResolveReplacedFile(const WString& to)
{
    FileStatus status;
    if (!GetFileStatus(NativePath(to), status, false) || !status.IsLink())
        return to;
    // A link that leads nowhere has no real path, so the link's own path is returned. realpath
    // allocates the string with malloc, hence the free.
    char* real = ::realpath(NativePath(to).c_str(), nullptr);
    if (!real)
        return to;
    WString path = Utf8ToWide(real);
    std::free(real);
    return path;
}

WString Table(const WChar* key, const WChar* text)
{
    return CAppStringTable::GetInstance().GetStringDef(key, text);
}
} // namespace

// Each 64-bit value takes two slots, the low half first: a copyOffset of 0x100000002 gives
// options[0] = 2 and options[1] = 1. UnpackContentCopy must keep the same order of values and
// halves.
void PackContentCopyOptions(const ContentCopyRequest& request, uint32_t (&options)[8])
{
    const uint64_t values[4] = {request.copyOffset, request.copyCount, request.replaceOffset,
                                request.replaceCount};
    for (int i = 0; i < 4; ++i)
    {
        options[2 * i] = uint32_t(values[i]);
        options[2 * i + 1] = uint32_t(values[i] >> 32);
    }
}

ContentCopyRequest UnpackContentCopy(const IContentCopy& info)
{
    ContentCopyRequest request;
    request.from = info.m_strFirstSource;
    request.to = info.m_strSecondSource;
    request.result = info.m_strTarget;
    uint64_t values[4];
    // Both halves are widened before the shift; shifting a 32-bit value by 32 would be undefined.
    for (int i = 0; i < 4; ++i)
        values[i] = uint64_t(info.m_nOptions[2 * i]) | (uint64_t(info.m_nOptions[2 * i + 1]) << 32);
    request.copyOffset = values[0];
    request.copyCount = values[1];
    request.replaceOffset = values[2];
    request.replaceCount = values[3];
    return request;
}

void SetContentCopyInKernel(bool allowed)
{
    g_inKernel.store(allowed, std::memory_order_relaxed);
}

// Sources are opened before the temporary file is made, so an unreadable source leaves nothing to
// clean up. From the creation of the temporary file to its rename, every failure has to go through
// removeTemporary.
bool RunContentCopy(const ContentCopyRequest& request, WString& error, IStopEnum* stop,
                    IOperationProgress* progress)
{
    error.clear();
    // A missing result path selects replace mode, but only with a To file. With neither, target
    // stays empty and the call fails below.
    const bool replace = request.result.empty() && !request.to.empty();
    const WString replaced = replace ? ResolveReplacedFile(request.to) : WString();
    const WString target = replace ? replaced : request.result;
    // What stands in the result's place until it is whole: a hidden
    // temporary name beside it.
    WString resultPath = replace ? replaced : request.result;
    if (target.empty())
    {
        error = u"No result file was given.";
        return false;
    }
    FileStatus existing;
    // An early answer before any bytes are copied. It cannot be the only check, as the file may
    // appear during the copy; the rename checks again.
    if (!replace && GetFileStatus(NativePath(target), existing, false))
    {
        error = u"The result file already exists:\n" + target;
        return false;
    }
    const std::string native = NativePath(target);
    const size_t slash = native.rfind('/');
    const std::string name = native.substr(slash == std::string::npos ? 0 : slash + 1);
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" uses ".". The folder
    // stays open, so creating, renaming and removing the temporary file all happen in the same
    // folder even if its path changes meanwhile.
    FileHandle folder(OpenFolder(slash == std::string::npos ? std::string(".")
                                 : slash == 0              ? std::string("/")
                                                           : native.substr(0, slash)));
    if (!folder.IsValid() || name.empty())
    {
        // A path ending in a slash leaves no name. No system call failed then, so errno says
        // nothing and EISDIR is supplied.
        const int code = name.empty() ? EISDIR : errno;
        error = u"The result file cannot be created:\n" + target + u"\n" + GetSystemErrorText(code);
        return false;
    }
    // Temporary files a job that died left behind are in nobody's way.
    std::string tempName;
    RemoveStaleTemporariesOf(folder.Get(), name);

    JobFile to, from;
    if (!request.to.empty() && !OpenSource(request.to, to, error))
        return false;
    if (!request.from.empty() && !OpenSource(request.from, from, error))
        return false;

    // Replace mode: the new file takes the replaced file's permission bits.
    uint32_t permissions = 0666;
    if (replace)
    {
        // Asked of the open descriptor, so the bits belong to the file whose bytes are copied. The
        // mask drops the file type and keeps the permission, set-id and sticky bits.
        FileStatus status;
        if (GetOpenFileStatus(to.fd.Get(), status))
            permissions = status.mode & 07777;
    }
    FileHandle out(CreateTempFileInFolder(folder.Get(), name, 0600, tempName));
    if (!out.IsValid())
    {
        const int code = errno;
        error =
            u"The result file cannot be created:\n" + resultPath + u"\n" + GetSystemErrorText(code);
        return false;
    }
    // For a bare name slash is npos, and npos + 1 wraps to 0, so the folder part is empty and the
    // path is just the temporary name.
    resultPath = Utf8ToWide(native.substr(0, slash + 1) + tempName);
    Splicer splicer(out.Get(), stop, progress);
    splicer.m_resultName = resultPath;
    // Valid only until the rename succeeds; after that tempName no longer names the file.
    const auto removeTemporary = [&]
    {
        out.Reset();
        RemoveFile(PathRef(folder.Get(), tempName));
    };

    // What each phase must move, from the sizes at the start: a file that
    // changes under the job fails it rather than give a wrong splice.
    const uint64_t head = to.fd.IsValid() ? std::min(request.replaceOffset, to.size) : 0;
    // With a To file of 100 bytes, replaceOffset 10, replaceCount 20, and a From file of 50 bytes,
    // copyOffset 40, copyCount 100: head is 10, middle is cut to 10, the tail starts at 30 and has
    // 70, and the result has 90 bytes. A replaceOffset past the end keeps all of the To file and
    // appends the middle without padding.
    uint64_t middle = 0;
    if (from.fd.IsValid() && request.copyOffset < from.size)
        middle = std::min(request.copyCount, from.size - request.copyOffset);
    const uint64_t tailStart = SaturatingAdd(request.replaceOffset, request.replaceCount);
    const uint64_t tail = to.fd.IsValid() && tailStart < to.size ? to.size - tailStart : 0;

    // The short circuit keeps the first error text and stops further copying.
    bool ok = splicer.CopyRange(to.fd.Get(), 0, head, request.to, error) &&
              splicer.CopyRange(from.fd.Get(), request.copyOffset, middle, request.from, error) &&
              splicer.CopyRange(to.fd.Get(), tailStart, tail, request.to, error);
    if (ok && replace)
    {
        // The bytes are on the disk before the new file takes the old one's
        // place, and the place is taken with the old one's permission bits.
        if (::fchmod(out.Get(), permissions) != 0 || !SyncFileData(out.Get()))
        {
            const int code = errno;
            error =
                u"The result cannot be written:\n" + resultPath + u"\n" + GetSystemErrorText(code);
            ok = false;
        }
    }
    if (!ok)
    {
        removeTemporary();
        return false;
    }
    // Renamed while still open: its lock tells other runs it is no leftover.
    for (;;)
    {
        if (RenameInFolder(folder.Get(), tempName, name, replace))
            break;
        const int code = errno;
        // Reached when something took the result's name after the early check; it is not
        // overwritten.
        if (code == EEXIST)
        {
            removeTemporary();
            error = u"The result file already exists:\n" + target;
            return false;
        }
        // Only a replace asks the user, and Retry repeats just the rename, because the finished
        // temporary file is still there. A new file fails at once.
        if (!replace || AskApiErrorAction(u"MoveFile", code, replaced, nullptr,
                                          MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
        {
            removeTemporary();
            error = (replace ? u"The file cannot be replaced:\n"
                             : u"The result file cannot be created:\n") +
                    target + u"\n" + GetSystemErrorText(code);
            return false;
        }
    }
    // Release gives up ownership so the handle does not close the descriptor a second time. The
    // result of the close matters because some file systems, NFS among them, report a failed write
    // only here.
    if (!CloseFileChecked(out.Release()))
    {
        const int code = errno;
        error = u"The result cannot be written:\n" + target + u"\n" + GetSystemErrorText(code);
        return false;
    }
    // The new name reaches the disk as well as the bytes behind it.
    if (replace && !SyncFolder(folder.Get()))
        LogLine(u"The folder of " + target + u" could not be flushed", LOG_ERROR);
    return true;
}

// Once there is a job, each way out calls NotifyFinished, even when the start info has the wrong
// type. m_bSuccess is set before that call, so whoever is notified finds the outcome.
void ContentCopyMain(ThreadInfo* job)
{
    if (!job)
    {
        VARKEL_ASSERT(job != nullptr && "pParam");
        return;
    }
    auto* info = dynamic_cast<IContentCopy*>(job->m_pThreadStartInfo);
    if (!info)
    {
        VARKEL_ASSERT(info != nullptr && "pThreadStartInfo");
        ThreadInfo::NotifyFinished(job);
        return;
    }
    info->m_nItemCount = 0;
    info->m_nTotalSize = 0;
    WString error;
    IOperationProgress& monitor = GetProgressMonitor(&IndexProgressMonitor::GetInstance());
    const bool ok = RunContentCopy(UnpackContentCopy(*info), error, &job->m_stopper, &monitor);
    job->m_bSuccess = ok;
    // A stop also makes RunContentCopy fail, but the user asked for it, so it is neither logged
    // nor shown.
    if (!ok && !job->m_stopper.IsStopSignalled())
    {
        LogLine(WString(kCaption) + u": " + error, LOG_ERROR);
        ShowOperationMessage(error, kCaption, MB_OK | MB_ICONERROR);
    }
    ThreadInfo::NotifyFinished(job);
}

uint64_t StartContentCopy(CThreadsManager& jobs, const ContentCopyRequest& request)
{
    uint32_t options[8];
    PackContentCopyOptions(request, options);
    return jobs.StartContentCopy(request.from, request.to, request.result, options);
}

void ApplyContentCopyDialogRules(const WString& fromFolder, const WString& toFolder,
                                 bool resultChecked, ContentCopyRequest& request)
{
    auto inside = [](const WString& folder, const WString& name)
    {
        WString path = folder;
        AddBackslashIfMissing(path);
        return path + name;
    };
    if (!request.from.empty() && !PathFileExistsLong(request.from))
        request.from = inside(fromFolder, request.from);
    if (!request.to.empty() && !PathFileExistsLong(request.to))
        request.to = inside(toFolder, request.to);
    // Clearing the path is what later selects replace mode, so an unticked result box means the To
    // file is overwritten. A bare result name such as "c.bin" with toFolder "/data" becomes
    // "/data/c.bin"; one containing a slash stays as typed.
    if (!resultChecked)
        request.result.clear();
    else if (!request.result.empty() && request.result.find(u'/') == WString::npos)
        request.result = inside(toFolder, request.result);
}

// Run this after ApplyContentCopyDialogRules, or bare names are looked up without their folder. An
// empty answer means no objection, and empty paths pass; a request without any target is refused
// by RunContentCopy.
WString CheckContentCopyPaths(const ContentCopyRequest& request)
{
    auto isFolder = [](const WString& path)
    {
        WIN32_FIND_DATAW data{};
        return !path.empty() && GetFindData(path, data) &&
               (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    auto exists = [](const WString& path)
    {
        WIN32_FIND_DATAW data{};
        return !path.empty() && GetFindData(path, data);
    };
    if (isFolder(request.from))
        return Table(u"IDS_COPY_FROM_FILE_IS_DIRECTORY",
                     u"Copy from file is directory. Should be file name:") +
               u"\n" + request.from;
    if (isFolder(request.to))
        return Table(u"IDS_COPY_TO_FILE_IS_DIRECTORY",
                     u"Copy to file is directory. Should be file name:") +
               u"\n" + request.to;
    // Tested before the plain existence check, which a folder would also meet, so that a folder
    // gets its own message.
    if (isFolder(request.result))
        return Table(u"IDS_COPY_TO_RES_FILE_IS_DIRECTORY",
                     u"Copy to result file is existing directory. Should be non existing file "
                     u"name:") +
               u"\n" + request.result;
    if (exists(request.result))
        return Table(u"IDS_COPY_TO_RES_FILE_EXIST",
                     u"Copy to result file is existing file. Should be non existing file name:") +
               u"\n" + request.result;
    return WString();
}
