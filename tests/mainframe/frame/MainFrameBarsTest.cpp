// The main window's run-time bars, tray icon and interface language, driven
// on the real frame with the keyboard, the drives, the programs and the
// desktop's tray put in by the test.
#include "MainFrameFixture.h"

#include "app/core/AppStringTable.h"
#include "app/ui/PaneViewInterfaces.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/commands/GeneratedBars.h"
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/ToolBarDragDrop.h"
#include "mainframe/frame/TrayIconHost.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <sys/stat.h>

namespace
{
// These globals connect the tests with hooks that are plain functions and with views that the
// frame creates by class, neither of which can be handed a fixture pointer. SetUp resets them
// before a test runs.
uint32_t g_mask = 0;
bool g_labelsChanged = false;
std::vector<WString> g_drives;
std::vector<UINT> g_commands;
// Gets one entry for each restore command the view sees: the value of g_publishing at that moment.
std::vector<bool> g_publishingAtRestore;
bool g_publishing = true;

// Written by the test thread and read by the worker thread, hence atomic.
std::atomic<bool> g_releaseJob{false};
void WaitingWorker(ThreadInfo* info)
{
    // The job stays alive until the test sets g_releaseJob, which lets a test look at the frame
    // for as long as it needs while a job is running. Only then is the job reported as finished.
    while (!g_releaseJob)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ThreadInfo::NotifyFinished(info);
}

uint32_t Mask()
{
    return g_mask;
}
std::vector<WString> Drives()
{
    return g_drives;
}

// A panel-like view: labels depend on the modifiers; it records the
// commands the frame sends.
class CLabelView : public CView, public IViewFileManagerCommands
{
    DECLARE_DYNCREATE(CLabelView)
public:
    // A plain widget takes no focus by default; without this policy the view could not become the
    // target of the keyboard and of SetFocus.
    CLabelView() { setFocusPolicy(Qt::StrongFocus); }
    // Item counts from 0. Item 4 with left Ctrl held gives "F5 Ctrl", a line break and "Key 5";
    // the part before the break becomes the button's caption and the part after it the status tip.
    // Right Alt and Shift add nothing, which the step table below relies on.
    WString GetFKeyLabel(int item, uint32_t modifiers) override
    {
        WString label = u"F" + Utf8ToWide(std::to_string(item + 1));
        if (modifiers & kFKeyLeftCtrl)
            label += u" Ctrl";
        if (modifiers & kFKeyLeftAlt)
            label += u" Alt";
        return label + u"\nKey " + Utf8ToWide(std::to_string(item + 1));
    }
    bool NeedsLabelRefresh() override { return g_labelsChanged; }

protected:
    // The message map uses a range of a single id because a range handler is passed the id,
    // whereas a plain command handler is not. The publishing switch is sampled here, at the moment
    // the command arrives.
    void OnCommandSeen(UINT nID)
    {
        g_commands.push_back(nID);
        if (nID == 33245)
            g_publishingAtRestore.push_back(g_publishing);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLabelView, CView)
BEGIN_MESSAGE_MAP(CLabelView, CView)
ON_COMMAND_RANGE(ID_RESTORE_DOCUMENTS, ID_RESTORE_DOCUMENTS, &CLabelView::OnCommandSeen)
END_MESSAGE_MAP()

// A view without function-key labels.
class CPlainView : public CView
{
    DECLARE_DYNCREATE(CPlainView)
public:
    CPlainView() { setFocusPolicy(Qt::StrongFocus); }
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

// The Output pane's view, recording its publishing switch.
class CViewOutput : public CView, public IOutputPaneView
{
    DECLARE_DYNCREATE(CViewOutput)
public:
    // Published text is dropped; the tests care about the switch alone.
    void Publish(const WString&, int) override {}
    void SetPublishing(bool bOn) override { g_publishing = bOn; }
};
IMPLEMENT_DYNCREATE(CViewOutput, CView)

// The add-external-command dialog, answering at once.
class CTestAddExternalDlg : public CDialog, public IExternalCommandDialog
{
    DECLARE_DYNCREATE(CTestAddExternalDlg)
public:
    // Returns a reference to the member, so what DoModal fills in is what the frame reads
    // afterwards through the same reference.
    ExternalCommand& GetEditedCommand() override { return m_command; }
    int DoModal() override
    {
        if (!m_command.m_strTitle.empty())
            return IDCANCEL; // the frame must hand over an empty command
        m_command.m_strTitle = u"Shell";
        m_command.m_strCommand = u"sh";
        return IDOK;
    }
    ExternalCommand m_command;
};
IMPLEMENT_DYNCREATE(CTestAddExternalDlg, CDialog)

// A desktop with a notification area (or without one).
struct TrayState
{
    // Holds what the frame last handed to the tray. The menu is kept in a QPointer, which turns
    // null if the menu is deleted, and onEvent lets a test play the desktop's clicks.
    bool available = true;
    bool shown = false;
    QString toolTip;
    QPointer<QMenu> menu;
    std::function<void(ITrayIconHost::Event)> onEvent;
};
TrayState g_tray;

// The frame receives the host through a unique_ptr from the factory, so a test has no hold on the
// object. Its state therefore lives in g_tray.
class CFakeTrayHost : public ITrayIconHost
{
public:
    bool IsAvailable() const override { return g_tray.available; }
    void Show(const QIcon&, const QString& toolTip, QMenu* pMenu,
              std::function<void(Event)> onEvent) override
    {
        g_tray.shown = true;
        g_tray.toolTip = toolTip;
        g_tray.menu = pMenu;
        g_tray.onEvent = std::move(onEvent);
    }
    // The callback is dropped with the icon, so onEvent may be called only while shown is true.
    // The tool tip and the menu pointer are left as they were.
    void Remove() override
    {
        g_tray.shown = false;
        g_tray.onEvent = nullptr;
    }
    bool IsShown() const override { return g_tray.shown; }
};

// Writes the byte order mark FF FE and then the string's 16-bit units as they lie in memory, which
// is little-endian text on a little-endian machine. The size is doubled because write counts
// bytes.
void WriteUtf16(const std::string& path, const WString& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.data()), qint64(text.size() * 2));
}

std::vector<UINT> BarIds(QToolBar* bar)
{
    std::vector<UINT> ids;
    for (QAction* action : bar->actions())
        ids.push_back(GetActionCommandId(action));
    return ids;
}

// The position counts separators as well, since they are actions too. A position past the end, or
// an entry that opens no submenu, gives null. The menu passed in must not be null.
QMenu* FindSubMenu(QMenu* menu, int position)
{
    const QList<QAction*> actions = menu->actions();
    return position < actions.size() ? actions[position]->menu() : nullptr;
}

// Separators are listed as 0, so a comparison checks the grouping as well as the commands. A null
// menu gives an empty list, which makes the comparison fail without a crash.
std::vector<UINT> MenuIds(QMenu* menu)
{
    std::vector<UINT> ids;
    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        ids.push_back(action->isSeparator() ? 0 : GetActionCommandId(action));
    return ids;
}
} // namespace

