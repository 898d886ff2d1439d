// The navigation bar inside a panel: the breadcrumb follows the folder, a
// typed path lands in the current tab and opens, tabs are made, closed and
// switched through the panel's commands over the document's map.
#include "app/core/ProgramOptions.h"
#include "filemanager/panel/TopNavigationWnd.h"
#include "filemanager/panes/DriveList.h"
#include "filemanager/panes/ui/CrumbBarWnd.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"
#include "mainframe/config/KestrinFactories.h"
#include "mainframe/ui/EnterFTPAddress.h"
#include "platform/FileFaults.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "tests/filemanager/panel/PanelFixture.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/FtpServer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTest>

using PanelNavigationBar = PanelFixture;

namespace
{
std::vector<WString> TabTexts(CTopNavigationWnd* bar)
{
    std::vector<WString> out;
    for (int i = 0; i < bar->TabBar()->count(); ++i)
    {
        const QString text = bar->TabBar()->tabText(i);
        out.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    }
    return out;
}
}  // namespace

TEST_F(PanelNavigationBar, CrumbsFollowTheFolderAndTabsKeepOneEach)
{
    m_tree.Folder("one/two");
    m_tree.Folder("other");
    m_tree.File("one/two/a.txt");
    m_tree.File("other/b.txt");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("one/two")));
    CTopNavigationWnd* bar = m_panel->GetNavigationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->CrumbBar()->GetPath().toStdString(), m_tree.Path("one/two/"));
    // One tab: no strip, the bar is as tall as the breadcrumb.
    EXPECT_EQ(bar->height(), bar->CrumbBar()->GetBarHeight());
    EXPECT_EQ(List()->geometry().top(), bar->height());

    // A new tab shows the strip; typing a path stores it in that tab.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB);
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB);
    ASSERT_EQ(bar->TabBar()->count(), 3);
    EXPECT_GT(bar->height(), bar->CrumbBar()->GetBarHeight());
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 3u);

    bar->CrumbBar()->StartEdit();
    ASSERT_NE(bar->CrumbBar()->InplaceEdit(), nullptr);
    bar->CrumbBar()->InplaceEdit()->setText(QString::fromStdString(m_tree.Path("other")));
    QTest::keyClick(bar->CrumbBar()->InplaceEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(TabTexts(bar), (std::vector<WString>{u"two", u"two", u"other"}));
    EXPECT_EQ(m_doc->m_mapFolderTabs.rbegin()->second.m_strPath,
              Utf8ToWide(m_tree.Path("other/")));

    m_panel->show();
    SaveTestImage(m_panel->grab().toImage(), QStringLiteral("navbar-panel-tabs"));

    // Next tab (wrapping) opens its folder; Close all keeps the current one.
    m_panel->SendMessage(WM_COMMAND, ID_NEXT_TAB);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(bar->TabBar()->currentIndex(), 0);
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_CLOSE_ALL_TABS);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(bar->TabBar()->count(), 1);
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 1u);
    EXPECT_EQ(bar->height(), bar->CrumbBar()->GetBarHeight());
    // The only tab stays.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_CLOSE_FOCUS_TAB);
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 1u);
}

TEST_F(PanelNavigationBar, TabsPutBackByTheDocumentKeepEachItsOwnFolder)
{
    m_tree.Folder("a");
    m_tree.Folder("b");
    m_tree.Folder("c");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("c")));
    CTopNavigationWnd* bar = m_panel->GetNavigationBar();
    const WString a = Utf8ToWide(m_tree.Path("a/")), b = Utf8ToWide(m_tree.Path("b/"));
    // As a window is put back at start: the document's tabs replaced, the
    // views told which one is current, then that tab's folder listed.
    for (const int current : {1, 0})
    {
        m_doc->m_mapFolderTabs = {{0, FolderTab(u"a", a)}, {1, FolderTab(u"b", b)}};
        m_doc->SendNotifyToViews(WPARAM(current));
        EXPECT_EQ(bar->TabBar()->currentIndex(), current);
        ASSERT_TRUE(ListFolder(WideToUtf8(current == 1 ? b : a)));
        EXPECT_EQ(TabTexts(bar), (std::vector<WString>{u"a", u"b"})) << current;
        EXPECT_EQ(m_doc->m_mapFolderTabs.at(0).m_strPath, a);
        EXPECT_EQ(m_doc->m_mapFolderTabs.at(1).m_strPath, b);
    }
}

