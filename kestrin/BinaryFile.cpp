/*
 * Reads a whole file into memory or writes one out as a single block, reporting failure without
 * leaving partial data behind.
 */
#include "kestrin/BinaryFile.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/StdioFile.h"

BinaryFileRead ReadBinaryFile(const WString& path, std::vector<uint8_t>& data, uint64_t limit)
{
    data.clear();
    StdioFileHandle file;
    if (!file.Open(NativePath(path), StdioFileHandle::Access::Read, false, false))
        return BinaryFileRead::NotOpened;
    const int64_t size = file.GetSize();
    // A size equal to the limit still passes; an empty file skips the loop and gives Ok with no
    // bytes.
    if (size < 0 || uint64_t(size) > limit)
        return BinaryFileRead::Failed;
    data.resize(size_t(size));
    size_t done = 0;
    while (done < data.size())
    {
        const int64_t n = file.ReadAt(done, data.data() + done, data.size() - done);
        if (n <= 0)
        {
            // Shrunk while being read, or an I/O error.
            data.clear();
            return BinaryFileRead::Failed;
        }
        done += size_t(n);
    }
    return BinaryFileRead::Ok;
}

bool WriteBinaryFile(const WString& path, const std::vector<uint8_t>& data)
{
    const std::string native = NativePath(path);
    StdioFileHandle file;
    if (!file.Open(native, StdioFileHandle::Access::Write, true, true))
        return false;
    const bool written = file.WriteAt(0, data.data(), data.size());
    // Close runs even after a failed write, and its result counts too, since buffered bytes may
    // fail to reach the file only then.
    const bool closed = file.Close();
    if (written && closed)
        return true;
    RemoveFile(native);
    return false;
}