class MainFrameBarsTest : public MainFrameTest
{
protected:
    // The hooks are put in before a test opens the frame, because bars, drives and the tray icon
    // are already set up from them while it opens. Programs are looked up only in the temporary
    // bin folder with its three scripts, so results do not depend on what the machine has
    // installed.
    void SetUp() override
    {
        MainFrameTest::SetUp();
        g_mask = 0;
        g_labelsChanged = false;
        g_drives = {u"/", u"/home"};
        g_commands.clear();
        g_publishingAtRestore.clear();
        g_publishing = true;
        g_tray = TrayState{};
        CAppStringTable::GetInstance().ResetToDefaults();
        m_tree.Folder("bin");
        for (const char* name : {"kate", "meld", "sh"})
            m_tree.File(std::string("bin/") + name, "#!/bin/sh\n", 0755);
        const std::string path = m_tree.Path("bin");
        // The path is captured by value because the lambda is kept by CMainFrame after SetUp has
        // returned.
        CMainFrame::SetProgramLookup([path](const WString& program)
                                     { return FindProgram(program, path); });
        CMainFrame::SetFKeyModifierReader(&Mask);
        CMainFrame::SetDriveListSource(&Drives);
        CMainFrame::SetTrayIconHostFactory([] { return std::make_unique<CFakeTrayHost>(); });
        CMainFrame::SetTrayIconProbe(nullptr);
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_strConsoleProgramPath.clear();
        options.m_strEditProgramPath = u"kate";
        options.m_strDiffProgramPath = u"meld";
        options.m_vecExternalCommands.clear();
        options.m_vecInterfaceTranslation.clear();
        options.m_strInterfaceLanguage = u"English *";
        options.m_bMinimizeInTray = 0;
    }
    // The base fixture goes first, while the test's hooks still answer. The hooks, the language
    // setting and the string table are shared by the whole process and would otherwise carry over
    // into the next test.
    void TearDown() override
    {
        MainFrameTest::TearDown();
        CMainFrame::SetProgramLookup(nullptr);
        CMainFrame::SetFKeyModifierReader(nullptr);
        CMainFrame::SetDriveListSource(nullptr);
        CMainFrame::SetTrayIconHostFactory(nullptr);
        CMainFrame::SetAddExternalCommandDialogClass(nullptr);
        CMainFrame::SetUrlOpener(nullptr);
        CProgramOptions::GetInstance().m_strInterfaceLanguage = u"English *";
        CAppStringTable::GetInstance().ResetToDefaults();
    }

    // Creates a child frame whose view class comes from the creation context, then gives the view
    // the focus so that it takes keys and commands. Returns null if the frame cannot be loaded.
    CView* OpenChild(const CRuntimeClass* viewClass = RUNTIME_CLASS(CLabelView))
    {
        auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        if (!child->LoadFrame(0, 0, m_pFrame, &context))
            return nullptr;
        child->InitialUpdateFrame(nullptr, true);
        CView* view = child->GetActiveView();
        if (view)
            view->SetFocus();
        QCoreApplication::processEvents();
        return view;
    }

    // The notification lies on the stack and is passed by address, which is enough because
    // OnNotify is called directly and returns before it goes away. A payload must have the exact
    // type the handler expects, as std::any does not convert; callers therefore write WPARAM(1)
    // and not 1.
    LRESULT Notify(UINT code, std::any payload = {})
    {
        NMPAYLOAD nm = MakeNotify(nullptr, 0, code, std::move(payload));
        LRESULT result = 0;
        m_pFrame->OnNotify(0, LPARAM(&nm), &result);
        return result;
    }

    // Sends the id in the low word with 0 in the high word, as a menu does. Only 16 bits of the id
    // survive, which is enough for the ids used here, up to 57665.
    void Command(UINT nID)
    {
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(nID), 0), 0);
        QCoreApplication::processEvents();
    }

    // Runs the frame's own update handler for the command and returns the result by value, so a
    // test can read the check mark and the enabled state without opening the menu.
    CActionCmdUI Update(UINT nID)
    {
        CActionCmdUI ui(m_pFrame->GetCommandAction(nID));
        ui.m_nID = nID;
        ui.DoUpdate(m_pFrame, true);
        return ui;
    }

    QToolBar* FKeys() { return m_pFrame->GetCommandBar(kFunctionKeysBarId); }
        // The bar's controls: its buttons, separators left out.
    QList<QAction*> Controls()
    {
        // Index 0 is F1 and index 4 is F5, however the bar is divided by separators.
        QList<QAction*> controls;
        for (QAction* action : FKeys()->actions())
            if (!action->isSeparator())
                controls.push_back(action);
        return controls;
    }
    // What the button shows beside its icon.
    QString Caption(int control)
    {
        // An icon-only button still holds its text but does not show it, so that style counts as
        // an empty caption.
        auto* button =
            qobject_cast<QToolButton*>(FKeys()->widgetForAction(Controls().at(control)));
        if (!button || button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return button->text();
    }

    // Positions as the tests use them: 0 is File, 1 Edit, 2 View with the languages at entry 12,
    // and 3 the menu with the external programs at entry 2.
    QMenu* TopMenu(int position)
    {
        const QList<QAction*> actions = m_pFrame->menuBar()->actions();
        return position < actions.size() ? actions[position]->menu() : nullptr;
    }

    TempTree m_tree;
};

