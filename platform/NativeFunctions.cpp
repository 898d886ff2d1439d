/*
 * Implements a few kernel32 and ntdll functions over POSIX files and hands them out by module and
 * name through LookupNativeFunction. Stream searches keep their state in a heap object behind the
 * handle: the first call collects all records, the next calls step through them, and
 * FindStreamClose frees it. The Nt functions report a failed system call as a negated errno, which
 * NtStatusToErrno turns back.
 */
#include "platform/NativeFunctions.h"

#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/Lznt1.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// ENOENT (2) becomes -2. An errno of 0 would read as success, so EIO takes its place.
NTSTATUS FromErrno(int error)
{
    return -(error > 0 ? error : EIO);
}

struct StreamEnumeration
{
    std::vector<WIN32_FIND_STREAM_DATA> records;
    size_t next = 0;
};

// The record is cleared first and at most size - 1 characters are copied, so a name that is too
// long is cut but still ends in a zero.
void SetStreamRecord(WIN32_FIND_STREAM_DATA& rec, const WString& name, uint64_t size)
{
    rec = WIN32_FIND_STREAM_DATA();
    rec.StreamSize = int64_t(size);
    const size_t n = std::min(name.size(), std::size(rec.cStreamName) - 1);
    std::memcpy(rec.cStreamName, name.data(), n * sizeof(WChar));
}

FindStreamHandle PosixFindFirstStream(const WChar* fileName, int infoLevel,
                                      WIN32_FIND_STREAM_DATA* data, DWORD flags)
{
    if (!fileName || !data || infoLevel != FindStreamInfoStandard || flags != 0)
    {
        errno = EINVAL;
        return nullptr;
    }
    const std::string path = WideToUtf8(fileName);
    FileStatus st;
    if (!GetFileStatus(path, st))
        return nullptr;
    // Belongs to the caller once returned, who must pass it to FindStreamClose. Only the path
    // without records deletes it here.
    auto* e = new StreamEnumeration;
    // Files have their unnamed data first; folders and links have none.
    if (st.IsRegular())
    {
        e->records.emplace_back();
        SetStreamRecord(e->records.back(), u"::$DATA", st.size);
    }
    std::vector<StreamInfo> streams;
    // A failed listing isn't an error by itself: a regular file still has its unnamed record, and
    // anything else falls through to the empty case.
    if (!st.IsLink() && ListStreams(path, streams))
    {
        for (const auto& s : streams)
        {
            e->records.emplace_back();
            // A stream named "note" is listed as ":note:$DATA".
            SetStreamRecord(e->records.back(), u":" + Utf8ToWide(s.name) + u":$DATA", s.size);
        }
    }
    if (e->records.empty())
    {
        // Deleted before errno is set, so that freeing memory can't disturb the code the caller
        // reads.
        delete e;
        errno = ENODATA;
        return nullptr;
    }
    *data = e->records[e->next++];
    return e;
}

// The end of the records is told by false with ENODATA, which sets it apart from the EINVAL of a
// bad argument.
bool PosixFindNextStream(FindStreamHandle handle, WIN32_FIND_STREAM_DATA* data)
{
    auto* e = static_cast<StreamEnumeration*>(handle);
    if (!e || !data)
    {
        errno = EINVAL;
        return false;
    }
    if (e->next >= e->records.size())
    {
        errno = ENODATA;
        return false;
    }
    *data = e->records[e->next++];
    return true;
}

// The open takes one of three ways: a folder, an existing file without GENERIC_WRITE, or the write
// path for the rest, so a creating disposition goes there even when only reading is asked. The
// descriptor is -1 on failure once the arguments are accepted, and status is filled in only on
// success.
NTSTATUS PosixNtCreateFile(int* fd, const WChar* path, DWORD access, DWORD disposition,
                           DWORD options, IO_STATUS_BLOCK* status)
{
    if (!fd || !path)
        return STATUS_INVALID_PARAMETER;
    *fd = -1;
    const std::string native = WideToUtf8(path);
    const bool follow = (options & FILE_OPEN_REPARSE_POINT) == 0;
    int result = -1;
    if (options & FILE_DIRECTORY_FILE)
        result = OpenFolder(native, follow);
    else if ((access & GENERIC_WRITE) == 0 && disposition == FILE_OPEN)
        result = OpenFileForRead(native, follow);
    else
    {
        OpenMode mode;
        switch (disposition)
        {
        // Both demand that the file exists. FILE_OVERWRITE differs only in the truncation after
        // the open.
        case FILE_OPEN:
        case FILE_OVERWRITE:
            mode = OpenMode::OpenExisting;
            break;
        case FILE_CREATE:
            mode = OpenMode::CreateNew;
            break;
        case FILE_OPEN_IF:
            mode = OpenMode::OpenAlways;
            break;
        case FILE_OVERWRITE_IF:
        case FILE_SUPERSEDE:
            mode = OpenMode::CreateAlways;
            break;
        default:
            return STATUS_INVALID_PARAMETER;
        }
        result = OpenFileForWrite(native, mode);
        if (result >= 0 && disposition == FILE_OVERWRITE && ::ftruncate(result, 0) != 0)
        {
            // Saved first, since close may change errno.
            const int error = errno;
            ::close(result);
            return FromErrno(error);
        }
    }
    if (result < 0)
        return FromErrno(errno);
    *fd = result;
    if (status)
        *status = IO_STATUS_BLOCK{STATUS_SUCCESS, 0};
    return STATUS_SUCCESS;
}

