// varkel-bench sort: the result-row co-sorts over a million generated rows
// against std::stable_sort with the same relation. varkel-bench watch: the
// folder watcher's delay from a rename to its sink, and its CPU use idle.
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "bench/varkel-bench/Commands.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/model/DirWatcher.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double SortSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one member over copies of the keys against std::stable_sort of the
// row order by the same key relation; prints both and their ratio.
template <typename Key, typename Member, typename Compare>
void Race(const char* name, const std::vector<Key>& keys, Member member, Compare compare,
          bool descending)
{
    // The co-sort works in place, so it gets a copy; the untouched keys serve the second sort and
    // the next call.
    std::vector<Key> work = keys;
    std::vector<uint32_t> prior(keys.size()), rows(keys.size());
    std::iota(prior.begin(), prior.end(), 0u);
    std::iota(rows.begin(), rows.end(), 0u);
    auto start = Clock::now();
    member(work.data(), prior.data(), rows.data(), work.size());
    const double ours = SortSince(start);

    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    start = Clock::now();
    // Descending swaps the arguments instead of reversing the ascending order, so equal keys keep
    // their row order: keys 5, 7, 5 give rows 1, 0, 2, where a reversal would give 1, 2, 0.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return compare(keys[b], keys[a]) < 0; });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return compare(keys[a], keys[b]) < 0; });
    const double peer = SortSince(start);
    std::printf("%-12s %-4s co-sort %8.3f s   std::stable_sort %8.3f s   ratio %.2f\n", name,
                descending ? "desc" : "asc", ours, peer, ours / peer);
}

// Compares instead of subtracting, because a 64-bit difference does not fit an int: 1 and 2^32 + 1
// differ by 2^32, which would be cut to 0 and pass for equal.
int CompareU64(uint64_t a, uint64_t b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int RunSort(const std::vector<std::string>& args)
{
    size_t rows = 1000000;
    if (!args.empty())
        rows = size_t(std::strtoull(args[0].c_str(), nullptr, 10));
    // The fixed seed gives the same rows in each run with the same count, so timings can be
    // compared.
    std::mt19937_64 rng(42);
    // Names: words in mixed case, many repeated, as in a file listing.
    static const char* const kWords[] = {"report", "Draft",  "IMG",  "notes", "data",  "backup",
                                         "Index",  "readme", "main", "test",  "photo", "song"};
    std::vector<WString> pool;
    for (int i = 0; i < 20000; ++i)
    {
        std::string n = kWords[rng() % 12];
        n += '_';
        n += std::to_string(rng() % 5000);
        n += rng() % 2 ? ".txt" : ".JPG";
        pool.push_back(Utf8ToWide(n));
    }
    // The rows point into the strings of the pool, so the pool must be complete by now: growing it
    // could move the strings. A million rows share 20,000 entries, about 50 rows each, which gives
    // the sorts many ties.
    std::vector<const WChar*> names(rows);
    for (auto& n : names)
        n = pool[rng() % pool.size()].c_str();
    // Paths: runs of 2 to 6 folder names ending with a null pointer.
    std::vector<const WChar*> runs;
    std::vector<uint32_t> paths(rows);
    for (auto& p : paths)
    {
        // The key of a path is the index of its first name in runs, not a pointer, as runs still
        // grows and may move. A path of 3 folders takes 4 slots with its null, so the next one
        // starts 4 further on.
        p = uint32_t(runs.size());
        const int depth = 2 + int(rng() % 5);
        // The first folder comes from only 5 names and the deeper ones from 2,000, so many paths
        // begin alike and the comparison has to go past the first name.
        for (int d = 0; d < depth; ++d)
            runs.push_back(pool[rng() % (d == 0 ? 5 : 2000)].c_str());
        runs.push_back(nullptr);
    }
    std::vector<uint64_t> sizes(rows);
    // About two thirds of the sizes are below 100,000 and repeat often; the others use the full 64
    // bits.
    for (auto& s : sizes)
        s = rng() % 3 ? rng() % 100000 : rng();
    std::vector<DigestKey> digests(rows);
    for (auto& d : digests)
        for (uint32_t& w : d.w)
            w = uint32_t(rng());

    std::printf("%zu rows\n", rows);
    auto byName = [](const WChar* a, const WChar* b) { return CompareNoCasePtr(a, b); };
    Race("name", names, CoSortStringsAsc, byName, false);
    Race("name", names, CoSortStringsDesc, byName, true);
    // The keys mean nothing without runs, so the comparison and both co-sorts below must get the
    // same array.
    auto byPath = [&](uint32_t a, uint32_t b) { return CompareStringLists(a, b, runs.data()); };
    Race(
        "path", paths,
        [&](uint32_t* k, uint32_t* p, uint32_t* r, size_t n)
        { CoSortPathsAsc(k, p, r, n, runs.data()); },
        byPath, false);
    Race(
        "path", paths,
        [&](uint32_t* k, uint32_t* p, uint32_t* r, size_t n)
        { CoSortPathsDesc(k, p, r, n, runs.data()); },
        byPath, true);
    Race("size", sizes, CoSortUInt64PtrAsc, CompareU64, false);
    Race("size", sizes, CoSortUInt64PtrDesc, CompareU64, true);
    // The word with index 3 weighs most and the one with index 0 least. Race compares like with
    // like only while this matches the order of the digest co-sorts.
    auto byDigest = [](const DigestKey& a, const DigestKey& b)
    {
        for (int k = 3; k >= 0; --k)
            if (a.w[k] != b.w[k])
                return a.w[k] < b.w[k] ? -1 : 1;
        return 0;
    };
    Race("md5", digests, CoSortDigestsAsc, byDigest, false);
    Race("md5", digests, CoSortDigestsDesc, byDigest, true);
    return 0;
}

namespace
{
// Records when the latest file name change was reported and how many there were. The lock guards
// both values, since the report and the wait may run on different threads. A caller takes Count
// before it causes a change and hands that number to WaitBeyond, so a report that arrives before
// the wait begins is not lost.
class TimingSink : public IDirWatcherSink
{
public:
    void OnFolderChange(uint32_t kind) override
    {
        if (kind != DIR_WATCHER_FILE_NAME)
            return;
        std::lock_guard lock(m_lock);
        m_heard = Clock::now();
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitBeyond(uint64_t count, Clock::time_point& at)
    {
        // The condition is tested before sleeping and after each wake-up, so an early report
        // returns at once and a spurious wake-up does not end the wait. After 5 seconds without a
        // new report it gives up and leaves the time untouched.
        std::unique_lock lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_count > count; }))
            return false;
        at = m_heard;
        return true;
    }
    uint64_t Count()
    {
        std::lock_guard lock(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    Clock::time_point m_heard;
    uint64_t m_count = 0;
};

// User and system time of the whole process, so the work of other threads is included.
double ProcessCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}
} // namespace

