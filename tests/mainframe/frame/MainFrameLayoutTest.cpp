// The main window's arrangement: the bars in their rows, the panes at
// their sides, and the layout saved on close and brought back on the next
// start.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "base/Strings.h"
#include "platform/Utf8.h"

#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>

namespace
{
// Checks the arrangement on a first start and after restarts, including from damaged or unwritable
// settings. Bars and Panes take snapshots of a frame as comparable maps, and the PrintTo overloads
// make a mismatch readable in the report. A restart is CloseFrame, which saves, then LoadSettings,
// which clears the store and reads the file, then OpenFrame. Anything a test plants in the store
// has to go in after the load and before the open.
const UINT kRow2[] = {351, 128, 174, 199, 328};
// In order from left to right; the first, 353, is the one that starts the row.
const UINT kRow3[] = {353, 354, 32877, 372};
// These bars exist from the first start but are hidden.
const UINT kHidden[] = {359, 361, 140, 196};

// What a restart must bring back for one bar. The defaulted comparison covers each member, so two
// whole maps can be compared with one EXPECT_EQ.
struct BarState
{
    Qt::ToolBarArea area;
    // True if a toolbar break lies before the bar, so that it begins a new row.
    bool rowStart;
    bool hidden;
    // Left empty for a hidden bar, whose last rectangle says nothing about the layout.
    QRect geometry;
    bool operator==(const BarState&) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as BarState; without it a mismatch would print raw bytes.
void PrintTo(const BarState& b, std::ostream* os)
{
    *os << "{area " << int(b.area) << " row " << b.rowStart << " hidden " << b.hidden << " at "
        << b.geometry.x() << "," << b.geometry.y() << "}";
}

// The same kind of snapshot for a pane. An auto-hidden pane has a hidden dock as well, so the two
// flags are kept apart to tell it from a closed one.
struct PaneState
{
    bool autoHide;
    bool hidden;
    Qt::DockWidgetArea side;
    bool floating;
    QRect geometry;
    bool operator==(const PaneState&) const = default;
};
void PrintTo(const PaneState& p, std::ostream* os)
{
    *os << "{autohide " << p.autoHide << " hidden " << p.hidden << " side " << int(p.side)
        << " floating " << p.floating << " " << p.geometry.x() << "," << p.geometry.y() << " "
        << p.geometry.width() << "x" << p.geometry.height() << "}";
}

// Keyed by object name, so the order in which the frame lists its bars does not matter; each bar
// needs a name of its own or it would overwrite another's entry.
std::map<QString, BarState> Bars(CMainFrame* frame)
{
    std::map<QString, BarState> bars;
    for (QToolBar* bar : frame->GetCommandBars())
        bars[bar->objectName()] = {frame->toolBarArea(bar), frame->toolBarBreak(bar),
                                   bar->isHidden(), bar->isHidden() ? QRect() : bar->geometry()};
    return bars;
}

// Keyed by pane id. As with the bars, a hidden dock gets an empty rectangle.
std::map<UINT, PaneState> Panes(CMainFrame* frame)
{
    std::map<UINT, PaneState> panes;
    for (const auto& pane : frame->GetPaneManager().GetPanes())
        panes[pane->GetID()] = {pane->IsAutoHidden(), pane->m_pDock->isHidden(), pane->m_side,
                                pane->IsFloating(),
                                pane->m_pDock->isHidden() ? QRect() : pane->m_pDock->geometry()};
    return panes;
}

// Returns the settings file as text, or an empty string if it cannot be opened or does not begin
// with the UTF-16 little-endian mark FF FE.
QString ReadSettingsText(const WString& path)
{
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The casts matter where char is signed: the byte 0xFF would read as -1 there and never equal
    // 255.
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xFE)
        return {};
    // Skips the two mark bytes and counts in 16-bit units: a file of 12 bytes gives (12 - 2) / 2 =
    // 5 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}
} // namespace

TEST_F(MainFrameTest, FirstStartBuildsBarsInTheirRowsAndHidesEveryPaneAtItsSide)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // The five and four bars of the two visible rows, the four hidden ones and the bottom bar 220.
    ASSERT_EQ(frame->GetCommandBars().size(), 14u);
    ASSERT_NE(frame->menuBar(), nullptr);
    EXPECT_FALSE(frame->menuBar()->actions().isEmpty());

