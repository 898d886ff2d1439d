// The walking thread's part in handing each file of a search to a reading
// thread: the detached clone of its enumerator's stream, made per file and,
// once the read comes back (in runs, as a walk hands them over), freed or
// spent and filled again for a later file. Names as long as those of a
// source tree's files; one folder held by every clone.
//
//   kestrin_bench --benchmark_filter=DetachedClones
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/FileHandle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t kNames = 4096;
// About the reads a walk has in flight and hands back at once.
constexpr size_t kInFlight = 256;

struct Item
{
    WString name;
    WString fullName;
    std::string nameInFolder;
};

std::vector<Item> Items()
{
    std::vector<Item> items;
    const WString folder = u"/work/bench-data/linux-source-6.1/drivers/net/ethernet/intel/ice/";
    for (size_t i = 0; i < kNames; ++i)
    {
        std::string name = "ice_" + std::string(i % 17 + 3, char('a' + i % 26)) + "_" +
                           std::to_string(i) + (i % 3 ? ".c" : ".h");
        WString wide(name.begin(), name.end());
        items.push_back({wide, folder + wide, name});
    }
    return items;
}

// Arg 0: a new clone for each file, freed when its read is back; 1: spent
// clones filled again.
void BM_DetachedClones(benchmark::State& state)
{
    const bool reuse = state.range(0) != 0;
    const std::vector<Item> items = Items();
    const auto folder = std::make_shared<const FileHandle>();
    WIN32_FIND_DATAW findData;
    findData.nFileSizeLow = 12345;
    DataStreamPlain stream;
    std::vector<std::unique_ptr<DataStreamI>> inFlight;
    std::vector<std::unique_ptr<DataStreamI>> spent;
    size_t next = 0;
    for (auto _ : state)
    {
        const Item& item = items[next++ % kNames];
        stream.SetName(item.name);
        stream.SetFullName(item.fullName);
        stream.SetSize(findData.nFileSizeLow);
        stream.SetFindData(findData);
        stream.SetFolder(folder, item.nameInFolder);
        std::unique_ptr<DataStreamI> taken;
        if (reuse && !spent.empty())
        {
            taken = std::move(spent.back());
            spent.pop_back();
        }
        inFlight.push_back(stream.CloneDetached(std::move(taken)));
        if (inFlight.size() < kInFlight)
            continue;
        for (std::unique_ptr<DataStreamI>& s : inFlight)
            if (reuse)
            {
                s->Spend();
                spent.push_back(std::move(s));
            }
        inFlight.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DetachedClones)->Arg(0)->Arg(1);
} // namespace