TEST_F(MainFrameBarsTest, FunctionKeyBarFollowsModifiersStickyKeysAndTheView)
{
    ASSERT_NE(OpenFrame(), nullptr);
    ASSERT_NE(OpenChild(), nullptr);
    // The ticks are the test's: the frame's own poll, due whenever events
    // are handled (a command below), would take a change before the tick
    // that is to notice it.
    m_pFrame->KillTimer(CMainFrame::kTimerPoll);
    FKeys()->show();
    m_pFrame->OnTimer(3);
    // A starting point with plain labels has to be reached first, since the steps below count
    // changes from it.
    ASSERT_EQ(Caption(4), QStringLiteral("F5"));
    EXPECT_EQ(Controls().at(4)->statusTip(), QStringLiteral("Key 5"));
    EXPECT_EQ(Controls().at(4)->toolTip(), QStringLiteral("F5"));

    // One tick of the bar: the state before it, the timer it comes from, whether the relabel
    // counter must rise by one, and F5's caption afterwards.
    struct Step
    {
        const char* what;
        uint32_t mask;
        bool stickyCtrl;
        bool labelsChanged;
        UINT timer;
        bool relabelled;
        const char* f5;
    };
    // The steps depend on their order, because the bar compares the state with that of the tick
    // before. "still held" repeats the mask of "Ctrl held" and must relabel nothing; "nothing"
    // follows Shift, so the mask changes and the bar is relabelled although the caption stays
    // "F5". Timer 300 and a view that reports changed labels relabel it with the same mask.
    const Step steps[] = {
        {"idle", 0, false, false, 3, false, "F5"},
        {"Ctrl held", kFKeyMaskCtrl, false, false, 3, true, "F5 Ctrl"},
        {"still held", kFKeyMaskCtrl, false, false, 3, false, "F5 Ctrl"},
        {"released", 0, false, false, 3, true, "F5"},
        {"left Alt", kFKeyMaskAlt, false, false, 3, true, "F5 Alt"},
        {"right Alt", kFKeyMaskAltGr, false, false, 3, true, "F5"},
        {"Shift", kFKeyMaskShift, false, false, 3, true, "F5"},
        {"nothing", 0, false, false, 3, true, "F5"},
        // The view reads the sticky flags itself; the bar only notices.
        {"sticky Ctrl", 0, true, false, 3, true, "F5"},
        {"sticky Ctrl off", 0, false, false, 3, true, "F5"},
        {"the viewer's timer", 0, false, false, 300, true, "F5"},
        {"labels changed", 0, false, true, 3, true, "F5"},
    };
    for (const Step& step : steps)
    {
        g_mask = step.mask;
        g_labelsChanged = step.labelsChanged;
        // The command toggles the sticky state, so it is sent only when the state differs from the
        // step's. It goes out before the counter is read, which keeps anything it causes out of
        // the difference.
        if (StickyModifiers::GetCtrl() != step.stickyCtrl)
            Command(ID_STICKY_CTRL);
        ASSERT_EQ(StickyModifiers::GetCtrl(), step.stickyCtrl) << step.what;
        const int before = m_pFrame->m_nFKeyRelabelCount;
        m_pFrame->OnTimer(step.timer);
        EXPECT_EQ(m_pFrame->m_nFKeyRelabelCount - before, step.relabelled ? 1 : 0) << step.what;
        EXPECT_EQ(Caption(4), QString::fromUtf8(step.f5)) << step.what;
    }

    // The bar holds sixteen controls: 13 to 15 are emptied.
    ASSERT_EQ(Controls().size(), 16);
    // Indexes 12 to 14 are the 13th to the 15th control; the sixteenth is not looked at here.
    for (int i = 12; i < 15; ++i)
    {
        EXPECT_TRUE(Caption(i).isEmpty()) << i;
        EXPECT_TRUE(Controls().at(i)->statusTip().isEmpty()) << i;
    }

    // A view without labels: every key empty.
    ASSERT_NE(OpenChild(RUNTIME_CLASS(CPlainView)), nullptr);
    // The new child has taken the focus, and the next tick has to notice that its view supplies no
    // labels.
    m_pFrame->OnTimer(3);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(Caption(i).isEmpty()) << i;
}