    const int menuBottom = frame->menuBar()->geometry().bottom();
    // -1 means that no bar of the row has been seen yet; from the second bar on, each must share
    // the top of the one before.
    int rowY = -1;
    int lastRight = -1;
    for (UINT id : kRow2)
    {
        QToolBar* bar = frame->GetCommandBar(id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea) << id;
        EXPECT_FALSE(frame->toolBarBreak(bar)) << id; // the first row under the menu
        EXPECT_TRUE(bar->isVisible()) << id;
        EXPECT_GT(bar->geometry().top(), menuBottom) << id;
        if (rowY >= 0)
        {
            EXPECT_EQ(bar->geometry().top(), rowY) << id;
        }
        rowY = bar->geometry().top();
        // Starting right of the previous bar's right edge proves both the order of the table and
        // that no two bars overlap.
        EXPECT_GT(bar->geometry().left(), lastRight) << id;
        lastRight = bar->geometry().right();
    }
    // The top shared by the whole second row; every bar of the next row must lie below it.
    const int row2 = rowY;
    rowY = -1;
    lastRight = -1;
    for (UINT id : kRow3)
    {
        QToolBar* bar = frame->GetCommandBar(id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_EQ(frame->toolBarBreak(bar), id == 353) << id;
        EXPECT_GT(bar->geometry().top(), row2) << id;
        if (rowY >= 0)
        {
            EXPECT_EQ(bar->geometry().top(), rowY) << id;
        }
        rowY = bar->geometry().top();
        EXPECT_GT(bar->geometry().left(), lastRight) << id;
        lastRight = bar->geometry().right();
    }
    for (UINT id : kHidden)
    {
        QToolBar* bar = frame->GetCommandBar(id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_TRUE(bar->isHidden()) << id;
    }
    // The break is there although the bar is hidden, so once shown it begins a row of its own.
    EXPECT_TRUE(frame->toolBarBreak(frame->GetCommandBar(140)));
    QToolBar* keys = frame->GetCommandBar(220);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(frame->toolBarArea(keys), Qt::BottomToolBarArea);
    const QRect middle = frame->GetMdiArea()->geometry();
    // geometry() is relative to the area's parent, so only its size is used. The position is
    // mapped into frame coordinates, those in which the bars and side buttons are compared.
    const QPoint middleTop = frame->GetMdiArea()->mapTo(frame, QPoint(0, 0));
    EXPECT_GT(keys->geometry().top(), middleTop.y() + middle.height());

    // Every pane is a button at its side, none docked.
    const std::pair<UINT, Qt::DockWidgetArea> sides[] = {{164, Qt::RightDockWidgetArea},
                                                         {302, Qt::RightDockWidgetArea},
                                                         {288, Qt::LeftDockWidgetArea},
                                                         {131, Qt::BottomDockWidgetArea},
                                                         {371, Qt::BottomDockWidgetArea}};
    for (const auto& [id, side] : sides)
    {
        CDockingPane* pane = frame->FindPane(id);
        ASSERT_NE(pane, nullptr) << id;
        // QMainWindow recognises docks by object name when it restores a saved state, so the name
        // has to stay the same from run to run.
        EXPECT_EQ(pane->m_pDock->objectName(), QString::number(id));
        EXPECT_TRUE(pane->IsAutoHidden()) << id;
        EXPECT_TRUE(pane->m_pDock->isHidden()) << id;
        // The dock keeps its area while hidden, which ties it to the side its button sits on.
        EXPECT_EQ(frame->dockWidgetArea(pane->m_pDock), side) << id;
        ASSERT_TRUE(pane->m_pSideButton) << id;
        EXPECT_TRUE(pane->m_pSideButton->isVisible()) << id;
        EXPECT_EQ(pane->m_pSideButton->parentWidget(), frame->GetPaneManager().GetSideBar(side));
        const QRect button(pane->m_pSideButton->mapTo(frame, QPoint(0, 0)),
                           pane->m_pSideButton->size());
        // QRect::right() is the last column inside, so a button at x 0 with width 24 ends at 23
        // and passes beside a middle that starts at 24.
        if (side == Qt::LeftDockWidgetArea)
            EXPECT_LE(button.right(), middleTop.x()) << id;
        else if (side == Qt::RightDockWidgetArea)
            EXPECT_GE(button.left(), middleTop.x() + middle.width()) << id;
        else
            EXPECT_GE(button.top(), middleTop.y() + middle.height()) << id;
    }
    EXPECT_EQ(frame->FindPane(164)->m_pDock->windowTitle(), QStringLiteral("Document"));
    EXPECT_EQ(frame->FindPane(288)->m_pDock->windowTitle(), QStringLiteral("Find Files"));
    EXPECT_GE(frame->FindPane(288)->m_pContent->minimumWidth(), 180);
    EXPECT_GE(frame->FindPane(288)->m_pContent->minimumHeight(), 200);
}

TEST_F(MainFrameTest, RestartBringsBackBarsPanesAndPlacementExactly)
{
    // A second run, so that both runs read their settings from the file
    // (the history combos are a little taller once they hold icons).
    ASSERT_NE(OpenFrame(), nullptr);
    CloseFrame();
    LoadSettings(m_path);
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDockingPaneManager& panes = frame->GetPaneManager();
    // Each change departs from the first-start arrangement: 131 and 164 are no longer auto-hidden,
    // 302 is closed, the hidden bar 359 is shown and the visible bar 354 hidden. A frame that
    // ignored the saved layout would therefore fail the comparison.
    panes.SetAutoHide(frame->FindPane(131), false);
    panes.ClosePane(frame->FindPane(302));
    panes.SetAutoHide(frame->FindPane(164), false);
    frame->GetCommandBar(359)->show();
    frame->GetCommandBar(354)->hide();
    QCoreApplication::processEvents();
    // Taken before CloseFrame, which destroys the widgets; the maps hold plain values and outlive
    // them.
    const auto bars = Bars(frame);
    const auto paneStates = Panes(frame);
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(frame->CWnd::GetWindowPlacement(&placement));
    CloseFrame();

    // The program's keys, the end line, then the layout sections.
    const QString text = ReadSettingsText(m_path);
    const qsizetype end = text.indexOf(QStringLiteral("\r\n[]=\r\n"));
    // Being above 0 also rules out -1, the answer when the end line is not found.
    ASSERT_GT(end, 0) << text.left(200).toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("AUTOSTART=")), end);
    EXPECT_GT(text.indexOf(QStringLiteral("[CommandBarsState]")), end);
    EXPECT_GT(text.indexOf(QStringLiteral("[Settings\\NormalLayout\\DockingPane]")), end);

