// The main window's bookmark commands and the customize dialog's colours
// with a real two-panel window active: the viewer template with its real
// documents and views, over files the test writes.
#include "tests/mainframe/children/TwoPanelFixture.h"
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/frame/CustomizeInterfaceDlg.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "tests/harness/QtTestHarness.h"
#include "viewers/Bookmarks.h"
#include "viewers/ui/ColorPickerButton.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "viewers/ui/ViewerFiltersManager.h"
#include "viewers/textview/ui/TextView.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace
{
// A test begins with an empty bookmark list, the folders l and r open in one two-panel window and
// the focus in panel 0. The bookmarks and options are process-wide, so SetUp resets what the tests
// change and TearDown undoes the hooks.
class PanelCommandsTest : public TwoPanelTest
{
protected:
    static void SetUpTestSuite()
    {
        TwoPanelTest::SetUpTestSuite();
        // The lookup by name must give the very class object named here. A second class registered
        // under the same name would show up as a different pointer.
        for (const CRuntimeClass* linked :
             {RUNTIME_CLASS(CFrameSingleChild), RUNTIME_CLASS(CDocVarkelViewer),
              RUNTIME_CLASS(CViewVarkelViewer)})
            ASSERT_EQ(CRuntimeClass::FromName(linked->m_lpszClassName), linked);
        // The initializer of a static local runs once per process, so a repeated suite setup does
        // not initialize the config again. The config and its map are static too and live on after
        // the lambda returns.
        static const bool registries = []
        {
            static KestrinConfig config;
            config.SetPluginFolder(u"/nonexistent/");
            static ExtFilterMap map;
            config.Initialize(map);
            GetViewerFiltersManager();
            return true;
        }();
        (void)registries;
    }

    void SetUp() override
    {
        TwoPanelTest::SetUp();
        CProgramOptions& options = CProgramOptions::GetInstance();
        // The options are one object for the whole process, so positions stored by an earlier test
        // would otherwise carry over into this one.
        options.m_mapViewerPositions.clear();
        options.m_nDisplaySizeInfo = 10485760;
        GetBookmarks().Clear();
        // The publisher is a member of the fixture. TearDown must remove it under the same name
        // before the fixture is destroyed, or the log manager would keep a dangling pointer.
        LogManager::GetInstance().AddPublisher(u"PanelCommandsTest", &m_log);
        MakeTwoFolders();
        m_pPanels = OpenWindow(W("l"), W("r"));
        ASSERT_NE(m_pPanels, nullptr);
        m_pPanels->GetPanel(0)->SetFocus();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        LogManager::GetInstance().RemovePublisher(u"PanelCommandsTest");
        // The prompt set by the colour test captures a local of the test body by reference, and
        // that local is gone by now.
        CColorPickerButton::SetColorPrompt(nullptr);
        GetBookmarks().Clear();
        TwoPanelTest::TearDown();
    }

    // A file of lines "line 0000" .. of 10 bytes each.
    WString Write(const std::string& name, int lines)
    {
        std::ofstream out(m_tree.Path(name), std::ios::binary);
        char line[32];
        for (int i = 0; i < lines; ++i)
        {
            std::snprintf(line, sizeof line, "line %04d\n", i);
            out << line;
        }
        return W(name);
    }

    // The tests count on the order of these calls: the first bookmark marked has index 0.
    static void Mark(const WString& path, uint64_t offset, bool enabled = true)
    {
        Bookmark b;
        b.SetPath(path);
        b.m_offset = offset;
        b.m_enabled = enabled;
        GetBookmarks().Add(b, true);
    }

    // The active window's viewer, once it shows the file.
    CViewVarkelViewer* ActiveViewer(const WString& path)
    {
        // The viewer is looked up afresh on each poll, since the active window changes while a
        // file opens. Comparing the path keeps the previous file's viewer from being taken for the
        // new one. After 30 seconds the result is null, so callers assert on it.
        CViewVarkelViewer* viewer = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                CMDIChildWnd* child = m_main->MDIGetActive();
                CDocument* doc = child ? child->GetActiveDocument() : nullptr;
                viewer = doc && doc->GetPathName() == path && !doc->GetViews().empty()
                             ? dynamic_cast<CViewVarkelViewer*>(doc->GetViews().front())
                             : nullptr;
                return viewer != nullptr;
            },
            30000);
        return viewer;
    }

    static bool CaretAt(CViewVarkelViewer* viewer, int64_t offset)
    {
        // The caret may reach its place after the file is shown, hence the wait. A null viewer
        // gives false.
        return viewer &&
               QTest::qWaitFor([&] { return viewer->GetCaretOffset() == offset; }, 30000);
    }

    bool Enabled(UINT id)
    {
        CCmdUI state;
        state.m_nID = id;
        state.DoUpdate(m_main, true);
        return state.m_bEnabled;
    }

    CFrame2Columns* m_pPanels = nullptr;
    CRecordingLog m_log;
};