TEST_F(MainFrameBarsTest, FunctionKeyBarShowsTheCtrlLabelsWhileCtrlIsHeld)
{
    // The keyboard itself this time.
    CMainFrame::SetFKeyModifierReader(nullptr);
    ASSERT_NE(OpenFrame(), nullptr);
    CView* view = OpenChild();
    ASSERT_NE(view, nullptr);
    FKeys()->show();
    m_pFrame->OnTimer(3);
    // Pressed without a release, so Ctrl counts as held during the tick that follows; the release
    // further down ends it.
    QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
    m_pFrame->OnTimer(3);
    EXPECT_EQ(Caption(4), QStringLiteral("F5 Ctrl"));
    QCoreApplication::processEvents();
    const QImage image = FKeys()->grab().toImage();
    SaveTestImage(image, QStringLiteral("fkeys-ctrl"));
    auto* button = qobject_cast<QToolButton*>(FKeys()->widgetForAction(Controls().at(4)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The button's geometry is relative to the bar and the picture is of the bar alone, so the
    // rectangle can be used without a shift.
    EXPECT_GE(ColoursIn(image, button->geometry()).size(), 2u) << "the caption is drawn";
    QTest::keyRelease(view, Qt::Key_Control);
    m_pFrame->OnTimer(3);
    EXPECT_EQ(Caption(4), QStringLiteral("F5"));
}

TEST_F(MainFrameBarsTest, DriveBarFollowsDrivesThatComeAndGo)
{
    ASSERT_NE(OpenFrame(), nullptr);
    QToolBar* bar = m_pFrame->GetCommandBar(kQuickDrivesBarId);
    ASSERT_NE(bar, nullptr);
    bar->show();
    m_pFrame->OnTimer(3);
    // Buttons take their ids by position in the drive list, starting at 35151.
    EXPECT_EQ(BarIds(bar), (std::vector<UINT>{35151, 35152}));

    g_drives = {u"/", u"/home", u"/media/usb"};
    m_pFrame->OnTimer(3);
    EXPECT_EQ(BarIds(bar), (std::vector<UINT>{35151, 35152, 35153}));
    EXPECT_EQ(bar->actions().at(2)->iconText(), QStringLiteral("/media/usb"));
    EXPECT_EQ(CProgramOptions::GetInstance().m_vecDrives, g_drives);

    g_drives = {u"/", u"/media/usb"};
    m_pFrame->OnTimer(3);
    // Ids belong to places and not to drives: with /home gone, /media/usb moves from 35153 to
    // 35152, and only the caption tells which drive a button stands for.
    EXPECT_EQ(BarIds(bar), (std::vector<UINT>{35151, 35152}));
    EXPECT_EQ(bar->actions().at(1)->iconText(), QStringLiteral("/media/usb"));
    EXPECT_EQ(CProgramOptions::GetInstance().m_vecDrives, g_drives);

    // Mount points with blanks and line breaks are captions like others;
    // past the id block drives get no button.
    g_drives.clear();
    // Sixty drives are offered, but the block runs from 35151 to 35201, which is 51 ids. Both the
    // bar and the list kept in the options stop there.
    for (int i = 0; i < 60; ++i)
        g_drives.push_back(u"/media/disk " + Utf8ToWide(std::to_string(i)) + u"\nx");
    m_pFrame->OnTimer(3);
    EXPECT_EQ(bar->actions().size(), 51);
    EXPECT_EQ(GetActionCommandId(bar->actions().back()), 35201u);
    EXPECT_EQ(CProgramOptions::GetInstance().m_vecDrives.size(), 51u);
}

TEST_F(MainFrameBarsTest, QuickLaunchAndStartExternalListTheProgramsFound)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Of the three commands only "sh" exists in the test's bin folder. The third one's text is a
    // program name like any other: it is looked up, not run by a shell, and is not found.
    ExternalCommand missing;
    missing.m_strTitle = u"Gone";
    missing.m_strCommand = u"no-such-program";
    ExternalCommand shell;
    shell.m_strTitle = u"Shell && more";
    shell.m_strCommand = u"sh";
    ExternalCommand hostile;
    hostile.m_strTitle = u"$(id)";
    hostile.m_strCommand = u"$(id)";
    options.m_vecExternalCommands = {missing, shell, hostile};
    ASSERT_NE(OpenFrame(), nullptr);
    QToolBar* bar = m_pFrame->GetCommandBar(kQuickLaunchBarId);
    ASSERT_NE(bar, nullptr);

    struct Case
    {
        const char* what;
        WString console, editor, compare;
        std::vector<UINT> ids;
    };
    // The fixed programs have the ids 33240 to 33242 for console, editor and comparison, and a
    // program that is not found is left out. An external command gets 35051 plus its index in the
    // options, so "sh" at index 1 is 35052 even though the entry before it has no button.
    const Case cases[] = {
        {"no console", u"", u"kate", u"meld", {33241, 33242, 35052}},
        {"all three", u"sh", u"kate", u"meld", {33240, 33241, 33242, 35052}},
        {"editor missing", u"", u"no-editor", u"meld", {33242, 35052}},
    };
    for (const Case& c : cases)
    {
        options.m_strConsoleProgramPath = c.console;
        options.m_strEditProgramPath = c.editor;
        options.m_strDiffProgramPath = c.compare;
        // The rebuild is repeated because it must replace the entries; one that added to them
        // would show each id five times.
        for (int round = 0; round < 5; ++round)
            Notify(1144);
        EXPECT_EQ(BarIds(bar), c.ids) << c.what;
        // The submenu lists the same programs as the bar, followed by a separator, shown as 0, and
        // the item that adds a command.
        std::vector<UINT> menu = c.ids;
        menu.push_back(0);
        menu.push_back(33631);
        EXPECT_EQ(MenuIds(FindSubMenu(TopMenu(3), 2)), menu) << c.what;
    }
    // A command whose program was not found is marked with -1; the found one carries its index in
    // the list.
    EXPECT_EQ(options.m_vecExternalCommands[0].m_nId, -1);
    EXPECT_EQ(options.m_vecExternalCommands[1].m_nId, 1);
    EXPECT_EQ(options.m_vecExternalCommands[2].m_nId, -1);
    // The bar's words are its own; the menu's come from the string table.
    EXPECT_EQ(m_pFrame->GetCommandAction(33242)->iconText(), QStringLiteral("Comparator"));

    // Add item into externals: the dialog's command joins the list and
    // both lists at once. No dialog class: nothing happens.
    CMainFrame::SetAddExternalCommandDialogClass("CNoSuchDialog");
    Command(ID_TOOLS_START_EXTERNAL_ADD_ITEM_INTO_EXTERNALS);
    EXPECT_EQ(options.m_vecExternalCommands.size(), 3u);
    CMainFrame::SetAddExternalCommandDialogClass("CTestAddExternalDlg");
    Command(ID_TOOLS_START_EXTERNAL_ADD_ITEM_INTO_EXTERNALS);
    // The new command is at index 3 and so gets 35051 + 3 = 35054. The last case left the
    // comparison program and 35052 in front of it, which puts it at position 2 of the menu.
    ASSERT_EQ(options.m_vecExternalCommands.size(), 4u);
    EXPECT_EQ(options.m_vecExternalCommands[3].m_strTitle, u"Shell");
    EXPECT_EQ(BarIds(bar).back(), 35054u);
    EXPECT_EQ(MenuIds(FindSubMenu(TopMenu(3), 2)).at(2), 35054u);
}

TEST_F(MainFrameBarsTest, RetranslateInterfaceRenamesMenusBarsAndPanes)
{
    // The file mixes locale keys, a menu title, a bar, a pane and an item with a tab, an umlaut
    // and a doubled ampersand, so one reload goes through the different kinds of text.
    const std::string file = m_tree.Path("de.lng");
    WriteUtf16(file, u"LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                     u"MENU_0=&Datei\r\nIDS_STANDARD=Standardleiste\r\n"
                     u"ID_WINDOWS_OUTPUT=Ausgabe\r\nMENU_0_0=&Neu\t\u00e4&&\r\n");
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The list of translation files is filled before the frame opens, so that the language menu
    // checked below has an entry for it.
    options.m_vecInterfaceTranslation = {Utf8ToWide(file)};
    ASSERT_NE(OpenFrame(), nullptr);
    ASSERT_NE(OpenChild(), nullptr);
    const QString englishFile = TopMenu(0)->title();
    EXPECT_EQ(englishFile, QStringLiteral("&File"));

    // The translation file's entry in View > Language.
    QMenu* language = FindSubMenu(TopMenu(2), 12);
    ASSERT_NE(language, nullptr);
    // Two built-in languages come first, then one id for each translation file starting at 35000.
    // The check mark moves from 32827, which is English, to 35000 when the file is chosen.
    EXPECT_EQ(MenuIds(language), (std::vector<UINT>{32826, 32827, 35000}));
    EXPECT_EQ(Update(32827).m_nCheck, 1);
    EXPECT_EQ(Update(35000).m_nCheck, 0);
    Command(ID_TRANSLATION_FIRST);
    EXPECT_EQ(options.m_strInterfaceLanguage, Utf8ToWide(file));
    EXPECT_EQ(TopMenu(0)->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(m_pFrame->GetCommandBar(128)->windowTitle(), QStringLiteral("Standardleiste"));
    CDockingPane* output = m_pFrame->FindPane(ID_PANE_OUTPUT);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->m_pDock->windowTitle(), QStringLiteral("Ausgabe"));
    // The pane need not have a side button at this moment; where there is one, it has to carry the
    // new name too.
    if (output->m_pSideButton)
    {
        EXPECT_EQ(output->m_pSideButton->text(), QStringLiteral("Ausgabe"));
    }
    EXPECT_EQ(Update(35000).m_nCheck, 1);
    EXPECT_EQ(Update(32827).m_nCheck, 0);
    EXPECT_EQ(CAppStringTable::GetInstance().GetStoredString(u"LOCALE_LANG"), u"7");

    QCoreApplication::processEvents();
    const QImage image = m_pFrame->grab().toImage();
    SaveTestImage(image, QStringLiteral("main-translated"));
    const QRect first = m_pFrame->menuBar()->actionGeometry(m_pFrame->menuBar()->actions().at(0));
    // The title's rectangle is relative to the menu bar while the picture shows the whole window,
    // so it is shifted by the bar's position.
    EXPECT_GE(ColoursIn(image, first.translated(m_pFrame->menuBar()->pos())).size(), 2u);

    // English again: the built-in texts.
    Command(ID_VIEW_LANGUAGE_ENGLISH);
    EXPECT_EQ(TopMenu(0)->title(), englishFile);
    EXPECT_EQ(output->m_pDock->windowTitle(), QStringLiteral("Output"));

    // The file deleted: English at the next reload.
    options.m_strInterfaceLanguage = Utf8ToWide(file);
    // The language is set in the options directly, without the menu command, and the notification
    // makes the frame read it again. The first reload proves that the file still works, so that
    // the second one, after the file is gone, shows the fall back to English.
    Notify(1136, WPARAM(1));
    EXPECT_EQ(TopMenu(0)->title(), QStringLiteral("&Datei"));
    ASSERT_EQ(::unlink(file.c_str()), 0);
    Notify(1136, WPARAM(1));
    EXPECT_EQ(TopMenu(0)->title(), englishFile);

    // Russian: the locale keys of the language.
    EXPECT_TRUE(m_pFrame->SetInterfaceLanguage(0x0419, u"Russian"));
    // The low ten bits of a language id are the language and the bits above them the sublanguage:
    // 0x0419 gives 0x19, or 25, and 1.
    EXPECT_EQ(CAppStringTable::GetInstance().GetStoredString(u"LOCALE_LANG"), u"25");
    EXPECT_EQ(CAppStringTable::GetInstance().GetStoredString(u"LOCALE_SUBLANG"), u"1");
    EXPECT_EQ(CAppStringTable::GetInstance().GetStoredString(u"LOCALE_LOCALE"), u"Russian");
    // Puts English back, so that the Russian setting does not last beyond this test.
    m_pFrame->SetInterfaceLanguage(0x0409, u"English_United States.1252");
}

TEST_F(MainFrameBarsTest, RetranslateInterfaceWithoutAFileChangesNothingButRecordsEveryKey)
{
    ASSERT_NE(OpenFrame(), nullptr);
    std::vector<QString> before;
    for (QAction* action : m_pFrame->menuBar()->actions())
        before.push_back(action->text());
    // With no translation file chosen the retranslation runs over the built-in texts. The titles
    // have to come out as they went in, while every key it asked for ends up in the string table.
    Notify(1143);
    std::vector<QString> after;
    for (QAction* action : m_pFrame->menuBar()->actions())
        after.push_back(action->text());
    EXPECT_EQ(after, before);
    const auto texts = CAppStringTable::GetInstance().GetTexts();
    // A sample from the different kinds of key: dialog, menu, bar, pane and program name.
    // MENU_2_12_1 is built from positions: top menu 2, entry 12, sub-entry 1.
    for (const WChar* key : {u"IDD_ABOUTBOX", u"MENU_2_12_1", u"IDS_MENUBAR", u"IDS_SLIDERBAR",
                             u"ID_WINDOWS_SIMPLESEARCH", u"IDS_PROGRAM_EDITOR"})
        EXPECT_TRUE(texts.count(key)) << WideToUtf8(key);
}

TEST_F(MainFrameBarsTest, RetranslateInterfaceSurvivesHostileTranslationFiles)
{
    const std::string big = m_tree.Path("big.lng");
    // One title of 1,048,576 characters, one made of nothing but an ampersand pair and tabs, and
    // then ten thousand keys that nothing in the menus uses.
    WString text = u"MENU_0=" + WString(1 << 20, u'x') + u"\r\nMENU_1=&&\t\t\r\n";
    for (int i = 0; i < 10000; ++i)
        text += u"KEY_" + Utf8ToWide(std::to_string(i)) + u"=v\r\n";
    WriteUtf16(big, text);
    const std::string broken = m_tree.Path("broken.lng");
    {
        QFile file(QString::fromStdString(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A lone surrogate and an odd byte count.
        static const char bytes[] = "\xFF\xFE" "M\0E\0N\0U\0_\0" "0\0=\0\x00\xD8X";
        // The terminating zero of the literal is left out, which gives 19 bytes: the mark, seven
        // whole characters, the lone surrogate D800 and half a character. The literal is written
        // in pieces because a digit right after \0 would be read as part of the escape.
        file.write(bytes, sizeof(bytes) - 1);
    }
    const std::string fifo = m_tree.Path("fifo.lng");
    // Opening a pipe that has no writer would block a plain read, so this file has to be passed
    // over and the menus stay English; a frame that waited for it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string locked = m_tree.Path("locked.lng");
    WriteUtf16(locked, u"MENU_0=Locked\r\n");
    ::chmod(locked.c_str(), 0);
    // Permission bits do not stop root, so the expectation for the locked file depends on whether
    // this process can read it.
    const bool canStillRead = ::access(locked.c_str(), R_OK) == 0; // root reads anyway

    ASSERT_NE(OpenFrame(), nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    struct Case
    {
        std::string path;
        bool english;
    };
    // For the first two files the title itself is left open and only has to exist; the pipe and an
    // unreadable file must give the English one.
    for (const Case& c : {Case{big, false}, Case{broken, false}, Case{fifo, true},
                          Case{locked, !canStillRead}})
    {
        options.m_strInterfaceLanguage = Utf8ToWide(c.path);
        Notify(1136, WPARAM(1));
        ASSERT_NE(TopMenu(0), nullptr) << c.path;
        if (c.english)
        {
            EXPECT_EQ(TopMenu(0)->title(), QStringLiteral("&File")) << c.path;
        }
        // The menus still open and their commands still run.
        EXPECT_NE(FindSubMenu(TopMenu(2), 12), nullptr) << c.path;
    }
    // The last file names only the first menu. The second one therefore has to be back in English,
    // with nothing left over from the long file's MENU_1.
    EXPECT_EQ(TopMenu(1)->title(), QStringLiteral("&Edit"));
}

TEST_F(MainFrameBarsTest, TrayIconShowsHidesAndBringsTheWindowBack)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Set before the frame opens, because the icon is expected to be there from the start.
    options.m_bMinimizeInTray = 1;
    ASSERT_NE(OpenFrame(), nullptr);
    ASSERT_TRUE(g_tray.shown);
    EXPECT_TRUE(m_pFrame->IsTrayIconShown());
    EXPECT_EQ(g_tray.toolTip, QStringLiteral("Varkel"));
    ASSERT_NE(g_tray.menu, nullptr);
    const QList<QAction*> items = g_tray.menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(g_tray.menu->defaultAction(), items[0]);
    // A result of 1 says that the notification was handled.
    EXPECT_EQ(m_pFrame->OnTrayIconNotify(ITrayIconHost::Event::ContextMenu), 1);

    // A click: to the tray; another: back, restored.
    g_tray.onEvent(ITrayIconHost::Event::Click);
    EXPECT_TRUE(m_pFrame->IsInTray());
    EXPECT_FALSE(m_pFrame->isVisible());
    g_tray.onEvent(ITrayIconHost::Event::Click);
    EXPECT_FALSE(m_pFrame->IsInTray());
    EXPECT_TRUE(m_pFrame->isVisible());
    EXPECT_FALSE(m_pFrame->isMinimized());

    // The popup's first item does the same.
    items[0]->trigger();
    EXPECT_TRUE(m_pFrame->IsInTray());
    items[0]->trigger();
    EXPECT_FALSE(m_pFrame->IsInTray());

    // A balloon click opens the web site when one is configured; here it
    // is only logged.
    static std::vector<WString> opened;
    // The vector is static so that the opener, which captures nothing, can reach it. It is cleared
    // because it would keep its content if the test ran again in the same process.
    opened.clear();
    CMainFrame::SetUrlOpener([](const WString& url) { opened.push_back(url); return true; });
    EXPECT_EQ(m_pFrame->OnTrayIconNotify(ITrayIconHost::Event::BalloonClick), 1);
    // Holds in both cases: without a configured address nothing is opened, and with one the
    // address passed on must not be empty.
    EXPECT_TRUE(opened.empty() || !opened.front().empty());

    // Off in the options: gone at once.
    options.m_bMinimizeInTray = 0;
    m_pFrame->UpdateTrayIcon();
    EXPECT_FALSE(g_tray.shown);
    EXPECT_FALSE(m_pFrame->IsTrayIconShown());

    // A hidden start puts the window in the tray: the icon shows even with
    // the option off, or nothing could bring the window back.
    m_pFrame->SetInTray(true);
    m_pFrame->hide();
    EXPECT_TRUE(g_tray.shown);
    // The click brings the window back, and since the option is still off the icon has no further
    // reason to stay.
    g_tray.onEvent(ITrayIconHost::Event::Click);
    EXPECT_TRUE(m_pFrame->isVisible());
    EXPECT_FALSE(g_tray.shown);

    // Exit is the program's own command.
    EXPECT_EQ(GetActionCommandId(m_pFrame->GetCommandAction(57665)), 57665u);
    // Going into the tray shows the icon again, so its menu can be read. The window is taken out
    // of the tray afterwards, which leaves the frame in its ordinary state for TearDown.
    m_pFrame->SetInTray(true);
    ASSERT_TRUE(g_tray.shown);
    EXPECT_EQ(g_tray.menu->actions().at(1)->text(), QStringLiteral("E&xit"));
    m_pFrame->SetInTray(false);
}

TEST_F(MainFrameBarsTest, TrayIconWithoutANotificationAreaOnlyMinimises)
{
    g_tray.available = false;
    CProgramOptions::GetInstance().m_bMinimizeInTray = 1;
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_FALSE(g_tray.shown);
    EXPECT_FALSE(m_pFrame->IsTrayIconShown());
    Command(ID_TRAY_TOGGLE);
    // Qt counts a minimised window as visible, so both checks together tell minimising apart from
    // hiding; a hidden window could not be brought back without an icon.
    EXPECT_TRUE(m_pFrame->isVisible());
    EXPECT_TRUE(m_pFrame->isMinimized());
    Command(ID_TRAY_TOGGLE);
    EXPECT_TRUE(m_pFrame->isVisible());
    EXPECT_FALSE(m_pFrame->isMinimized());
}

TEST_F(MainFrameBarsTest, RestoreTimerAsksForTheLastRunsWindowsOnce)
{
    // Loading and showing are done separately here, unlike in OpenFrame, because the timer has to
    // be stopped between the two.
    ASSERT_NE(LoadFrame(), nullptr);
    // The ticks below stand for the timer's: on a slow machine the real one
    // would fire while the window shows, before there is a child to see it.
    m_pFrame->KillTimer(CMainFrame::kTimerRestoreDocuments);
    ASSERT_NE(ShowFrame(), nullptr);
    ASSERT_NE(OpenChild(), nullptr);
    // No Output view: the windows are asked for at the first tick all the
    // same, and only once.
    ASSERT_EQ(m_pFrame->GetOutputView(), nullptr);
    m_pFrame->OnTimer(2);
    m_pFrame->OnTimer(2);
    // Two ticks and one command: the first tick sends it and the second must not send it again.
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), 33245u), 1);
}

