// The project, hot-path and drive popups of the real main window's command
// bars: filled when they open, once, from the settings; customize mode
// shows the placeholder alone; a clicked item sends its command.
#include "platform/CommandIds.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "mainframe/frame/FrameSingleChild.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace
{
// The view that receives the popups' commands. The frame makes it from the runtime class in the
// create context, which is why it is declared for dynamic creation and has a constructor without
// arguments; its message map sends both id ranges to one handler that notes each id in order of
// arrival.
class CPopupTestView : public CView
{
    DECLARE_DYNCREATE(CPopupTestView)
public:
    CPopupTestView() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<UINT> m_commands;

protected:
    void OnAny(UINT nID) { m_commands.push_back(nID); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPopupTestView, CView)
BEGIN_MESSAGE_MAP(CPopupTestView, CView)
ON_COMMAND_RANGE(ID_HOT_PATH_FIRST, ID_HOT_PATH_LAST, &CPopupTestView::OnAny)
ON_COMMAND_RANGE(ID_DRIVE_FIRST, ID_DRIVE_LAST, &CPopupTestView::OnAny)
END_MESSAGE_MAP()

class ControlPopupCfg : public MainFrameTest
{
protected:
    // Customize mode and the drive list outlive the test, the mode being static and the options a
    // single shared object, so both are put back even when a test stops at an ASSERT.
    void TearDown() override
    {
        CControlPopupFill::SetCustomizeMode(false);
        CProgramOptions::GetInstance().m_vecDrives.clear();
        MainFrameTest::TearDown();
    }
    // The popup of the split button, opened as a user opens it (without
    // waiting in a menu loop).
    QMenu* OpenPopup(UINT nID)
    {
        // The button goes by its command id: 33313 is looked up as SplitButton33313.
        auto* button = m_pFrame->findChild<QToolButton*>(QStringLiteral("SplitButton%1").arg(nID));
        if (!button || !button->menu())
            return nullptr;
        QMenu* menu = button->menu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        // Null also stands for a popup that did not show within 30 seconds, so callers assert the
        // pointer before they read the items.
        if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 30000))
            return nullptr;
        return menu;
    }
    static void ClosePopup(QMenu* menu)
    {
        menu->hide();
        QCoreApplication::processEvents();
    }
    // Visible items as "id caption".
    static std::vector<QString> Items(QMenu* menu)
    {
        // Hidden actions are skipped, which keeps the placeholder of a filled popup out of the
        // list; a test that must see it counts menu->actions() instead.
        std::vector<QString> items;
        for (QAction* action : menu->actions())
            if (action->isVisible())
                items.push_back(QString::number(GetActionCommandId(action)) + u' ' + action->text());
        return items;
    }
};
using ControlHotPathsCfg = ControlPopupCfg;
using ControlDriveSelectCfg = ControlPopupCfg;
using ControlProjCfg = ControlPopupCfg;

TEST_F(ControlHotPathsCfg, TenItemsPaddedOnceAndAClickSendsTheCommand)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // A path with an ampersand, one of blanks only and one plain path: the first shows as R&&D,
    // since a single & in a menu text marks the shortcut letter, the second counts as empty, and
    // the list is filled up to ten.
    options.m_vecHotPaths = {u"/srv/R&D", u"   ", u"/srv/c"};
    ASSERT_NE(OpenFrame(), nullptr);
    CFrameSingleChild* child = nullptr;
    {
        // A child window with the recording view is active before the popup opens, so the command
        // of a clicked item has a view to reach.
        child = CreateObjectAs<CFrameSingleChild>(CRuntimeClass::FromName("CFrameSingleChild"));
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CPopupTestView);
        ASSERT_TRUE(child && child->LoadFrame(0, 0, m_pFrame, &context));
        child->InitialUpdateFrame(nullptr, true);
    }
    auto* view = dynamic_cast<CPopupTestView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);

    // The second opening shows that the items are not added again: still ten visible of eleven
    // actions.
    for (int opening = 0; opening < 2; ++opening)
    {
        QMenu* menu = OpenPopup(33313);
        ASSERT_NE(menu, nullptr);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), 10u) << opening;
        EXPECT_EQ(items[0], QStringLiteral("33351 /srv/R&&D\tCtrl+Alt+1"));
        EXPECT_EQ(items[1], QStringLiteral("33352 <empty>\tCtrl+Alt+2"));
        EXPECT_EQ(items[3], QStringLiteral("33354 <empty>\tCtrl+Alt+4"));
        EXPECT_EQ(items[9], QStringLiteral("33360 <empty>\tCtrl+Alt+0"));
        // One set of items, behind the hidden placeholder.
        EXPECT_EQ(menu->actions().size(), 11);
        if (opening == 1)
        {
            const QImage picture = menu->grab().toImage();
            SaveTestImage(picture, QStringLiteral("hot-paths-popup"));
            // Text drawn on each of the ten rows.
            for (QAction* action : menu->actions())
            {
                if (action->isVisible())
                {
                    EXPECT_GE(ColoursIn(picture, menu->actionGeometry(action)).size(), 2u)
                        << action->text().toStdString();
                }
            }
            // Action 0 is the hidden placeholder, so action 3 is the third path, with id 33351 + 2
            // = 33353.
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(menu->actions()[3]).center());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !view->m_commands.empty(); }, 30000));
            EXPECT_EQ(view->m_commands, std::vector<UINT>{33353});
        }
        ClosePopup(menu);
    }
    // The padding goes into the setting itself, not just the menu: three paths have become ten.
    EXPECT_EQ(options.m_vecHotPaths.size(), 10u);
    EXPECT_EQ(options.m_vecHotPaths[9], u"<empty>");
}

