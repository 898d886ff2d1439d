// libFuzzer targets for the table editor's readers and writers. The bytes
// are read as a table file and the table is written back and read again
// (TABLE_FUZZ_CSV: a ".csv" file, TABLE_FUZZ_TEXT: a ".txt" file), or they
// are pasted as text into a table of three columns (TABLE_FUZZ_PASTE).
// Whatever they hold, every step must end cleanly: false or a table, the
// memory bounded by the input.
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "table/TableWriters.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace
{
class WaitingSink : public ITableLoadSink
{
public:
    void OnTableLoaded(bool) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bDone = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_bDone; });
        m_bDone = false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bDone = false;
};

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/varkel-table-fuzz-" +
           std::to_string(::getpid()) + name;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

void LoadWhole(CDataDisplay4Table& model, WaitingSink& sink)
{
    model.StartLoad();
    if (model.IsLoading())
    {
        sink.Wait();
        model.TakeLoadedTable();
    }
}

#if !defined(TABLE_FUZZ_PASTE)
std::vector<int32_t> AllColumns(const CDataDisplay4Table& model)
{
    std::vector<int32_t> ids;
    for (const auto& [position, id] : model.GetPositions())
        ids.push_back(id);
    return ids;
}
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if defined(TABLE_FUZZ_PASTE)
    static const std::string base = TempPath(".base.txt");
    static const bool written = [] {
        const char text[] = "a;b;c\r\nd;e;f\r\n";
        WriteFile(base, reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
        return true;
    }();
    (void)written;
    WaitingSink sink;
    CDataDisplay4Table model(&sink, Utf8ToWide(base));
    LoadWhole(model, sink);
    WString text;
    AppendDecoded(std::string_view(reinterpret_cast<const char*>(data), size),
                  GetAnsiLosslessPage().codePage, text);
    model.InsertParsedRows(1, text, 3, {2, 0, 1});
    model.InsertParsedRows(0, text, 0, {});
    model.InsertRow(text, 2);
    model.Sort(true, CDataDisplay4Table::kFirstColumnId);
#else
#if defined(TABLE_FUZZ_CSV)
    static const std::string in = TempPath(".in.csv");
    static const std::string out = TempPath(".out.csv");
#else
    static const std::string in = TempPath(".in.txt");
    static const std::string out = TempPath(".out.txt");
#endif
    WriteFile(in, data, size);
    WaitingSink sink;
    {
        CDataDisplay4Table model(&sink, Utf8ToWide(in));
        LoadWhole(model, sink);
        TableWriteError error;
        const uint32_t page = model.GetTable()->m_nCodePage;
#if defined(TABLE_FUZZ_CSV)
        WriteCsv(model, AllColumns(model), Utf8ToWide(out), page, error);
#else
        WriteTableText(model, AllColumns(model), Utf8ToWide(out), page, WString(), error);
#endif
    }
    CDataDisplay4Table again(&sink, Utf8ToWide(out));
    LoadWhole(again, sink);
    std::remove(in.c_str());
    std::remove(out.c_str());
#endif
    return 0;
}
