// libFuzzer target for archives: the input's first byte picks the file's
// extension (so that formats without a signature are tried too), the rest
// is the archive. It is opened, listed, and every item's stream read up to
// a cap, through the archive enumerator as a walk does. Nothing may crash,
// hang, leak a thread or hand more than one buffer of data at a time.
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "platform/Utf8.h"
#include "sources/archives/ResourceEnum7z.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
const char* const kExtensions[] = {"zip", "7z",  "tar", "gz",  "tgz", "bz2",  "xz",  "rar",
                                   "cab", "iso", "001", "arj", "lzh", "cpio", "wim", "z"};
constexpr uint64_t kItemCap = 1u << 20;
constexpr int kMaxItems = 256;

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-fuzz-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Folder();
    static FiltersManager* filters = []
    {
        auto* f = new FiltersManager;
        f->RegisterExtension(u"*", GetFilterBits());
        return f;
    }();
    if (size < 1 || folder.empty())
        return 0;
    const std::string path =
        folder + "/input." + kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const bool written = ::write(fd, data + 1, size - 1) == ssize_t(size - 1);
    ::close(fd);
    if (written)
    {
        ResourceEnum7z e;
        e.m_pFiltersManager = filters;
        e.SetPath(Utf8ToWide(path));
        if (e.First())
        {
            int items = 0;
            do
            {
                ResourceEnumI* nested = nullptr;
                if (e.OpenCurrent(nested))
                    delete nested;
                if (!e.HasContent())
                    continue;
                DataStreamI* stream = e.GetDataStream();
                if (stream && stream->Open())
                {
                    uint64_t total = 0;
                    while (total < kItemCap && stream->HasMore())
                    {
                        uint64_t request = kBlockRequest;
                        total += stream->ReadBlock(request, 0);
                    }
                    stream->Close(false);
                }
            } while (++items < kMaxItems && e.Next());
            e.Close();
        }
    }
    ::unlink(path.c_str());
    return 0;
}
