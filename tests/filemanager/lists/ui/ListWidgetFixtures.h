// A list widget inside a view inside a main window, each recording what
// reaches it, over a model of rows whose texts are made from their
// numbers.
#pragma once

#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "jobs/model/DataDisplay4Base.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Puts a list in a view in a main window and turns what the list sends them into plain vectors
// that tests can compare. ListWidgetTest::Build connects the parts: the view hands out the model,
// the main window can toggle the list's filter bar, and the list takes its time from m_now. The
// model holds names and numeric keys by item position, and sorting rearranges positions, not the
// data. Deleting the main window in TearDown removes all the widgets, while the model stays with
// the fixture.
constexpr int32_t kNameColumn = 304;
constexpr int32_t kExtColumn = 157;
constexpr int32_t kSizeColumn = 305;
// Known to the model, but Build does not give it to the list, and GetCellText has no text for it.
constexpr int32_t kHiddenColumn = 306;

inline ColumnMap TestColumns()
{
    ColumnMap columns;
    const struct
    {
        int32_t id;
        int32_t command;
        int32_t position;
        const char16_t* title;
    } defs[] = {{kNameColumn, 40001, 0, u"Name"},
                {kExtColumn, 40002, 1, u"Extension"},
                {kSizeColumn, 40003, 2, u"Size & Bytes"},
                {kHiddenColumn, 40004, 3, u"Attributes"}};
    for (const auto& d : defs)
    {
        ColumnInfo info;
        info.m_nId = d.id;
        info.m_nCommand = d.command;
        info.m_nDefaultPosition = d.position;
        info.m_nPosition = d.position;
        info.m_strTitle = d.title;
        columns[d.id] = info;
    }
    return columns;
}

// Rows with a name (given, or "r<number>"), an extension "e<number % 7>"
// and a size key; sorts by the size key or by name.
class RowsModel : public CDataDisplay4Base
{
public:
    explicit RowsModel(uint32_t count) : CDataDisplay4Base(TestColumns(), {})
    {
        std::vector<WString> names;
        for (uint32_t i = 0; i < count; ++i)
            names.push_back(u"r" + Utf8ToWide(std::to_string(i)));
        SetNames(std::move(names));
    }
    explicit RowsModel(std::vector<WString> names) : CDataDisplay4Base(TestColumns(), {})
    {
        SetNames(std::move(names));
    }
    void SetNames(std::vector<WString> names)
    {
        // Texts and keys are filled before the row count is set, so each announced row has its
        // data.
        m_names = std::move(names);
        m_keys.resize(m_names.size());
        // Scatters the keys so that sorting by size really moves rows: row 1 gets 7919 and row 13
        // gets 102947 % 100003 = 2944. Keys are distinct for up to 100003 rows.
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_keys[i] = uint32_t((i * 7919) % 100003);
        uint32_t n = uint32_t(m_names.size());
        InitIndexOrder(n);
        SetRowCount(n);
    }
    // Fewer rows, the same model (a refresh after a filter).
    void Shrink(uint32_t count)
    {
        // The count must not exceed the current one, because no index entries are added here. The
        // list learns of the change only when the test binds the model again.
        m_names.resize(count);
        m_keys.resize(count);
        SetRowCount(count);
    }

    bool hasResults() const override { return true; }
    void SetCellText(uint32_t position, int32_t column, const WString& text) override
    {
        // Only names are stored. An edit in another column is accepted without effect, since those
        // texts are computed from the position or the key.
        if (column == kNameColumn && position < m_names.size())
            m_names[position] = text;
    }
    bool AppendEmptyRow() override
    {
        // Name, key, index order and row count have to grow together, or the new row would have no
        // item behind it.
        m_names.emplace_back();
        m_keys.push_back(0);
        uint32_t one = 1;
        AppendIndexOrder(one);
        SetRowCount(GetRowCount() + 1);
        return true;
    }
    WString GetCellText(uint32_t position, int32_t column) override
    {
        // Positions past the end, as after Shrink, give an empty text instead of reading outside
        // the vectors.
        if (position >= m_names.size())
            return WString();
        if (column == kNameColumn)
            return m_names[position];
        // The position is the item's, not its place in the sorted list, so item 9 stays "e2"
        // wherever it is shown.
        if (column == kExtColumn)
            return u"e" + Utf8ToWide(std::to_string(position % 7));
        if (column == kSizeColumn)
            return Utf8ToWide(std::to_string(m_keys[position]));
        return WString();
    }
    void SortRange(uint32_t& count, uint32_t*& rows) override
    {
        const bool ascending = IsSortAscending();
        // Sorting by any column other than the name uses the size key, the extension column
        // included.
        const bool byName = GetSortColumn() == kNameColumn;
        // Reorders the item positions in place. Descending order swaps the operands rather than
        // negating the result, because std::sort needs equal items to compare false both ways.
        std::sort(rows, rows + count,
                  [&](uint32_t a, uint32_t b)
                  {
                      if (byName)
                          return ascending ? m_names[a] < m_names[b] : m_names[b] < m_names[a];
                      return ascending ? m_keys[a] < m_keys[b] : m_keys[b] < m_keys[a];
                  });
    }

