// The panel over the list model's own column filter and paths export, as a
// user drives them: typing into the Name filter narrows a listing of 2,000
// files at the timer's next tick, clearing shows every row at once, and
// "Save Paths As..." writes the rows shown while the command waits for it.
#include "tests/filemanager/panel/PanelFixture.h"

#include "jobs/core/ThreadsManager.h"
#include "jobs/model/ColumnFilterRunner.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractItemView>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace
{
std::u16string ReadUtf16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe") != 0)
        return u"";
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
}

class PanelJobs : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        PanelSeams seams = GetDefaultPanelSeams();
        // The panel's own default: the model's filter.
        ASSERT_NE(seams.columnFilter, nullptr);
        seams.askSavePathsFile = [this] { return m_savePathsAnswer; };
        SetDefaultPanelSeams(seams);
    }
    void TearDown() override
    {
        SetJobThreadsRefused(false);
        PanelFixture::TearDown();
    }

    // 2,000 files: 1,000 "ab…", 500 "ac…", 500 "b…".
    void MakeListing()
    {
        m_tree.Folder("d");
        char name[32];
        for (int i = 0; i < 2000; ++i)
        {
            std::snprintf(name, sizeof name, i < 1000 ? "ab%04d.txt" : i < 1500 ? "ac%04d.txt" : "b%04d.dat", i);
            m_tree.File(std::string("d/") + name);
        }
        MakePanel(700, 400);
        m_panel->SetViewModeByName(u"Report");
        ASSERT_TRUE(ListFolder(m_tree.Path("d")));
        ASSERT_EQ(List()->GetItemCount(), 2001u);
        m_panel->SetFilterBarVisible(true);
    }
    CFilterEdit* NameFilter() const { return List()->GetHeader()->GetFilterEdit(0); }
    // Until no filter thread is recorded and the list shows what the model
    // holds (the timer may forget an ended thread before its end message
    // rebinds the list).
    bool WaitForFilter()
    {
        return QTest::qWaitFor(
            [&]
            {
                return !m_panel->IsFilterThreadRunning() &&
                       uint32_t(ShownRows()) == Model()->GetItemCount();
            },
            30000);
    }
    int ShownRows() const { return List()->GetView()->model()->rowCount(); }
    bool SavePathsEnabled()
    {
        CCmdUI ui;
        ui.m_nID = 33200;
        EXPECT_TRUE(m_panel->OnCmdMsg(33200, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.m_bEnabled;
    }

    WString m_savePathsAnswer;
};
using FilterJobInPanel = PanelJobs;
using SavePathsInPanel = PanelJobs;
} // namespace

TEST_F(FilterJobInPanel, ConcurrentTypingNarrowsAtTheNextTickAndClearingShowsAllAtOnce)
{
    MakeListing();
    ASSERT_EQ(List()->GetHeader()->GetColumnId(0), 304);
    CFilterEdit* edit = NameFilter();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Both keys only narrow: nothing runs before the timer's next tick.
    EXPECT_TRUE(m_panel->IsFilterPending());
    EXPECT_FALSE(m_panel->IsFilterThreadRunning());
    EXPECT_EQ(ShownRows(), 2001);
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    EXPECT_FALSE(m_panel->IsFilterPending());
    ASSERT_TRUE(WaitForFilter());
    EXPECT_EQ(ShownRows(), 1001);
    EXPECT_EQ(Model()->GetItemCount(), 1001u);
    EXPECT_EQ(Shown(0), u"..");
    for (int32_t row = 1; row < 1001; row += 97)
        EXPECT_EQ(Shown(row).substr(0, 2), u"ab") << row;
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(m_panel->m_hWnd));

    QTest::qWait(50);
    const QImage image = m_panel->grab().toImage();
    EXPECT_FALSE(SaveTestImage(image, "panel-column-filter").isEmpty());
    const QRect field(edit->mapTo(m_panel, QPoint(0, 0)), edit->size());
    EXPECT_GE(ColoursIn(image, field).size(), 2u) << "the filter text is not drawn";
    const QRect firstRow = List()->GetRowRect(1);
    ASSERT_FALSE(firstRow.isEmpty());
    EXPECT_GE(ColoursIn(image, QRect(List()->GetView()->viewport()->mapTo(m_panel, firstRow.topLeft()),
                                     firstRow.size()))
                  .size(),
              2u)
        << "the first filtered row is not drawn";

    // A changed plain text never narrows: it filters every row at once.
    QTest::keyClicks(edit, QStringLiteral("0"));
    EXPECT_FALSE(m_panel->IsFilterPending());
    ASSERT_TRUE(WaitForFilter());
    EXPECT_EQ(ShownRows(), 1001);

    // Clearing: every row shows at once, no job starts.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(m_panel->IsFilterThreadRunning());
    EXPECT_FALSE(m_panel->IsFilterPending());
    EXPECT_EQ(ShownRows(), 2001);
    EXPECT_EQ(Model()->GetFilteredCount(), CDataDisplay4Base::kNoFilter);
}