    LoadSettings(m_path);
    // Checked before the frame opens, because OpenFrame resizes the window to its own default
    // size. Both runs use that same size, which makes the bar and pane rectangles comparable.
    const WINDOWPLACEMENT stored = CProgramOptions::GetInstance().m_mainFramePlacement;
    EXPECT_EQ(stored.rcNormalPosition.left, placement.rcNormalPosition.left);
    EXPECT_EQ(stored.rcNormalPosition.bottom, placement.rcNormalPosition.bottom);
    frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Bars(frame), bars);
    EXPECT_EQ(Panes(frame), paneStates);
    EXPECT_EQ(m_log.Count(u"layout could not be read"), 0u);
}

TEST_F(MainFrameTest, GripperSettingRulesEveryBarAlsoAfterRestore)
{
    for (const bool gripper : {false, true})
    {
        SCOPED_TRACE(gripper);
        // Set before the frame is made. In the second round the store still holds the layout saved
        // with the grippers off, so this also covers a saved state that disagrees with the
        // setting.
        CProgramOptions::GetInstance().m_bShowGripper = gripper ? 1 : 0;
        CMainFrame* frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        for (QToolBar* bar : frame->GetCommandBars())
            EXPECT_EQ(bar->isMovable(), gripper) << bar->objectName().toStdString();
        CloseFrame();
        // The state saved with the other setting must not bring it back.
        LoadSettings(m_path);
        // LoadSettings has just read the options again, so the value under test is set once more.
        CProgramOptions::GetInstance().m_bShowGripper = gripper ? 1 : 0;
        frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        for (QToolBar* bar : frame->GetCommandBars())
            EXPECT_EQ(bar->isMovable(), gripper) << bar->objectName().toStdString();
        CloseFrame();
    }
}