    std::vector<WString> m_names;
    std::vector<uint32_t> m_keys;
};

// The main window: records commands and the status line; 33078 toggles
// the list's filter bar.
class TestMain : public CFrameWnd
{
public:
    // Set by ListWidgetTest::Build. While it is null, the filter bar command is only recorded.
    CListCtrl4Base* m_pList = nullptr;
    std::vector<UINT> m_commands;
    std::vector<std::string> m_status;
    std::vector<std::string> m_focusTexts;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            m_commands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) == ID_VIEW_FILTERBAR && m_pList)
                m_pList->ShowFilterBar(!m_pList->IsFilterBarShown());
            return 1;
        }
        if (message == WM_NOTIFY)
        {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // This notification carries its text in wParam, not in the header. It is converted at
            // once, so the pointer is not kept.
            if (header && header->code == NM_LIST_FOCUS_TEXT)
                m_focusTexts.push_back(WideToUtf8(reinterpret_cast<const WChar*>(wParam)));
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    void SetMessageText(const WString& text) override { m_status.push_back(WideToUtf8(text)); }
};

// The list's parent: records messages as "message:wParam", notifications
// as "notify:code:idFrom", and answers the column menu's question with the
// model. It does not handle 1025.
class TestView : public QWidget, public CWnd
{
public:
    explicit TestView(QWidget* parent) : QWidget(parent) {}
    // Borrowed from the fixture, which owns the model.
    CDataDisplay4Base* m_pDisplay = nullptr;
    std::vector<std::string> m_events;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
        {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // Answered before anything is recorded, so these questions do not show up in m_events.
            if (header->code == NM_GETDISPLAYSTRUCTURE)
                return LRESULT(m_pDisplay);
            // Recognised by wParam, not by the header's code, and so tested before the general
            // notification record.
            if (wParam == LVN_BEGINDRAG)
            {
                m_events.push_back("begin drag");
                return 0;
            }
            // The cast prints the code as a signed number.
            m_events.push_back("notify:" + std::to_string(int(header->code)) + ":" +
                               std::to_string(header->idFrom));
            return 0;
        }
        if (message == WM_COMMAND)
        {
            m_events.push_back("command:" + std::to_string(LOWORD(wParam)));
            return 0;
        }
        if (message == WM_LIST_COMBO_CHOICES)
        {
            // There is no return here: the question is answered and then also recorded below,
            // which lets a test count it as "33788:1" for column 1.
            auto* choices = reinterpret_cast<std::vector<WString>*>(lParam);
            *choices = {u"one", u"two", u"three"};
        }
        m_events.push_back(std::to_string(message) + ":" + std::to_string(wParam));
        return 0;
    }
    size_t Count(const std::string& event) const
    {
        // Compares whole strings and counts everything since the events were last cleared.
        return size_t(std::count(m_events.begin(), m_events.end(), event));
    }
};

// A list that can be made read-only and that records the ranges its
// (pretended) item worker is asked to load.
class TestList : public CListCtrl4Base
{
public:
    using CListCtrl4Base::CListCtrl4Base;
    bool m_bReadOnly = false;
    bool m_bNeedData = false;
    // Both ends are inclusive: a range cut at 4096 rows is recorded as 0 to 4095.
    std::vector<std::pair<uint32_t, uint32_t>> m_ranges;
    std::thread m_idle;