TEST_F(MainFrameBarsTest, RestoreTimerSilencesTheOutputPaneMeanwhile)
{
    ASSERT_NE(LoadFrame(), nullptr);
    // The ticks below stand for the timer's: on a slow machine the real one
    // would fire while the window shows, before there is a child to see it.
    m_pFrame->KillTimer(CMainFrame::kTimerRestoreDocuments);
    ASSERT_NE(ShowFrame(), nullptr);
    ASSERT_NE(OpenChild(), nullptr);
    // The output view is created by hand, so that there is a publishing switch for the frame to
    // turn.
    m_pFrame->CreateOutputPaneView(m_pFrame->FindPane(ID_PANE_OUTPUT));
    ASSERT_NE(m_pFrame->GetOutputView(), nullptr);
    m_pFrame->OnTimer(2);
    // Exactly one entry, and it is false: the switch was off while the command was handled. The
    // next line shows that it was turned on again before the tick returned.
    EXPECT_EQ(g_publishingAtRestore, std::vector<bool>{false});
    EXPECT_TRUE(g_publishing);
}

TEST_F(MainFrameBarsTest, LanguageItemsWaitForTheRunningJob)
{
    ASSERT_NE(OpenFrame(), nullptr);
    CProgramOptions::GetInstance().m_vecInterfaceTranslation = {u"/nowhere/a.lng"};
    // The items are enabled while nothing runs, which shows that the job below is what disables
    // them.
    EXPECT_TRUE(Update(32826).m_bEnabled);
    EXPECT_TRUE(Update(35000).m_bEnabled);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    // Reset before the job starts, as a value left true would let the worker finish at once and
    // the items would be enabled again before they are checked.
    g_releaseJob = false;
    jobs.SetWorkerMain(threadIndexer, WaitingWorker);
    const uint64_t id = jobs.StartIndexer();
    ASSERT_NE(jobs.FindJob(id), nullptr);
    for (UINT nID : {32826u, 32827u, 35000u})
        EXPECT_FALSE(Update(nID).m_bEnabled) << nID;
    g_releaseJob = true;
    // The job leaves the manager's list some time after the worker reports its end, so the test
    // waits for that before it removes its worker function and expects the items to be enabled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return jobs.FindJob(id) == nullptr; }, 30000));
    jobs.SetWorkerMain(threadIndexer, nullptr);
    EXPECT_TRUE(Update(32827).m_bEnabled);
    // An entry past the list does nothing.
    Command(ID_TRANSLATION_FIRST + 1);
    // The list has one file, so the second translation id points past its end and the language
    // must stay as it was.
    EXPECT_EQ(CProgramOptions::GetInstance().m_strInterfaceLanguage, u"English *");
}