TEST_F(PanelNavigationBar, AFolderThatCannotBeReadSaysWhyOverItsList)
{
    m_tree.Folder("locked");
    m_tree.Folder("open");
    m_tree.File("open/a.txt", "a");
    m_tree.Folder("empty");
    MakePanel(700, 400);
    // The tests run as root, who reads everything: the refusal is made.
    ScopedFileFault fault([](FileOp op, std::string_view name)
                          { return op == FileOp::Open && name.find("locked") != name.npos ? EACCES : 0; });
    struct Case
    {
        const char* folder;
        bool said;
    };
    for (const Case& c : {Case{"locked", true}, Case{"open", false}, Case{"locked", true}, Case{"empty", false}})
    {
        ASSERT_TRUE(ListFolder(m_tree.Path(c.folder))) << c.folder;
        const auto* line = m_panel->findChild<QLabel*>(QStringLiteral("VrkListError"));
        const bool shown = line && line->isVisible();
        EXPECT_EQ(shown, c.said) << c.folder;
        if (shown)
        {
            EXPECT_EQ(line->text(), QStringLiteral("Permission denied"));
            const QRect list = List()->geometry();
            EXPECT_TRUE(list.contains(line->geometry().center())) << "the line lies over the list";
        }
    }
}

namespace
{
QAction* MenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}
}  // namespace

TEST_F(PanelNavigationBar, ARightPressOnTheStripOpensTheFolderTabsMenu)
{
    m_tree.Folder("one");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("one")));
    CTopNavigationWnd* bar = m_panel->GetNavigationBar();
    m_panel->show();
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB);
    ASSERT_EQ(bar->TabBar()->count(), 2);
    bar->TabBar()->setCurrentIndex(0);

    QTest::mousePress(bar->TabBar(), Qt::RightButton, {}, bar->TabBar()->tabRect(1).center());
    QMenu* menu = bar->findChild<QMenu*>(QStringLiteral("VrkFolderTabsMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The right press chose no tab.
    EXPECT_EQ(bar->TabBar()->currentIndex(), 0);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"New folder tab", "Rename tab", "-", "Close focus tab",
                                  "Close all tabs"}));
    SaveTestImage(menu->grab().toImage(), QStringLiteral("navbar-tabs-menu"));
    // Its commands are the panel's, enabled by the panel's rules.
    QAction* close = MenuAction(menu, QStringLiteral("Close focus tab"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    menu->close();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 1u);
    EXPECT_EQ(bar->TabBar()->count(), 1);

    // With one tab nothing can be closed; a new tab can be made.
    QPointer<QMenu> second = bar->ShowTabsMenu(bar->mapToGlobal(QPoint(5, 5)));
    ASSERT_FALSE(second.isNull());
    EXPECT_FALSE(MenuAction(second, QStringLiteral("Close focus tab"))->isEnabled());
    EXPECT_FALSE(MenuAction(second, QStringLiteral("Close all tabs"))->isEnabled());
    MenuAction(second, QStringLiteral("New folder tab"))->trigger();
    second->close();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 2u);

    // The strip's close command: the selected tab goes, the only one stays.
    m_panel->SendMessage(WM_COMMAND, CTopNavigationWnd::kTabStripCloseCommand);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 1u);
    m_panel->SendMessage(WM_COMMAND, CTopNavigationWnd::kTabStripCloseCommand);
    EXPECT_EQ(m_doc->m_mapFolderTabs.size(), 1u);
    EXPECT_EQ(bar->TabBar()->count(), 1);

    // A main menu without the popup opens nothing.
    RegisterMenuResource(IDR_MAINFRAME, {});
    EXPECT_EQ(bar->ShowTabsMenu(QPoint(0, 0)), nullptr);
    RegisterMenuResource(IDR_MAINFRAME, BuildMainMenu());
}

