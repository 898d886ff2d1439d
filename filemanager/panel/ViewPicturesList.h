// CViewPicturesList: the view of one file-manager panel. It shows its
// results document's model in a CListCtrl4Shell, opens the row the user
// picks (folder, stream list, archive, program or document), keeps the
// main window told which folder it shows, runs column filters on a thread
// of their own, turns bursts of folder changes into one refresh, and keeps
// the list's columns and view mode in step with the document.
//
// Other windows ask it through the panel protocol (PanelProtocol.h). The
// folder changes only through NavigateTo; every new listing arrives through
// OnUpdate.
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "base/OperationProgress.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "filemanager/lists/HeaderFilters.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/PanelOpenRules.h"
#include "filemanager/panel/PanelLauncher.h"
#include "filemanager/panel/PanelProtocol.h"
#include "jobs/model/DirWatcher.h"
#include "jobs/model/SavePathsJob.h"
#include "jobs/ui/PanelInterfaces.h"
#include "platform/ui/View.h"
#include "sources/archives/ArchiveOperations.h"

#include <QIcon>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CCmdUI;
class CIndexParamsInfo;
class CDocument;
class CDataDisplay4Base;
class CDataDisplay4Shell;
class CDocSearchResults;
class CListCtrl4Shell;
class CTopNavigationWnd;
class CItemInfoWnd;
class QAction;
class QLabel;
class QMenu;
class QDrag;
class QMimeData;
struct DriveItem;
class CViewPicturesList;
class IOperationProgress;
struct PanelCommandContext;
struct PanelCommandResult;

// What the panel hands to its column-filter thread. The panel writes it
// only while no filter thread runs.
struct PanelFilterJob
{
    CDataDisplay4Base* pDataDisplay = nullptr;
    bool bNarrow = false;
    int32_t nChangedColumn = -1;
    IOperationProgress* pProgress = nullptr;
    uint32_t nReserved0 = 0;
    std::mutex* pListLock = nullptr;
    // Set by the thread when it ends; read by the panel.
    std::atomic<bool>* pDone = nullptr;
    // Set by the panel to ask the thread to stop.
    std::atomic<bool>* pStop = nullptr;
    // The window that receives 1029 (done) and 1030 (progress).
    HWND hOwner = nullptr;
    uint32_t nReserved1 = 0;
    uint32_t nReserved2 = 0;
    std::thread* pThread = nullptr;
};

// The column filter the panel drives: whether a new set of filter texts
// differs from the model's (and only narrows it), storing the texts into
// the model, and the thread procedure that filters. The panel's part is
// the same whichever filter runs behind it.
class IPanelColumnFilter
{
public:
    virtual ~IPanelColumnFilter() = default;
    // False when the texts equal the model's.
    virtual bool IsFilterChanged(CDataDisplay4Base* model, const FilterMap& filters, bool& narrow,
                                 int32_t& changedColumn) = 0;
    // Stores the texts; true when any filter is active.
    virtual bool SetFilter(CDataDisplay4Base* model, const FilterMap& filters) = 0;
    // Runs on the filter thread; sets *job->pDone and sends the owner 1029
    // when it ends.
    virtual void FilterThreadProc(PanelFilterJob* job) = 0;
};

// The list model's own column filter (ModelColumnFilter.h), which panels
// run unless told otherwise.
std::shared_ptr<IPanelColumnFilter> MakeModelColumnFilter();

// The windows the open commands open a path in.
enum class PanelOpener
{
    Viewer,
    Editor,
    Console,
    Email,
    Table,
};