TEST_F(FilterJobInPanel, ConcurrentHidingTheFilterBarTakesItsFilterAway)
{
    MakeListing();
    NameFilter()->SetFilterText(u"b");
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    ASSERT_TRUE(WaitForFilter());
    ASSERT_EQ(ShownRows(), 501);

    // Ctrl+Q's command: the bar goes, and with it the filter it showed.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    EXPECT_FALSE(List()->IsFilterBarShown());
    ASSERT_TRUE(WaitForFilter());
    EXPECT_EQ(ShownRows(), 2001);
    EXPECT_EQ(Model()->GetFilteredCount(), CDataDisplay4Base::kNoFilter);
    // Shown again, the bar is empty and every row stays.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    EXPECT_TRUE(List()->IsFilterBarShown());
    EXPECT_TRUE(NameFilter()->text().isEmpty());
    EXPECT_EQ(ShownRows(), 2001);
}

TEST_F(FilterJobInPanel, ConcurrentAFilterThreadThatCannotStartLeavesNoJobAndAllRows)
{
    MakeListing();
    SetJobThreadsRefused(true);
    NameFilter()->SetFilterText(u"/[0-1]");
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    EXPECT_FALSE(m_panel->IsFilterThreadRunning());
    EXPECT_FALSE(m_panel->IsFilterPending());
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(m_panel->m_hWnd));
    EXPECT_EQ(ShownRows(), 2001);
    EXPECT_TRUE(Model()->GetFilters().empty());
    SetJobThreadsRefused(false);
    NameFilter()->SetFilterText(u"b");
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    ASSERT_TRUE(WaitForFilter());
    EXPECT_EQ(ShownRows(), 501);
}

TEST_F(SavePathsInPanel, ConcurrentTheCommandIsOffWhileASaveRunsAndTheFileHoldsTheShownRows)
{
    MakeListing();
    NameFilter()->SetFilterText(u"ac");
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    ASSERT_TRUE(WaitForFilter());
    ASSERT_EQ(ShownRows(), 501);
    EXPECT_TRUE(SavePathsEnabled());

    // Cancelled: nothing starts.
    m_savePathsAnswer.clear();
    m_panel->OnSavePaths();
    EXPECT_FALSE(m_panel->IsSavePathsRunning());

    const std::string out = m_tree.Path("paths.txt");
    m_savePathsAnswer = Utf8ToWide(out);
    ::SendMessage(m_panel->m_hWnd, WM_COMMAND, ID_FILE_RESULTS_SAVE_PATHS_AS, 0);
    // Until its end message is handled the save counts as running.
    EXPECT_TRUE(m_panel->IsSavePathsRunning());
    EXPECT_FALSE(SavePathsEnabled());
    EXPECT_TRUE(CThreadsManager::GetInstance().IsWindowWorking(m_panel->m_hWnd));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->IsSavePathsRunning(); }, 30000));
    EXPECT_TRUE(SavePathsEnabled());
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(m_panel->m_hWnd));

    const std::u16string text = ReadUtf16(out);
    ASSERT_EQ(text.rfind(u"Item(s): 500\r\n", 0), 0u);
    size_t lines = 0;
    for (size_t at = 0; (at = text.find(u"\r\n", at)) != std::u16string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 501u);
    EXPECT_NE(text.find(Utf8ToWide(m_tree.Path("d/ac1000.txt")) + u"\r\n"), std::u16string::npos);
    EXPECT_EQ(text.find(u"ab0000"), std::u16string::npos);

    // A filter change while a save runs: the save ends first, whole.
    ::SendMessage(m_panel->m_hWnd, WM_COMMAND, ID_FILE_RESULTS_SAVE_PATHS_AS, 0);
    ASSERT_TRUE(m_panel->IsSavePathsRunning());
    NameFilter()->SetFilterText(u"ac0");
    EXPECT_FALSE(m_panel->IsSavePathsRunning());
    EXPECT_EQ(ReadUtf16(out), text);
    ASSERT_TRUE(WaitForFilter());
    EXPECT_TRUE(QTest::qWaitFor([&] { return SavePathsEnabled(); }, 30000));

    // The panel closes while a save runs: it is stopped and waited for.
    ::SendMessage(m_panel->m_hWnd, WM_COMMAND, ID_FILE_RESULTS_SAVE_PATHS_AS, 0);
    DestroyPanel();
}
