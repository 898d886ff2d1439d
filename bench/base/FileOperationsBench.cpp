// Deleting a tree of 100 folders with 50 files each through DeleteItem
// (descriptor-relative walk with the error protocol) against
// std::filesystem::remove_all on the same tree.
#include "base/FileOperations.h"
#include "platform/Utf8.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// Builds a new tree and returns its root, or an empty string when the root cannot be made. The
// files are empty, so deleting them costs folder work and not the freeing of data.
std::string MakeTree()
{
    std::string root = "/tmp/varkel-bench-XXXXXX";
    if (!::mkdtemp(root.data()))
        return std::string();
    for (int d = 0; d < 100; ++d)
    {
        // Two levels of folders: d = 37 gives d7/e37, so ten upper folders hold ten lower ones
        // each, and only the lower ones hold files.
        const std::string dir = root + "/d" + std::to_string(d % 10) + "/e" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (int f = 0; f < 50; ++f)
        {
            const int fd = ::open((dir + "/f" + std::to_string(f)).c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    return root;
}
} // namespace

static void BM_DeleteItemTree(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Each pass deletes its tree, so the next one needs a new tree. The clock stands still
        // while it is built.
        state.PauseTiming();
        const std::string root = MakeTree();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            DeleteItem(Utf8ToWide(root), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, nullptr));
    }
    // The rate counts the 100 * 50 = 5000 files and leaves the folders out.
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
}
BENCHMARK(BM_DeleteItemTree)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_StdRemoveAllTree(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string root = MakeTree();
        state.ResumeTiming();
        benchmark::DoNotOptimize(std::filesystem::remove_all(root));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
}
// Ten passes, as for DeleteItem above, so both build and delete ten trees of the same shape.
BENCHMARK(BM_StdRemoveAllTree)->Unit(benchmark::kMillisecond)->Iterations(10);
