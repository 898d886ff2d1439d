/*
 * Builds and runs the program's main window: the constructor wires the status bar and the progress
 * bar to the index progress monitor, and OnCreate then builds bars, accelerators, tabs and docking
 * panes before it loads the saved layout over them. Commands pass through OnCmdMsg, where function
 * key ids are translated, and the job queries take their job from the active results document. The
 * layout goes through the profile store, filled by SaveLayout and written to disk by
 * SaveSettingsFile. DestroyWindow saves first and tears down after; the destructor unhooks the raw
 * pointers the monitor was given.
 */
#include "mainframe/frame/MainFrame.h"

#include "app/core/AdminRights.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorTexts.h"
#include "base/LogManager.h"
#include "base/ProfileStore.h"
#include "base/Strings.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/commands/MenuResource.h"
#include "mainframe/config/BookmarksManager.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/frame/CustomizeInterfaceDlg.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/TaskbarProgressSink.h"
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "mainframe/ui/KeyTranslation.h"
#include "platform/Ids.h"
#include "platform/PrivateTemp.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressAdapters.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <cerrno>

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, &CMainFrame::OnUpdateLockIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, &CMainFrame::OnUpdateOverwriteIndicator)
ON_MESSAGE(WM_PROGRESS_PERCENT, &CMainFrame::OnProgressPercent)
ON_MESSAGE(WM_PROGRESS_STEP, &CMainFrame::OnProgressStep)
ON_MESSAGE(WM_PROGRESS_DONE, &CMainFrame::OnProgressDone)
ON_MESSAGE(WM_PROGRESS_RANGE, &CMainFrame::OnProgressRange)
ON_COMMAND(ID_JOB_FINISHED, &CMainFrame::OnThreadsFinished)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_FIND_FILE, &CMainFrame::OnFindFile)
ON_COMMAND(ID_EDIT_INSERT_IP_RANGE, &CMainFrame::OnInsertIpRange)
ON_COMMAND(ID_FILE_SAVE_ALL, &CMainFrame::OnSaveAll)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_ALL, &CMainFrame::OnUpdateSaveAll)
ON_COMMAND_RANGE(ID_STICKY_ALT, ID_STICKY_ALT, &CMainFrame::OnStickyModifier)
ON_COMMAND_RANGE(ID_STICKY_CTRL, ID_STICKY_CTRL, &CMainFrame::OnStickyModifier)
ON_COMMAND_RANGE(ID_STICKY_SHIFT, ID_STICKY_SHIFT, &CMainFrame::OnStickyModifier)
ON_UPDATE_COMMAND_UI(ID_STICKY_ALT, &CMainFrame::OnUpdateStickyModifier)
ON_UPDATE_COMMAND_UI(ID_STICKY_CTRL, &CMainFrame::OnUpdateStickyModifier)
ON_UPDATE_COMMAND_UI(ID_STICKY_SHIFT, &CMainFrame::OnUpdateStickyModifier)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_PANEL_DOCUMENT, ID_VIEW_DISPLAY_PANEL_DOCUMENT,
                 &CMainFrame::OnTogglePaneCommand)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE, ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE,
                 &CMainFrame::OnTogglePaneCommand)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER,
                 &CMainFrame::OnTogglePaneCommand)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_PANEL_OUTPUT, ID_VIEW_DISPLAY_PANEL_OUTPUT,
                 &CMainFrame::OnTogglePaneCommand)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_PANEL_CONSOLE, ID_VIEW_DISPLAY_PANEL_CONSOLE,
                 &CMainFrame::OnTogglePaneCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_DISPLAY_PANEL_DOCUMENT, &CMainFrame::OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI(ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE, &CMainFrame::OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI(ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, &CMainFrame::OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI(ID_VIEW_DISPLAY_PANEL_OUTPUT, &CMainFrame::OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI(ID_VIEW_DISPLAY_PANEL_CONSOLE, &CMainFrame::OnUpdateTogglePane)
ON_COMMAND(ID_WINDOW_HANDLE_MAXIMIZE_MAIN_WINDOW, &CMainFrame::OnMaximizeMainWindow)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_MAX_MIN_WINDOW, &CMainFrame::OnMaximizeMainWindow)
ON_UPDATE_COMMAND_UI(ID_WINDOW_HANDLE_MAXIMIZE_MAIN_WINDOW, &CMainFrame::OnUpdateMaximizeMainWindow)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_MAX_MIN_WINDOW, &CMainFrame::OnUpdateMaximizeMainWindow)
ON_COMMAND_RANGE(ID_WINDOW_HANDLE_MOVE_LEFT, ID_WINDOW_HANDLE_MOVE_DOWN,
                 &CMainFrame::OnMoveOrResizeWindow)
ON_COMMAND_RANGE(ID_WINDOW_HANDLE_RESIZE_LEFT, ID_WINDOW_HANDLE_RESIZE_DOWN,
                 &CMainFrame::OnMoveOrResizeWindow)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_HANDLE_MOVE_LEFT, ID_WINDOW_HANDLE_MOVE_DOWN,
                           &CMainFrame::OnUpdateEnabled)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_HANDLE_RESIZE_LEFT, ID_WINDOW_HANDLE_RESIZE_DOWN,
                           &CMainFrame::OnUpdateEnabled)