// The hooks a panel is built with; tests replace them.
struct PanelSeams
{
    PanelLauncher launcher = PanelLauncher::System();
    // 0: the file opens as an archive; -1: failed, do nothing; other: no
    // archive.
    std::function<int(const WString& path)> tryOpenArchive = TryOpenArchive;
    // The drive menu asked for by ".." at the top of a drive.
    std::function<void()> showDrivesMenu;
    // Milliseconds of a steady clock.
    std::function<uint64_t()> clock;
    // Null: filter changes leave the rows as they are.
    std::shared_ptr<IPanelColumnFilter> columnFilter = MakeModelColumnFilter();
    // Asks for the file "Save Paths As..." writes; empty: cancelled. Null:
    // the save-file dialog.
    std::function<WString()> askSavePathsFile;
    // The drives the drive menu offers and how it runs; null: this
    // machine's drives and the menu itself.
    std::function<std::vector<DriveItem>()> listDrives;
    std::function<QAction*(QMenu& menu)> runDrivesMenu;
    // The drive menu's FTP item; null: the FTP-address dialog.
    std::function<std::optional<WString>()> askFtpAddress;
    // The select or unselect mask prompt; true on OK, the mask then first in
    // the settings' "FILE_SELECT_MASKS". Null: the mask dialog.
    std::function<bool(bool select)> runMaskDialog;
    // The image dimension prompt over the current size's text; true on OK
    // with the text typed. Null: the image dimension dialog.
    std::function<bool(WString& text)> askImageDimension;
    // The index parameters dialog over a copy of the options' record: IDOK
    // with the record edited and create set by its start choice, else
    // IDCANCEL. Null: the dialog of the program.
    std::function<int(CIndexParamsInfo& record, bool& create)> runIndexParamsDialog;
    // Asks for a table file, starting in the folder (Shift+F3 with no file
    // focused); empty: cancelled. Null: the table file dialog.
    std::function<WString(const WString& folder)> askTableFile;
    // Opens the path in a window of that kind; null: the document
    // manager's openers.
    std::function<CDocument*(PanelOpener kind, const WString& path)> openDocument;
    // Lets the user edit the external command an item is added as; false:
    // cancelled. Null: the add-external-command dialog.
    std::function<bool(ExternalCommand& command)> editExternalCommand;
    // Runs a drag of the panel's rows; null: QDrag::exec with copy and
    // move allowed.
    std::function<void(QDrag& drag)> runDrag;
};

// Seams every panel made from now on starts with (the program creates
// panels by run-time class, so they cannot be handed to a constructor).
void SetDefaultPanelSeams(const PanelSeams& seams);
PanelSeams GetDefaultPanelSeams();

