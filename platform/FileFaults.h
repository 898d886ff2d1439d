// The fault-injection seam of the file-system layer.
//
// Every function of this layer that reads or changes the disk asks
// CheckFileFault first. Normally no hook is installed and the check is one
// relaxed atomic load. Tests install a hook to make a chosen call fail with a
// chosen errno (EACCES, EBUSY, ENOSPC...) without touching the disk, which is
// how failures are produced when the tests run as root.
#pragma once

#include <functional>
#include <string_view>

enum class FileOp
{
    Stat,
    Open,
    Read,
    Write,
    ListFolder,
    MakeFolder,
    RemoveFile,
    RemoveFolder,
    SetAttributes,
    SetTimes,
    ListStreams,
    ReadStream,
    WriteStream,
    RemoveStream,
    Rename,
};

const char* FileOpName(FileOp op);

// The hook answers 0 to let the call go on, or the errno the call fails with.
// `name` is the text the call was given: a whole path, or a name relative to
// an open folder.
using FileFaultHook = std::function<int(FileOp op, std::string_view name)>;

// Installs the hook for the whole process; an empty function removes it.
void SetFileFaultHook(FileFaultHook hook);

// Whether a hook is installed (a relaxed load): a caller may skip making the
// name it would check.
bool FileFaultHookInstalled();

// 0, or the errno the hook asks for (errno is then set to it as well).
int CheckFileFault(FileOp op, std::string_view name);

class PathRef;
// What every call that names an item asks first: a path that could not be
// made fails with its errno (PathRef::Error), then the seam is asked with
// the item's name. False with errno set when the call must fail.
bool CheckItemFault(const PathRef& item, FileOp op);

// Installs a hook for the lifetime of the object.
class ScopedFileFault
{
public:
    explicit ScopedFileFault(FileFaultHook hook) { SetFileFaultHook(std::move(hook)); }
    ~ScopedFileFault() { SetFileFaultHook(nullptr); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};
