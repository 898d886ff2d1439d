// libFuzzer target for archives: the input's first byte picks the file's
// extension (so that formats without a signature are tried too), the rest
// is the archive. It is opened, listed, and every item's stream read up to
// a cap, through the archive enumerator as a walk does. Nothing may crash,
// hang, leak a thread or hand more than one buffer of data at a time.
//
// Every input is also extracted, item by item, into a private folder three
// levels below the fuzzing folder: the run fails (abort) when anything
// appears beside it on the way up. Files are capped by RLIMIT_FSIZE so that
// a small bomb cannot fill the disk.
#include "base/FileOperations.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "platform/Utf8.h"
#include "sources/archives/ArchiveOperations.h"
#include "sources/archives/ResourceEnum7z.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kExtensions[] = {"zip", "7z",  "tar", "gz",  "tgz", "bz2",  "xz",  "rar",
                                   "cab", "iso", "001", "arj", "lzh", "cpio", "wim", "z"};
constexpr uint64_t kItemCap = 1u << 20;
constexpr int kMaxItems = 256;

constexpr size_t kExtractItems = 64;
constexpr rlim_t kExtractFileCap = 8u << 20;

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string();
    // Writes past the cap fail instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur > kExtractFileCap)
    {
        limit.rlim_cur = kExtractFileCap;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    return pattern;
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str()))
    {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Extracts the archive's items into folder/x/y/out and checks that nothing
// landed beside the way there.
void ExtractInside(const std::string& folder, const std::string& path)
{
    const std::string out = folder + "/x/y/out";
    ::mkdir((folder + "/x").c_str(), 0700);
    ::mkdir((folder + "/x/y").c_str(), 0700);
    ::mkdir(out.c_str(), 0700);
    WString list;
    const WString archive = Utf8ToWide(path);
    if (ListArchiveItems(archive, list, WString()))
    {
        std::vector<WString> items;
        for (size_t from = 0, star = list.find(u'*');
             star != WString::npos && items.size() < kExtractItems;
             from = star + 1, star = list.find(u'*', from))
            items.push_back(archive + u"/" + list.substr(from, star - from));
        ExtractArchiveItems(items, Utf8ToWide(out));
    }
    const std::string input = path.substr(folder.size() + 1);
    if (Names(folder) != std::set<std::string>{input, "x"} ||
        Names(folder + "/x") != std::set<std::string>{"y"} ||
        Names(folder + "/x/y") != std::set<std::string>{"out"})
        std::abort();
    RemoveFolderContents(Utf8ToWide(out), false, nullptr, nullptr, nullptr);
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
        ExtractInside(folder, path);
    }
    ::unlink(path.c_str());
    return 0;
}
