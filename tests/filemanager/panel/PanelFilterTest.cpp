// The panel's side of column filtering, over a scripted filter job: when
// a change starts a thread, when it waits for the timer, and what the
// panel refuses while a thread runs or while it writes its own filters.
#include "tests/filemanager/panel/PanelFixture.h"

#include "platform/Utf8.h"

#include <QAbstractItemView>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// Qt is not built for the thread checker: painting the header hands work to
// Qt's own thread pool under locks the checker cannot see. Reports whose
// memory calls come from Qt's libraries are left out; the panel's, the
// list's and the filter thread's own accesses are still checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}

namespace
{
class ScriptedFilter : public IPanelColumnFilter
{
public:
    bool IsFilterChanged(CDataDisplay4Base*, const FilterMap& filters, bool& narrow,
                         int32_t& changedColumn) override
    {
        ++changedCalls;
        lastAsked = filters;
        narrow = answerNarrow;
        changedColumn = 304;
        return answerChanged;
    }
    bool SetFilter(CDataDisplay4Base*, const FilterMap& filters) override
    {
        setFilters.push_back(filters);
        return answerActive;
    }
    void FilterThreadProc(PanelFilterJob* job) override
    {
        // What the test reads once it sees the start is stored before it.
        narrowSeen = job->bNarrow;
        ++started;
        while (!release.load() && !job->pStop->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (job->pStop->load())
            ++stopped;
        job->pDone->store(true);
        ::SendNotifyMessage(job->hOwner, WM_PANEL_FILTER_DONE, 0, 0);
    }

    int changedCalls = 0;
    FilterMap lastAsked;
    std::vector<FilterMap> setFilters;
    bool answerChanged = true;
    bool answerNarrow = false;
    bool answerActive = true;
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<bool> narrowSeen{false};
    std::atomic<bool> release{false};
};
} // namespace

class PanelFilter : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        m_filter = std::make_shared<ScriptedFilter>();
        PanelSeams seams = GetDefaultPanelSeams();
        seams.columnFilter = m_filter;
        SetDefaultPanelSeams(seams);
    }
    void TearDown() override
    {
        if (!m_filter)
            return;
        m_filter->release = true;
        PanelFixture::TearDown();
    }
    // Types a filter text into a column's filter edit as the user does.
    void TypeFilter(int headerItem, const char16_t* text)
    {
        CFilterEdit* edit = List()->GetHeader()->GetFilterEdit(headerItem);
        ASSERT_NE(edit, nullptr);
        edit->SetFilterText(text);
    }
    std::shared_ptr<ScriptedFilter> m_filter;
};

TEST_F(PanelFilter, ConcurrentANarrowingChangeWaitsForTheTimerAWideningOneStartsAtOnce)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFilterBarVisible(true);

    m_filter->answerNarrow = true;
    TypeFilter(0, u"a");
    EXPECT_EQ(m_filter->changedCalls, 1);
    EXPECT_EQ(m_filter->lastAsked, (FilterMap{{304, u"a"}}));
    EXPECT_TRUE(m_panel->IsFilterPending());
    EXPECT_FALSE(m_panel->IsFilterThreadRunning());
    EXPECT_EQ(m_filter->started.load(), 0);
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    EXPECT_FALSE(m_panel->IsFilterPending());
    EXPECT_TRUE(m_panel->IsFilterThreadRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_filter->started.load() == 1; }, 30000));
    EXPECT_TRUE(m_filter->narrowSeen.load());
    ASSERT_EQ(m_filter->setFilters.size(), 1u);

    // Progress: the rows found so far show.
    CDataDisplay4Shell* model = Model();
    ASSERT_NE(model->GetFilteredIndexes(), nullptr);
    model->GetFilteredIndexes()[0] = 0;
    model->SetFilteredCount(1);
    m_panel->SendMessage(WM_PANEL_FILTER_PROGRESS, 1);
    EXPECT_EQ(List()->GetView()->model()->rowCount(), 1);
    model->SetFilteredCount(CDataDisplay4Base::kNoFilter);
    m_panel->SendMessage(WM_PANEL_FILTER_PROGRESS, 2);
    EXPECT_EQ(List()->GetView()->model()->rowCount(), 2);

    // Nothing opens while the filter runs.
    m_main.relist = false;
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("a.txt")), 0);
    EXPECT_TRUE(m_launched.empty());

    // A widening change stops the running thread and starts anew at once.
    m_filter->answerNarrow = false;
    TypeFilter(0, u"");
    EXPECT_EQ(m_filter->stopped.load(), 1);
    EXPECT_FALSE(m_panel->IsFilterPending());
    EXPECT_TRUE(m_panel->IsFilterThreadRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_filter->started.load() == 2; }, 30000));
    EXPECT_FALSE(m_filter->narrowSeen.load());

    // Done: the thread is forgotten and rows open again.
    m_filter->release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_panel->IsFilterThreadRunning(); }, 30000));
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("a.txt")), 0);
    EXPECT_EQ(m_launched.size(), 1u);
}

TEST_F(PanelFilter, ConcurrentNoActiveFilterRebindsWithoutAThreadAndAnUnchangedOneDoesNothing)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFilterBarVisible(true);
    m_filter->answerActive = false;
    TypeFilter(0, u"x");
    EXPECT_EQ(m_filter->setFilters.size(), 1u);
    EXPECT_FALSE(m_panel->IsFilterThreadRunning());
    EXPECT_EQ(m_filter->started.load(), 0);

    m_filter->answerChanged = false;
    TypeFilter(0, u"y");
    EXPECT_EQ(m_filter->setFilters.size(), 1u);
    EXPECT_FALSE(m_panel->IsFilterPending());
}

TEST_F(PanelFilter, ConcurrentWhileThePanelWritesItsFiltersEveryNotificationIsSwallowed)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFilterBarVisible(true);
    CFilterEdit* edit = List()->GetHeader()->GetFilterEdit(0);
    ASSERT_NE(edit, nullptr);
    // Whatever the header says while its texts are written is an echo.
    std::vector<LRESULT> answers;
    std::vector<bool> during;
    QObject::connect(edit, &QLineEdit::textChanged,
                     [&]
                     {
                         during.push_back(m_panel->IsUpdatingFilters());
                         NMPAYLOAD change =
                             MakeNotify(nullptr, CViewPicturesList::kListId, HDN_FILTERCHANGE);
                         ::SendMessage(m_panel->m_hWnd, change);
                         NMPAYLOAD count = MakeNotify(nullptr, 0, NM_PANEL_GET_ITEM_COUNT);
                         answers.push_back(::SendMessage(m_panel->m_hWnd, count));
                     });
    Model()->GetFilterMap()[304] = u"from the document";
    m_panel->updateViewColumnsFilter();
    ASSERT_EQ(during, std::vector<bool>{true});
    EXPECT_EQ(m_filter->changedCalls, 0);
    EXPECT_EQ(answers, std::vector<LRESULT>{0});
    EXPECT_EQ(edit->text(), QStringLiteral("from the document"));
    EXPECT_FALSE(m_panel->IsUpdatingFilters());
    // Afterwards the panel answers again.
    NMPAYLOAD count = MakeNotify(nullptr, 0, NM_PANEL_GET_ITEM_COUNT);
    EXPECT_EQ(::SendMessage(m_panel->m_hWnd, count), 2);
}
