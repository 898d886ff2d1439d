// varkel-bench colfilter: the column filters of a results list.
//
//   colfilter DIR COLUMN TEXT   lists DIR (all levels) as a file panel does,
//                               filters the rows by TEXT in COLUMN (a column
//                               id such as 304, or Name, Size, Ext, Path,
//                               Type, Date, Attributes) as the filter job
//                               does, and prints the kept names in shown
//                               order, one a line
//   colfilter --bench N         times filter passes over N generated rows
//                               against awk over the same rows as a
//                               tab-separated file, in the same run (the
//                               least processor time of five): a Name
//                               prefix, /[100-200] on Size, /$* on names
//                               sorted by name (uniq -D), and a refine of
//                               the Size range to /[120-150]
//
// Timings go to standard error for the first form; the second prints its
// table to standard output.
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/ListingJob.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using S = CDataDisplay4Shell;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int32_t ColumnId(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
    static const std::map<std::string, int32_t> names = {
        {"name", S::COLUMN_NAME},   {"size", S::COLUMN_SIZE},       {"ext", S::COLUMN_EXT},
        {"path", S::COLUMN_PATH},   {"type", S::COLUMN_TYPE},       {"date", S::COLUMN_DATE_MODIFIED},
        {"number", S::COLUMN_NUMBER}, {"attributes", S::COLUMN_ATTRIBUTES},
        {"bytes", S::COLUMN_SIZE_IN_BYTES}};
    const auto it = names.find(name);
    if (it != names.end())
        return it->second;
    return int32_t(std::strtol(name.c_str(), nullptr, 10));
}

// One filter run as the job does it, on this thread.
void Filter(CDataDisplay4Base& model, const ColumnFilterMap& filters, bool refine = false,
            int32_t column = -1)
{
    if (model.SetFilter(filters))
        model.ApplyFilter(refine, column, nullptr, nullptr, nullptr, 0);
}

// Processor time, not wall time: the figures stay comparable on a machine
// that other work keeps busy. The passes run on this thread; the peer in
// child processes.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double ChildrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr int kRounds = 5;

// The least processor time of kRounds runs of f.
double Best(const std::function<void()>& f, double (*clock)() = ThreadSeconds)
{
    double best = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        const double start = clock();
        f();
        best = std::min(best, clock() - start);
    }
    return best;
}

double BestShell(const std::string& command)
{
    return Best([&] { (void)!std::system(command.c_str()); }, ChildrenSeconds);
}