class CViewPicturesList : public CView,
                          public IPanelView,
                          public IFindTarget,
                          public IFilePanel,
                          public IViewFileManagerCommands,
                          private IDirWatcherSink
{
    DECLARE_DYNCREATE(CViewPicturesList)
public:
    static constexpr UINT kListId = 255;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 200;

    CViewPicturesList();
    ~CViewPicturesList() override;

    // The document when it is a CDocSearchResults, else null.
    CDocSearchResults* GetDocument() const;
    CDataDisplay4Shell* GetDisplayStructure() const;
    CListCtrl4Shell* GetShellList() const { return m_pShellList; }
    PanelSeams& Seams() { return m_seams; }

    void NavigateTo(const WString& path);
    // Path out: the shown folder; with notify the main window hears it.
    void UpdateTitle(WString& path, bool notify);
    // Whether the main window's status line tells this panel's counts: it
    // is its window's active view (or the window has none yet) and that
    // window is the active one of the main window.
    bool IsStatusPanel() const;
    void RememberDriveFolder(const WString& path);
    // The folder tabs and breadcrumb over the list (null before creation).
    CTopNavigationWnd* GetNavigationBar() const { return m_pNavigationBar; }
    // The drive menu for this panel: the chosen drive's folder opens here.
    // `focused` is the panel that had the focus (its drive opens its
    // folder), null when it is this one.
    void ShowDrivesMenu(CViewPicturesList* focused, bool noPreselect);
    // The preselected item's position while the drive menu is open, else -1.
    int GetDrivesMenuMarker() const { return m_nDrivesMenuMarker; }
    const std::map<WString, WString>& GetDriveFolders() const { return m_mapDriveFolders; }
    const WString& GetSelectAfterPath() const { return m_strSelectAfter; }
    const QIcon& GetFolderIcon() const { return m_folderIcon; }

    // Opening a row (1026): the row as shown and the flags.
    void OpenItem(int32_t row, LPARAM flags);
    void OpenFocused(bool stepInto);

    // Filters. A thread that cannot start leaves no job and all rows shown.
    std::thread* StartFilterThread();
    void StopFilterThread(bool dontStop);
    bool IsFilterThreadRunning() const { return m_pFilterThread != nullptr; }
    bool IsFilterPending() const { return m_bFilterPending; }
    bool IsUpdatingFilters() const { return m_bUpdatingFilters; }

    // "Save Paths As..." (33200): the shown rows' paths to a text file, on
    // a thread of its own; 1031 ends it.
    void OnSavePaths();
    // Stops a running save and waits for it (the panel goes away).
    void StopSavePaths();
    bool IsSavePathsRunning() const { return m_pSavePathsThread != nullptr; }

    // Columns and view modes.
    void addViewColumns();
    void deleteViewColumns();
    void saveViewColumns();
    void updateViewColumnsFilter();
    void SetFilterBarVisible(bool show);
    void EditColumnFilter(int n);
    void SortByDisplayColumn(int n);
    void SortByColumnToggle(int32_t columnId);
    // How many times the columns were rebuilt (a rebuild is visible as a
    // flicker; unchanged view modes must not cause one).
    int GetColumnRebuildCount() const { return m_nColumnRebuilds; }

    // The job of the document.
    SelectedBlocks GetSelectedBlocks() const;
    // The rows a command works on: the focused row alone when asked or when
    // nothing is selected, else the selection.
    SelectedBlocks GetSelectedBlocks(bool focusedOnly) const;
    void SetDocumentJobId(uint64_t id);
    bool IsDocumentJobRunning();
    // The blocks' paths joined by ";", at most limit of them; the current
    // location alone when the parent row leads (PanelClipboard.h).
    void GetSelectionPathsText(const SelectedBlocks& blocks, WString& text, size_t limit);

    // Clipboard, drag and drop (ViewPicturesListClipboard.cpp). The files
    // travel as "text/uri-list" and GNOME's "x-special/gnome-copied-files".
    // False when more rows are chosen than a copy carries.
    bool CopyFilesToClipboard();
    // Copies the files the data names into the shown folder; false when it
    // names none this panel takes.
    bool DropDataObject(const QMimeData* data);
    bool DropFiles(const std::vector<WString>& paths);

    // Open, view, edit and external programs (ViewPicturesListOpen.cpp).
    // The splits of a selection and the paths programs get, over this
    // panel's model (PanelOpenRules.h).
    void SplitSelectionWithRows(const SelectedBlocks& blocks, std::vector<SelectedPathRow>& folders,
                                std::vector<SelectedPathRow>& files) const;
    void SplitSelection(const SelectedBlocks& blocks, std::vector<WString>& folders,
                        std::vector<WString>& files) const;
    std::vector<WString> GetSelectedPathsArgs(size_t count) const;
    // Starts the program setting with the first `count` selected paths.
    void RunProgram(const WString& program, size_t count);

    // Folder changes.
    uint32_t GetChangeCount() const { return m_nChangeCount; }
    bool IsWatcherRunning() const { return m_bWatcherRunning.load(); }
    CVRDirWatcher* GetWatcher() const { return m_pWatcher.get(); }
    void OnTimer(UINT_PTR id);

    // IPanelView.
    WString GetViewModeName() override;
    void SetViewModeByName(const WString& name) override;
    int GetThumbnailSize() override;
    void SetThumbSize(int cx, int cy) override;
    bool HasItemInfoPane() override { return m_pInfoWnd != nullptr; }
    int GetInfoWndHeight() override;
    void SetInfoPaneHeight(int height) override;
    std::vector<bool> GetInfoWndVisibility() override;
    void SetInfoWndFlag(size_t flag, bool on) override;
    CItemInfoWnd* GetInfoPane() const { return m_pInfoWnd; }
    void SetPathToFocus(const WString& path) override { m_strSelectAfter = path; }
    void RecreateViewColumns() override;
    void OnRowsReplacing(bool keep) override;
    void OnRowsReplaced() override;
    // How many times the document's rows were replaced: a command that asked
    // the user first finds its rows again when this changed meanwhile.
    uint64_t GetRowsReplacedCount() const { return m_nRowsReplaced; }

    // IFindTarget: a panel hands over its results document.
    CDocSearchResults* GetFindResultsDocument() override { return GetDocument(); }
    bool FindsTextItself() const override { return false; }
    void FindText(const WString&, bool, bool, bool, bool, uint32_t) override {}

    // IFilePanel.
    CDataDisplay4Base* GetPanelDisplayStructure() override;
    void SavePanelColumns() override { saveViewColumns(); }
    uint32_t GetNumberOfListItems() override;
    WString GetItemPathWithNumber(int32_t row) override;
    int32_t GetFocusedItemNumber() override;
    void SetFocusedItemNumber(int32_t row) override;
    WString GetFocusedItemPath() override;
    void OpenPanelPath(const WString& path) override { NavigateTo(path); }
    CDocSearchResults* GetPanelDocument() override { return GetDocument(); }

    // IViewFileManagerCommands: the function-key bar's label of key n
    // (0..11) under the modifier word and the bar's sticky switches.
    WString GetFKeyLabel(int n, uint32_t modifiers) override;

    // Hot path n (1..10): opened when set, else offered the selection.
    void OpenHotPath(int n);
    // The other panel of the same window; null when there is none.
    CViewPicturesList* GetOppositePanel() const;

    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

    LRESULT OnOpenItemMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFocusChangedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFilterDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnFilterProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnFolderChangedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSavePathsDone(WPARAM wParam, LPARAM lParam);
    void OnUpdateSavePaths(CCmdUI* pCmdUI);

    void OnViewMode(UINT nID);
    void OnUpdateViewMode(CCmdUI* pCmdUI);
    void OnToggleFilterBar();
    void OnUpdateToggleFilterBar(CCmdUI* pCmdUI);
    void OnClearFilter();
    void OnUpdateClearFilter(CCmdUI* pCmdUI);
    void OnEditColumnFilter(UINT nID);
    void OnSortByDisplayColumn(UINT nID);
    void OnSaveAndRecreateColumns();
    void OnRecreateColumns();
    void OnSaveColumns();
    // 33201: the options' columns, then the list's columns made anew.
    void OnApplyColumnSettings();
    void OnRebindList();
    void OnSelectAll();
    void OnInvertSelection();
    void OnUpdateInvertSelection(CCmdUI* pCmdUI);
    void OnOpenFocusedStepInto();
    void OnOpenFocused();
    void OnFindStyle0();
    void OnFindStyle1();
    void OnMaximizeChild();
    void OnUpdateMaximizeChild(CCmdUI* pCmdUI);

    // Copy, move and delete (ViewPicturesListOperations.cpp).
    void OnDelete();
    void OnDeleteFocused();
    void OnCopyTo();
    void OnMoveTo();
    void OnCopyInPlace();
    void OnMoveInPlace();
    void OnUpdateNeedsModel(CCmdUI* pCmdUI);
    // Archive and content copy (ViewPicturesListOperations.cpp).
    void OnCreateArchive();
    void OnContentCopy();

    // Sort keys, pictures, group selection, hot paths and the console
    // (ViewPicturesListCommands.cpp).
    void OnSortKey(UINT nID);
    void OnCleanImageCache();
    void OnUpdateCleanImageCache(CCmdUI* pCmdUI);
    void OnSetImageDimension();
    void OnUpdateSetImageDimension(CCmdUI* pCmdUI);
    void OnSelectGroup();
    void OnUnselectGroup();
    void OnSelectWithStreams();
    void OnUnselectWithStreams();
    void OnDuplicatesInOpposite();
    void OnThumbnailLook();
    void OnPutNameInConsole();
    void OnHotPath(UINT nID);
    void OnNewIndexParams();
    void OnUpdateNewIndexParams(CCmdUI* pCmdUI);
    void OnIndexStart();
    void OnUpdateIndexStart(CCmdUI* pCmdUI);
    // Open, view, edit and external programs (ViewPicturesListOpen.cpp).
    void OnShowProperties();
    void OnViewItems();
    void OnUpdateViewItems(CCmdUI* pCmdUI);
    void OnEditItems();
    void OnOpenInViewer();
    void OnOpenInEditor();
    void OnOpenInHexEditor();
    void OnOpenEmail();
    void OnUpdateOpenEmail(CCmdUI* pCmdUI);
    void OnOpenAsTable();
    void OnShowConsoleHere();
    void OnRunConsoleProgram();
    void OnUpdateAlwaysEnable(CCmdUI* pCmdUI);
    void OnRunEditorProgram();
    void OnRunCompareProgram();
    void OnExternalCommand(UINT nID);
    void OnAddToExternals();
    void OnQuickDrive(UINT nID);

    // Clipboard, drag and drop (ViewPicturesListClipboard.cpp).
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnCopyPaths();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnUpdateEditCut(CCmdUI* pCmdUI);
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnBeginDrag();
    // The list's views take drops through this filter.
    void InstallDropTarget();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Rename, create, attributes and archives (ViewPicturesListCreate.cpp).
    void OnRename();
    void OnNewFile();
    void OnNewFolder();
    void OnChangeAttributes();
    void OnOpenArchive();
    void OnUpdateNewStream(CCmdUI* pCmdUI);
    void OnUpdateOpenArchive(CCmdUI* pCmdUI);
    // Refreshes this panel, and the other one when it shows the location.
    void RefreshSameLocation(const WString& location);

    DECLARE_MESSAGE_MAP()

private:
    // Gathers what the copy, move and delete rules need from this panel.
    PanelCommandContext MakeCommandContext();
    void ApplyCommandResult(const PanelCommandResult& result);
    void OnFolderChange(uint32_t kind) override;
    void Layout();
    void OnNewFolderTab();
    void OnRenameTab();
    void OnCloseFocusTab();
    void OnCloseAllTabs();
    void OnNextTab();
    void OnUpdateTabsExist(CCmdUI* pCmdUI);
    void OnUpdateTabsClosable(CCmdUI* pCmdUI);
    CTopNavigationWnd* m_pNavigationBar = nullptr;
    CItemInfoWnd* m_pInfoWnd = nullptr;
    // Over the list when its folder could not be read: why ("Permission
    // denied"), where an empty list would say the folder holds nothing.
    QLabel* m_pListError = nullptr;
    void ShowListError(const WString& folder);
    // Above the list while the document has a note for the folder listed.
    QLabel* m_pFolderNote = nullptr;
    void ShowFolderNote(const WString& folder);
    void OnInfoPaneFlag(UINT nID);
    void OnUpdateInfoPaneFlag(CCmdUI* pCmdUI);
    int m_nDrivesMenuMarker = -1;
    void OnFilterChange();
    void OnFilterButton(int headerItem);
    // Alt+5: the full-screen pictures of this panel; Ctrl+F10 the same with
    // the main window in full-screen mode. The show's view, or null.
    CView* OpenImagesView();
    void OnImagesView();
    void OnImagesFullScreen();
    // The filter-done step (1029).
    void FilterDone();
    // Waits for a running save (asking it to stop first) and forgets it.
    void EndSavePaths(bool stop);
    void SuspendWatcher();
    void ResumeWatcher();
    void StopWatcher();
    uint64_t Now() const;
    void ApplyViewMode(int mode);
    int CurrentViewMode() const;
    WString CurrentFolder() const;
    // The path of a shown row as the protocol answers it.
    WString RowPath(int32_t row, bool parentAsFolder) const;
    void SendToMain(UINT code, const WString& text);
    void SendToMain(UINT code, WPARAM value);
    // Runs the select or unselect mask prompt and applies its newest entry,
    // keeping the focused row and the scroll place.
    void SelectGroup(bool select);
    // A program runs once the user said Yes to running it; any other file
    // goes to the desktop's handler, else to the editor program.
    void ShellOpen(const WString& target);
    // Open, view, edit and external programs.
    WString FocusedCommandPath() const;
    CDocument* OpenDocument(PanelOpener kind, const WString& path);
    // The focused item (never the parent row) in a window of that kind.
    void OpenFocusedItemIn(PanelOpener kind);
    // The editor on the path, then the mode command to its views.
    void OpenEditorIn(const WString& path, UINT mode);
    void ViewOrEdit(bool edit);
    void StartProgramOn(const WString& program, const std::vector<WString>& args,
                        const WString& folder);

    CListCtrl4Shell* m_pShellList = nullptr;
    QIcon m_folderIcon;
    uint32_t m_nChangeCount = 0;
    uint64_t m_nRowsReplaced = 0;
    uint64_t m_tLastChange = 0;
    std::unique_ptr<CVRDirWatcher> m_pWatcher;
    std::atomic<bool> m_bWatcherRunning{false};
    // The watcher took the shown folder (false for stream lists, addresses).
    bool m_bWatchValid = false;
    HWND m_hWatcherTarget = nullptr;
    PanelFilterJob m_filterJob;
    std::thread* m_pFilterThread = nullptr;
    std::atomic<bool> m_bFilterDone{false};
    std::atomic<bool> m_bFilterStop{false};
    bool m_bFilterEvents = false;
    std::mutex m_listLock;
    UINT_PTR m_nTimerId = 0;
    bool m_bFilterPending = false;
    FilterMap m_mapPendingFilter;
    bool m_bPendingNarrow = false;
    int32_t m_nPendingChangedColumn = -1;
    bool m_bUpdatingFilters = false;
    // The save-paths job.
    SavePathsJob m_savePathsJob;
    std::unique_ptr<std::thread> m_pSavePathsThread;
    std::atomic<bool> m_bSavePathsDone{false};
    StopFlag m_savePathsStop;
    WString m_strSelectAfter;
    std::map<WString, WString> m_mapDriveFolders;
    PanelSeams m_seams;
    int m_nColumnRebuilds = 0;
    // The item-information pane's row and path.
    int32_t m_nInfoRow = -1;
    WString m_strInfoPath;
};