TEST_F(PanelNavigationBar, TheDriveMenuOpensTheChosenDrivesLastFolder)
{
    m_tree.Folder("drive/deep");
    m_tree.File("drive/deep/a.txt");
    m_tree.File("drive/b.txt");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("drive/deep")));
    const WString drive = Utf8ToWide(m_tree.Path("drive"));
    m_panel->Seams().listDrives = [&] {
        return std::vector<DriveItem>{{u"/", u"/ fixed", DRIVE_FIXED, u""},
                                      {drive, drive + u" fixed", DRIVE_FIXED, u""}};
    };
    m_panel->Seams().runDrivesMenu = [](QMenu& menu) { return menu.actions().at(1); };

    m_panel->ShowDrivesMenu(nullptr, false);  // first time: the drive's root
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(WideToUtf8(Model()->GetResultStructure()->GetSearchPaths()), m_tree.Path("drive/"));

    m_panel->Seams().runDrivesMenu = [](QMenu&) { return static_cast<QAction*>(nullptr); };
    m_panel->ShowDrivesMenu(nullptr, false);  // dismissed: nothing changes
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(WideToUtf8(Model()->GetResultStructure()->GetSearchPaths()), m_tree.Path("drive/"));
}

TEST_F(PanelNavigationBar, TheDriveMenusFtpItemOpensTheServerTypedWithItsLogin)
{
    FtpServer server({"alice:secret"});
    server.File("pub/a.txt", "hello");
    ASSERT_TRUE(server.Start()) << server.Log();
    // As the program's configuration does: FTP addresses are walked.
    GetSpiderProcessorAbstractFactory().AddFactory(MakeFtpFactory(), true);
    ForgetFtpPasswords();
    MakePanel(700, 400);
    m_panel->Seams().listDrives = [] {
        return std::vector<DriveItem>{{u"/", u"/ fixed", DRIVE_FIXED, u""}};
    };
    m_panel->Seams().runDrivesMenu = [](QMenu& menu) -> QAction*
    {
        for (QAction* action : menu.actions())
            if (action->text() == QStringLiteral("1: FTP"))
                return action;
        return nullptr;
    };
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_vecFtps.clear();
    // The user types the address, user and password into the dialog.
    bool typed = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout,
                     [&]
                     {
                         auto* dialog = dynamic_cast<CEnterFTPAddress*>(QApplication::activeModalWidget());
                         if (!dialog || typed)
                             return;
                         typed = true;
                         QLineEdit* address = dialog->GetAddressCombo()->lineEdit();
                         address->selectAll();
                         QTest::keyClicks(address, QString::fromStdString(server.Address("", "pub/")));
                         QTest::keyClicks(dialog->GetUserCombo()->lineEdit(), QStringLiteral("alice"));
                         dialog->GetPasswordEdit()->setFocus();
                         QTest::keyClicks(dialog->GetPasswordEdit(), QStringLiteral("secret"));
                         QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")),
                                           Qt::LeftButton);
                     });
    typist.start(20);
    m_panel->ShowDrivesMenu(nullptr, false);
    typist.stop();
    ASSERT_TRUE(typed);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("a.txt") >= 0; }, 30000)) << server.Log();
    // The password went to the login, never into the path or the history.
    const std::string listed = WideToUtf8(Model()->GetResultStructure()->GetSearchPaths());
    EXPECT_NE(listed.find("alice"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("secret"), std::string::npos) << listed;
    ASSERT_EQ(options.m_vecFtps.size(), 1u);
    EXPECT_EQ(WideToUtf8(options.m_vecFtps[0].m_strAddress).find("secret"), std::string::npos);
    options.m_vecFtps.clear();
    ForgetFtpPasswords();
}

