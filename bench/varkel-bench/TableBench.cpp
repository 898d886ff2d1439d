// varkel-bench table load FILE
// varkel-bench table save IN OUT
//
// The table editor's model over a file, without a window:
//   load  reads FILE as a table document opens it: the first rows at once,
//         the rest on the reader thread; prints on standard error the
//         milliseconds to the first rows and to the complete table and the
//         process's peak memory per byte of the file; the row and column
//         counts on standard output;
//   save  reads IN whole the same way and writes it to OUT as CSV in the
//         table's code page (all columns in file order, the rows in file
//         order); prints the milliseconds of each step and of both.
// Exit status 0 when everything was read (and written).
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "table/TableWriters.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Stands in for the view: waits for the reader thread's notice.
class WaitingSink : public ITableLoadSink
{
public:
    void OnTableLoaded(bool success) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bDone = true;
        m_bSuccess = success;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_bDone; });
        return m_bSuccess;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bDone = false;
    bool m_bSuccess = false;
};

struct LoadTimes
{
    double firstMs = 0;
    double completeMs = 0;
    bool ok = false;
};

LoadTimes LoadWhole(CDataDisplay4Table& model, WaitingSink& sink)
{
    LoadTimes times;
    const Clock::time_point start = Clock::now();
    times.ok = model.StartLoad();
    times.firstMs = MsSince(start);
    if (times.ok && model.IsLoading())
        times.ok = sink.Wait() && model.TakeLoadedTable() && !model.IsIncomplete();
    times.completeMs = MsSince(start);
    return times;
}

uint64_t FileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

uint64_t PeakBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;
}

std::vector<int32_t> AllColumns(const CDataDisplay4Table& model)
{
    std::vector<int32_t> ids;
    for (const auto& [position, id] : model.GetPositions())
        ids.push_back(id);
    return ids;
}

int Usage()
{
    std::fprintf(stderr, "usage: varkel-bench table load FILE | save IN OUT\n");
    return 2;
}
} // namespace

int RunTable(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    if (args[0] == "load" && args.size() == 2)
    {
        WaitingSink sink;
        CDataDisplay4Table model(&sink, Utf8ToWide(args[1]));
        const LoadTimes times = LoadWhole(model, sink);
        const uint64_t size = FileSize(args[1]);
        std::fprintf(stderr, "first rows: %.1f ms\ncomplete: %.1f ms\npeak bytes per input byte: %.2f\n",
                     times.firstMs, times.completeMs,
                     size ? double(PeakBytes()) / double(size) : 0.0);
        std::printf("%u rows, %llu columns\n", model.GetRowCount(),
                    static_cast<unsigned long long>(model.GetTable()->getCols()));
        return times.ok ? 0 : 1;
    }
    if (args[0] == "save" && args.size() == 3)
    {
        WaitingSink sink;
        CDataDisplay4Table model(&sink, Utf8ToWide(args[1]));
        const LoadTimes times = LoadWhole(model, sink);
        if (!times.ok)
        {
            std::fprintf(stderr, "%s could not be read\n", args[1].c_str());
            return 1;
        }
        const Clock::time_point start = Clock::now();
        TableWriteError error;
        const bool written = WriteCsv(model, AllColumns(model), Utf8ToWide(args[2]),
                                      model.GetTable()->m_nCodePage, error);
        const double writeMs = MsSince(start);
        std::fprintf(stderr, "load: %.1f ms\nwrite: %.1f ms\nboth: %.1f ms\n", times.completeMs,
                     writeMs, times.completeMs + writeMs);
        if (!written)
            std::fprintf(stderr, "%s\n", WideToUtf8(error.Describe(Utf8ToWide(args[2]))).c_str());
        return written ? 0 : 1;
    }
    return Usage();
}