ON_COMMAND(ID_FKEY_FIRST, &CMainFrame::OnHelp)
ON_UPDATE_COMMAND_UI(ID_FKEY_FIRST, &CMainFrame::OnUpdateEnabled)
ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_FIND_SIMILAR_TO_FILE, &CMainFrame::OnFindSimilarToFile)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_AND_REPLACE_FIND_SIMILAR_TO_FILE, &CMainFrame::OnUpdateNoJob)
ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_SEARCH_IN_RESULTS, &CMainFrame::OnSearchInResults)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_AND_REPLACE_SEARCH_IN_RESULTS,
                     &CMainFrame::OnUpdateSearchInResults)
ON_UPDATE_COMMAND_UI(ID_VIEW_GO_TO_FORWARD, &CMainFrame::OnUpdateForward)
ON_UPDATE_COMMAND_UI(ID_VIEW_GO_TO_BACK, &CMainFrame::OnUpdateBack)
ON_COMMAND(ID_VIEW_FILES_EXPLORER, &CMainFrame::OnFilesExplorer)
ON_COMMAND(ID_NEW_FILE_MANAGER, &CMainFrame::OnNewFileManager)
ON_COMMAND(ID_TOOLS_EMAILS_CONFIGURE, &CMainFrame::OnEmailConfigure)
ON_COMMAND(ID_TOOLS_EMAILS_NEW_EMAIL, &CMainFrame::OnNewEmail)
ON_COMMAND(ID_TRAY_TOGGLE, &CMainFrame::OnToggleTray)
ON_COMMAND(ID_VIEW_LANGUAGE_RUSSIAN, &CMainFrame::OnLanguageRussian)
ON_COMMAND(ID_VIEW_LANGUAGE_ENGLISH, &CMainFrame::OnLanguageEnglish)
ON_COMMAND_RANGE(ID_TRANSLATION_FIRST, ID_TRANSLATION_LAST, &CMainFrame::OnLanguageTranslation)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_LANGUAGE_RUSSIAN, ID_VIEW_LANGUAGE_ENGLISH,
                           &CMainFrame::OnUpdateLanguage)
