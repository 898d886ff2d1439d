// The system entry points that the rest of the program binds by name at
// start-up (the alternate-stream enumeration, the native file calls and the
// buffer decompressor), implemented here with POSIX calls, and the lookup
// that hands them out. A name this system has no implementation for answers
// null, which its users already take as "not available" (the WOW64 file
// redirection, for one, does not exist here).
//
// Status codes: success is 0; STATUS_END_OF_FILE ends reads; a failing Linux
// call gives the negated errno, so NT_SUCCESS keeps its meaning and
// NtStatusToErrno recovers the errno for the error boxes.
#pragma once

#include "platform/WinFileConstants.h"
#include "platform/WinTypes.h"

#include <cstdint>

using NTSTATUS = int32_t;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_PENDING = 0x103;
constexpr NTSTATUS STATUS_END_OF_FILE = NTSTATUS(0xC0000011u);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = NTSTATUS(0xC000000Du);
constexpr NTSTATUS STATUS_BAD_COMPRESSION_BUFFER = NTSTATUS(0xC0000242u);
constexpr NTSTATUS STATUS_UNSUPPORTED_COMPRESSION = NTSTATUS(0xC000025Fu);
inline bool NT_SUCCESS(NTSTATUS status)
{
    return status >= 0;
}
// The errno inside a status made from one; EIO for the other failures.
int NtStatusToErrno(NTSTATUS status);

struct IO_STATUS_BLOCK
{
    NTSTATUS Status = 0;
    uint64_t Information = 0; // bytes moved
};

// The stream record of FindFirstStreamW: the unnamed stream of a file is
// "::$DATA", a named one ":name:$DATA".
struct WIN32_FIND_STREAM_DATA
{
    int64_t StreamSize = 0;
    WChar cStreamName[MAX_PATH + 36] = {};
};
constexpr int FindStreamInfoStandard = 0;

// An open stream enumeration; FindStreamClose releases it. The end of the
// streams (or a file without any) fails with ENODATA.
using FindStreamHandle = void*;

// Disposition and option values of NtCreateFile.
constexpr DWORD FILE_SUPERSEDE = 0;
constexpr DWORD FILE_OPEN = 1;
constexpr DWORD FILE_CREATE = 2;
constexpr DWORD FILE_OPEN_IF = 3;
constexpr DWORD FILE_OVERWRITE = 4;
constexpr DWORD FILE_OVERWRITE_IF = 5;
constexpr DWORD FILE_DIRECTORY_FILE = 0x1;
constexpr DWORD FILE_NON_DIRECTORY_FILE = 0x40;
constexpr DWORD FILE_OPEN_REPARSE_POINT = 0x200000;
constexpr uint16_t COMPRESSION_FORMAT_LZNT1 = 2;

// The signatures of the bound entry points. File handles are descriptors;
// a null byte offset reads or writes at the descriptor's own position.
using PFN_FindFirstStreamW = FindStreamHandle (*)(const WChar* fileName, int infoLevel,
                                                  WIN32_FIND_STREAM_DATA* data, DWORD flags);
using PFN_FindNextStreamW = bool (*)(FindStreamHandle handle, WIN32_FIND_STREAM_DATA* data);
using PFN_Wow64DisableWow64FsRedirection = bool (*)(void** oldValue);
using PFN_Wow64RevertWow64FsRedirection = bool (*)(void* oldValue);
using PFN_NtCreateFile = NTSTATUS (*)(int* fd, const WChar* path, DWORD desiredAccess,
                                      DWORD createDisposition, DWORD createOptions,
                                      IO_STATUS_BLOCK* status);
using PFN_NtReadFile = NTSTATUS (*)(int fd, IO_STATUS_BLOCK* status, void* buffer, uint32_t length,
                                    const uint64_t* byteOffset);
using PFN_NtWriteFile = NTSTATUS (*)(int fd, IO_STATUS_BLOCK* status, const void* buffer,
                                     uint32_t length, const uint64_t* byteOffset);
using PFN_RtlDecompressBuffer = NTSTATUS (*)(uint16_t format, uint8_t* out, uint32_t outSize,
                                             const uint8_t* in, uint32_t inSize,
                                             uint32_t* finalSize);

// The implementation of `name` in `module` (both compared without regard to
// case), or null.
void* LookupNativeFunction(const char* module, const char* name);

// Releases an enumeration returned by FindFirstStreamW; null is ignored.
bool FindStreamClose(FindStreamHandle handle);