    ~TestList() override
    {
        // Destroying a std::thread that is still joinable ends the program, even if its function
        // has already returned.
        if (m_idle.joinable())
            m_idle.join();
    }
    // A thread that ends at once stands for the worker: the range is
    // computed only when the list has one.
    void PretendWorker()
    {
        // Call this once per list: assigning over a thread that is still joinable would end the
        // program.
        m_idle = std::thread([] {});
        m_pThread = &m_idle;
    }
    int32_t m_nComboColumn = -1;
    // The icon of the even rows; odd rows have none.
    QIcon m_icon;
    QIcon GetItemSmallIcon(int32_t row) override { return row % 2 == 0 ? m_icon : QIcon(); }
    // The third column is read-only at all times; m_bReadOnly extends that to the others.
    bool IsReadOnlyColumn(int32_t column) override { return m_bReadOnly || column == 2; }
    bool IsComboColumn(int32_t column) override { return column == m_nComboColumn; }
    bool NeedDataForRange(std::vector<ItemWork>& work, uint32_t first, uint32_t last) override
    {
        // Recorded whether or not data is wanted, so tests can check ranges without producing
        // work.
        m_ranges.emplace_back(first, last);
        if (m_bNeedData)
            work.push_back(ItemWork{first, 0, u"/x"});
        return m_bNeedData;
    }
};

class ListWidgetTest : public ::testing::Test
{
protected:
    void Build(uint32_t rows, int width = 640, int height = 420)
    {
        m_pMain = new TestMain;
        SetMainWindowHandle(m_pMain->m_hWnd);
        m_pView = new TestView(m_pMain);
        m_pMain->setCentralWidget(m_pView);
        // The clock reads the fixture's m_now at each call, so a test moves time on by adding to
        // it, without waiting.
        m_pList = new TestList(m_pView, [this] { return m_now; });
        m_pList->SetDlgCtrlID(7);
        m_pMain->m_pList = m_pList;
        m_model = std::make_unique<RowsModel>(rows);
        m_pView->m_pDisplay = m_model.get();
        m_pList->SetColumns({kNameColumn, kExtColumn, kSizeColumn}, {150, 80, 100});
        m_pList->SetResultDisplayStructure(m_model.get(), true);
        m_pList->setGeometry(0, 0, width, height);
        m_pMain->resize(width, height);
        m_pMain->show();
        m_pMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));
        m_pList->GetView()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        // The view and the list go with it as children, while m_model is still alive.
        delete m_pMain;
        SetMainWindowHandle(nullptr);
    }

    QWidget* Viewport() const { return m_pList->GetView()->viewport(); }
    QPoint RowPoint(int32_t row) const
    {
        const QRect r = m_pList->GetRowRect(row);
        // 20 pixels in from the left lies within the first column, which is 150 wide in the
        // details view.
        return QPoint(r.left() + 20, r.center().y());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m_pList->GetView(), key, mods);
    }
    // Shift held down over a key, as the keyboard sends it.
    void ShiftKey(Qt::Key key)
    {
        // Shift gets its own press and release around the key, so the list sees the modifier
        // change as well as the flag on the key itself.
        QTest::keyPress(m_pList->GetView(), Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyClick(m_pList->GetView(), key, Qt::ShiftModifier);
        QTest::keyRelease(m_pList->GetView(), Qt::Key_Shift, Qt::NoModifier);
    }
    void Click(int32_t row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(Viewport(), Qt::LeftButton, mods, RowPoint(row));
    }
    std::vector<std::pair<uint32_t, uint32_t>> Blocks() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // The end is exclusive: rows 3 to 6 selected come out as {3, 7}.
        for (const SelectedBlock& b : m_pList->GetSelectedBlocks())
            out.emplace_back(b.nIndexBegin, b.nIndexEnd);
        return out;
    }

    TestMain* m_pMain = nullptr;
    TestView* m_pView = nullptr;
    TestList* m_pList = nullptr;
    std::unique_ptr<RowsModel> m_model;
    // In milliseconds. The type-ahead test adds 100 to stay within the prefix's time and 500 or
    // more to start a new one.
    uint64_t m_now = 100000;
};
