// The file calls of the text buffers and of a sequence's save. Each one runs
// its call and, when the call fails with an error code, asks the user through
// the error prompt with the call's name, the code and the path (the box of
// AskApiErrorAction: "Cannot <do what> '<path>': <system's reason>", the
// numbers in the log); Retry runs the call again. A failure that leaves
// no error code ends the wrapper without a box.
//
// Boxes offer Retry and Cancel with the error icon, except the attribute
// change (Abort, Retry, Ignore). Handles are descriptors; a closed one is
// INVALID_HANDLE_VALUE.
#pragma once

#include "base/ErrorPrompt.h"
#include "platform/WinFileConstants.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

// What the wrappers that answer a number answer.
constexpr int RETRY_DONE = 0;
constexpr int RETRY_CANCELLED = 2;

// "CreateFile". Read access with OPEN_EXISTING opens regular files and
// block devices; folders, FIFOs, sockets and character devices are refused
// at once. Answers the descriptor or INVALID_HANDLE_VALUE.
HANDLE RetryCreateFile(const WString& path, HWND owner, DWORD access, DWORD shareMode,
                       DWORD creationDisposition, DWORD flagsAndAttributes);

// "CreateFile" of the new file that is to replace `path`: a temporary of
// the program's beside it (CreateTempFileInFolder), whose path goes to
// `temporary`. Answers the descriptor or INVALID_HANDLE_VALUE.
HANDLE RetryCreateTempFile(const WString& path, HWND owner, WString& temporary);

// "WriteFile": all bytes at the file's position.
bool RetryWriteFile(const WString& path, HANDLE file, HWND owner, const void* bytes, size_t count);

// "ReadFile": count bytes at the file's position. Fewer bytes than asked ask
// "ReadFile unexpected read bytes" with code 0: Retry reads the same bytes
// again, Cancel fails the read. `read` gets the count of the last attempt.
bool RetryReadFile(const WString& path, HANDLE file, HWND owner, void* buffer, size_t count,
                   size_t* read);

// "CloseHandle": the handle is INVALID_HANDLE_VALUE afterwards whatever
// happened, since a descriptor is released even by a failed close; such a
// failure can only be reported (an OK box) and answers RETRY_CANCELLED.
int RetryCloseHandle(const WString& path, HANDLE* file, HWND owner);

// "DeleteFile".
int RetryDeleteFile(const WString& path, HWND owner);

// "SetFileAttributes" to normal: the owner gets the write permission.
// Ignore answers RETRY_DONE, Abort RETRY_CANCELLED.
int RetrySetFileAttributes(const WString& path, HWND owner);

// "MoveFileEx": existingPath replaces newPath, by a rename within newPath's
// folder (an existing path elsewhere fails with EXDEV). The box shows the
// existing path, a blank and the new path.
bool RetryMoveFileEx(const WString& newPath, const WString& existingPath, HWND owner);

// "SetFilePointer": moves the file's position to offset.
bool RetrySetFilePointer(const WString& path, HANDLE file, HWND owner, uint64_t offset);

// "FlushFileBuffers": what was written reaches the disk before the file is
// put in place of another.
bool RetryFlushFileBuffers(const WString& path, HANDLE file, HWND owner);