ON_UPDATE_COMMAND_UI_RANGE(ID_TRANSLATION_FIRST, ID_TRANSLATION_LAST, &CMainFrame::OnUpdateLanguage)
ON_COMMAND(ID_TOOLS_START_EXTERNAL_ADD_ITEM_INTO_EXTERNALS, &CMainFrame::OnAddExternalCommand)
ON_COMMAND(ID_TOOLS_TABLE_NEW_TABLE, &CMainFrame::OnNewTable)
ON_COMMAND(ID_TOOLS_TABLE_OPEN, &CMainFrame::OnOpenTable)
ON_UPDATE_COMMAND_UI(ID_TOOLS_EMAILS_NEW_EMAIL, &CMainFrame::OnUpdateNewEmail)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_NEW_TABLE, &CMainFrame::OnUpdateNewTable)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_OPEN, &CMainFrame::OnUpdateNewTable)
ON_COMMAND(ID_EDIT_BOOKMARKS_NEXT_BOOKMARK, &CMainFrame::OnNextBookmark)
ON_COMMAND(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK, &CMainFrame::OnPreviousBookmark)
ON_COMMAND(ID_EDIT_BOOKMARKS_CLEAR_BOOKMARKS, &CMainFrame::OnClearBookmarks)
ON_COMMAND(ID_EDIT_BOOKMARKS_DISABLE_ALL_BOOKMARKS, &CMainFrame::OnDisableAllBookmarks)
ON_COMMAND(ID_EDIT_BOOKMARKS_ENABLE_BOOKMARK, &CMainFrame::OnEnableBookmark)
ON_UPDATE_COMMAND_UI(ID_EDIT_BOOKMARKS_NEXT_BOOKMARK, &CMainFrame::OnUpdateBookmarkCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK, &CMainFrame::OnUpdateBookmarkCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_BOOKMARKS_CLEAR_BOOKMARKS, &CMainFrame::OnUpdateBookmarkCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_BOOKMARKS_DISABLE_ALL_BOOKMARKS, &CMainFrame::OnUpdateBookmarkCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_BOOKMARKS_ENABLE_BOOKMARK, &CMainFrame::OnUpdateEnableBookmark)
ON_COMMAND(ID_VIEW_FULL_SCREEN, &CMainFrame::OnFullScreen)
ON_COMMAND(ID_FKEY_CTRL_F11, &CMainFrame::OnFullScreen)
ON_UPDATE_COMMAND_UI(ID_VIEW_FULL_SCREEN, &CMainFrame::OnUpdateFullScreen)
ON_UPDATE_COMMAND_UI(ID_FKEY_CTRL_F11, &CMainFrame::OnUpdateFullScreen)
ON_COMMAND(ID_TOOLS_CUSTOMIZE_INTERFACE, &CMainFrame::OnCustomizeInterface)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_INDEX_START, &CMainFrame::OnIndexStart)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_START, &CMainFrame::OnClassificatorStart)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE, &CMainFrame::OnIndexPause)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_PAUSE, &CMainFrame::OnIndexPause)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, &CMainFrame::OnStopJob)
ON_COMMAND(ID_JOB_STOP, &CMainFrame::OnStopJob)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_STOP, &CMainFrame::OnClassificatorStop)
ON_COMMAND(ID_TOOLS_OPTIONS, &CMainFrame::OnOptions)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_INDEX_START, &CMainFrame::OnUpdateJobStart)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_START, &CMainFrame::OnUpdateJobStart)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE, &CMainFrame::OnUpdateJobPause)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_PAUSE, &CMainFrame::OnUpdateJobPause)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, &CMainFrame::OnUpdateJobStop)
ON_UPDATE_COMMAND_UI(ID_JOB_STOP, &CMainFrame::OnUpdateJobStop)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_STOP, &CMainFrame::OnUpdateJobStop)
ON_UPDATE_COMMAND_UI(ID_TOOLS_OPTIONS, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_PRIORITY_SLIDER, &CMainFrame::OnUpdatePrioritySlider)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_LOAD, &CMainFrame::OnProjectLoad)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_LOAD, &CMainFrame::OnUpdateNoJob)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_SETTINGS, &CMainFrame::OnProjectSettings)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_SETTINGS, &CMainFrame::OnUpdateNoJob)
ON_COMMAND(ID_FILE_CONFIG_LOAD, &CMainFrame::OnConfigLoad)
ON_COMMAND(ID_FILE_CONFIG_SAVE_AS, &CMainFrame::OnConfigSaveAs)
ON_UPDATE_COMMAND_UI(ID_FILE_CONFIG_LOAD, &CMainFrame::OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_FILE_CONFIG_SAVE_AS, &CMainFrame::OnUpdateEnabled)
ON_COMMAND(ID_HELP_VARKEL_WEB_SITE, &CMainFrame::OnHelpWebSite)
ON_COMMAND(ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION, &CMainFrame::OnHelpAskQuestion)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT, &CMainFrame::OnIndexMount)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT, &CMainFrame::OnClassificatorMount)
ON_COMMAND(ID_PROJECT_FOLDER_MOUNT, &CMainFrame::OnAddSearchFolder)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_SAVE, &CMainFrame::OnProjectSave)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_SAVE_AS, &CMainFrame::OnProjectSaveAs)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS, &CMainFrame::OnNewIndexParameters)
ON_COMMAND(ID_NEW_CLASSIFICATOR_PARAMS, &CMainFrame::OnNewClassificatorParameters)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_PROJECT_FOLDER_MOUNT, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_SAVE, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_SAVE_AS, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS, &CMainFrame::OnUpdateNoJob)
ON_UPDATE_COMMAND_UI(ID_NEW_CLASSIFICATOR_PARAMS, &CMainFrame::OnUpdateNoJob)
ON_COMMAND(ID_FILE_GUI_TRANSLATION_LOAD, &CMainFrame::OnTranslationLoad)
ON_COMMAND(ID_FILE_GUI_TRANSLATION_SAVE_AS, &CMainFrame::OnTranslationSaveAs)
ON_UPDATE_COMMAND_UI(ID_FILE_GUI_TRANSLATION_LOAD, &CMainFrame::OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_FILE_GUI_TRANSLATION_SAVE_AS, &CMainFrame::OnUpdateEnabled)
ON_COMMAND(ID_NEW_CONSOLE, &CMainFrame::OnNewConsole)
ON_UPDATE_COMMAND_UI(ID_NEW_CONSOLE, &CMainFrame::OnUpdateEnabled)
ON_MESSAGE(WM_FOLDERTREE_SELECT, &CMainFrame::OnFolderTreeSelect)
ON_COMMAND(ID_WINDOW_NEW, &CMainFrame::OnWindowNew)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, &CMainFrame::OnUpdateWindowNew)
ON_COMMAND(ID_FILE_CLOSE, &CMainFrame::OnWindowClose)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, &CMainFrame::OnUpdateHasWindow)
ON_COMMAND(ID_WINDOW_CLOSE_ALL, &CMainFrame::OnWindowCloseAll)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CLOSE_ALL, &CMainFrame::OnUpdateHasWindow)
ON_COMMAND_RANGE(ID_WINDOW_CASCADE, ID_WINDOW_TILE_VERT, &CMainFrame::OnWindowArrange)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_CASCADE, ID_WINDOW_TILE_VERT, &CMainFrame::OnUpdateHasWindow)
ON_COMMAND(ID_WINDOW_ARRANGE, &CMainFrame::OnArrangeIcons)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMainFrame::OnUpdateHasWindow)
ON_COMMAND(ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolbar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateViewToolbar)
ON_COMMAND(ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CMainFrame::OnUpdateViewStatusBar)
ON_COMMAND(ID_HELP_TIP_OF_THE_DAY, &CMainFrame::OnTipOfTheDay)
END_MESSAGE_MAP()

