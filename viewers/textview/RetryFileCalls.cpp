/*
 * Runs file operations in a loop that asks the user after a failure and tries again on Retry. The
 * wrappers hand their work as a lambda to Repeat, which learns the reason of a failure through
 * errno alone, so a lambda must leave errno holding the code the user should see. Closing is the
 * exception and gets one attempt. Reads and writes share the file's own position, which is put
 * back before a new attempt. Replacing a file relies on order: write the temporary, flush it,
 * close it, then rename it over the target.
 */
#include "viewers/textview/RetryFileCalls.h"

#include "base/ErrorTexts.h"
#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/HandleCalls.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"

#include <cerrno>

namespace
{
constexpr UINT kRetryCancel = MB_RETRYCANCEL | MB_ICONERROR;

// Runs the call until it succeeds or the user answers other than Retry;
// `answer` gets that answer (IDCANCEL when no box was shown).
template <class Call>
bool Repeat(const WChar* name, const WString& path, HWND owner, UINT type, Call call, int& answer,
            const WString& target = WString())
{
    for (;;)
    {
        // Cleared before each attempt, so a code left by an earlier call or by the prompt can't be
        // taken for the reason of this failure.
        errno = 0;
        if (call())
            return true;
        const int code = errno;
        // Without a code there is nothing to show, so the loop ends as if the user had cancelled.
        // On success `answer` is left untouched.
        if (code == 0)
        {
            answer = IDCANCEL;
            return false;
        }
        answer = AskApiErrorAction(name, code, path, owner, type, target);
        if (answer != IDRETRY)
            return false;
    }
}

// For callers that need only success or failure: it offers Retry and Cancel and drops the answer.
template <class Call>
bool Repeat(const WChar* name, const WString& path, HWND owner, Call call,
            const WString& target = WString())
{
    int answer = 0;
    return Repeat(name, path, owner, kRetryCancel, call, answer, target);
}

// Splits at the last slash: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a bare "b"
// gives "." and "b", so the folder can be opened in each case.
void SplitNative(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    // (assign with a count: g++ 12 warns falsely on assigning a literal here)
    if (slash == std::string::npos)
    {
        folder.assign(1, '.');
        name = path;
        return;
    }
    folder = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
    name = path.substr(slash + 1);
}
} // namespace

HANDLE RetryCreateFile(const WString& path, HWND owner, DWORD access, DWORD shareMode,
                       DWORD creationDisposition, DWORD flagsAndAttributes)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    // The result of Repeat can be ignored because the handle itself tells: it is
    // INVALID_HANDLE_VALUE unless an attempt succeeded.
    Repeat(u"CreateFile", path, owner,
           [&]
           {
               file = CreateFileLongPath(path, access, shareMode, nullptr, creationDisposition,
                                         flagsAndAttributes);
               if (file != INVALID_HANDLE_VALUE)
                   return true;
               // A volume is opened the way a file is; only regular files get past
               // CreateFileLongPath, which refuses the other kinds with EINVAL.
               if (errno == EINVAL && access == GENERIC_READ &&
                   creationDisposition == OPEN_EXISTING)
               {
                   file = OpenBlockDeviceForRead(NativePath(path));
                   if (file != INVALID_HANDLE_VALUE)
                       return true;
                   // "Not a block device" would mislead for a path such as a folder, so the first
                   // refusal's EINVAL is what the user sees.
                   if (errno == ENOTBLK)
                       errno = EINVAL;
               }
               return false;
           });
    return file;
}

HANDLE RetryCreateTempFile(const WString& path, HWND owner, WString& temporary)
{
    std::string folder, name;
    SplitNative(NativePath(path), folder, name);
    HANDLE file = INVALID_HANDLE_VALUE;
    Repeat(u"CreateFile", path, owner,
           [&]
           {
               // The folder is opened anew in each attempt, so Retry can succeed once the user has
               // made it available.
               FileHandle dir(OpenFolder(folder));
               std::string tempName;
               // What a save that died left beside the file goes first.
               if (dir.IsValid())
                   RemoveStaleTemporariesOf(dir.Get(), name);
               if (!dir.IsValid() ||
                   (file = CreateTempFileInFolder(dir.Get(), name, 0600, tempName)) < 0)
                   return false;
               // The root already ends in a slash: "/" and "x" give "/x", not "//x". `temporary`
               // is set only on success.
               temporary = Utf8ToWide((folder == "/" ? folder : folder + "/") + tempName);
               return true;
           });
    return file;
}