// The quick-launch bar as files from the desktop land on it: real drop
// events with real files, the main window reached through a recorder that
// counts its 1144 notifications and hands every message on.
class CountingMainWindow final : public IMessageTarget
{
public:
    // Takes the main window's place, so it must be made after the frame has its handle and go out
    // of scope before the frame does.
    explicit CountingMainWindow(HWND frame) : m_frame(frame)
    {
        handle = RegisterWindowHandle(this);
        SetMainWindowHandle(handle);
    }
    // The frame is made the main window again before this handle is given up, so that the main
    // window handle does not refer to an unregistered window in between.
    ~CountingMainWindow()
    {
        SetMainWindowHandle(m_frame);
        UnregisterWindowHandle(handle);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message is tested first, because lParam points to a notification header only for
        // WM_NOTIFY. Counted or not, the message goes on to the frame and the frame's answer is
        // returned.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 1144)
            ++rebuilds;
        return ::SendMessage(m_frame, message, wParam, lParam);
    }
    HWND handle = nullptr;
    int rebuilds = 0;

private:
    HWND m_frame;
};

using ToolBarDragDropTest = MainFrameBarsTest;

// A drag that enters the bar and is dropped there, as the desktop sends it.
void DropOn(QWidget* target, QPoint at, const QMimeData& mime, Qt::KeyboardModifiers modifiers)
{
    // Both events are delivered directly and handled before the function returns, so the mime data
    // may live on the caller's stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
}