namespace
{
constexpr WChar kCommandBarsSection[] = u"CommandBarsState";
constexpr WChar kCommandBarsEntry[] = u"MainWindow";
// SaveLayout empties this whole section before it writes the panes, so no other setting can be
// kept here.
constexpr WChar kDockingPaneSection[] = u"Settings\\NormalLayout\\DockingPane";
// A saved state larger than this is no layout of ours.
constexpr size_t kMaxLayoutBytes = 256 * 1024;
// Goes into the blob saveState makes, and restoreState refuses a blob with another number. Raise
// it when the bars change so much that an older layout must not be applied; LoadLayout then keeps
// the default arrangement.
constexpr int kLayoutVersion = 1;

// Null means that OnCreate asks IsRunAsAdmin itself.
bool (*g_adminProbe)() = nullptr;

KestrinConfig& GetKestrinConfig()
{
    // Constructed on the first call and kept to the program's end, so what the frame's constructor
    // sets up here is what later callers get.
    static KestrinConfig config;
    return config;
}

// The pane context menu (180), registered with the program's menus once.
void RegisterPaneMenu()
{
    // The registration outlives the frame: a second frame made in the same run finds the menu and
    // adds nothing.
    if (FindMenuResource(IDR_POPUP_PANES))
        return;
    RegisterMenuResource(IDR_POPUP_PANES,
                         {MenuPopup(u"PopupPanes", {MenuCommand(ID_PANE_FLOATING, u"&Floating"),
                                                    MenuCommand(ID_PANE_DOCKABLE, u"Doc&kable"),
                                                    MenuCommand(ID_PANE_AUTO_HIDE, u"&Auto Hide"),
                                                    MenuCommand(ID_PANE_HIDE, u"&Hide")})});
}

// The panes whose entries LoadLayout reads back, each under the key "Pane" and its id.
// DestroyWindow names the same five in an order of its own, so a new pane has to be added in both
// places.
std::vector<UINT> PaneIds()
{
    return {ID_PANE_DOCUMENT, ID_PANE_FOLDERS, ID_PANE_SIMPLE_SEARCH, ID_PANE_OUTPUT,
            ID_PANE_CONSOLE};
}
} // namespace

// Runs the constructor only; the bars, panes and timers come later, when the window is created and
// OnCreate runs.
CMainFrame* CreateMainFrame()
{
    return new CMainFrame;
}

// Has to be called before the window is created, as OnCreate reads the probe once. Null brings the
// real check back.
void CMainFrame::SetAdminProbe(bool (*probe)())
{
    g_adminProbe = probe;
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("CMainFrame"));
    RegisterPaneMenu();
    // Made here but kept hidden until CreateStatusBar installs it, because the progress text
    // target below needs the widget before there is a window.
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    m_wndStatusBar->hide();
    m_wndJobProgress = new QProgressBar(this);
    m_wndJobProgress->setRange(0, 5000);
    m_wndJobProgress->hide();

    // The job progress reaches the status bar through the monitor.
    m_pStatusTextTarget = std::make_unique<CProgressTextTarget>(m_wndStatusBar.data());
    m_pJobProgressListener = std::make_unique<CProgressBarListener>(m_wndJobProgress.data());
    // The monitor is a single object shared by the program and gets plain pointers here, while the
    // frame keeps the ownership. The destructor has to take back each of these registrations
    // before the members are freed.
    IndexProgressMonitor& monitor = IndexProgressMonitor::GetInstance();
    monitor.SetTextTarget(m_pStatusTextTarget.get());
    monitor.AddListener(m_pJobProgressListener.get());
    m_pTaskbarSink = std::make_unique<CTaskbarProgressSink>(this);
    monitor.SetMainWindowSink(m_pTaskbarSink.get());

    // Every run starts with an empty project until the settings or the
    // user fill it.
    {
        SearchProject& project = GetSearchProject();
        // The project is shared, so it is emptied under its own lock; the inner block releases the
        // lock before the options are touched.
        std::lock_guard lock(project.GetLock());
        project.Clear();
    }

    CProgramOptions& options = CProgramOptions::GetInstance();
    // The configuration starts from the extension filter map held by the program options.
    GetKestrinConfig().Initialize(options.m_mapSearchExtFilter);
}

CMainFrame::~CMainFrame()
{
    // The key filter was made with a pointer to this frame, so it goes first, while the frame is
    // still whole.
    m_pFieldKeys.reset();
    ReleaseHandle();
    IndexProgressMonitor& monitor = IndexProgressMonitor::GetInstance();
    // The listeners are members and are freed after this body ends. Unhooking them here keeps the
    // monitor, which outlives the frame, from calling into freed objects when a job reports
    // progress later.
    monitor.SetMainWindowSink(nullptr);
    monitor.RemoveListener(m_pJobProgressListener.get());
    monitor.SetTextTarget(nullptr);
    m_paneManager.reset();
}