TEST_F(ControlDriveSelectCfg, GapsKeepIdsAndTheIdsStopAtTheLast)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    ASSERT_NE(OpenFrame(), nullptr);
    // Ids follow the position in the list, empty names included: a is 35151, the gap uses up 35152
    // and c is 35153.
    options.m_vecDrives = {u"a", u"", u"c"};
    QMenu* menu = OpenPopup(33398);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu), (std::vector<QString>{QStringLiteral("35151 a"), QStringLiteral("35153 c")}));
    ClosePopup(menu);

    options.m_vecDrives.clear();
    // Sixty drives meet ids that run from 35151 to 35201, which is 51 places: index 50 is the last
    // shown, and the nine left over cost one log line together.
    for (int i = 0; i < 60; ++i)
        options.m_vecDrives.push_back(u"/mnt/" + QString::number(i).toStdU16String());
    menu = OpenPopup(33398);
    ASSERT_NE(menu, nullptr);
    const auto items = Items(menu);
    ASSERT_EQ(items.size(), 51u);
    EXPECT_EQ(items.back(), QStringLiteral("35201 /mnt/50"));
    ClosePopup(menu);
    EXPECT_EQ(m_log.Count(u"Drive menu"), 1u);
}

TEST_F(ControlProjCfg, MountItemsAndCustomizeModeShowsThePlaceholder)
{
    ASSERT_NE(OpenFrame(), nullptr);
    QMenu* menu = OpenPopup(155);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu), (std::vector<QString>{QStringLiteral("32799 Index Mount..."),
                                                 QStringLiteral("282 Folder Mount..."),
                                                 QStringLiteral("32832 Classificator Mount...")}));
    ClosePopup(menu);
    // The project popup has been filled just before, so this also shows that the mode takes out
    // existing items instead of adding the placeholder to them.
    CControlPopupFill::SetCustomizeMode(true);
    for (UINT id : {155u, 33313u, 33398u})
    {
        menu = OpenPopup(id);
        ASSERT_NE(menu, nullptr);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), 1u) << id;
        EXPECT_TRUE(items[0].endsWith(u']')) << items[0].toStdString();
        EXPECT_EQ(menu->actions().size(), 1) << id;
        ClosePopup(menu);
    }
}

TEST(ControlPopupCfgClasses, MadeByNameClonedAndDroppedOnPopupsOnly)
{
    for (const char* name : {"CControlProjCfg", "CControlHotPathsCfg", "CControlDriveSelectCfg"})
    {
        std::unique_ptr<CControlPopupFill> control(
            CreateObjectAs<CControlPopupFill>(CRuntimeClass::FromName(name)));
        ASSERT_NE(control, nullptr) << name;
        std::unique_ptr<CControlPopupFill> copy(control->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->GetRuntimeClass()->m_lpszClassName, name);
        // Starts at 1 to tell the two answers apart: an accepted drop leaves the effect as it was,
        // a refused one sets it to 0.
        int effect = 1;
        EXPECT_TRUE(control->AcceptsDropOn(true, &effect));
        EXPECT_EQ(effect, 1);
        EXPECT_FALSE(control->AcceptsDropOn(false, &effect));
        EXPECT_EQ(effect, 0);
    }
}
} // namespace