TEST_F(MainFrameTest, GarbageLayoutKeepsTheBuiltArrangementWithOneLogLine)
{
    // The first run writes the file; the second, which starts from it, gives the arrangement that
    // each damaged case must match.
    ASSERT_NE(OpenFrame(), nullptr);
    CloseFrame();
    LoadSettings(m_path);
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    const auto bars = Bars(frame);
    const auto panes = Panes(frame);
    CloseFrame();

    struct Case
    {
        const char* name;
        // Null leaves that part of the saved layout as it was, so each case damages just one part.
        const WChar* bars;
        const WChar* pane;
    };
    const Case cases[] = {
        {"bars not a state", u"00FF00FF12345678", nullptr},
        {"bars not hex", u"zz", nullptr},
        {"pane not numbers", nullptr, u"x,y"},
        {"pane side unknown", nullptr, u"3,1,1,0,0,10,10"},
        {"pane too short", nullptr, u"1,1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the file again, which drops the damaged text that the previous
        // case put into the store.
        LoadSettings(m_path);
        if (c.bars)
            GetProfileStore().WriteProfileString(u"CommandBarsState", u"MainWindow", c.bars);
        if (c.pane)
            GetProfileStore().WriteProfileString(u"Settings\\NormalLayout\\DockingPane", u"Pane131",
                                                 c.pane);
        // Only lines from the coming start may count towards the single one expected.
        m_log.Clear();
        frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Bars(frame), bars);
        EXPECT_EQ(Panes(frame), panes);
        EXPECT_EQ(m_log.Count(u"layout could not be read"), 1u);
        // Saves the rebuilt layout, so the next case loads good settings again.
        CloseFrame();
    }
}

TEST_F(MainFrameTest, PaneEntriesOfPanesThatNoLongerExistAreIgnored)
{
    GetProfileStore().WriteProfileString(u"Settings\\NormalLayout\\DockingPane", u"Pane999",
                                         u"garbage");
    // A valid entry beside the stray one: pane 131 must come out docked and visible, which shows
    // that the layout was really applied and not given up because of Pane999.
    GetProfileStore().WriteProfileString(u"Settings\\NormalLayout\\DockingPane", u"Pane131",
                                         u"8,0,1,0,0,0,0");
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->FindPane(131)->IsAutoHidden());
    EXPECT_TRUE(frame->FindPane(131)->m_pDock->isVisible());
    // An entry for an unknown pane is no read failure, even if its text is garbage.
    EXPECT_EQ(m_log.Count(u"layout could not be read"), 0u);
}