// The order matters. The bars and the docking panes must exist before LoadLayout, which restores
// state onto them and uses the pane manager without a null check; the combos are connected after
// that. A result of -1 makes the creation fail, and it is given only when the base class, the
// status bar or the command bars fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Commands follow the focus into the panes' views.
    EnsureGuiMessageQueue();
    UpdateTrayIcon();
    // A timer left under the same id is stopped first, so that one poll runs, every 200 ms.
    KillTimer(kTimerPoll);
    m_nTimerPoll = SetTimer(kTimerPoll, 200);
    if (!CreateStatusBar())
        return -1;
    if (!CreateCommandBars())
        return -1;
    InstallAccelerators(this, IDR_MAINFRAME);
    // Uses the same accelerator table as the line above, IDR_MAINFRAME, so the two must keep
    // naming the same resource.
    m_pFieldKeys = std::make_unique<CFieldAcceleratorFilter>(this, IDR_MAINFRAME);
    InstallKeyboardModifierSource();
    AttachTabClient();
    CreateDockingPanes();
    // The bars' theme and flat look, and the panes' theme, as stored.
    ApplyPaintTheme();
    ApplyFlatBarSetting();
    ApplyDockingPaneTheme();
    LoadLayout();
    ConnectBarCombos();

    // Lack of admin rights only puts a message in the log; the start goes on either way.
    bool (*probe)() = g_adminProbe ? g_adminProbe : &IsRunAsAdmin;
    if (!probe())
        LogManager::GetInstance().Publish(
            u"No admin privilege. This could be a reason of serious performance drawback.", 1);

    ApplyInterfaceLanguage(true);
    LoadSkin();
    // The language and the skin may have changed the sizes the widgets ask for, so the layout is
    // told to work out the central area again.
    if (QWidget* central = centralWidget())
        central->updateGeometry();
    KillTimer(kTimerRestoreDocuments);
    // Documents are brought back by a timer half a second later rather than here, so that the
    // window's creation can finish first.
    m_nTimerRestoreDocuments = SetTimer(kTimerRestoreDocuments, 500);
    // What a dialog's OK set is written at once (the e-mail settings, the
    // masks, the viewers' settings...), once the dialog's owner has taken
    // it: a run that ends without File > Exit loses none of it.
    QPointer<CMainFrame> self(this);
    // The hook belongs to CDialog as a whole and not to this frame. It therefore holds a guarded
    // pointer, which turns null when the frame is deleted, and DestroyWindow takes the hook away
    // again.
    CDialog::SetAcceptedHook(
        [self]
        {
            // One save is enough for several dialogs accepted before the event loop runs again:
            // with three OKs in a row the first queues the save and the other two return here.
            if (!self || self->m_bSettingsSaveQueued)
                return;
            self->m_bSettingsSaveQueued = true;
            // A delay of zero runs the save from the event loop, after the accepting dialog's
            // caller has had its turn. The frame is also the timer's context object, so the call
            // is dropped if the frame is deleted meanwhile.
            QTimer::singleShot(0, self,
                               [self]
                               {
                                   // Cleared before the save, so that a dialog accepted from then
                                   // on queues a save of its own.
                                   self->m_bSettingsSaveQueued = false;
                                   // The frame object can outlive its window; after DestroyWindow,
                                   // which has saved already, nothing is written here.
                                   if (self->m_hWnd)
                                       self->SaveSettingsFile();
                               });
        });
    return 0;
}

