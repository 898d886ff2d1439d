/*
 * Holds one process-wide fault hook and asks it whether a given file operation should fail. A
 * mutex guards the shared pointer to the hook, while an atomic flag beside it lets a check return
 * 0 without locking when nothing is installed. CheckItemFault puts a path's own error into errno
 * before it would ask CheckFileFault.
 */
#include "platform/FileFaults.h"

#include "platform/PathRef.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace
{
std::atomic<bool> g_hasHook{false};
std::mutex g_hookLock;
std::shared_ptr<FileFaultHook> g_hook;
} // namespace

const char* FileOpName(FileOp op)
{
    switch (op)
    {
    case FileOp::Stat:
        return "Stat";
    case FileOp::Open:
        return "Open";
    case FileOp::Read:
        return "Read";
    case FileOp::Write:
        return "Write";
    case FileOp::ListFolder:
        return "ListFolder";
    case FileOp::MakeFolder:
        return "MakeFolder";
    case FileOp::RemoveFile:
        return "RemoveFile";
    case FileOp::RemoveFolder:
        return "RemoveFolder";
    case FileOp::SetAttributes:
        return "SetAttributes";
    case FileOp::SetTimes:
        return "SetTimes";
    case FileOp::ListStreams:
        return "ListStreams";
    case FileOp::ReadStream:
        return "ReadStream";
    case FileOp::WriteStream:
        return "WriteStream";
    case FileOp::RemoveStream:
        return "RemoveStream";
    case FileOp::Rename:
        return "Rename";
    }
    return "?";
}

void SetFileFaultHook(FileFaultHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (hook)
        g_hook = std::make_shared<FileFaultHook>(std::move(hook));
    else
        g_hook.reset();
    // Stored while the lock is still held, so flag and pointer change in the same order when two
    // threads install hooks at once.
    g_hasHook.store(g_hook != nullptr, std::memory_order_release);
}

bool FileFaultHookInstalled()
{
    return g_hasHook.load(std::memory_order_relaxed);
}

int CheckFileFault(FileOp op, std::string_view name)
{
    if (!g_hasHook.load(std::memory_order_relaxed))
        return 0;
    // The copied pointer keeps the hook alive through the call even if another thread replaces or
    // removes it meanwhile.
    std::shared_ptr<FileFaultHook> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_hook;
    }
    // Called outside the lock: a hook may itself use the file functions.
    const int error = hook ? (*hook)(op, name) : 0;
    // Set after the hook has run, because the hook may change errno through its own calls.
    if (error != 0)
        errno = error;
    return error;
}

bool CheckItemFault(const PathRef& item, FileOp op)
{
    if (item.Error() != 0)
    {
        errno = item.Error();
        return false;
    }
    return CheckFileFault(op, item.NameText()) == 0;
}
