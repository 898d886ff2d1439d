// libFuzzer targets for the table editor's readers and writers. The bytes
// are read as a table file and the table is written back and read again
// (TABLE_FUZZ_CSV: a ".csv" file, TABLE_FUZZ_TSV: a ".tsv" file,
// TABLE_FUZZ_TEXT: a ".txt" file), or they are pasted as text into a table
// of three columns (TABLE_FUZZ_PASTE). Whatever they hold, every step must
// end cleanly: false or a table, the memory bounded by the input. A file
// the first read took as it stands (nothing noted, no header line) must
// read back from what was written as the same cells.
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "table/TableWriters.h"

#include <algorithm>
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

// Whether the read took the file as it stands: read whole, nothing noted,
// and no word "table" that could have made its first line a header (a CSV
// writes none, and table text writes its own).
bool KeptAsItStands(const CDataDisplay4Table& model, const uint8_t* data, size_t size)
{
    if (model.GetLoadEnd() != TableLoadEnd::Complete || model.GetLoadNotes().Any() ||
        model.IsIncomplete())
        return false;
    std::string lower(reinterpret_cast<const char*>(data), size);
    for (char& c : lower)
        c = char(c | 0x20);
    // A UTF-16 file spells the word with zero bytes between its letters.
    lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
    return lower.find("table") == std::string::npos;
}

// The data rows of both tables hold the same cells (an empty text and no
// text alike are empty).
bool SameCells(CDataDisplay4Table& a, CDataDisplay4Table& b)
{
    const std::vector<int32_t> ids = AllColumns(a);
    if (a.GetItemCount() != b.GetItemCount() || ids.size() != AllColumns(b).size())
        return false;
    for (uint32_t i = 0; i + 1 < a.GetItemCount(); ++i)
        for (const int32_t id : ids)
            if (a.GetCellText(a.GetItemIndex(i), id) != b.GetCellText(b.GetItemIndex(i), id))
                return false;
    return true;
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
#elif defined(TABLE_FUZZ_TSV)
    static const std::string in = TempPath(".in.tsv");
    static const std::string out = TempPath(".out.tsv");
#else
    static const std::string in = TempPath(".in.txt");
    static const std::string out = TempPath(".out.txt");
#endif
    WriteFile(in, data, size);
    WaitingSink sink;
    CDataDisplay4Table model(&sink, Utf8ToWide(in));
    LoadWhole(model, sink);
    TableWriteError error;
    const uint32_t page = model.GetTable()->m_nCodePage;
#if defined(TABLE_FUZZ_CSV)
    const bool written = WriteCsv(model, AllColumns(model), Utf8ToWide(out), page, error);
#elif defined(TABLE_FUZZ_TSV)
    const bool written = WriteCsv(model, AllColumns(model), Utf8ToWide(out), page, error, u'\t');
#else
    const bool written =
        WriteTableText(model, AllColumns(model), Utf8ToWide(out), page, WString(), error);
#endif
    CDataDisplay4Table again(&sink, Utf8ToWide(out));
    LoadWhole(again, sink);
    if (written && KeptAsItStands(model, data, size) &&
        again.GetLoadEnd() == TableLoadEnd::Complete &&
        again.GetTable()->GetFileEncoding().page == model.GetTable()->GetFileEncoding().page &&
        !SameCells(model, again))
        std::abort();
    std::remove(in.c_str());
    std::remove(out.c_str());
#endif
    return 0;
}