// Without an offset the read starts at the descriptor's own position and moves it. A short read is
// a success, with the count in Information.
NTSTATUS PosixNtReadFile(int fd, IO_STATUS_BLOCK* status, void* buffer, uint32_t length,
                         const uint64_t* byteOffset)
{
    if (!status || (!buffer && length > 0))
        return STATUS_INVALID_PARAMETER;
    *status = IO_STATUS_BLOCK();
    int64_t n;
    if (byteOffset)
        n = ReadAt(fd, buffer, length, *byteOffset);
    else
    {
        do
            n = ::read(fd, buffer, length);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0)
        status->Status = FromErrno(errno);
    else if (n == 0 && length > 0)
        status->Status = STATUS_END_OF_FILE;
    else
        status->Information = uint64_t(n);
    return status->Status;
}

// Information may be less than length after a success, as one write call may take only part of the
// buffer, so callers have to compare the two.
NTSTATUS PosixNtWriteFile(int fd, IO_STATUS_BLOCK* status, const void* buffer, uint32_t length,
                          const uint64_t* byteOffset)
{
    if (!status || (!buffer && length > 0))
        return STATUS_INVALID_PARAMETER;
    *status = IO_STATUS_BLOCK();
    int64_t n;
    if (byteOffset)
        n = WriteAt(fd, buffer, length, *byteOffset);
    else
    {
        do
            n = ::write(fd, buffer, length);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0)
        status->Status = FromErrno(errno);
    else
        status->Information = uint64_t(n);
    return status->Status;
}

NTSTATUS PosixRtlDecompressBuffer(uint16_t format, uint8_t* out, uint32_t outSize,
                                  const uint8_t* in, uint32_t inSize, uint32_t* finalSize)
{
    if (finalSize)
        *finalSize = 0;
    // The low byte names the format and the high byte the compression engine, which doesn't matter
    // here: 0x0102 is still LZNT1.
    if ((format & 0xFF) != COMPRESSION_FORMAT_LZNT1)
        return STATUS_UNSUPPORTED_COMPRESSION;
    if ((!out && outSize > 0) || (!in && inSize > 0) || !finalSize)
        return STATUS_INVALID_PARAMETER;
    size_t produced = 0;
    // The count is passed on even when decompression fails, so the caller sees how much was
    // produced before the damage.
    const bool ok = Lznt1Decompress(in, inSize, out, outSize, produced);
    *finalSize = uint32_t(produced);
    return ok ? STATUS_SUCCESS : STATUS_BAD_COMPRESSION_BUFFER;
}

struct NativeEntry
{
    const char* module;
    const char* name;
    void* function;
};

// The pointers lose their types here, and a caller must cast back to the exact signature. Changing
// a parameter above breaks callers without a compile error.
const NativeEntry kNativeTable[] = {
    {"kernel32.dll", "FindFirstStreamW", reinterpret_cast<void*>(&PosixFindFirstStream)},
    {"kernel32.dll", "FindNextStreamW", reinterpret_cast<void*>(&PosixFindNextStream)},
    {"ntdll.dll", "NtCreateFile", reinterpret_cast<void*>(&PosixNtCreateFile)},
    {"ntdll.dll", "NtReadFile", reinterpret_cast<void*>(&PosixNtReadFile)},
    {"ntdll.dll", "NtWriteFile", reinterpret_cast<void*>(&PosixNtWriteFile)},
    {"ntdll.dll", "RtlDecompressBuffer", reinterpret_cast<void*>(&PosixRtlDecompressBuffer)},
};
} // namespace

int NtStatusToErrno(NTSTATUS status)
{
    if (status >= 0)
        return 0;
    // Linux keeps errno values below 4096, so -2 gives back 2, while a status of -4096 or lower
    // can't be a negated errno and becomes EIO.
    if (status > -4096)
        return -status;
    return EIO;
}

void* LookupNativeFunction(const char* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    // Module names match in any case, as on Windows, but function names must match exactly.
    for (const auto& e : kNativeTable)
        if (::strcasecmp(e.module, module) == 0 && std::strcmp(e.name, name) == 0)
            return e.function;
    return nullptr;
}

bool FindStreamClose(FindStreamHandle handle)
{
    // Deleting null does nothing, and the return looks only at the pointer's value, not at the
    // freed object. A handle may be closed only once.
    delete static_cast<StreamEnumeration*>(handle);
    return handle != nullptr;
}
