#include "kestrin/classify/BinaryFile.h"

#include "kestrin/index/IndexFiles.h"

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
    // Written beside the target and renamed over it only when complete, so a
    // failed rewrite of a class file keeps the one learnt before.
    IndexOutFile out;
    return out.Create(path) && out.Write(data.data(), data.size()) && out.Commit();
}