int RunWatch(const std::vector<std::string>& args)
{
    const int renames = args.empty() ? 100 : std::atoi(args[0].c_str());
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/varkel-watch-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    const std::string a = folder + "/a", b = folder + "/b";
    std::FILE* f = std::fopen(a.c_str(), "w");
    if (f)
        std::fclose(f);
    // Declared before the watcher, so it is destroyed after it and the watcher's pointer stays
    // valid for as long as the watcher exists.
    TimingSink sink;
    CVRDirWatcher watcher;
    if (!watcher.Start() || !watcher.WatchFolder(&sink, Utf8ToWide(folder)))
        return 1;
    // A rename made before the watch is in place could go unheard and would end the loop below
    // with a timeout.
    while (!watcher.IsWatching())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<double> delays;
    for (int i = 0; i < renames; ++i)
    {
        const uint64_t before = sink.Count();
        const auto start = Clock::now();
        // Even rounds rename a to b and odd ones b back to a, so each round finds the file where
        // the one before left it.
        std::rename(i % 2 ? b.c_str() : a.c_str(), i % 2 ? a.c_str() : b.c_str());
        Clock::time_point heard;
        if (!sink.WaitBeyond(before, heard))
        {
            std::fprintf(stderr, "varkel-bench: rename %d never heard\n", i);
            break;
        }
        delays.push_back(std::chrono::duration<double>(heard - start).count());
    }
    // Sorted so that the middle element is the median and the last the maximum; of 100 delays, the
    // one at index 50 is taken.
    std::sort(delays.begin(), delays.end());
    // The main thread sleeps for this second while the watcher is still running, so the difference
    // is mostly the watcher's own use. Calling Quit earlier would leave nothing to measure.
    const double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double idleCpu = ProcessCpuSeconds() - cpuBefore;
    watcher.Quit();
    std::filesystem::remove_all(folder);
    // Without a single delay, with 0 renames or a first one that was never heard, back() would
    // have no element to read.
    if (!delays.empty())
        std::printf("rename to sink: median %.3f ms, max %.3f ms over %zu renames\n",
                    delays[delays.size() / 2] * 1e3, delays.back() * 1e3, delays.size());
    std::printf("CPU while idle for 1 s: %.3f ms\n", idleCpu * 1e3);
    return 0;
}

// varkel-bench rows [N]: the cell texts of Name, Size, Type and Date modified
// for N result rows (stored sizes and times: no disk reads).
int RunRows(const std::vector<std::string>& args)
{
    const uint32_t rows =
        args.empty() ? 1000000u : uint32_t(std::strtoul(args[0].c_str(), nullptr, 10));
    std::mt19937_64 rng(7);
    static const char* const kExtensions[] = {"txt", "jpg", "doc", "zip", "cpp", "h", "abc", "pdf"};
    ResultStructure results;
    Index2FileBase* tree = CreateIndex2File(14);
    tree->AllocateBlock(u"TimeSize", 9);
    // The root gets cUIMax where the files below get the number of their parent.
    const uint32_t root = tree->AddResource(u"/data", cUIMax);
    results.AddIndex2File(tree);
    results.Reserve(rows, false, false);
    for (uint32_t i = 0; i < rows; ++i)
    {
        std::string name = "file";
        name += std::to_string(i);
        name += '.';
        name += kExtensions[rng() % 8];
        results.Add(0, tree->AddResource(Utf8ToWide(name), root), false);
    }
    // The rows are numbered from 1, so the last one is rows itself.
    for (uint32_t p = 1; p <= rows; ++p)
    {
        results.SetSize(p, rng() % 10000000);
        results.SetAttributes(p, FILE_ATTRIBUTE_ARCHIVE);
        // File times count in steps of 100 ns, so the 40 random bits spread the dates over about
        // 30 hours.
        results.SetLastWriteTime(p, U64ToFileTime(0x01D7000000000000ull + rng() % 0xFFFFFFFFFFull));
    }
    CDataDisplay4Shell model({}, {});
    model.m_nHeadRows = 1;
    model.SetResultStructure(&results);
    size_t characters = 0;
    // The clock starts only after the rows are built and bound, so it covers nothing but the
    // making of the texts. Their lengths are summed and printed, which keeps the results in use.
    const auto start = Clock::now();
    for (uint32_t p = 1; p <= rows; ++p)
        for (int32_t column : {304, 163, 305, 158})
            characters += model.GetCellText(p, column).size();
    const double seconds = SortSince(start);
    std::printf("%u rows, 4 cells each: %.3f s, %.0f rows per second (%zu characters)\n", rows,
                seconds, rows / seconds, characters);
    return 0;
}
