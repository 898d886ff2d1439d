// A list model over a vector of names (one column) and a headless list that
// records what it would do with its windows.
#pragma once

#include "filemanager/lists/ListCtrlCore.h"
#include "jobs/model/DataDisplay4Base.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The one column id that NamesModel answers for; any other id reads as empty text and drops
// writes. Tests also spell the number out in expected events such as "arrow 304 down", so a new
// value has to be changed there too.
constexpr int32_t kNameColumn = 304;

// Sorting permutes the row numbers handed to SortRange and leaves m_names in place. A position
// therefore keeps naming the same entry of m_names in either sort direction.
class NamesModel : public CDataDisplay4Base
{
public:
    explicit NamesModel(std::vector<WString> names) : CDataDisplay4Base({}, {})
    {
        SetNames(std::move(names));
    }
    // Rows "r0", "r1", ... for the keyboard tests.
    explicit NamesModel(uint32_t count) : CDataDisplay4Base({}, {})
    {
        std::vector<WString> names;
        for (uint32_t i = 0; i < count; ++i)
            names.push_back(u"r" + Utf8ToWide(std::to_string(i)));
        SetNames(std::move(names));
    }
    // Replaces the names and starts the index order over for the new count. A list already bound
    // to the model is not told from here, so a test binds the model again to make the list follow.
    void SetNames(std::vector<WString> names)
    {
        m_names = std::move(names);
        uint32_t n = static_cast<uint32_t>(m_names.size());
        InitIndexOrder(n);
    }

    bool hasResults() const override { return true; }
    WString GetCellText(uint32_t position, int32_t column) override
    {
        // The range check makes a position equal to the size, or a foreign column, read as empty
        // instead of running past the vector.
        return column == kNameColumn && position < m_names.size() ? m_names[position] : WString();
    }
    void SetCellText(uint32_t position, int32_t column, const WString& text) override
    {
        if (column == kNameColumn && position < m_names.size())
            m_names[position] = text;
    }
    // Orders by name, in the model's direction.
    void SortRange(uint32_t& count, uint32_t*& rows) override
    {
        const bool ascending = IsSortAscending();
        // Descending swaps the operands rather than negating the result, so two equal names
        // compare false both ways, as std::sort requires. Equal names may end up in either order.
        std::sort(rows, rows + count,
                  [&](uint32_t a, uint32_t b)
                  { return ascending ? m_names[a] < m_names[b] : m_names[b] < m_names[a]; });
    }
    bool AppendEmptyRow() override
    {
        // The name is added along with the order entry and the row count. Without it the bounds
        // checks above would make the new row read as empty and lose what is written to it.
        m_names.emplace_back();
        uint32_t one = 1;
        AppendIndexOrder(one);
        SetRowCount(GetRowCount() + 1);
        return true;
    }

    std::vector<WString> m_names;
};

// What the list asked its windows to do, in order.
class RecordingList : public CListCtrlCore
{
public:
    explicit RecordingList(Clock clock = Clock()) : CListCtrlCore(std::move(clock))
    {
        SetColumnOrder({kNameColumn});
    }

    bool IsReadOnlyColumn(int32_t column) override { return m_bReadOnly; }
    // Zero leaves Insert to the selection sweep; a nonzero id is sent as a command instead.
    uint32_t GetInsertCommandId() override { return m_nInsertCommand; }
    bool EditSubItem(int32_t row, int32_t column) override
    {
        m_events.push_back("edit " + std::to_string(row) + "," + std::to_string(column));
        return true;
    }
    void OnSelectionChanged() override
    {
        ++m_nSelectionChanged;
        CListCtrlCore::OnSelectionChanged();
    }

    // Tests compare this whole vector, so recording another kind of event here changes their
    // expected values. Commands go to m_commands and repaints to a counter.
    std::vector<std::string> m_events;
    std::vector<std::pair<ListCommandTarget, uint32_t>> m_commands;
    std::string m_strStatus;
    int m_nSelectionChanged = 0;
    int m_nDefaultKeys = 0;
    int m_nDefaultChars = 0;
    bool m_bReadOnly = false;
    uint32_t m_nInsertCommand = 0;
    // Holds what the latest default handler saw. False can also mean that none ran, so check it
    // together with a default counter.
    bool m_bLockedDuringDefault = false;

protected:
    void SendCommand(ListCommandTarget target, uint32_t id) override
    {
        m_commands.emplace_back(target, id);
    }
    void NotifyOpenItem(int32_t row) override { m_events.push_back("open " + std::to_string(row)); }
    void NotifyFocusChanged(int32_t row) override
    {
        m_events.push_back("focus " + std::to_string(row));
    }
    void SetStatusText(const WString& text) override { m_strStatus = WideToUtf8(text); }
    void DefaultKeyDown(const ListKeyInput&) override
    {
        ++m_nDefaultKeys;
        // Sampled inside the call, because the lock is gone again once OnKeyDown returns.
        m_bLockedDuringDefault = Blocks().IsLocked();
    }
    void DefaultChar(WChar) override
    {
        ++m_nDefaultChars;
        m_bLockedDuringDefault = Blocks().IsLocked();
    }
    void DefaultLButtonDown() override { m_bLockedDuringDefault = Blocks().IsLocked(); }
    void CaptureMouse() override { m_events.push_back("capture"); }
    void ReleaseMouse() override { m_events.push_back("release"); }
    void NotifyBeginDrag() override { m_events.push_back("begin drag"); }
    void OpenContextMenuAtFocus() override { m_events.push_back("context menu"); }
    void NotifyModelChanged() override { m_events.push_back("model changed"); }
    void SetSortArrow(int32_t column, bool descending) override
    {
        m_events.push_back("arrow " + std::to_string(column) + (descending ? " down" : " up"));
    }
    // Repaints are counted, not recorded: many steps ask for one.
    void Repaint() override { ++m_nRepaints; }

public:
    int m_nRepaints = 0;
};