namespace
{
// A mouse event straight to a window of the bar, at a point of the screen
// (the breadcrumb moves inside the bar while the bar grows).
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global,
               Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
}  // namespace

TEST_F(PanelNavigationBar, TheEdgeDragSetsTheHeightUntilTheStripComesOrGoes)
{
    m_tree.Folder("one");
    m_tree.File("one/a.txt");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("one")));
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel));
    CTopNavigationWnd* bar = m_panel->GetNavigationBar();
    QWidget* crumbs = bar->CrumbBar();
    const int natural = bar->height();
    ASSERT_EQ(natural, bar->CrumbBar()->GetBarHeight());
    QWidget* listView = List()->GetView();
    listView->setFocus();
    QApplication::processEvents();
    // Points given from the bar's top left corner on the screen.
    const QPoint origin = bar->mapToGlobal(QPoint(0, 0));
    const auto at = [&](int x, int y) { return origin + QPoint(x, y); };

    // A press on the top edge (the breadcrumb lies there) and a move 40
    // pixels up make the bar 40 pixels taller; the list moves down.
    SendMouse(crumbs, QEvent::MouseButtonPress, at(120, 1));
    ASSERT_TRUE(bar->IsTrackingEdge());
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeVerCursor);
    SendMouse(crumbs, QEvent::MouseMove, at(120, -39));
    EXPECT_EQ(bar->height(), natural + 40);
    EXPECT_EQ(List()->geometry().top(), natural + 40);
    SendMouse(crumbs, QEvent::MouseMove, at(120, -2000));
    EXPECT_EQ(bar->height(), CTopNavigationWnd::kMaxHeight);
    SendMouse(crumbs, QEvent::MouseMove, at(120, 11));
    EXPECT_EQ(bar->height(), natural - 10);
    SendMouse(crumbs, QEvent::MouseMove, at(120, -34));
    SendMouse(crumbs, QEvent::MouseButtonRelease, at(120, -34), Qt::NoButton);
    EXPECT_FALSE(bar->IsTrackingEdge());
    EXPECT_EQ(bar->height(), natural + 35);
    EXPECT_TRUE(listView->hasFocus()) << "the list had the focus before the drag";
    SaveTestImage(m_panel->grab().toImage(), QStringLiteral("navbar-dragged-taller"));

    // Later layouts (the panel resized) keep it.
    m_panel->resize(650, 380);
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), natural + 35);
    EXPECT_EQ(List()->geometry().top(), natural + 35);

    // A press away from the edges is the breadcrumb's: no drag.
    const QPoint middle = crumbs->mapToGlobal(QPoint(120, crumbs->height() / 2 + 3));
    SendMouse(crumbs, QEvent::MouseButtonPress, middle);
    EXPECT_FALSE(bar->IsTrackingEdge());
    SendMouse(crumbs, QEvent::MouseButtonRelease, middle, Qt::NoButton);

    // The strip appears: the bar takes its own height again, and keeps
    // it when the strip goes.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(bar->TabBar()->count(), 2);
    const int withStrip = bar->height();
    EXPECT_GT(withStrip, natural);
    EXPECT_NE(withStrip, natural + 35);
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FOLDER_TABS_CLOSE_FOCUS_TAB);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(bar->height(), natural);

    // The left edge, below the top one: leftwards grows; Esc ends the drag
    // where it is.
    SendMouse(crumbs, QEvent::MouseButtonPress, at(1, natural - 2));
    ASSERT_TRUE(bar->IsTrackingEdge());
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
    SendMouse(crumbs, QEvent::MouseMove, at(-24, 300));
    EXPECT_EQ(bar->height(), natural + 25);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar->IsTrackingEdge());
    EXPECT_EQ(bar->height(), natural + 25);
    // The release after Esc changes nothing.
    SendMouse(crumbs, QEvent::MouseMove, at(-200, 300));
    SendMouse(crumbs, QEvent::MouseButtonRelease, at(-200, 300), Qt::NoButton);
    EXPECT_EQ(bar->height(), natural + 25);
}