// Everything to be remembered is collected and written while the window and its panes are still
// there, and only then are they taken down. A second call finds no window handle and returns false
// without saving again.
bool CMainFrame::DestroyWindow()
{
    if (!m_hWnd)
        return false;
    // The normal layout is what the next start must find, not the bare
    // full-screen one.
    if (m_bFullScreen)
        LeaveFullScreen();
    CustomizeInterfaceDlgHolder::DestroyDialog();
    // From here on no dialog can queue another save; the one below is the last.
    CDialog::SetAcceptedHook(nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    WINDOWPLACEMENT placement{};
    // Stored in the options before SaveSettingsFile writes them. When the placement cannot be
    // read, the earlier one stays.
    if (CWnd::GetWindowPlacement(&placement))
        options.m_mainFramePlacement = placement;
    GetBookmarksManager().Save(GetBookmarksManager().GetPath());
    // Only fills the profile store; the next call flushes it to disk, so the two must not change
    // places.
    SaveLayout();
    SaveSettingsFile();

    // The contents of the panes go before the base class destroys the window they sit in, and
    // after SaveLayout has recorded the arrangement.
    for (UINT id : {ID_PANE_OUTPUT, ID_PANE_CONSOLE, ID_PANE_DOCUMENT, ID_PANE_FOLDERS,
                    ID_PANE_SIMPLE_SEARCH})
        DestroyPaneContent(FindPane(id));
    return CMDIFrameWnd::DestroyWindow();
}

// Writes two parts into one file. The layout is tried only after the settings have been written,
// as it is appended to that same file; a failure in either part is logged and also left as a note
// for the next start, and the caller gets no result.
void CMainFrame::SaveSettingsFile()
{
    // The settings, then the window layout after the file's end line.
    const WString& path = CProgramOptions::GetInstance().m_strSettingsFilePath;
    WString failure;
    // The error text is built straight from errno, so no other call may come between a failed save
    // and this line, or the reason could be overwritten.
    if (!CProgramOptions::GetInstance().SaveIniFile(path))
        failure = u"The settings could not be written to " + path + u": " + GetSystemErrorText(errno);
    else if (!GetProfileStore().FlushProfile(path))
        failure = u"The window layout could not be written to " + path;
    if (failure.empty())
        return;
    LogLine(failure, LOG_ERROR);
    // A full disk or a read-only folder may keep the log from saying it: the
    // next start says it too.
    LeaveNoteForNextRun(WideToUtf8(failure));
}

void CMainFrame::OnDestroy()
{
    // Both timers stop before the base class handles the destruction, so that no tick reaches a
    // frame half taken down.
    KillTimer(kTimerRestoreDocuments);
    KillTimer(kTimerPoll);
    m_nTimerRestoreDocuments = m_nTimerPoll = 0;
    // Deleted from the event loop and not at once, so that a click of the button still being
    // handled can return into a live object.
    if (m_wndNewWindowTab)
        m_wndNewWindowTab->deleteLater();
    CMDIFrameWnd::OnDestroy();
}

// During the start-up an activation is dropped, not put off: a request that comes while the flag
// is set has to be made again later to have an effect.
void CMainFrame::ActivateFrame(int nCmdShow)
{
    if (m_bStartingUp)
        return;
    CMDIFrameWnd::ActivateFrame(nCmdShow);
}

// Translates function key ids before the normal routing. A plain command, with neither extra data
// nor handler info, is translated, and so are codes other than commands and updates. A command
// call with handler info only asks who would handle the id, and an update asks for the state of
// the id it names, so both keep the id as it came.
bool CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const bool executes = nCode == CN_COMMAND && !pExtra && !pHandlerInfo;
    if (executes || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI))
        nID = TranslateFKeyCommand(nID);
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Prefers the frame's active view and falls back on the view of the active MDI child. Null when
// there is no child window or the child has no view, so callers have to check.
CView* CMainFrame::GetActiveViewAnywhere()
{
    // A pane's view counts while the user sees it: one folded away is no
    // window for the path bar or the keys to drive.
    if (CView* view = GetActiveView(); view && view->GetWidget()->isVisible())
        return view;
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

// The active view's document, but only if it offers the result list interface. The cast serves as
// a test, and the plain document pointer is returned; a null document passes through it and gives
// null.
CDocument* CMainFrame::GetActiveResultsDocument()
{
    CView* view = GetActiveViewAnywhere();
    CDocument* doc = view ? view->GetDocument() : nullptr;
    return dynamic_cast<IResultListDocument*>(doc) ? doc : nullptr;
}

// Narrows the job questions to the window in front. A results document that runs a job gives that
// job's id; with a viewer in front, or no window at all, the id for any job is used, so a job
// started elsewhere still counts as running.
uint64_t CMainFrame::GetActiveJobId()
{
    auto* job = dynamic_cast<IResultsJobDocument*>(GetActiveResultsDocument());
    return job ? job->GetJobId() : CThreadsManager::kAnyJob;
}

bool CMainFrame::IsJobRunning()
{
    // Without a results document (or a job of its own) any job counts.
    return CThreadsManager::GetInstance().IsThreadRunning(GetActiveJobId());
}

// Asks about the same job as IsJobRunning, since both take the id from the active document at the
// moment of the call.
bool CMainFrame::IsJobPaused()
{
    return CThreadsManager::GetInstance().IsThreadPaused(GetActiveJobId());
}

void CMainFrame::OnUpdateLockIndicator(CCmdUI* pCmdUI)
{
    // Qt reports no lock-key states: the indicators stay disabled.
    pCmdUI->Enable(false);
}

void CMainFrame::OnUpdateOverwriteIndicator(CCmdUI* pCmdUI)
{
    // A text view with the focus answers before the frame.
    pCmdUI->Enable(false);
}

// Installs the bar made in the constructor and adds the four indicators, from left to right in the
// order of the table. Without the bar it returns false, which makes OnCreate fail.
bool CMainFrame::CreateStatusBar()
{
    if (!m_wndStatusBar)
        return false;
    setStatusBar(m_wndStatusBar);
    m_wndStatusBar->show();
    const std::pair<UINT, const char*> indicators[] = {{ID_INDICATOR_OVR, "OVR"},
                                                       {ID_INDICATOR_CAPS, "CAP"},
                                                       {ID_INDICATOR_NUM, "NUM"},
                                                       {ID_INDICATOR_SCRL, "SCRL"}};
    for (const auto& [id, text] : indicators)
    {
        auto* label = new QLabel(QString::fromLatin1(text), m_wndStatusBar);
        // The widget is named by its command id in decimal, as the status bar itself is.
        label->setObjectName(QString::number(id));
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Permanent widgets stay at the right end and are not covered by temporary messages, so
        // the indicators remain visible while other text is shown.
        m_wndStatusBar->addPermanentWidget(label);
        // Ties the label to its id, the one under which the update handlers in the message map
        // answer.
        AddIndicator(id, label);
    }
    return true;
}

// The MDI tabs get a button in their corner that opens a new files window.
void CMainFrame::AttachTabClient()
{
    QMdiArea* area = GetMdiArea();
    // Must come before the search below: a QMdiArea has a tab bar only in tabbed mode.
    area->setViewMode(QMdiArea::TabbedView);
    QTabBar* tabs = area->findChild<QTabBar*>();
    if (!tabs)
        return;
    // The button sits beside the tab bar, not on it: the bar is kept short
    // of the area's right end by the button's width, so that no tab's title
    // ever lies under it.
    auto* button = new QToolButton(area);
    button->setObjectName(QStringLiteral("NewWindowTab"));
    button->setAutoRaise(true);
    button->setText(QStringLiteral("+"));
    // The tooltip takes the text of the menu command the button stands for.
    button->setToolTip(GetCommandAction(ID_VIEW_FILES_EXPLORER)->text());
    // A click must not take the focus from the active view, since commands are routed by where the
    // focus is.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, this,
                     [this]
                     {
                         // Goes through the ordinary command message, so the button does just what
                         // the menu entry does. The handle is checked because the button can be
                         // clicked only as long as it exists, which may be longer than the window.
                         if (m_hWnd)
                             SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_FILES_EXPLORER), 0),
                                         0);
                     });
    // Stored before the connections and SetUpTabStrip, because PlaceNewWindowTab returns at once
    // while this is null.
    m_wndNewWindowTab = button;
    QObject::connect(area, &QMdiArea::subWindowActivated, this, [this] { PlaceNewWindowTab(); });
    // A tab's new title changes the tabs' widths but not the bar's size:
    // the area hears of it as a layout request.
    area->installEventFilter(this);
    SetUpTabStrip();
}

