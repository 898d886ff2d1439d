// Writing a sequence out: to a file (Save) and to a byte stream (WriteTo).
#include "base/ByteStream.h"
#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "viewers/textview/EditSequence.h"
#include "viewers/textview/RetryFileCalls.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace
{
// Two paths name the same file when both exist and are one inode (through
// links or other spellings), or else when they are spelt the same.
bool IsSameFile(const WString& a, const WString& b)
{
    FileStatus first, second;
    if (GetFileStatus(NativePath(a), first, true) && GetFileStatus(NativePath(b), second, true))
        return first.device == second.device && first.inode == second.inode;
    return a == b;
}

} // namespace

template <class Sink> bool EditSequence::WriteSpans(Sink&& sink, int out)
{
    // An edited text is mostly short spans: they are gathered into large
    // writes. Long runs of a file still go kernel to kernel.
    constexpr uint64_t kGather = 0x100000;
    constexpr uint64_t kKernelCopyMin = 0x10000;
    std::vector<uint8_t> gathered;
    auto flush = [&]
    {
        const bool ok = gathered.empty() || sink(gathered.data(), gathered.size());
        gathered.clear();
        return ok;
    };
    bool written = true;
    bool kernelCopy = out != INVALID_HANDLE_VALUE;
    for (Span* span = m_chain.First(); written && span != m_chain.Tail(); span = span->next)
    {
        BufferControl& buffer = *m_buffers[span->buffer];
        uint64_t offset = span->offset;
        uint64_t left = span->length;
        while (left > 0)
        {
            if (kernelCopy && left >= kKernelCopyMin && buffer.IsOpen())
            {
                if (!flush())
                {
                    written = false;
                    break;
                }
                // A copy that fails is left to the reads and writes below,
                // which ask the user about it.
                const uint64_t copied = buffer.CopyToFile(offset, left, out);
                kernelCopy = copied > 0;
                offset += copied;
                left -= copied;
                if (left == 0)
                    break;
            }
            uint64_t available = 0;
            const uint8_t* data = buffer.SpanAt(offset, available, true);
            if (!data || available == 0)
            {
                written = false;
                break;
            }
            const uint64_t chunk = std::min(available, left);
            if (gathered.size() + chunk > kGather && !flush())
            {
                written = false;
                break;
            }
            if (chunk >= kGather)
            {
                if (!sink(data, chunk))
                {
                    written = false;
                    break;
                }
            }
            else
            {
                if (gathered.capacity() < kGather)
                    gathered.reserve(kGather);
                gathered.insert(gathered.end(), data, data + chunk);
            }
            offset += chunk;
            left -= chunk;
        }
    }
    written = written && flush();
    // The files stay open for the whole walk, so that spans lying in one
    // window are served from it, and are closed together at the end.
    for (auto& buffer : m_buffers)
        buffer->Close();
    return written;
}

bool EditSequence::AnyBufferReads(const WString& target) const
{
    for (const auto& buffer : m_buffers)
    {
        if (!buffer->IsOpen() && buffer->IsWhole())
            continue;
        WString name = buffer->GetFileName();
        ToLongPath(name);
        if (!name.empty() && IsSameFile(name, target))
            return true;
    }
    return false;
}

bool EditSequence::Save(const WString& path)
{
    WString target = path;
    ToLongPath(target);
    const bool readsTarget = AnyBufferReads(target);
    if (readsTarget && !CanUndo())
    {
        // The file holds exactly what the document shows.
        m_history.MarkSaved();
        return true;
    }
    WString file;
    for (;;)
    {
        std::string native = NativePath(target);
        const int refused = FindReplaceTarget(native);
        file = Utf8ToWide(native);
        if (refused == 0)
            break;
        if (AskApiErrorAction(u"CreateFile", refused, target, nullptr,
                              MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
            return false;
    }

    // The old file is never written over: the document goes to a new file
    // beside it, which replaces it only once it is whole on the disk.
    WString temporary;
    HANDLE out = RetryCreateTempFile(file, nullptr, temporary);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    FileStatus old;
    const bool exists = GetFileStatus(NativePath(file), old, true);
    if (exists && !SetOpenItemPermissions(out, (old.mode & 0777) | S_IWUSR, std::string()))
        LogLine(u"Save: the permissions of " + file + u" could not be given to its new copy",
                LOG_ERROR);

    // A failure is said with the file the user saves, not the hidden name
    // it is written under first.
    bool saved = WriteSpans([&](const uint8_t* data, uint64_t count)
                            { return RetryWriteFile(file, out, nullptr, data, size_t(count)); },
                            out);
    saved = saved && RetryFlushFileBuffers(file, out, nullptr);
    saved = RetryCloseHandle(file, &out, nullptr) == RETRY_DONE && saved;
    if (saved && exists)
        saved = RetrySetFileAttributes(file, nullptr) == RETRY_DONE;
    if (saved)
        saved = RetryMoveFileEx(file, temporary, nullptr);
    if (!saved)
    {
        RetryDeleteFile(temporary, nullptr);
        return false;
    }
    if (readsTarget)
    {
        // The events held spans of the file that was just replaced.
        m_history.EmptyUndo();
        m_history.EmptyRedo();
    }
    m_history.MarkSaved();
    return true;
}

bool EditSequence::WriteTo(ByteOutStream* archive)
{
    ReportAssertion(u"false", u"EditSequence", __LINE__);
    if (!archive)
        return false;
    return WriteSpans([&](const uint8_t* data, uint64_t count)
                      { return archive->Write(data, size_t(count)); },
                      INVALID_HANDLE_VALUE);
}
