// libFuzzer target for the NTFS volume spider: an input is a whole small
// volume (seeds: 2 MiB images made by mkntfs and filled by the NTFS tests'
// fixture tool), walked as a whole volume and folder by folder with a
// processor that wants every content. Nothing may crash, read or write
// outside a buffer, hang or allocate without bound.
#include "kestrin/filters/FilterNone.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "sources/ntfs/NtfsVolume.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// Larger inputs are not volumes of the kind the seeds are.
constexpr size_t kMaxVolume = size_t(4) << 20;

// The file the volume is written to, made once per process.
const std::string& VolumePath()
{
    static const std::string path = []
    {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && *dir ? dir : "/tmp") + "/ntfs-volume-fuzz-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            return std::string();
        ::close(fd);
        return name;
    }();
    return path;
}

struct RemoveAtExit
{
    ~RemoveAtExit()
    {
        if (!VolumePath().empty())
            ::unlink(VolumePath().c_str());
    }
} g_remove;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = VolumePath();
    if (path.empty() || size < 512 || size > kMaxVolume)
        return 0;
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        const bool written = std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        if (!written)
            return 0;
    }
    for (int32_t depth : {-1, 1000})
    {
        WalkRunner runner;
        runner.m_filters.RegisterExtension(u"*", GetFilterBits());
        runner.m_filters.AddFilter(GetFilterNone()->Clone());
        NtfsVolume spider(&runner.m_params);
        spider.SetStartPaths({Utf8ToWide(path)});
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        RecordingProcessor processor;
        runner.RunSpider(spider, processor, tree.get(), 0, depth);
    }
    return 0;
}