TEST_F(PanelCommandsTest, JumpsFromAPanelShowTheBookmarkAndTheViewerMovesOn)
{
    const WString one = Write("one.txt", 300);
    const WString two = Write("two.txt", 300);
    const WString three = Write("three.txt", 300);
    Mark(one, 2000);
    Mark(two, 500);
    Mark(three, 1000, false);
    EXPECT_TRUE(Enabled(33621));
    EXPECT_FALSE(Enabled(33520)); // the current bookmark is enabled

    // From the panel: the first bookmark's file opens at its place and the
    // index stays on it.
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    CViewVarkelViewer* first = ActiveViewer(one);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(CaretAt(first, 2000)) << first->GetCaretOffset();
    // Nothing had moved the index before the key, so it was 0. A jump that stepped first would
    // have opened two.txt and left 1 here.
    EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 0u);

    // Again, now in the viewer: the next (enabled) bookmark.
    first->SetFocus();
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    CViewVarkelViewer* second = ActiveViewer(two);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CaretAt(second, 500)) << second->GetCaretOffset();
    EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 1u);

    // Every bookmark disabled: from a panel the jump still shows the
    // current one, and "Enable Bookmark" puts it back.
    m_pPanels->MDIActivate();
    m_pPanels->GetPanel(1)->SetFocus();
    QCoreApplication::processEvents();
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(33519, 0), 0);
    for (uint32_t i = 0; i < GetBookmarks().GetCount(); ++i)
        EXPECT_FALSE(GetBookmarks().GetAt(i).m_enabled);
    EXPECT_TRUE(Enabled(33520));
    // Without Ctrl the key goes the other way. The viewer must be the same object as before: the
    // open window is activated and no second one is made for the file.
    Key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(ActiveViewer(two), second);
    EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 1u);
    // The command works on the current index, 1, and greys itself once that bookmark is enabled
    // again.
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(33520, 0), 0);
    EXPECT_TRUE(GetBookmarks().GetAt(1).m_enabled);
    EXPECT_FALSE(Enabled(33520));
}

