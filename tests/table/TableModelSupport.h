// The table model tests' stand-in for the view: a sink that counts the
// reader thread's notices and lets a test wait for them, and a load that
// runs the exchange the view runs when told.
#pragma once

#include "table/DataDisplay4Table.h"
#include "tests/table/TableTestFiles.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace table_test
{
class ScriptedSink : public ITableLoadSink
{
public:
    void OnTableLoaded(bool success) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nCalls;
        m_bSuccess = success;
        m_changed.notify_all();
    }
    // Waits (at most 60 s) until at least `calls` notices came; false on time-out.
    bool WaitFor(int calls)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_nCalls >= calls; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nCalls;
    }
    bool Success()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bSuccess;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nCalls = 0;
    bool m_bSuccess = false;
};

// StartLoad, and when a reader runs, the wait for it and the exchange.
inline bool LoadWhole(CDataDisplay4Table& model, ScriptedSink& sink)
{
    const int before = sink.Calls();
    if (!model.StartLoad())
        return false;
    if (!model.IsLoading())
        return true;
    return sink.WaitFor(before + 1) && model.TakeLoadedTable() && !model.IsIncomplete();
}

// The shown rows' texts of the given column ids, each row's cells joined
// by '|' (a null cell as "<null>").
inline std::vector<std::u16string> ShownRows(CDataDisplay4Table& model,
                                             const std::vector<int32_t>& ids)
{
    std::vector<std::u16string> rows;
    for (uint32_t i = 0; i < model.GetItemCount(); ++i)
    {
        std::u16string row;
        for (size_t k = 0; k < ids.size(); ++k)
        {
            if (k > 0)
                row += u'|';
            const WChar* cell = model.GetRawCellText(model.GetItemIndex(i), ids[k]);
            row += cell ? std::u16string(cell) : kNull;
        }
        rows.push_back(row);
    }
    return rows;
}
} // namespace table_test