TEST_F(MainFrameTest, HugeGarbageTailIsDroppedAndTheLayoutRebuilt)
{
    {
        CMainFrame* frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        CloseFrame();
    }
    // 50 MB of junk lines after the end line, in place of the sections.
    QString text = ReadSettingsText(m_path);
    const qsizetype end = text.indexOf(QStringLiteral("\r\n[]=\r\n"));
    ASSERT_GT(end, 0);
    // The end line with its line breaks is 7 characters long (2 + 3 + 2), so it is kept: found at
    // 500, it leaves 507 characters.
    text.truncate(end + 7);
    QFile file(QString::fromStdU16String(m_path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length is given because the mark is written as two raw bytes, ahead of text that is
    // written without any conversion.
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QString junk(1023, QChar(u'#'));
    junk += QChar(u'\n');
    const QByteArray block(reinterpret_cast<const char*>(junk.utf16()), junk.size() * 2);
    // A block is 1024 characters of 2 bytes, 2048 bytes in all; 25 * 1024 = 25600 of them make
    // 52,428,800 bytes.
    for (int i = 0; i < 25 * 1024; ++i)
        file.write(block);
    file.close();

    LoadSettings(m_path);
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // With its section gone, the pane falls back to the auto-hidden place of a first start.
    EXPECT_TRUE(frame->FindPane(131)->IsAutoHidden());
    CloseFrame();
    // Closing has to write the file anew without the junk; 1 << 20 is one megabyte against the
    // fifty that were there.
    EXPECT_LT(QFileInfo(QString::fromStdU16String(m_path)).size(), 1 << 20);
}

TEST_F(MainFrameTest, UnwritableSettingsFolderWritesNothingAndLogsOnce)
{
    // No folder can be made under /proc, not even by root, so the write fails whichever user runs
    // the test.
    const WString path = u"/proc/varkel-settings/Varkel.ini";
    LoadSettings(path);
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // Drops what the start logged, so the count covers the closing alone.
    m_log.Clear();
    CloseFrame();
    EXPECT_EQ(m_log.Count(u"could not be written"), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(path)));
}

TEST_F(MainFrameTest, NoAdminLineIsLoggedOnceWithoutTheProbesYes)
{
    for (const bool admin : {true, false})
    {
        SCOPED_TRACE(admin);
        // The unary plus turns each lambda into a plain function pointer. Two lambdas have
        // different types, which the conditional operator could not otherwise bring together.
        CMainFrame::SetAdminProbe(admin ? +[] { return true; } : +[] { return false; });
        m_log.Clear();
        ASSERT_NE(OpenFrame(), nullptr);
        // The whole text is matched, exactly once without the privilege and not at all with it.
        EXPECT_EQ(m_log.Count(u"No admin privilege. This could be a reason of serious "
                              u"performance drawback."),
                  admin ? 0u : 1u);
        CloseFrame();
    }
}

TEST_F(MainFrameTest, DockBarBesidePutsABarRightOfAnotherInItsRow)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        UINT leftOf;
        UINT right; // the bar that follows in the row, 0 for none
    };
    // 128 has a neighbour that must move aside, while 328 and 372 are the last of their rows,
    // where the new bar goes at the end.
    const Case cases[] = {{128, 174}, {328, 0}, {372, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leftOf);
        // The frame is the parent and deletes the bar along with itself. The bars of earlier cases
        // stay in place while the later ones run.
        auto* bar = new QToolBar(QStringLiteral("Extra"), frame);
        bar->setObjectName(QStringLiteral("Extra%1").arg(c.leftOf));
        bar->addAction(QStringLiteral("Extra"));
        frame->DockBarBeside(bar, frame->GetCommandBar(c.leftOf));
        QCoreApplication::processEvents();
        QToolBar* left = frame->GetCommandBar(c.leftOf);
        EXPECT_EQ(bar->geometry().top(), left->geometry().top());
        // Strictly right of its neighbour, so the new bar neither covers it nor slips in ahead of
        // it.
        EXPECT_GT(bar->geometry().left(), left->geometry().right());
        if (c.right)
        {
            QToolBar* right = frame->GetCommandBar(c.right);
            EXPECT_EQ(right->geometry().top(), left->geometry().top());
            EXPECT_GT(right->geometry().left(), bar->geometry().right());
        }
        // The next row still starts where it did.
        EXPECT_TRUE(frame->toolBarBreak(frame->GetCommandBar(353)));
        // Bar 351 stands in the row above, so this fails if the insertion pulled the next row up
        // into it.
        EXPECT_GT(frame->GetCommandBar(353)->geometry().top(),
                  frame->GetCommandBar(351)->geometry().top());
    }
}