TEST_F(PanelCommandsTest, ClearTakesTheMarksFromEveryOpenViewer)
{
    const WString one = Write("one.txt", 50);
    const WString two = Write("two.txt", 50);
    Mark(one, 100);
    Mark(one, 200);
    Mark(two, 30);
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    CViewVarkelViewer* first = ActiveViewer(one);
    ASSERT_NE(first, nullptr);
    first->SetFocus();
    // The first press stays in one.txt and goes to its second bookmark at 200, the next one goes
    // on to two.txt.
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    CViewVarkelViewer* second = ActiveViewer(two);
    ASSERT_NE(second, nullptr);
    // The marks must be there before the clearing, or the zero counts at the end would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->GetTextView()->GetOffsetMarkCount() == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->GetTextView()->GetOffsetMarkCount() == 1; }));

    // With the panels active neither viewer is the active window, so the command has to reach
    // viewers in the background.
    m_pPanels->MDIActivate();
    m_pPanels->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(33522, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(GetBookmarks().GetCount(), 0u);
    EXPECT_EQ(first->GetTextView()->GetOffsetMarkCount(), 0u);
    EXPECT_EQ(second->GetTextView()->GetOffsetMarkCount(), 0u);
    EXPECT_FALSE(Enabled(33621));
    EXPECT_FALSE(Enabled(33522));
}

TEST_F(PanelCommandsTest, AFileThatDoesNotOpenLeavesTheIndexWhereItWas)
{
    const WString one = Write("one.txt", 20);
    for (int i = 0; i < 1000 - 2; ++i)
        Mark(W("gone/" + std::to_string(i) + ".txt"), uint64_t(i));
    Mark(one, 10);
    const WString empty = Write("empty.txt", 0);
    // 2^63 is one more than the largest int64_t, so a plain conversion to a signed offset would
    // turn negative. The bookmark is the last one: 998 missing files, one.txt at index 998 and
    // this at 999.
    Mark(empty, uint64_t(1) << 63);
    ASSERT_EQ(GetBookmarks().GetCount(), 1000u);

    // Next and Previous from a panel on a missing file: nothing opens, the
    // index stays, the log says why.
    for (Qt::KeyboardModifiers keys : {Qt::ControlModifier | Qt::ShiftModifier,
                                       Qt::KeyboardModifiers(Qt::ShiftModifier)})
    {
        Key(Qt::Key_F2, keys);
        EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 0u);
    }
    EXPECT_EQ(m_log.Count(u"could not be opened"), 2u);
    EXPECT_EQ(m_main->MDIGetActive(), m_pPanels);

    // A bookmark far past the end of an empty file shows the file at its end.
    while (GetBookmarks().GetCurrentIndex() != 999u)
        GetBookmarks().Next();
    // The index was moved to 999 through the collection because the key, pressed in a panel, shows
    // the current bookmark and does not step past it.
    Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    CViewVarkelViewer* viewer = ActiveViewer(empty);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(CaretAt(viewer, 0)) << viewer->GetCaretOffset();
    EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 999u);
}

TEST_F(PanelCommandsTest, AColourChosenInTheDialogShowsInThePanelAndCancelTakesItBack)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    const COLORREF old = options.m_colorListItemSelected;
    CViewPicturesList* panel = m_pPanels->GetPanel(0);
    CListCtrl4Shell* list = panel->GetShellList();
    const int32_t row = RowOf(panel, "keep-l.txt");
    ASSERT_GE(row, 0);
    panel->SetFocus();
    // The row selected as the user does: Insert marks the focused row.
    for (int i = 0; i < 10 && list->GetFocusedItem() != row; ++i)
        Key(list->GetFocusedItem() < row ? Qt::Key_Down : Qt::Key_Up);
    // The loop sends at most ten arrow keys, so a list that does not react fails here and cannot
    // hang the test.
    ASSERT_EQ(list->GetFocusedItem(), row);
    Key(Qt::Key_Insert);
    panel->SetFocus();

    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(33427, 0), 0);
    CCustomizeInterfaceDlg* dialog = CustomizeInterfaceDlgHolder::GetInstance().GetDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QColor chosen(250, 20, 120);
    // The replacement answers at once, so the click opens no colour dialog that would wait for a
    // user.
    CColorPickerButton::SetColorPrompt([&](const QColor&, QWidget*) { return chosen; });
    QTest::mouseClick(dialog->GetColorButton(4), Qt::LeftButton);
    QCoreApplication::processEvents();

    auto shows = [&](const QColor& colour)
    {
        // The picture is cut down to the list, because the chosen colour could also appear
        // elsewhere in the window. The mask drops the alpha byte that rgb() sets: (250, 20, 120)
        // is looked up as 0xFA1478.
        const QImage image = m_main->grab().toImage();
        const QRect area(list->mapTo(m_main, QPoint()), list->size());
        return image.copy(area).pixelColor(10, 10).isValid() &&
               ColoursIn(image, area).count(colour.rgb() & 0xFFFFFF) == 1;
    };
    // The dialog is still open here, so the colour has to show before anything is confirmed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(chosen); }, 30000));
    SaveTestImage(m_main->grab().toImage(), QStringLiteral("customize-selected-colour"));

    // The button is found by its object name "2", the value of IDCANCEL.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(options.m_colorListItemSelected, old);
    EXPECT_EQ(dialog->GetColorButton(4)->GetColor(), old);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shows(chosen); }, 30000));
}
} // namespace