bool RetryWriteFile(const WString& path, HANDLE file, HWND owner, const void* bytes, size_t count)
{
    // A write that fails midway has moved the position: Retry writes the
    // same bytes at the same place again.
    uint64_t start = 0;
    const bool knowStart = GetFilePosition(file, start);
    return Repeat(u"WriteFile", path, owner,
                  [&]
                  {
                      // A short count is a failure too, though a box appears only if errno was
                      // set.
                      if (WriteAtPosition(file, bytes, count) == int64_t(count))
                          return true;
                      // Moving the position may overwrite errno, so the write's own code is kept
                      // across it.
                      const int error = errno;
                      if (knowStart)
                          SetFilePosition(file, start);
                      errno = error;
                      return false;
                  });
}

bool RetryReadFile(const WString& path, HANDLE file, HWND owner, void* buffer, size_t count,
                   size_t* read)
{
    uint64_t start = 0;
    const bool knowStart = GetFilePosition(file, start);
    // Two kinds of retry are nested here: Repeat handles reads that fail with an error, the outer
    // loop handles reads that succeed but come up short.
    for (;;)
    {
        size_t got = 0;
        const bool done = Repeat(u"ReadFile", path, owner,
                                 [&]
                                 {
                                     const int64_t n = ReadAtPosition(file, buffer, count);
                                     if (n < 0)
                                     {
                                         const int error = errno;
                                         if (knowStart)
                                             SetFilePosition(file, start);
                                         errno = error;
                                         return false;
                                     }
                                     got = size_t(n);
                                     return true;
                                 });
        // `got` starts at 0 in each round, so a failed read reports 0 bytes even when an earlier
        // round got some.
        if (read)
            *read = got;
        if (!done)
            return false;
        // With count 4096 and 1000 bytes left in the file, `read` gets 1000 and the user is asked;
        // Retry goes back to the start and asks for all 4096 again.
        if (got == count)
            return true;
        if (AskApiErrorAction(u"ReadFile unexpected read bytes", 0, path, owner, kRetryCancel) !=
            IDRETRY)
            return false;
        if (knowStart)
            SetFilePosition(file, start);
    }
}

int RetryCloseHandle(const WString& path, HANDLE* file, HWND owner)
{
    // A handle already closed counts as done, so calling this twice on the same variable is
    // harmless.
    if (*file == INVALID_HANDLE_VALUE)
        return RETRY_DONE;
    errno = 0;
    // Not run through Repeat: the descriptor number may already belong to another open file, and a
    // second close would hit that one.
    const bool closed = CloseFileChecked(*file);
    *file = INVALID_HANDLE_VALUE;
    if (closed)
        return RETRY_DONE;
    if (errno != 0)
        AskApiErrorAction(u"CloseHandle", errno, path, owner, MB_OK | MB_ICONERROR);
    return RETRY_CANCELLED;
}

int RetryDeleteFile(const WString& path, HWND owner)
{
    return Repeat(u"DeleteFile", path, owner, [&] { return RemoveFile(NativePath(path)); })
               ? RETRY_DONE
               : RETRY_CANCELLED;
}

int RetrySetFileAttributes(const WString& path, HWND owner)
{
    int answer = 0;
    if (Repeat(
            u"SetFileAttributes", path, owner, MB_ABORTRETRYIGNORE | MB_ICONERROR,
            [&] { return ApplyWindowsAttributes(NativePath(path), FILE_ATTRIBUTE_NORMAL); },
            answer))
        return RETRY_DONE;
    // Only Ignore turns a failure into success; Abort, and a failure without an error code, both
    // end as cancelled.
    return answer == IDIGNORE ? RETRY_DONE : RETRY_CANCELLED;
}

bool RetryMoveFileEx(const WString& newPath, const WString& existingPath, HWND owner)
{
    std::string folder, name, existingFolder, existingName;
    SplitNative(NativePath(newPath), folder, name);
    SplitNative(NativePath(existingPath), existingFolder, existingName);
    return Repeat(u"MoveFileEx", existingPath, owner,
                  [&]
                  {
                      // The folders are compared as text, so both paths must spell the folder the
                      // same way to count as one.
                      if (existingFolder != folder)
                      {
                          errno = EXDEV;
                          return false;
                      }
                      FileHandle dir(OpenFolder(folder));
                      if (!dir.IsValid() || !RenameInFolder(dir.Get(), existingName, name, true))
                          return false;
                      // The new name reaches the disk as well.
                      SyncFolder(dir.Get());
                      // The rename has taken place by now, so the sync's outcome isn't allowed to
                      // fail the attempt: a repeat would look for an existing name that is gone.
                      return true;
                  },
                  newPath);
}

bool RetrySetFilePointer(const WString& path, HANDLE file, HWND owner, uint64_t offset)
{
    // The offset is absolute, so repeating the call can't move the position twice.
    return Repeat(u"SetFilePointer", path, owner, [&] { return SetFilePosition(file, offset); });
}

bool RetryFlushFileBuffers(const WString& path, HANDLE file, HWND owner)
{
    return Repeat(u"FlushFileBuffers", path, owner, [&] { return SyncFileData(file); });
}
