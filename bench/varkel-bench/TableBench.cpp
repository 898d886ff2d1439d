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
//         order); prints the milliseconds of each step and of both, and
//         first what the read changed or could not be sure of.
//   dedupe  reads FILE whole and empties its duplicate rows as the
//         "Delete Duplicate Rows" command does; prints the rows emptied and
//         the milliseconds, against awk '!seen[$0]++' FILE | wc -l in the
//         same run, and the ratio;
//   currency  reads FILE whole (date, price, currency per row), fills the
//         rate map from its first two columns and adds the four currency
//         columns; prints the milliseconds of both.
// Exit status 0 when everything was read (and written).
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCurrency.h"
#include "table/TableTools.h"
#include "table/TableViewRules.h"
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

int TableUsage()
{
    std::fprintf(stderr,
                 "usage: varkel-bench table load FILE | save IN OUT | dedupe FILE | currency FILE\n");
    return 2;
}

// The tools' view of a whole table: every column in file order, nothing
// selected.
TableToolState WholeTable(const CDataDisplay4Table& model)
{
    TableToolState state;
    state.columnIds = AllColumns(model);
    state.currentColumn = 0;
    state.focused = 0;
    return state;
}

// Runs the shell line; its milliseconds, or -1 when it failed.
double TimeShell(const std::string& line)
{
    const Clock::time_point start = Clock::now();
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
    {
    }
    const int status = ::pclose(pipe);
    return status == 0 ? MsSince(start) : -1;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

int RunTable(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return TableUsage();
    if (args[0] == "load" && args.size() == 2)
    {
        WaitingSink sink;
        CDataDisplay4Table model(&sink, Utf8ToWide(args[1]));
        const LoadTimes times = LoadWhole(model, sink);
        const uint64_t size = FileSize(args[1]);
        std::fprintf(stderr, "first rows: %.1f ms\ncomplete: %.1f ms\npeak bytes per input byte: %.2f\n",
                     times.firstMs, times.completeMs,
                     size ? double(PeakBytes()) / double(size) : 0.0);
        // The file's rows: the list's final empty row is none of them.
        const uint32_t rows = model.GetRowCount();
        const bool finalRow = model.GetFinalEmptyRow() != CDataDisplay4Table::kNoPosition;
        std::printf("%u rows, %llu columns\n", rows - (finalRow && rows > 0 ? 1 : 0),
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
        // What the read could not keep, or could not be sure of, is said
        // before the file is written.
        if (const WString said = DescribeTableLoad(model, Utf8ToWide(args[1])); !said.empty())
            std::fprintf(stderr, "%s\n", WideToUtf8(said).c_str());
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
    if ((args[0] == "dedupe" || args[0] == "currency") && args.size() == 2)
    {
        WaitingSink sink;
        CDataDisplay4Table model(&sink, Utf8ToWide(args[1]));
        if (!LoadWhole(model, sink).ok)
        {
            std::fprintf(stderr, "%s could not be read\n", args[1].c_str());
            return 1;
        }
        CTableToolTarget target(model, WholeTable(model));
        if (args[0] == "dedupe")
        {
            const Clock::time_point start = Clock::now();
            const uint32_t emptied = DeleteDuplicateRows(target);
            const double ms = MsSince(start);
            const double peer = TimeShell("awk '!seen[$0]++' " + ShellQuote(args[1]) + " | wc -l");
            std::printf("%u rows emptied\n", emptied);
            std::fprintf(stderr, "dedupe: %.1f ms\nawk: %.1f ms\nratio: %.2f\n", ms, peer,
                         peer > 0 ? ms / peer : 0.0);
            return 0;
        }
        DateCurrencyMap map;
        Clock::time_point start = Clock::now();
        const bool filled = FillDateCurrencyMap(target, map, 1, 2, 2, 2, 2);
        const double fillMs = MsSince(start);
        start = Clock::now();
        const bool added = AddCurrencyColumns(target, map, 1, 2, 3);
        const double addMs = MsSince(start);
        std::fprintf(stderr, "fill map: %.1f ms\nadd columns: %.1f ms\n", fillMs, addMs);
        return filled && added ? 0 : 1;
    }
    return TableUsage();
}