size_t CountLines(const std::string& command)
{
    FILE* pipe = ::popen((command + " | wc -l").c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long n = 0;
    if (std::fscanf(pipe, "%lu", &n) != 1)
        n = 0;
    ::pclose(pipe);
    return n;
}

int Bench(uint32_t rows)
{
    // Names of three parts, many repeated (about four rows a name), in
    // mixed case; sizes below 1,000.
    static const char* const kWords[] = {"report", "Draft",  "IMG",  "notes", "data",  "backup",
                                         "Index",  "readme", "main", "test",  "photo", "abacus"};
    static const char* const kExtensions[] = {"txt", "JPG", "doc", "zip", "cpp", "pdf"};
    std::mt19937_64 rng(11);
    const uint32_t names = std::max(1u, rows / 4);
    std::vector<std::string> pool;
    pool.reserve(names);
    for (uint32_t i = 0; i < names; ++i)
        pool.push_back(std::string(kWords[rng() % 12]) + "_" + std::to_string(rng() % 100000) +
                       "." + kExtensions[rng() % 6]);

    ResultStructure results;
    Index2FileBase* tree = CreateIndex2File(9);
    tree->AllocateBlock(u"TimeSize", 9);
    const uint32_t root = tree->AddResource(u"/bench", cUIMax);
    results.AddIndex2File(tree);
    results.Reserve(rows, false, false);
    std::vector<uint32_t> nameOf(rows), sizeOf(rows);
    for (uint32_t i = 0; i < rows; ++i)
    {
        nameOf[i] = uint32_t(rng() % names);
        sizeOf[i] = uint32_t(rng() % 1000);
        results.Add(0, tree->AddResource(Utf8ToWide(pool[nameOf[i]]), root), false);
    }
    results.EnableBlockCache();
    for (uint32_t i = 0; i < rows; ++i)
        results.SetSize(i + 1, sizeOf[i]);
    results.ClearBlockCache();
    CDataDisplay4Shell model({}, {});
    model.m_nHeadRows = 1;
    model.SetResultStructure(&results);

    // The same rows for awk: name, tab, size.
    const char* tmp = std::getenv("TMPDIR");
    std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/varkel-colfilter-XXXXXX";
    const int fd = ::mkstemp(file.data());
    if (fd < 0)
        return 1;
    ::close(fd);
    {
        FILE* out = std::fopen(file.c_str(), "w");
        std::string line;
        for (uint32_t i = 0; i < rows; ++i)
        {
            line = pool[nameOf[i]];
            line += '\t';
            line += std::to_string(sizeOf[i]);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
    }
    struct Pass
    {
        const char* label;
        double ours;
        double peer;
        size_t kept;
        size_t peerKept;
    };
    std::vector<Pass> passes;
    const auto kept = [&] { return size_t(model.GetItemCount() - 1); };
    const std::string awk = "LC_ALL=C awk -F'\\t' ";

    double ours = Best([&] { Filter(model, {{S::COLUMN_NAME, u"ab"}}); });
    std::string peer = awk + "'tolower(substr($1, 1, 2)) == \"ab\"' " + file;
    passes.push_back({"Name \"ab\"", ours, BestShell(peer + " > /dev/null"), kept(), CountLines(peer)});

    ours = Best([&] { Filter(model, {{S::COLUMN_SIZE, u"/[100-200]"}}); });
    peer = awk + "'$2 >= 100 && $2 <= 200' " + file;
    passes.push_back({"Size /[100-200]", ours, BestShell(peer + " > /dev/null"), kept(), CountLines(peer)});
    const double fullPass = ours;

    // Only the refine is timed: each round first filters its input again.
    double refine = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        Filter(model, {{S::COLUMN_SIZE, u"/[100-200]"}});
        model.SetFilter({{S::COLUMN_SIZE, u"/[120-150]"}});
        const double start = ThreadSeconds();
        model.ApplyFilter(true, S::COLUMN_SIZE, nullptr, nullptr, nullptr, 0);
        refine = std::min(refine, ThreadSeconds() - start);
    }
    peer = awk + "'$2 >= 120 && $2 <= 150' " + file;
    passes.push_back({"Size refine /[120-150]", refine, BestShell(peer + " > /dev/null"), kept(),
                      CountLines(peer)});

    // Duplicates: the rows in name order, the names so for uniq.
    Filter(model, {});
    model.Sort(true, S::COLUMN_NAME);
    const std::string sorted = file + ".sorted";
    {
        FILE* out = std::fopen(sorted.c_str(), "w");
        std::string line;
        for (uint32_t row = 1; row < model.GetItemCount(); ++row)
        {
            line = pool[nameOf[model.GetItemIndex(row) - 1]];
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
    }

    ours = Best([&] { Filter(model, {{S::COLUMN_NAME, u"/$*"}}); });
    peer = "LC_ALL=C uniq -D " + sorted;
    passes.push_back({"Name /$* (sorted)", ours, BestShell(peer + " > /dev/null"), kept(), CountLines(peer)});

    std::printf("%u rows\n", rows);
    for (const Pass& p : passes)
        std::printf("%-24s varkel %8.3f s (%zu rows)   peer %8.3f s (%zu rows)   ratio %.2f\n",
                    p.label, p.ours, p.kept, p.peer, p.peerKept, p.ours / p.peer);
    std::printf("refine / full pass: %.2f\n", refine / fullPass);
    std::remove(file.c_str());
    std::remove(sorted.c_str());
    bool same = true;
    for (const Pass& p : passes)
        same = same && p.kept == p.peerKept;
    if (!same)
        std::fprintf(stderr, "colfilter: a pass kept other rows than its peer\n");
    return same ? 0 : 1;
}

int ColFilterUsage()
{
    std::fprintf(stderr, "usage: varkel-bench colfilter DIR COLUMN TEXT | --bench N\n");
    return 2;
}
} // namespace

int RunColFilter(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "--bench")
        return Bench(uint32_t(std::strtoul(args[1].c_str(), nullptr, 10)));
    if (args.size() != 3)
        return ColFilterUsage();
    std::unique_ptr<ResultStructure> result;
    CDataDisplay4Shell model({}, {});
    double listed = 0;
    if (!ListIntoModel(args[0], true, result, model, listed))
        return 1;
    const auto start = Clock::now();
    Filter(model, {{ColumnId(args[1]), Utf8ToWide(args[2])}});
    const double filtered = Since(start);
    PrintShownNames(model);
    std::fprintf(stderr, "colfilter: %u of %u rows, list %.3f s, filter %.3f s\n",
                 model.GetItemCount() - 1, model.GetRowCount() - 1, listed, filtered);
    return 0;
}
