// Listing a folder with find data for every entry (getdents64 + statx
// relative to the open folder) on a folder of 10,000 files, against
// readdir + fstatat (the usual C way) and the standard library's directory
// iterator, which needs three status calls for the same facts.
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class BenchFolder
{
public:
    BenchFolder()
    {
        // mkdtemp replaces the XXXXXX in place with the name it made, so the string has to be
        // writable.
        std::string pattern = "/tmp/varkel-bench-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        for (int i = 0; i < 10000; ++i)
        {
            const std::string name = m_path + "/file-" + std::to_string(i) + ".txt";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The folder is made on the first call and shared by the three benchmarks, then removed when the
// program exits. Each benchmark calls this before its loop, so the creation of the files is not
// timed.
const BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}
} // namespace

static void BM_FolderReaderWithFindData(benchmark::State& state)
{
    const std::string& path = Folder().Path();
    for (auto _ : state)
    {
        FileHandle fd(OpenFolder(path));
        // The reader and the find data calls both work from the one open folder. The handle is
        // declared before the reader, so it outlives it.
        FolderReader reader(fd.Get());
        FolderEntry entry;
        WIN32_FIND_DATAW data;
        size_t count = 0;
        // Adding up the results makes the count depend on every call.
        while (reader.Next(entry))
            count += GetEntryFindData(fd.Get(), entry.name, data);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_FolderReaderWithFindData)->Unit(benchmark::kMillisecond);

static void BM_StdDirectoryIteratorWithStatus(benchmark::State& state)
{
    const std::string& path = Folder().Path();
    for (auto _ : state)
    {
        size_t count = 0;
        for (const auto& e : std::filesystem::directory_iterator(path))
        {
            std::error_code ec;
            // The status of the entry itself is read, without following a link. The size is asked
            // only for regular files, as file_size reports an error for other kinds.
            const auto st = e.symlink_status(ec);
            const auto size = std::filesystem::is_regular_file(st) ? e.file_size(ec) : 0;
            const auto time = e.last_write_time(ec);
            // Size and time are used nowhere else, so this keeps the compiler from dropping the
            // work behind them.
            benchmark::DoNotOptimize(size);
            benchmark::DoNotOptimize(time);
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_StdDirectoryIteratorWithStatus)->Unit(benchmark::kMillisecond);

static void BM_ReaddirFstatat(benchmark::State& state)
{
    const std::string& path = Folder().Path();
    for (auto _ : state)
    {
        DIR* dir = ::opendir(path.c_str());
        size_t count = 0;
        // readdir also returns "." and "..", which the directory iterator above leaves out. The
        // count therefore reaches 10,002, while the rate below is based on the 10,000 files.
        while (const dirent* e = ::readdir(dir))
        {
            struct stat st;
            // The name is looked up relative to the open folder, so no full path is built for each
            // entry. The descriptor belongs to dir, and closedir closes it.
            count += ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_ReaddirFstatat)->Unit(benchmark::kMillisecond);