// Prepares one strip, and runs again for each new strip after a change of view mode. Its filter
// and connection hang on the tab bar object and vanish with it, so nothing has to be undone for
// the old one.
void CMainFrame::SetUpTabStrip()
{
    QTabBar* tabs = GetMdiArea()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tabs)
        return;
    // The button follows the last tab, as a tab of its own would.
    tabs->setExpanding(false);
    tabs->installEventFilter(this);
    QObject::connect(tabs, &QTabBar::tabMoved, this, [this] { PlaceNewWindowTab(); });
    PlaceNewWindowTab();
}

void CMainFrame::OnMdiViewModeChanged()
{
    // Separate windows have no strip for the button; coming back to tabs
    // brings a new strip, set up as the first.
    if (GetMdiArea()->viewMode() == QMdiArea::TabbedView)
        SetUpTabStrip();
    else if (m_wndNewWindowTab)
        m_wndNewWindowTab->hide();
}

// Fits the button beside the last tab, and may be called at any time: without a button or a strip
// it does nothing. It is run again for each change that can move the end of the tabs, such as a
// new title, a moved tab, a resize or another active window.
void CMainFrame::PlaceNewWindowTab()
{
    if (!m_wndNewWindowTab)
        return;
    QWidget* area = m_wndNewWindowTab->parentWidget();
    auto* tabs = area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tabs)
        return;
    // A square a little lower than the bar, but at least 16 pixels: a bar 24 high gives 22, one 12
    // high gives 16.
    const int side = std::max(16, tabs->height() - 2);
    // The area lays the bar out over its whole width: it gives the button's
    // room back (the resize this makes comes back here with room left).
    const int room = area->width() - side - 2;
    // With an area 800 wide and a side of 22 the room ends at 776, so a bar from 0 to 800 is cut
    // to 776. The resize event leads back into this method through eventFilter; the bar then no
    // longer passes the limit, which ends the recursion. The last test avoids a width of zero or
    // less in a very narrow area.
    if (!tabs->isHidden() && tabs->x() + tabs->width() > room && room > tabs->x())
        tabs->resize(room - tabs->x(), tabs->height());
    // The bar's own scroll buttons show when the tabs overflow it: the
    // button then keeps to the bar's end, past them.
    bool scrolling = false;
    for (const QToolButton* arrow :
         tabs->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        scrolling = scrolling || !arrow->isHidden();
    // QRect::right is the last pixel inside the tab, so adding 2 leaves one pixel free: a last tab
    // ending at 299 puts the button at 301. With no tabs it starts at the bar's left end.
    const int after = tabs->count() ? tabs->tabRect(tabs->count() - 1).right() + 2 : 0;
    // Never further than one pixel past the bar. For a bar at 0 and 776 wide, an end of 301 gives
    // 301, while tabs that overflow and show the arrows give 777.
    const int x = tabs->x() + (scrolling ? tabs->width() + 1 : std::min(after, tabs->width() + 1));
    m_wndNewWindowTab->setGeometry(x, tabs->y() + 1, side, side);
    // The button is no child of the strip, so it has to be hidden and shown along with it here.
    m_wndNewWindowTab->setVisible(!tabs->isHidden());
    // Children added to the area later are stacked above older ones, so the button is brought to
    // the front again each time.
    m_wndNewWindowTab->raise();
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The area itself is watched for layout requests alone.
    if (m_wndNewWindowTab && pWatched == m_wndNewWindowTab->parentWidget() &&
        pEvent->type() == QEvent::LayoutRequest)
        PlaceNewWindowTab();
    // The strip is recognised by its parent and type, not by a stored pointer, because a change of
    // view mode replaces it.
    if (m_wndNewWindowTab && pWatched->parent() == m_wndNewWindowTab->parentWidget() &&
        qobject_cast<QTabBar*>(pWatched) &&
        (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Show ||
         pEvent->type() == QEvent::Hide || pEvent->type() == QEvent::LayoutRequest ||
         pEvent->type() == QEvent::Move))
        PlaceNewWindowTab();
    // The events are only observed: the base class still gets each one and decides whether it is
    // swallowed.
    return CMDIFrameWnd::eventFilter(pWatched, pEvent);
}