TEST_F(ToolBarDragDropTest, DroppedFilesBecomeACommandWhereTheyLand)
{
    m_tree.Folder("drop");
    // One name contains a semicolon, the character that joins several paths, to show that it is
    // kept as it is and not escaped or split.
    for (const char* name : {"one.sh", "two;x.sh", "three", "FAR.EXE", "notepad.exe"})
        m_tree.File(std::string("drop/") + name, "#!/bin/sh\n", 0755);
    m_tree.Folder("drop/empty");
    const auto Path = [&](const char* rel) { return Utf8ToWide(m_tree.Path(rel)); };
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The three commands all name a program that exists, so they have buttons with the ids 35051
    // to 35053 to drop beside.
    for (const char* title : {"A", "B", "C"})
    {
        ExternalCommand command;
        command.m_strTitle = Utf8ToWide(title);
        command.m_strCommand = Path("bin/sh");
        options.m_vecExternalCommands.push_back(command);
    }
    ASSERT_NE(OpenFrame(), nullptr);
    auto* bar = dynamic_cast<CToolBarDragDrop*>(m_pFrame->GetCommandBar(kQuickLaunchBarId));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->acceptDrops());
    bar->show();
    CountingMainWindow main(m_pFrame->m_hWnd);

    // Where to drop: right of every button, over the left half of the
    // rightmost command's button, or at the bar's left edge.
    enum Where
    {
        FarRight,
        LastButtonLeftHalf,
        FarLeft
    };
    struct Case
    {
        const char* what;
        std::vector<WString> paths;
        bool ctrl;
        Where where;
        WString command, title, folder;
        bool console;
    };
    // Several paths are joined with semicolons, the title from their names without extension, and
    // they get no start folder and no console. A single file starts in its own folder. Ctrl
    // changes the console choice: FAR.EXE gets a console without the key and none with it, while
    // notepad.exe dropped with Ctrl does get one.
    const Case cases[] = {
        {"three files", {Path("drop/one.sh"), Path("drop/two;x.sh"), Path("drop/empty")}, false,
         FarRight, Path("drop/one.sh") + u";" + Path("drop/two;x.sh") + u";" + Path("drop/empty"),
         u"one;two;x;empty", u"", false},
        {"far", {Path("drop/FAR.EXE")}, false, FarRight, Path("drop/FAR.EXE"), u"FAR",
         Path("drop"), true},
        {"far with ctrl", {Path("drop/FAR.EXE")}, true, LastButtonLeftHalf, Path("drop/FAR.EXE"),
         u"FAR", Path("drop"), false},
        {"notepad with ctrl", {Path("drop/notepad.exe")}, true, FarLeft,
         Path("drop/notepad.exe"), u"notepad", Path("drop"), true},
    };
    for (const Case& c : cases)
    {
        const size_t before = options.m_vecExternalCommands.size();
        // The index at which the new command should appear: the end of the list, unless the drop
        // position below says otherwise.
        size_t expected = before;
        int x = bar->width() - 1;
        if (c.where == FarLeft)
        {
            x = 0;
            expected = 0;
        }
        else if (c.where == LastButtonLeftHalf)
        {
            // The rightmost command button: the drop goes before its command.
            int right = -1;
            // The rightmost button is found by its position on screen and not by its order in the
            // bar. Its id gives the index: 35055 stands for index 4, and a drop two pixels inside
            // its left edge must insert before that command.
            for (QAction* action : bar->actions())
            {
                const UINT id = GetActionCommandId(action);
                QWidget* button = bar->widgetForAction(action);
                if (id >= 35051 && id < 35051 + before && button && button->x() > right)
                {
                    right = button->x();
                    expected = id - 35051;
                    x = button->x() + 2;
                }
            }
            // Still -1 if no command button was found, in which case the drop position would mean
            // nothing.
            ASSERT_GE(right, 0) << c.what;
        }
        const int rebuilds = main.rebuilds;
        QMimeData mime;
        QList<QUrl> urls;
        for (const WString& path : c.paths)
            urls << QUrl::fromLocalFile(QString::fromStdU16String(path));
        mime.setUrls(urls);
        DropOn(bar, QPoint(x, bar->height() / 2), mime,
               c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(options.m_vecExternalCommands.size(), before + 1) << c.what;
        const ExternalCommand& added = options.m_vecExternalCommands[expected];
        EXPECT_EQ(added.m_strCommand, c.command) << c.what;
        EXPECT_EQ(added.m_strTitle, c.title) << c.what;
        EXPECT_EQ(added.m_strStartFolder, c.folder) << c.what;
        EXPECT_EQ(added.m_strArguments, u"") << c.what;
        // The three flags are compared as truth values and go together: a console command runs
        // through the shell and keeps its window.
        EXPECT_EQ(added.m_bRunInConsole != 0, c.console) << c.what;
        EXPECT_EQ(added.m_bRunThroughShell != 0, c.console) << c.what;
        EXPECT_EQ(added.m_bKeepShellWindow != 0, c.console) << c.what;
        EXPECT_EQ(added.m_bCloseShellWindow, 0) << c.what;
        // One drop asks for one rebuild of the bars, however many files it carried.
        EXPECT_EQ(main.rebuilds, rebuilds + 1) << c.what;
        // A single program shows its button at once.
        if (c.paths.size() == 1)
        {
            const std::vector<UINT> ids = BarIds(bar);
            EXPECT_NE(std::find(ids.begin(), ids.end(), UINT(35051 + expected)), ids.end())
                << c.what;
        }
    }
    // The last case was dropped at the left edge, so its command has moved to the front of the
    // list.
    EXPECT_EQ(options.m_vecExternalCommands[0].m_strTitle, u"notepad");

    // What is not taken: nothing changes and the main window hears nothing.
    m_tree.File("drop/two\nlines", "x");
    const size_t count = options.m_vecExternalCommands.size();
    const int rebuilds = main.rebuilds;
    // Emptied so that the count at the end covers these refused drops alone.
    m_log.Clear();
    const std::vector<QList<QUrl>> refused = {
        {},
        {QUrl::fromLocalFile(QString::fromStdString(m_tree.Path("drop/two\nlines")))},
        {QUrl(QStringLiteral("http://127.0.0.1:1/x.exe")),
         QUrl(QStringLiteral("file://otherhost/x.exe"))},
    };
    for (const QList<QUrl>& urls : refused)
    {
        QMimeData mime;
        mime.setUrls(urls);
        // An empty list of addresses is offered together with an explicit empty uri-list, so the
        // drag announces files but names none.
        if (urls.isEmpty())
            mime.setData(QStringLiteral("text/uri-list"), QByteArray());
        DropOn(bar, QPoint(1, 1), mime, Qt::NoModifier);
    }
    EXPECT_EQ(options.m_vecExternalCommands.size(), count);
    EXPECT_EQ(main.rebuilds, rebuilds);
    // Just the file name with the line break is reported this way; the empty drag and the
    // addresses that are not local add no such line.
    EXPECT_EQ(m_log.Count(u"line break"), 1u);
}

