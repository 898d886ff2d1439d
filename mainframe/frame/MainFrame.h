// CMainFrame: the program's one MDI main window. It owns the command bars
// (the menu bar and fourteen tool bars in their rows), the status bar, the
// tabbed MDI area, the five docking panes along its edges and the saved
// layout, and it is where every command of the menus, bars and keys is
// routed from.
//
// The application makes it by run-time class name ("CMainFrame") or with
// CreateMainFrame(), then calls LoadFrame(IDR_MAINFRAME). Closing saves the
// settings, the bookmarks and the layout (DestroyWindow).
//
//   CMainFrame* frame = CreateMainFrame();
//   if (!frame->LoadFrame(IDR_MAINFRAME)) ...   // OnCreate failed
//   app.m_pMainWnd = frame;
#pragma once

#include "app/ui/AppMainFrame.h"
#include "filemanager/controls/XTComboBoxExError.h"
#include "platform/CommandIds.h"
#include "mainframe/frame/ControlPopupCfg.h"
#include "mainframe/frame/TrayIconHost.h"
#include "platform/ui/MDIWnd.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QRect>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDockingPane;
class CFieldAcceleratorFilter;
class CDockingPaneManager;
class CProgressBarListener;
class CProgressTextTarget;
class CTaskbarProgressSink;
class CView;

// Pane ids (also the ids of their title strings).
constexpr UINT ID_PANE_OUTPUT = 131;
constexpr UINT ID_PANE_DOCUMENT = 164;
constexpr UINT ID_PANE_SIMPLE_SEARCH = 288;
constexpr UINT ID_PANE_FOLDERS = 302;
constexpr UINT ID_PANE_CONSOLE = 371;

// Docking-pane notifications (wParam of the pane manager's message).
constexpr WPARAM XTP_DPN_SHOWWINDOW = 1;
constexpr WPARAM XTP_DPN_CONTEXTMENU = 5;

// What the context-menu notification carries.
struct XTP_DOCKINGPANE_CLICK
{
    CDockingPane* pane = nullptr;
    QPoint pos; // global
};

// Menu 180: the pane context menu.
constexpr UINT IDR_POPUP_PANES = 180;