// Null also before the pane manager is made and after it is gone, so it can be called at any stage
// of the frame's life.
CDockingPane* CMainFrame::FindPane(UINT nID) const
{
    return m_paneManager ? m_paneManager->FindPane(nID) : nullptr;
}

// Restores bars and panes together or keeps the default arrangement. The sizes and the pane
// entries are judged first, the bars are restored next, and the panes are loaded for good only
// when all of that has worked.
void CMainFrame::LoadLayout()
{
    CProfileStore& profile = GetProfileStore();
    const WString barsText = profile.GetProfileString(kCommandBarsSection, kCommandBarsEntry);
    std::vector<std::pair<WString, WString>> paneEntries;
    for (UINT id : PaneIds())
    {
        const WString key = u"Pane" + UIntToStr(id);
        WString value = profile.GetProfileString(kDockingPaneSection, key.c_str());
        // A pane without an entry is left out of the list, not passed on as an empty one.
        if (!value.empty())
            paneEntries.emplace_back(key, std::move(value));
    }
    if (barsText.empty() && paneEntries.empty())
        return; // a first start: the arrangement built above stands

    // The store holds binary data as text with two characters to a byte, so the length is checked
    // before anything is decoded: the limit of 262,144 bytes allows a text of 524,288 characters.
    bool good = barsText.size() / 2 <= kMaxLayoutBytes;
    std::vector<BYTE> bars;
    if (good && !barsText.empty())
        good = profile.GetProfileBinary(kCommandBarsSection, kCommandBarsEntry, bars);
    // The entries have to pass here before restoreState changes the bars. The call is repeated
    // below, without the false, once the bars are in place.
    good = good && m_paneManager->LoadState(paneEntries, false);
    // Without a bar state the panes can still be loaded. restoreState returns false for data it
    // does not recognise or for another layout version, and that counts as an unreadable layout.
    if (good && !bars.empty())
        good = restoreState(
            QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(bars.size())),
            kLayoutVersion);
    if (good)
        m_paneManager->LoadState(paneEntries);
    else
        LogLine(u"The saved window layout could not be read; the default arrangement is kept.",
                LOG_ERROR);
    // A restored state brings its own movability back; the setting rules.
    ApplyGripperSetting();
}

// Puts the layout into the profile store only; a FlushProfile, as in SaveSettingsFile, takes it to
// the disk. The keys and values of the panes come from the pane manager and are stored as they
// are.
void CMainFrame::SaveLayout()
{
    CProfileStore& profile = GetProfileStore();
    // Uses the same version number as LoadLayout; with different numbers no saved layout would
    // ever be accepted.
    const QByteArray state = saveState(kLayoutVersion);
    profile.WriteProfileBinary(kCommandBarsSection, kCommandBarsEntry,
                               reinterpret_cast<const BYTE*>(state.constData()),
                               UINT(state.size()));
    // A null entry removes the whole section, so that a pane absent from the new state leaves no
    // old key behind for the next start to read.
    profile.WriteProfileString(kDockingPaneSection, nullptr, nullptr);
    if (!m_paneManager)
        return;
    for (const auto& [key, value] : m_paneManager->SaveState())
        profile.WriteProfileString(kDockingPaneSection, key.c_str(), value.c_str());
}