TEST_F(ToolBarDragDropTest, LongPathsWholeAnEmptyListAndManyFiles)
{
    ASSERT_NE(OpenFrame(), nullptr);
    auto* bar = dynamic_cast<CToolBarDragDrop*>(m_pFrame->GetCommandBar(kQuickLaunchBarId));
    ASSERT_NE(bar, nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    CountingMainWindow main(m_pFrame->m_hWnd);

    // A path of about 4,000 bytes, folders of 200 characters each.
    std::string rel = "long";
    // A pass adds 201 bytes and the last one starts below 3800, so the folder path ends at 4000
    // bytes at most. With "/program.sh" that makes 4011, under the usual Linux limit of 4096, and
    // 200 bytes is within the limit for a single name.
    while (m_tree.Path(rel).size() < 3800)
        rel += "/" + std::string(200, 'd');
    m_tree.Folder(rel);
    rel += "/program.sh";
    m_tree.File(rel, "#!/bin/sh\n", 0755);
    const WString longPath = Utf8ToWide(m_tree.Path(rel));
    ASSERT_GT(longPath.size(), 3800u);

    // 1,000 names with quotes, "$(id)" and bytes that are not UTF-8.
    m_tree.Folder("many");
    std::vector<WString> many;
    for (int i = 0; i < 1000; ++i)
    {
        // The names take turns by i % 3: 0 adds quotes and "$(id)", 1 adds two bytes that are not
        // valid UTF-8, and 2 stays plain.
        const std::string name = "many/f" + std::to_string(i) + (i % 3 == 0 ? "\"$(id)\"" : "") +
                                 (i % 3 == 1 ? "\xff\xfe" : "");
        m_tree.File(name);
        many.push_back(Utf8ToWide(m_tree.Path(name)));
    }

    // Empty list: index 0 wherever the drop lands.
    options.m_vecExternalCommands.clear();
    // Rebuilds the bar for the emptied list. This goes straight to the frame and not through the
    // recorder, so it is not among the rebuilds counted below.
    Notify(1144);
    ASSERT_TRUE(bar->OnDropFiles({longPath}, bar->width() - 1, false));
    ASSERT_EQ(options.m_vecExternalCommands.size(), 1u);
    EXPECT_EQ(options.m_vecExternalCommands[0].m_strCommand, longPath);

    // Dropped at the left edge, the joined command takes index 0 and pushes the long path to index
    // 1.
    ASSERT_TRUE(bar->OnDropFiles(many, 0, false));
    ASSERT_EQ(options.m_vecExternalCommands.size(), 2u);
    const WString& joined = options.m_vecExternalCommands[0].m_strCommand;
    // A thousand paths need 999 separators; fewer would mean that names were dropped or the text
    // cut short.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), u';'), 999);
    EXPECT_EQ(joined.substr(0, many[0].size()), many[0]);
    EXPECT_EQ(main.rebuilds, 2);

    // The settings keep both as dropped.
    const WString saved = Utf8ToWide(m_tree.Path("saved.ini"));
    ASSERT_TRUE(options.SaveIniFile(saved));
    // Read back into a separate object, so the comparison is with what the file holds and not with
    // the values still in memory.
    CProgramOptions reread(saved);
    ASSERT_EQ(reread.m_vecExternalCommands.size(), 2u);
    EXPECT_EQ(reread.m_vecExternalCommands[1].m_strCommand, longPath);
    EXPECT_EQ(reread.m_vecExternalCommands[0].m_strCommand, joined);
}

TEST_F(ToolBarDragDropTest, DroppedTextRetitlesTheBarAndAddsNoCommand)
{
    m_tree.File("tool.sh", "#!/bin/sh\n", 0755);
    ASSERT_NE(OpenFrame(), nullptr);
    auto* bar = dynamic_cast<CToolBarDragDrop*>(m_pFrame->GetCommandBar(kQuickLaunchBarId));
    ASSERT_NE(bar, nullptr);
    bar->show();
    CProgramOptions& options = CProgramOptions::GetInstance();
    CountingMainWindow main(m_pFrame->m_hWnd);
    // The rebuild after a file drop gives the bar this name again, so it is kept for the
    // comparisons below.
    const QString original = bar->windowTitle();
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(m_tree.Path("tool.sh")));

    struct Case
    {
        const char* what;
        QString text;
        QList<QUrl> urls;
        QString title;  // the bar's title after the drop
        bool command;   // a command was added
    };
    const QString unicode = QStringLiteral("Werkzeuge \u00fc\u4e2d $(id) ; \"x\"");
    // The cases run on one bar and build on each other. The file drop brings the original title
    // back, the address leaves it alone, the long text replaces it, and the empty text must then
    // leave those 20,000 characters in place.
    const Case cases[] = {
        {"plain text", QStringLiteral("My tools"), {}, QStringLiteral("My tools"), false},
        {"text of many kinds", unicode, {}, unicode, false},
        // A file drag offers its path as text too: it is a command, and
        // the bars' rebuild names the bar as the language has it.
        {"a file with its text", file.toLocalFile(), {file}, original, true},
        // Addresses that are not local files give neither.
        {"an address", QStringLiteral("http://127.0.0.1:1/x"),
         {QUrl(QStringLiteral("http://127.0.0.1:1/x"))}, original, false},
        {"a long text", QString(20000, QLatin1Char('w')), {}, QString(20000, QLatin1Char('w')),
         false},
        // No text: the bar keeps its name.
        {"an empty text", QString(), {}, QString(20000, QLatin1Char('w')), false},
    };
    for (const Case& c : cases)
    {
        const size_t commands = options.m_vecExternalCommands.size();
        const int rebuilds = main.rebuilds;
        QMimeData mime;
        // Addresses are added only where a case has some, so that the text cases offer text alone.
        if (!c.urls.isEmpty())
            mime.setUrls(c.urls);
        mime.setText(c.text);
        DropOn(bar, QPoint(2, bar->height() / 2), mime, Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->windowTitle(), c.title) << c.what;
        EXPECT_EQ(options.m_vecExternalCommands.size(), commands + (c.command ? 1 : 0)) << c.what;
        // A new title asks for no rebuild; only the case that adds a command does.
        EXPECT_EQ(main.rebuilds, rebuilds + (c.command ? 1 : 0)) << c.what;
    }
    EXPECT_NE(bar->windowTitle(), original);

    // The main window's list of bars names it by its new title.
    bar->OnDropText(u"Launch pad");
    // The caller owns the menu that createPopupMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> bars(m_pFrame->createPopupMenu());
    ASSERT_NE(bars, nullptr);
    QStringList texts;
    for (QAction* action : bars->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Launch pad"))) << texts.join(u'|').toStdString();
}