class CMainFrame : public CMDIFrameWnd, public IVarkelMainFrame
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    static constexpr UINT kTimerRestoreDocuments = 2;
    static constexpr UINT kTimerPoll = 3;

    CMainFrame();
    ~CMainFrame() override;

    // Saves the placement, the settings, the bookmarks and the layout, drops
    // the pane views, then destroys the window.
    bool DestroyWindow() override;
    // Nothing while m_bStartingUp is set.
    void ActivateFrame(int nCmdShow = -1) override;
    // Executed commands F1..F12 move into the block of the modifiers held
    // first; update queries keep their id.
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The active view: the frame's own (a pane's view with the focus), else
    // the active MDI child's; may be null.
    CView* GetActiveViewAnywhere();
    // The active view's document when it is a results document, else null.
    CDocument* GetActiveResultsDocument();
    bool IsJobRunning();
    bool IsJobPaused();
    // The active results document's job, or -1.
    uint64_t GetActiveJobId();

    // Command bars.
    QToolBar* GetCommandBar(UINT nBarId) const;
    const std::vector<QToolBar*>& GetCommandBars() const { return m_vecBars; }
    // Docks the bar beside (right of) another in that bar's row.
    void DockBarBeside(QToolBar* pBar, QToolBar* pLeftOf);
    // The controls a bar's commands stand for (combos, slider, popups); true
    // when the frame made one.
    bool OnCreateControl(UINT nID, QToolBar* pBar);
    // Gives every bar the gripper setting (movable or not).
    void ApplyGripperSetting();
    QStatusBar* GetStatusBarWidget() const { return m_wndStatusBar; }
    QProgressBar* GetJobProgress() const { return m_wndJobProgress; }

    // Docking panes.
    CDockingPaneManager& GetPaneManager() { return *m_paneManager; }
    CDockingPane* FindPane(UINT nID) const;
    LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
    void ShowPaneContextMenu(CDockingPane* pPane, const QPoint& pos);
    // The context menu while it is open (for tests and the menu's owner).
    QMenu* GetPaneContextMenu() const { return m_pPaneMenu; }

    // Pane views.
    CView* GetOutputView() const;
    CView* GetConsolePaneView() const;
    CView* GetDocumentPaneViewer() const;
    CView* GetFolderTreeView() const;
    CView* GetFindFileView() const;
    void DestroyPaneContent(CDockingPane* pPane);
    void CreateOutputPaneView(CDockingPane* pPane);
    void CreateDocumentPaneView(CDockingPane* pPane);
    void CreateFolderTreePaneView(CDockingPane* pPane);
    void CreateSimpleSearchPaneView(CDockingPane* pPane);
    void InitConsolePaneView(CView* pView);

    // The search bar's two history lists.
    void FillSearchHistoryCombo();
    void FillPathHistoryCombo(int nIndex);
    СXTComboBoxExError* GetSearchCombo() const { return m_wndSearchCombo; }
    СXTComboBoxExError* GetProjectCombo() const { return m_wndProjectCombo; }

    // The interface language and skin; reload reads them again.
    void ApplyInterfaceLanguage(bool bReload);
    void UpdateTrayIcon();

    // What the application sets while it starts.
    void SetStartingUp(bool bStartingUp) override { m_bStartingUp = bStartingUp ? 1 : 0; }
    bool IsStartingUp() const override { return m_bStartingUp != 0; }
    void SetInTray(bool bInTray) override
    {
        m_bInTray = bInTray ? 1 : 0;
        // A window in the tray must have an icon to come back by.
        UpdateTrayIcon();
    }
    bool IsInTray() const override { return m_bInTray != 0; }

    // The administrator probe of the start-up log line; null restores
    // IsRunAsAdmin.
    static void SetAdminProbe(bool (*probe)());

    // Requests of the rest of the program (WM_NOTIFY 1124..1171); other
    // codes go to the frame base.
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Status pane 59144 with the job bar, made anew.
    void ShowJobProgressPane();
    // Removes the pane when no job runs or when forced; whether a job runs.
    bool UpdateJobProgressPane(bool bForce);
    bool HasJobProgressPane() const;
    void SyncConsoleFolder();
    // The folder becomes the project's single source and the project box's
    // text, without a password (the entry equal to it selected); the
    // console follows.
    void ShowFolderAsProject(const WString& folder);
    // The path box as a run starts: the history's first entry, except that
    // a project file that gave the project nothing (it is not read at
    // start) yields to the scope used last, which becomes the project.
    void ShowLastScope();
    void PasteToConsole(const WString& text);
    void RequestFindDialogStyle(int nStyle);
    void RestoreFindDialogFocus();
    void SetFindText(const WString& text, HWND hTarget, bool bStart);
    void FindUpwards(HWND hTarget);
    // The active results document's folders joined with ';'.
    WString GetActiveResultsFolders();
    // Pane 164/302/288/131/371 shown with the focus, or hidden when it is
    // open; by command the pane also slides out when it is auto-hidden.
    void TogglePane(UINT nPaneId, bool bByCommand = true);

    // Tools > Options (bFlag: the search pages only); true when OK applied
    // the changes.
    virtual bool ShowOptionsDialog(bool bFlag);
    // Writes the settings file now (settings and window layout), as the
    // user's changes are made, so that a crash loses none of them.
    void SaveSettingsFile();
    virtual void RetranslateInterface();
    virtual void RebuildMenusAndSpecialBars();
    // Flat bars: their buttons raise only under the mouse.
    virtual void ApplyFlatBarSetting();
    // The command-bar theme's Qt style (an unknown index keeps the style).
    virtual void ApplyPaintTheme();
    // Docking panes have one look here: the theme is only stored.
    virtual void ApplyDockingPaneTheme() {}
    // The stored skin path as the program's style sheet, when it names a
    // usable ".qss" file; anything else clears the sheet.
    virtual void LoadSkin();
    // The palette from the skin folder's colour scheme (the style's own
    // colours without one).
    void ApplySkinColorScheme();
    // Every list of the window takes the list colours of the settings.
    void ApplyListColors();
    virtual void RefreshAppearance();
    virtual bool LoadProject(const WString& path, int nIndex);
    // The taskbar button's progress state (the TBPF_ values).
    void SetTaskbarProgressState(uint64_t state);

    // Opens the current bookmark's file in the viewer and lets that viewer
    // land on it (the next jump, the viewer's own, moves on).
    void ShowCurrentBookmark(bool bForward);
    // The whole monitor for the active window: no caption, bars, panes,
    // tabs or status bar; leaving puts each back as it was.
    void EnterFullScreen();
    void LeaveFullScreen();

    // Keys, minimising and activation.
    void OnSysCommand(UINT nID, LPARAM lParam = 0);
    // Whether the program's tray icon shows; a probe, when set, answers
    // instead (null restores the icon's own answer).
    bool IsTrayIconShown() const;
    static void SetTrayIconProbe(bool (*probe)());

    // The search and project bars.
    bool ShowSearchText(const WString& search, const WString& document, bool bReplace);
    bool SetCurrentSearchText(const WString& text);
    void ApplySearchBarText();
    // The file panel a search from the search box searches: the active
    // window's view when it is one, else null.
    CView* GetSearchBarTarget();
    // Enter in the search box: the text joins the search history and the
    // find pane's file search runs with it over the panel (nothing runs
    // without a panel; the find pane then holds the text).
    void RunSearchBarSearch(const WString& text, CView* pPanel);
    void OnSearchComboSelChange();
    void OnProjectComboSelChange();
    // The path bar's text (an address in it shown without its password
    // gets back the one typed this run) becomes the project.
    bool SetProjectFromText(const WString& shown, int nIndex);
    void ProjectHistoryForward();
    void ProjectHistoryBack();
    void ProjectUpOneLevel();
    // The open-file dialog of "Find similar to file"; tests put a chooser
    // in its place (empty answer: cancelled).
    static void SetOpenFileChooser(WString (*chooser)(const WString& filter));

    // The bars made at run time. A timer tick: 2 reopens the last run's
    // windows, 3 and 300 relabel the function keys and follow the drives.
    void OnTimer(UINT_PTR nIDEvent);
    // The active view's function-key labels, or null.
    class IViewFileManagerCommands* GetFunctionKeyLabelSource();
    void RefreshFunctionKeyBar(QToolBar* pBar, IViewFileManagerCommands* pSource, uint32_t nMask);
    void BuildQuickDriveBar(QToolBar* pBar);
    void BuildQuickLaunchBar(QToolBar* pBar);
    bool AddQuickLaunchButton(const WString& program, QToolBar* pBar, UINT nID,
                              const WString& text);
    // Seams of the poll timer and the launch lists: the modifier keys held
    // (mask of MakeFKeyModifierMask), the drives, and how programs are
    // found. Null (empty) restores the system's.
    static void SetFKeyModifierReader(uint32_t (*reader)());
    static void SetDriveListSource(std::vector<WString> (*source)());
    static void SetProgramLookup(std::function<std::optional<WString>(const WString&)> lookup);
    // How many times the function-key bar was relabelled.
    int m_nFKeyRelabelCount = 0;
    // The drives the drive bar was last built from.
    std::vector<WString> m_vecLastDrives;

    // The tray icon. The host shows the icon; tests put one of their own.
    static void SetTrayIconHostFactory(std::function<std::unique_ptr<ITrayIconHost>()> factory);
    ITrayIconHost* GetTrayIconHost() const { return m_pTrayHost.get(); }
    // 1 when handled.
    LRESULT OnTrayIconNotify(ITrayIconHost::Event event);
    // Win+F and the tray icon: the window to the tray and back.
    void OnToggleTray();
    // What a balloon click opens; tests put a recorder. Null restores the
    // desktop's opener.
    static void SetUrlOpener(bool (*opener)(const WString& url));
    // The tray's popup (menu 162) while the icon shows.
    QMenu* GetTrayMenu() const { return m_pTrayMenu; }

    // The interface language.
    bool SetInterfaceLanguage(uint32_t nLangId, const WString& localeName);
    void OnLanguageRussian();
    void OnLanguageEnglish();
    void OnLanguageTranslation(UINT nID);
    void OnUpdateLanguage(CCmdUI* pCmdUI);
    // Tools > Start External > Add item into externals. The dialog is made
    // by its run-time class name (tests name one of their own).
    void OnAddExternalCommand();
    static void SetAddExternalCommandDialogClass(const char* pszClassName);

    // Members, in the order the constructor builds them.
    int m_nSearchHistoryIndex = -1;
    int m_bStartingUp = 1;
    UINT_PTR m_nTimerRestoreDocuments = 0;
    UINT_PTR m_nTimerPoll = 0;
    int m_nFKeyMask = 0;
    int m_nFKeyStickyMask = 0;
    void* m_pFKeyLabelSource = nullptr;
    DWORD m_dwLogicalDrives = 0;
    int m_bRestoreDocumentsPending = 1;
    QPointer<QStatusBar> m_wndStatusBar;
    QPointer<QProgressBar> m_wndJobProgress;
    BYTE m_nUseDocumentPane = 0;
    BYTE m_bInTray = 0;
    BYTE m_bSuppressFolderTreeSync = 0;
    QPointer<QToolButton> m_wndNewWindowTab;
    std::unique_ptr<CDockingPaneManager> m_paneManager;
    QPointer<СXTComboBoxExError> m_wndSearchCombo;
    QPointer<СXTComboBoxExError> m_wndProjectCombo;
    BYTE m_bProjectComboCreated = 0;
    BYTE m_bProjectTextPending = 0;
    BYTE m_bFullScreen = 0;
    // A write of the settings file asked by a dialog's OK and not made yet.
    bool m_bSettingsSaveQueued = false;
    BYTE m_bLayoutSwitching = 0;
    QRect m_rcFullScreenSaved;
    std::vector<int> m_vecFullScreenBars;
    BYTE m_bMinimizedBySysCommand = 0;
    QPointer<QSlider> m_wndPrioritySlider;

    // The bars whose buttons come at run time.
    QPointer<QToolBar> m_wndQuickLaunchBar;
    QPointer<QToolBar> m_wndQuickDrivesBar;
    QPointer<QToolBar> m_wndFunctionKeysBar;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void changeEvent(QEvent* pEvent) override;
    LRESULT OnProgressPercent(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    void OnThreadsFinished();
    void OnFindFile();
    void OnInsertIpRange();
    void OnSaveAll();
    void OnUpdateSaveAll(CCmdUI* pCmdUI);
    void OnStickyModifier(UINT nID);
    void OnUpdateStickyModifier(CCmdUI* pCmdUI);
    void OnTogglePaneCommand(UINT nID);
    void OnUpdateTogglePane(CCmdUI* pCmdUI);
    void OnMaximizeMainWindow();
    void OnUpdateMaximizeMainWindow(CCmdUI* pCmdUI);
    void OnMoveOrResizeWindow(UINT nID);
    // F1 and Help > Documentation: the README installed with the program.
    void OnHelp();
    void OnFindSimilarToFile();
    void OnUpdateNoJob(CCmdUI* pCmdUI);
    void OnSearchInResults();
    void OnUpdateSearchInResults(CCmdUI* pCmdUI);
    void OnUpdateForward(CCmdUI* pCmdUI);
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnUpdateEnabled(CCmdUI* pCmdUI);
    void OnDestroy();
    // Ctrl+E (also the MDI area's new-window tab): a new two-panel window
    // over the active panel's folders and its pair's, "/" without them.
    void OnFilesExplorer();
    // Ctrl+M: a new, empty two-panel window.
    void OnNewFileManager();
    // A new two-panel window over the same two folders as the two-panel
    // window of the document (a panel's or the pair's); false when the
    // document belongs to none.
    bool OpenFilesWindowLike(CDocument* pDocument);
    // The Window menu (MainFrameWindows.cpp): another window like the
    // active one (a two-panel window over the same folders, or the same
    // file again), closing the active window or all of them (stopping at
    // one whose document was not let go), the separate windows cascaded or
    // tiled (the tabs give way to them) and the minimised ones lined up.
    void OnWindowNew();
    void OnUpdateWindowNew(CCmdUI* pCmdUI);
    void OnWindowClose();
    void OnWindowCloseAll();
    void OnWindowArrange(UINT nID);
    void OnArrangeIcons();
    void OnUpdateHasWindow(CCmdUI* pCmdUI);
    // View > Toolbar: every tool bar shown hides, and comes back as it
    // was; View > Status Bar shows or hides the status bar.
    void OnViewToolbar();
    void OnUpdateViewToolbar(CCmdUI* pCmdUI);
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(CCmdUI* pCmdUI);
    // Help > Tip of the Day: a tip on what a function key does, the day's
    // first and the next one each time after.
    void OnTipOfTheDay();
    // E-mails > Configure: the e-mail configuration dialog, made by its
    // run-time class name (nothing happens in a program without it).
    void OnEmailConfigure();
    // E-mails > New Email: an empty composer window.
    void OnNewEmail();
    // Tools > Table > New Table: an empty table window.
    void OnNewTable();
    // Tools > Table > Open while no panel is the active view (a panel opens
    // its focused file): a file dialog for tables.
    void OnOpenTable();
    // Greyed while the window's template has no view class in the program.
    void OnUpdateNewEmail(CCmdUI* pCmdUI);
    void OnUpdateNewTable(CCmdUI* pCmdUI);
    // The bookmark commands while no viewer is the active view.
    void OnNextBookmark();
    void OnPreviousBookmark();
    void OnClearBookmarks();
    void OnDisableAllBookmarks();
    void OnEnableBookmark();
    void OnUpdateBookmarkCommand(CCmdUI* pCmdUI);
    void OnUpdateEnableBookmark(CCmdUI* pCmdUI);
    // Shift+Alt+Enter and Ctrl+F11.
    void OnFullScreen();
    void OnUpdateFullScreen(CCmdUI* pCmdUI);
    // Tools > Customize Interface: the one modeless look dialog.
    void OnCustomizeInterface();
    void OnUpdateLockIndicator(CCmdUI* pCmdUI);
    void OnUpdateOverwriteIndicator(CCmdUI* pCmdUI);
    // The index build, the classificator and the job priority.
    void OnIndexStart();
    void OnClassificatorStart();
    void OnIndexPause();
    // Any job of the active results document, or any job without one.
    void OnStopJob();
    void OnClassificatorStop();
    void OnOptions();
    void OnUpdateJobStart(CCmdUI* pCmdUI);
    void OnUpdateJobPause(CCmdUI* pCmdUI);
    void OnUpdateJobStop(CCmdUI* pCmdUI);
    void OnUpdatePrioritySlider(CCmdUI* pCmdUI);
    void OnProjectLoad();
    void OnProjectSettings();
    void OnConfigLoad();
    void OnConfigSaveAs();
    // The non-native file dialog of these commands, named for tests and
    // starting where the project is; empty when cancelled.
    WString ChooseSettingsFile(bool bSave, UINT nMaskId, const WChar* pszMaskKey,
                               const char* pszObjectName);
    // The project's index files, classificator files and folders added
    // one by one, the project file written, the translation exchanged.
    void OnIndexMount();
    void OnClassificatorMount();
    void OnAddSearchFolder();
    void OnProjectSave();
    void OnProjectSaveAs();
    void OnTranslationLoad();
    void OnTranslationSaveAs();
    // The index and classificator parameters dialogs over copies of the
    // settings' records; their start choice starts the job.
    void OnNewIndexParameters();
    void OnNewClassificatorParameters();
    // Ctrl+U: a console window without a folder.
    void OnNewConsole();
    // The project's lists written to the path under the project's lock;
    // the replace question comes after the lock is released.
    bool SaveProjectTo(const WString& path);
    // A folder picked in a folder tree (0x273C) becomes the project.
    LRESULT OnFolderTreeSelect(WPARAM wParam, LPARAM lParam);

public:
    // The priority slider moved by the user: the level it stands for.
    void OnPrioritySliderMoved(int nPosition);
    // The settings file read as the program's settings; a file that cannot
    // be read changes nothing (false, a log line).
    bool LoadConfigFile(const WString& path);
    // Help > Web site and Ask Question: the addresses the build names
    // (empty by default: a log line only); tests set their own.
    static void SetHelpAddresses(const WString& site, const WString& support);
    // The README an installed program has beside it (empty: none, and Help
    // offers no Documentation); whether a web site is configured (else Help
    // offers no Web-site).
    static WString GetDocumentationFile();
    static bool HasWebSite();
    void OnHelpWebSite();
    void OnHelpAskQuestion();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    DECLARE_MESSAGE_MAP()

private:
    bool CreateStatusBar();
    bool CreateCommandBars();
    QToolBar* AddCommandBar(const struct CommandBarInfo& info);
    void AttachTabClient();
    void CreateDockingPanes();
    void LoadLayout();
    void SaveLayout();
    void PlaceNewWindowTab();
    // The tab strip's own set-up: made again when the tabs come back.
    void SetUpTabStrip();
    void OnMdiViewModeChanged() override;
    void ConnectBarCombos();
    void ApplySysCommand(UINT nCommand, bool bDefault);
    class IFindDialogControl* GetFindDialogControl() const;
    CView* PaneViewOf(UINT nPaneId, const char* pszClass) const;
    CView* AttachPaneView(CDockingPane* pPane, const char* pszClass);

    std::unique_ptr<CFieldAcceleratorFilter> m_pFieldKeys;
    std::unique_ptr<CProgressBarListener> m_pJobProgressListener;
    std::unique_ptr<CProgressTextTarget> m_pStatusTextTarget;
    std::unique_ptr<CTaskbarProgressSink> m_pTaskbarSink;
    std::vector<QToolBar*> m_vecBars;
    // The tool bars View > Toolbar hid, shown again by the next toggle.
    std::vector<QPointer<QToolBar>> m_vecBarsHiddenByToggle;
    std::vector<std::unique_ptr<CControlPopupFill>> m_vecPopupFills;
    QPointer<QMenu> m_pPaneMenu;
    QPointer<QWidget> m_wndJobProgressPane;
    bool m_bInSysCommand = false;
    std::unique_ptr<ITrayIconHost> m_pTrayHost;
    QPointer<QMenu> m_pTrayMenu;
    // The run-time bars' poll: what the last relabel used.
    void PollFunctionKeysAndDrives(bool bForced);
    void RebuildMenuBar();
    void RetitleBarsAndPanes();
    void SetPaneTitle(CDockingPane* pPane, const QString& title);
    std::vector<WString> GetDrives() const;
    // The launch lists' program lookup and icon (the seam's when set).
    static std::optional<WString> FindLaunchProgram(const WString& program);
    static QIcon GetProgramIcon(const WString& path);
    // What leaving full screen puts back.
    struct FullScreenSaved
    {
        bool maximized = false;
        bool statusBar = false;
        bool tabs = false;
        bool menu = false;
        std::vector<QPointer<QToolBar>> bars;
        QPointer<QObject> area;
    } m_fullScreenSaved;
};

// A new main window object (no window yet: LoadFrame makes it).
CMainFrame* CreateMainFrame();
