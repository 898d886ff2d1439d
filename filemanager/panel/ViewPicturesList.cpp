/*
 * Runs one file-list panel: it binds the document's row model to the list control, turns commands
 * and messages into actions, and decides what opening a row does. A listing comes in through
 * OnUpdate, which rebinds the model, sets title, note, filters and focus, and points the folder
 * watcher at the new folder; OpenItem and NavigateTo go the other way and ask the main window for
 * another path. Filtering and path saving run on threads that work on job structs held in the
 * panel, so the panel must join them before it goes. The timer starts postponed filters, collects
 * finished threads and turns bursts of folder changes into one refresh. Column widths and order
 * live in the model's maps, so they have to be saved from the header before a rebuild empties it.
 */
#include "filemanager/panel/ViewPicturesList.h"

#include "filemanager/panel/ItemInfoWnd.h"
#include "filemanager/panel/TopNavigationWnd.h"
#include "filemanager/panes/ui/DrivesMenu.h"
#include "platform/CommandIds.h"
#include "platform/FileAccess.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"

#include <sys/stat.h>

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/ColumnFilterRunner.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "jobs/ui/SavePathsDialog.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/ui/EnterFTPAddress.h"
#include "sources/ftp/FtpLogins.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <chrono>

IMPLEMENT_DYNCREATE(CViewPicturesList, CView)

namespace
{
constexpr const char16_t* kAssertSource = u"ViewPicturesList";
// Bit in ColumnInfo::m_nFormat that marks a column as the one drawn with icons. If no visible
// column has it, addViewColumns gives the icons to the first column it inserts.
constexpr uint32_t kIconColumnFlag = 0x10000000;

// The column catalogue: the order in which columns are inserted.
// The last is in the model's set only while it shows duplicate groups.
constexpr int32_t kColumnCatalogue[] = {304, 158, 305, 163, 151, 152, 153, 154, 155, 156,
                                        157, 159, 160, 307, 161, 292, 162, 291, 260, 261,
                                        CDataDisplay4Shell::COLUMN_GROUP};

// Reports a failed condition and leaves the handling to the caller. OnSavePaths and
// deleteViewColumns, for example, test the same condition again after the call, so do not drop
// such a test because an assertion stands before it.
void PanelAssert(bool ok, const char16_t* what, uint32_t line)
{
    if (!ok)
        ReportAssertion(what, kAssertSource, line);
}

// A function-local static is built on first use, under the language's own guard, so the lock
// exists even when it is needed during the start-up of other statics.
std::mutex& DefaultSeamsLock()
{
    static std::mutex lock;
    return lock;
}

// The hooks that new panels start with. Touch the returned reference only while holding
// DefaultSeamsLock, as the two accessors below do.
PanelSeams& DefaultSeams()
{
    static PanelSeams seams;
    return seams;
}

// The list's view kinds for the four mode numbers (0 icon, 1 details,
// 2 small icon, 3 list).
ListViewKind ViewKindOfMode(int mode)
{
    switch (mode)
    {
    case 0:
        return ListViewKind::Icon;
    case 2:
        return ListViewKind::Tile;
    case 3:
        return ListViewKind::List;
    default:
        return ListViewKind::Details;
    }
}

// Strips the given characters from both ends and leaves those in the middle. For "/docs/" and "/",
// first is 1 and last is 4, so substr(1, 4) gives "docs".
WString Trimmed(WString text, const WString& chars)
{
    const size_t first = text.find_first_not_of(chars);
    // The text is empty or made only of the stripped characters. Past this test both searches have
    // a hit, so the length computed below cannot wrap.
    if (first == WString::npos)
        return WString();
    const size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}
} // namespace

// Changes the hooks for panels built from now on. A panel takes its own copy in its constructor,
// so those already open keep what they had.
void SetDefaultPanelSeams(const PanelSeams& seams)
{
    std::lock_guard<std::mutex> lock(DefaultSeamsLock());
    DefaultSeams() = seams;
}

// Returns a copy made under the lock, so the caller can go on using it after the lock is released.
PanelSeams GetDefaultPanelSeams()
{
    std::lock_guard<std::mutex> lock(DefaultSeamsLock());
    return DefaultSeams();
}

// Several ids may share one handler, as with the three ids for OnNewFile. The range entries pass
// the id on, and handlers such as OnViewMode turn it into an index by subtracting the first id, so
// the ids of a range must stay contiguous and in order. WM_PANEL_FOLDER_CHANGED is posted from the
// watcher's thread; through this map its handler runs on the window's own thread.
BEGIN_MESSAGE_MAP(CViewPicturesList, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_LIST_OPEN_ITEM, &CViewPicturesList::OnOpenItemMessage)
ON_MESSAGE(WM_LIST_FOCUS_CHANGED, &CViewPicturesList::OnFocusChangedMessage)
ON_MESSAGE(WM_PANEL_FILTER_DONE, &CViewPicturesList::OnFilterDone)
ON_MESSAGE(WM_PANEL_FILTER_PROGRESS, &CViewPicturesList::OnFilterProgress)
ON_MESSAGE(WM_PANEL_FOLDER_CHANGED, &CViewPicturesList::OnFolderChangedMessage)
ON_MESSAGE(WM_SAVE_PATHS_DONE, &CViewPicturesList::OnSavePathsDone)
ON_COMMAND(ID_FILE_RESULTS_SAVE_PATHS_AS, &CViewPicturesList::OnSavePaths)
ON_COMMAND(ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB, &CViewPicturesList::OnNewFolderTab)
ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB, &CViewPicturesList::OnUpdateTabsExist)
ON_COMMAND(ID_VIEW_FOLDER_TABS_RENAME_TAB, &CViewPicturesList::OnRenameTab)
ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDER_TABS_RENAME_TAB, &CViewPicturesList::OnUpdateTabsExist)
ON_COMMAND(ID_VIEW_FOLDER_TABS_CLOSE_FOCUS_TAB, &CViewPicturesList::OnCloseFocusTab)
ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDER_TABS_CLOSE_FOCUS_TAB, &CViewPicturesList::OnUpdateTabsClosable)
ON_COMMAND(ID_VIEW_FOLDER_TABS_CLOSE_ALL_TABS, &CViewPicturesList::OnCloseAllTabs)
ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDER_TABS_CLOSE_ALL_TABS, &CViewPicturesList::OnUpdateTabsClosable)
ON_COMMAND(CTopNavigationWnd::kTabStripCloseCommand, &CViewPicturesList::OnCloseFocusTab)
ON_UPDATE_COMMAND_UI(CTopNavigationWnd::kTabStripCloseCommand, &CViewPicturesList::OnUpdateTabsClosable)
ON_COMMAND(ID_NEXT_TAB, &CViewPicturesList::OnNextTab)
ON_COMMAND_RANGE(ID_VIEW_DISPLAY_INFORMATION_PICTURE,
                 ID_VIEW_DISPLAY_INFORMATION_PER_USER_QUOTAS_ON_VOLUME,
                 &CViewPicturesList::OnInfoPaneFlag)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_DISPLAY_INFORMATION_PICTURE,
                           ID_VIEW_DISPLAY_INFORMATION_PER_USER_QUOTAS_ON_VOLUME,
                           &CViewPicturesList::OnUpdateInfoPaneFlag)
ON_UPDATE_COMMAND_UI(ID_FILE_RESULTS_SAVE_PATHS_AS, &CViewPicturesList::OnUpdateSavePaths)
ON_COMMAND_RANGE(ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON, ID_VIEW_FILES_EXPLORER_VIEW_DETAILS,
                 &CViewPicturesList::OnViewMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON,
                           ID_VIEW_FILES_EXPLORER_VIEW_DETAILS,
                           &CViewPicturesList::OnUpdateViewMode)
ON_COMMAND(ID_VIEW_FILTERBAR, &CViewPicturesList::OnToggleFilterBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_FILTERBAR, &CViewPicturesList::OnUpdateToggleFilterBar)
ON_COMMAND(ID_VIEW_CLEAR_FILTER, &CViewPicturesList::OnClearFilter)
ON_UPDATE_COMMAND_UI(ID_VIEW_CLEAR_FILTER, &CViewPicturesList::OnUpdateClearFilter)
ON_COMMAND_RANGE(ID_COLUMN_FILTER_FIRST, ID_COLUMN_FILTER_LAST,
                 &CViewPicturesList::OnEditColumnFilter)
ON_COMMAND_RANGE(ID_SORT_ORDER_FIRST, ID_SORT_ORDER_LAST, &CViewPicturesList::OnSortByDisplayColumn)
ON_COMMAND(ID_UPDATE_VIEWS_COLUMNS, &CViewPicturesList::OnSaveAndRecreateColumns)
ON_COMMAND(ID_RELOAD_COLUMN_TITLES, &CViewPicturesList::OnRecreateColumns)
ON_COMMAND(ID_SAVE_VIEW_COLUMNS, &CViewPicturesList::OnSaveColumns)
ON_COMMAND(ID_SET_DATA_DISPLAY, &CViewPicturesList::OnRebindList)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CViewPicturesList::OnSelectAll)
ON_COMMAND(ID_EDIT_INVERT_SELECTION, &CViewPicturesList::OnInvertSelection)
ON_UPDATE_COMMAND_UI(ID_EDIT_INVERT_SELECTION, &CViewPicturesList::OnUpdateInvertSelection)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_STEP_INTO, &CViewPicturesList::OnOpenFocusedStepInto)
ON_COMMAND(ID_OPEN_FOCUSED_ALT, &CViewPicturesList::OnOpenFocused)
ON_COMMAND(ID_OPEN_FOCUSED, &CViewPicturesList::OnOpenFocused)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_SHOW_PROPERTIES, &CViewPicturesList::OnShowProperties)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_VIEW, &CViewPicturesList::OnViewItems)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_VIEW, &CViewPicturesList::OnUpdateViewItems)
ON_COMMAND(ID_VIEWER_TOGGLE_HEX, &CViewPicturesList::OnEditItems)
ON_COMMAND(ID_VIEW_VIEWER, &CViewPicturesList::OnOpenInViewer)
ON_COMMAND(ID_VIEW_EDITOR, &CViewPicturesList::OnOpenInEditor)
ON_COMMAND(ID_FKEY_CTRL_SHIFT_F4, &CViewPicturesList::OnOpenInHexEditor)
ON_COMMAND(ID_TOOLS_EMAILS_OPEN, &CViewPicturesList::OnOpenEmail)
ON_UPDATE_COMMAND_UI(ID_TOOLS_EMAILS_OPEN, &CViewPicturesList::OnUpdateOpenEmail)
ON_COMMAND(ID_TOOLS_TABLE_OPEN, &CViewPicturesList::OnOpenAsTable)
ON_COMMAND(ID_FKEY_SHIFT_F3, &CViewPicturesList::OnOpenAsTable)
ON_COMMAND(ID_VIEW_CONSOLE, &CViewPicturesList::OnShowConsoleHere)
ON_COMMAND(ID_TOOLS_START_EXTERNAL_CONSOLE, &CViewPicturesList::OnRunConsoleProgram)
ON_UPDATE_COMMAND_UI(ID_TOOLS_START_EXTERNAL_CONSOLE, &CViewPicturesList::OnUpdateAlwaysEnable)
ON_COMMAND(ID_TOOLS_START_EXTERNAL_EDITOR, &CViewPicturesList::OnRunEditorProgram)
ON_UPDATE_COMMAND_UI(ID_TOOLS_START_EXTERNAL_EDITOR, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_TOOLS_START_EXTERNAL_COMPARE, &CViewPicturesList::OnRunCompareProgram)
ON_UPDATE_COMMAND_UI(ID_TOOLS_START_EXTERNAL_COMPARE, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND_RANGE(ID_EXTERNAL_FIRST, ID_EXTERNAL_LAST, &CViewPicturesList::OnExternalCommand)
ON_COMMAND(ID_TOOLS_START_EXTERNAL_ADD_ITEM_INTO_EXTERNALS, &CViewPicturesList::OnAddToExternals)
ON_COMMAND_RANGE(ID_DRIVE_FIRST, ID_DRIVE_LAST, &CViewPicturesList::OnQuickDrive)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_FIND_FILE, &CViewPicturesList::OnFindStyle0)
ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, &CViewPicturesList::OnFindStyle0)
ON_COMMAND(ID_FKEY_CTRL_F7, &CViewPicturesList::OnFindStyle1)
ON_COMMAND(ID_WINDOW_HANDLE_MAXIMIZE_CHILD_WINDOW, &CViewPicturesList::OnMaximizeChild)
ON_UPDATE_COMMAND_UI(ID_WINDOW_HANDLE_MAXIMIZE_CHILD_WINDOW,
                     &CViewPicturesList::OnUpdateMaximizeChild)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DELETE, &CViewPicturesList::OnDelete)
ON_COMMAND(ID_EDIT_DELETE, &CViewPicturesList::OnDelete)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DELETE_FOCUSED, &CViewPicturesList::OnDeleteFocused)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_COPY_TO, &CViewPicturesList::OnCopyTo)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_COPY_TO, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_EDIT_COPY_TO_FOLDER, &CViewPicturesList::OnCopyTo)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_TO_FOLDER, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_MOVE_TO, &CViewPicturesList::OnMoveTo)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_MOVE_TO, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_EDIT_MOVE_TO_FOLDER, &CViewPicturesList::OnMoveTo)
ON_UPDATE_COMMAND_UI(ID_EDIT_MOVE_TO_FOLDER, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_COPY, &CViewPicturesList::OnCopyInPlace)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_COPY, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_MOVE, &CViewPicturesList::OnMoveInPlace)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_MOVE, &CViewPicturesList::OnUpdateNeedsModel)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_CREATE_ARCHIVE, &CViewPicturesList::OnCreateArchive)
ON_COMMAND(ID_FKEY_CTRL_F5, &CViewPicturesList::OnContentCopy)
ON_COMMAND(ID_EDIT_COPY, &CViewPicturesList::OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CViewPicturesList::OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CViewPicturesList::OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CViewPicturesList::OnUpdateEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CViewPicturesList::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CViewPicturesList::OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_COPY_PATH, &CViewPicturesList::OnCopyPaths)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_PATH, &CViewPicturesList::OnUpdateEditCut)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_RENAME, &CViewPicturesList::OnRename)
ON_COMMAND(ID_FILE_NEW_FILE, &CViewPicturesList::OnNewFile)
ON_COMMAND(ID_FILE_NEW_STREAM, &CViewPicturesList::OnNewFile)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW_STREAM, &CViewPicturesList::OnUpdateNewStream)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_EDIT_NEW_FILE, &CViewPicturesList::OnNewFile)
ON_COMMAND(ID_FILE_NEW_FOLDER, &CViewPicturesList::OnNewFolder)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_CHANGE_ATTRIBUTES, &CViewPicturesList::OnChangeAttributes)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewPicturesList::OnOpenArchive)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewPicturesList::OnUpdateOpenArchive)
ON_COMMAND(ID_APPLY_COLUMN_SETTINGS, &CViewPicturesList::OnApplyColumnSettings)
ON_COMMAND_RANGE(ID_SORT_KEY_FIRST, ID_SORT_KEY_LAST, &CViewPicturesList::OnSortKey)
ON_COMMAND(ID_VIEW_FILES_EXPLORER_VIEW_FORCE_IMAGECACHE_SELECTED_ITEMS_CLEANUP,
           &CViewPicturesList::OnCleanImageCache)
ON_UPDATE_COMMAND_UI(ID_VIEW_FILES_EXPLORER_VIEW_FORCE_IMAGECACHE_SELECTED_ITEMS_CLEANUP,
                     &CViewPicturesList::OnUpdateCleanImageCache)
ON_COMMAND(ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION, &CViewPicturesList::OnSetImageDimension)
ON_UPDATE_COMMAND_UI(ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION,
                     &CViewPicturesList::OnUpdateSetImageDimension)
ON_COMMAND(ID_EDIT_SELECT_GROUP, &CViewPicturesList::OnSelectGroup)
ON_COMMAND(ID_EDIT_UNSELECT_GROUP, &CViewPicturesList::OnUnselectGroup)
ON_COMMAND(ID_EDIT_SELECT_EXT_FILES_WITH_STREAMS, &CViewPicturesList::OnSelectWithStreams)
ON_COMMAND(ID_TOOLS_TABLE_ADD_ROW, &CViewPicturesList::OnSelectWithStreams)
ON_COMMAND(ID_UNSELECT_WITH_STREAMS, &CViewPicturesList::OnUnselectWithStreams)
ON_COMMAND(ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL,
           &CViewPicturesList::OnDuplicatesInOpposite)
ON_COMMAND(ID_SHOW_FILE_LIST, &CViewPicturesList::OnThumbnailLook)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_PUT_SELECTED_NAME_IN_CONSOLE,
           &CViewPicturesList::OnPutNameInConsole)
ON_COMMAND_RANGE(ID_HOT_PATH_FIRST, ID_HOT_PATH_LAST, &CViewPicturesList::OnHotPath)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS, &CViewPicturesList::OnNewIndexParams)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS,
                     &CViewPicturesList::OnUpdateNewIndexParams)
ON_COMMAND(ID_TOOLS_SEARCH_PROJECT_INDEX_START, &CViewPicturesList::OnIndexStart)
ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_PROJECT_INDEX_START, &CViewPicturesList::OnUpdateIndexStart)
ON_COMMAND(ID_VIEW_FILES_EXPLORER_VIEW_IMAGES, &CViewPicturesList::OnImagesView)
ON_COMMAND(ID_FKEY_CTRL_F10, &CViewPicturesList::OnImagesFullScreen)
END_MESSAGE_MAP()

CViewPicturesList::CViewPicturesList() : m_seams(GetDefaultPanelSeams())
{
    setObjectName(QStringLiteral("CViewPicturesList"));
    // The panel accepts focus by click and by Tab. Once OnCreate has set the focus proxy, Qt hands
    // that focus on to the list.
    setFocusPolicy(Qt::StrongFocus);
}

CViewPicturesList::~CViewPicturesList()
{
    // Nothing may reach the half-destroyed panel from here on.
    StopWatcher();
    m_folderIcon = QIcon();
    // The running filter works on m_filterJob and the atomic flags, all members of this object, so
    // it is told to stop and joined before they are destroyed.
    StopFilterThread(false);
    StopSavePaths();
    // Comes last because the two stops above still use m_hWnd to clear the window's working mark.
    ReleaseHandle();
}

// ----------------------------------------------------------------- creation

int CViewPicturesList::OnCreate(LPCREATESTRUCT lpcs)
{
    // In the MFC convention -1 reports that creation failed, and it is passed on before any child
    // window is built.
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_pShellList = new CListCtrl4Shell(this);
    // OnNotify compares the sender's id with kListId to recognise the header's filter
    // notifications, so the list must carry this id.
    m_pShellList->SetDlgCtrlID(int(kListId));
    // A provisional place; the Layout call at the end of this method sets the real one.
    m_pShellList->setGeometry(0, 24, 800, 776);
    m_pShellList->OnCreateList();
    m_pShellList->ApplyProgramOptions(CProgramOptions::GetInstance());
    setFocusProxy(m_pShellList);
    // The list starts in icon view; the setting switches it below.
    m_pShellList->SetViewMode(ListViewKind::Icon);
    // Without a usable document the list starts with no model, and OnUpdate binds one later.
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        m_pShellList->SetShellModel(model, true);
    PanelAssert(m_pShellList->GetHeader() != nullptr, u"m_pShellList->GetHeaderCtrl() != 0",
                __LINE__);
    m_pShellList->LayoutHeader(0, false);
    m_pShellList->show();
    InstallDropTarget();

    // The bar reaches the panel through the callbacks set here. Each looks up the document or the
    // panel's state when it is called, so a document attached later is found as well.
    m_pNavigationBar = new CTopNavigationWnd(this);
    m_pNavigationBar->getTabs = [this]() -> std::map<int, FolderTab>* {
        CDocSearchResults* doc = GetDocument();
        return doc ? &doc->m_mapFolderTabs : nullptr;
    };
    m_pNavigationBar->openPath = [this](const WString& path) {
        if (!path.empty())
            NavigateTo(path);
    };
    m_pNavigationBar->relayoutPanel = [this] { Layout(); };
    // Sends the command through the panel's own window, so a button of the bar takes the same
    // route through the message map as a menu item.
    m_pNavigationBar->runCommand = [this](UINT nID) { SendMessage(WM_COMMAND, nID); };
    m_pNavigationBar->updateCommand = [this](CCmdUI& cmdUI) { cmdUI.DoUpdate(this, true); };
    // The tab with the lowest key is selected, since a std::map iterates in key order.
    if (CDocSearchResults* doc = GetDocument(); doc && !doc->m_mapFolderTabs.empty())
        m_pNavigationBar->RebuildTabs(doc->m_mapFolderTabs.begin()->first);
    m_pNavigationBar->show();
    m_pInfoWnd = new CItemInfoWnd(this);
    m_pInfoWnd->relayoutParent = [this] { Layout(); };
    // The row is checked again because the listing may have changed since the pane was given its
    // item. m_strInfoPath gets the new path as well; otherwise the next focus message for this row
    // would see another text and load the pane anew.
    m_pInfoWnd->itemRenamed = [this](int row, const WString& newPath) {
        CDataDisplay4Shell* model = GetDisplayStructure();
        if (!model || row < 0 || uint32_t(row) >= model->GetItemCount())
            return;
        // The row is the place in the list as shown; GetItemIndex turns it into the index that the
        // model's item calls take.
        model->SetItemPath(model->GetItemIndex(uint32_t(row)), newPath);
        m_strInfoPath = newPath;
        m_pShellList->RedrawRow(uint32_t(row));
    };
    m_pInfoWnd->show();
    // ".." at the top of a drive opens this panel's own drive menu unless
    // the panel was given another.
    if (!m_seams.showDrivesMenu)
        m_seams.showDrivesMenu = [this] { ShowDrivesMenu(nullptr, false); };

    // The columns have to exist before the view mode is set, because ApplyViewMode saves the
    // header's columns into the model and then rebuilds them from there.
    addViewColumns();
    const CProgramOptions& options = CProgramOptions::GetInstance();
    // An empty setting stands for the details view. A name that SetViewModeByName does not know
    // changes nothing, which leaves the icon view set above.
    SetViewModeByName(options.m_strViewMode.empty() ? WString(u"Report") : options.m_strViewMode);
    // OnTimer needs these ticks to start postponed filters and to turn folder changes into a
    // refresh; without the timer a narrowing filter would stay pending.
    m_nTimerId = SetTimer(kTimerId, kTimerPeriod);
    SetFilterBarVisible(options.m_bShowFilterBar != 0);
    Layout();
    return 0;
}

void CViewPicturesList::OnDestroy()
{
    if (m_nTimerId)
    {
        KillTimer(kTimerId);
        m_nTimerId = 0;
    }
    // The widths, the filter bar and the view kind are read from the list, so this is done only
    // while its window exists.
    if (m_pShellList && m_pShellList->GetSafeHwnd())
    {
        // Column widths and order go into the document's model. What this method writes to the
        // shared options is the filter bar's state and the name of the view mode.
        saveViewColumns();
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_bShowFilterBar = m_pShellList->IsFilterBarShown() ? 1 : 0;
        // These names must match the ones SetViewModeByName reads at the next creation. Mode 2 is
        // stored as "SmallIcon", which is read back as the small icon command and becomes mode 2
        // again.
        switch (CurrentViewMode())
        {
        case 0:
            options.m_strViewMode = u"Icon";
            break;
        case 1:
            options.m_strViewMode = u"Report";
            break;
        case 2:
            options.m_strViewMode = u"SmallIcon";
            break;
        case 3:
            options.m_strViewMode = u"List";
            break;
        default:
            break;
        }
    }
    StopWatcher();
    StopSavePaths();
    CView::OnDestroy();
}

// ------------------------------------------------------------------ layout

void CViewPicturesList::Layout()
{
    // The item-information pane has no window yet and counts as 0 high.
    int top = 0;
    // Bar and note are stacked from the top, the information pane is placed from the bottom, and
    // the list gets what is left. Each height is cut to the room remaining, so a very low panel
    // gives the later parts less.
    if (m_pNavigationBar)
    {
        top = std::min(m_pNavigationBar->CalcHeight(), height());
        m_pNavigationBar->setGeometry(0, 0, width(), top);
    }
    // In Qt isHidden tells whether the label itself was hidden, whatever the state of its parents,
    // so the note gets its room even before the panel is on screen.
    if (m_pFolderNote && !m_pFolderNote->isHidden())
    {
        // heightForWidth gives -1 when a widget has no height that depends on its width; the size
        // hint serves then.
        const int wrapped = m_pFolderNote->heightForWidth(width());
        const int noteHeight =
            std::min(wrapped > 0 ? wrapped : m_pFolderNote->sizeHint().height(), height() - top);
        m_pFolderNote->setGeometry(0, top, width(), noteHeight);
        top += noteHeight;
    }
    int bottom = height();
    if (m_pInfoWnd)
    {
        const int paneHeight = std::min(m_pInfoWnd->GetPaneHeight(), std::max(0, height() - top));
        bottom = height() - paneHeight;
        m_pInfoWnd->setGeometry(0, bottom, width(), paneHeight);
    }
    // With a height of 600, a bar of 50, a note of 20 and a pane of 100, top is 70 and bottom is
    // 500, so the list gets 430. The lower bound of 0 covers a panel too low for all parts.
    if (m_pShellList)
        m_pShellList->setGeometry(0, top, width(), std::max(0, bottom - top));
    // The message lies over the list, a third of the way down. With top 70 and bottom 500 that is
    // 70 + 430 / 3 = 213.
    if (m_pListError)
        m_pListError->setGeometry(0, top + (bottom - top) / 3, width(), m_pListError->sizeHint().height());
}

// Opens the folder once more to learn why its listing is empty, and shows the system's text if
// access was refused. An empty folder that opens normally, or one that fails for another reason,
// shows no message.
void CViewPicturesList::ShowListError(const WString& folder)
{
    // Only a listing with nothing but its parent row can stand for a local
    // folder that did not open; the walk said why in the log alone.
    int error = 0;
    // A path that does not begin with '/' is not tested, and neither is a listing of two or more
    // rows. A count of 1 allows for the ".." row alone.
    if (m_pShellList && !folder.empty() && folder.front() == u'/' && GetNumberOfListItems() <= 1)
    {
        FileHandle dir(OpenFolder(NativePath(folder)));
        if (!dir.IsValid() && (errno == EACCES || errno == EPERM))
            error = errno;
    }
    // The label is hidden and kept for the next time. This also takes away the message of the
    // folder shown before.
    if (!error)
    {
        if (m_pListError)
            m_pListError->hide();
        return;
    }
    // Built on first need as a child of the panel, so Qt deletes it along with the panel. It lets
    // the mouse through, so clicks still reach the list beneath it.
    if (!m_pListError)
    {
        m_pListError = new QLabel(this);
        m_pListError->setObjectName(QStringLiteral("VrkListError"));
        m_pListError->setAlignment(Qt::AlignCenter);
        m_pListError->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_pListError->setText(QString::fromStdString(GetErrnoText(error)));
    m_pListError->show();
    // The list covers the same area, so the label has to be raised above it to be seen.
    m_pListError->raise();
    Layout();
}

void CViewPicturesList::ShowFolderNote(const WString& folder)
{
    CDocSearchResults* doc = GetDocument();
    if (!doc)
        return;
    // A reference on purpose: marking the note as shown and dropping it further down must change
    // the document's own note.
    CDocSearchResults::FolderNote& note = doc->m_folderNote;
    // The listing's paths end in ';'.
    WString listed = folder.ends_with(u';') ? folder.substr(0, folder.size() - 1) : folder;
    WString noted = note.folder;
    // Both sides lose trailing slashes before they are compared, so a listing text of "/home/a/;"
    // matches a note for "/home/a".
    TrimTrailingSlashes(listed);
    TrimTrailingSlashes(noted);
    // The test for an empty listing keeps a note without a folder from matching a panel that has
    // no folder yet.
    const bool show = !note.text.empty() && !listed.empty() && listed == noted;
    // Updates of the listing before the noted folder's leave the note
    // waiting; once it was shown, another folder ends it.
    if (!show && note.shown && !listed.empty())
        note = CDocSearchResults::FolderNote();
    if (show)
        note.shown = true;
    if (show && !m_pFolderNote)
    {
        m_pFolderNote = new QLabel(this);
        m_pFolderNote->setObjectName(QStringLiteral("VrkFolderNote"));
        m_pFolderNote->setWordWrap(true);
        m_pFolderNote->setMargin(4);
        m_pFolderNote->setAutoFillBackground(true);
        m_pFolderNote->setBackgroundRole(QPalette::ToolTipBase);
        m_pFolderNote->setForegroundRole(QPalette::ToolTipText);
    }
    // A newly built label counts as hidden in Qt, so the first showing passes this test. If the
    // visibility is already as wanted, no new layout is needed.
    if (!m_pFolderNote || show == !m_pFolderNote->isHidden())
        return;
    if (show)
        m_pFolderNote->setText(QString::fromStdU16String(note.text));
    m_pFolderNote->setVisible(show);
    Layout();
}

// ------------------------------------------------------ item information

int CViewPicturesList::GetInfoWndHeight()
{
    return m_pInfoWnd ? m_pInfoWnd->GetPaneHeight() : 0;
}

void CViewPicturesList::SetInfoPaneHeight(int height)
{
    if (!m_pInfoWnd)
        return;
    m_pInfoWnd->SetPaneHeight(height);
    Layout();
}

// The result is empty when there is no pane, so check its size before reading a flag by index.
std::vector<bool> CViewPicturesList::GetInfoWndVisibility()
{
    return m_pInfoWnd ? m_pInfoWnd->GetVisibility() : std::vector<bool>();
}

void CViewPicturesList::SetInfoWndFlag(size_t flag, bool on)
{
    if (m_pInfoWnd)
        m_pInfoWnd->SetVisible(int(flag), on);
}

namespace
{
// The menu's items in the order of the pane's flags.
int InfoPaneFlagOf(UINT id)
{
    switch (id)
    {
    case ID_VIEW_DISPLAY_INFORMATION_PICTURE: return 0;
    case ID_VIEW_DISPLAY_INFORMATION_NAME: return 1;
    case ID_VIEW_DISPLAY_INFORMATION_TYPE: return 2;
    case ID_VIEW_DISPLAY_INFORMATION_PER_USER_QUOTAS_ON_VOLUME: return 3;
    case ID_VIEW_DISPLAY_INFORMATION_TOTAL_SIZE_OF_VOLUME: return 4;
    case ID_VIEW_DISPLAY_INFORMATION_FREE_SPACE_ON_VOLUME: return 5;
    // The command range may hold ids that have no flag. Both handlers below test for the negative
    // value before they use the result as an index.
    default: return -1;
    }
}
}  // namespace

void CViewPicturesList::OnInfoPaneFlag(UINT nID)
{
    const int flag = InfoPaneFlagOf(nID);
    if (!m_pInfoWnd || flag < 0)
        return;
    // GetVisibility is read at the same index that is written, so choosing the item switches the
    // flag over. The Refresh that follows makes the pane take up the new state.
    m_pInfoWnd->SetVisible(flag, !m_pInfoWnd->GetVisibility()[size_t(flag)]);
    m_pInfoWnd->Refresh();
}

void CViewPicturesList::OnUpdateInfoPaneFlag(CCmdUI* pCmdUI)
{
    const int flag = InfoPaneFlagOf(pCmdUI->m_nID);
    pCmdUI->Enable(m_pInfoWnd != nullptr && flag >= 0);
    if (m_pInfoWnd && flag >= 0)
        pCmdUI->SetCheck(m_pInfoWnd->GetVisibility()[size_t(flag)] ? 1 : 0);
}

// ------------------------------------------------------------ folder tabs

void CViewPicturesList::OnNewFolderTab()
{
    if (m_pNavigationBar)
        m_pNavigationBar->NewTab();
}

void CViewPicturesList::OnRenameTab()
{
    if (m_pNavigationBar)
        m_pNavigationBar->RenameTab();
}

void CViewPicturesList::OnCloseFocusTab()
{
    // The only tab stays: closing it would leave the panel without one.
    if (m_pNavigationBar && m_pNavigationBar->Strip().Count() > 1)
        m_pNavigationBar->CloseCurrentTab();
}

void CViewPicturesList::OnCloseAllTabs()
{
    if (m_pNavigationBar)
        m_pNavigationBar->CloseAllTabs();
}

void CViewPicturesList::OnNextTab()
{
    if (m_pNavigationBar)
        m_pNavigationBar->NextTab();
}

void CViewPicturesList::OnUpdateTabsExist(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pNavigationBar != nullptr);
}

// Uses the same count as OnCloseFocusTab, so with a single tab the close commands appear disabled
// instead of doing nothing.
void CViewPicturesList::OnUpdateTabsClosable(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pNavigationBar && m_pNavigationBar->Strip().Count() > 1);
}

void CViewPicturesList::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    Layout();
}

// Focus that arrives at the panel itself is passed to the list, where the keys are handled.
void CViewPicturesList::focusInEvent(QFocusEvent* e)
{
    CView::focusInEvent(e);
    if (m_pShellList)
        m_pShellList->ActivateList();
}

// --------------------------------------------------------------- documents

CDocSearchResults* CViewPicturesList::GetDocument() const
{
    // The result is null both without a document and when the panel's document is a
    // CDocSearchResults2In1, so callers have to test it. Any other document type is reported as an
    // error.
    CDocument* doc = CView::GetDocument();
    if (!doc)
        return nullptr;
    if (auto* results = dynamic_cast<CDocSearchResults*>(doc))
        return results;
    PanelAssert(dynamic_cast<CDocSearchResults2In1*>(doc) != nullptr, u"bRes", __LINE__);
    return nullptr;
}

// Looks the model up anew on each call and does not keep it, so a document that exchanges its
// model is followed at once. It is null whenever GetDocument is.
CDataDisplay4Shell* CViewPicturesList::GetDisplayStructure() const
{
    CDocSearchResults* doc = GetDocument();
    return doc ? doc->GetDisplayStructure() : nullptr;
}

// Gives the search path text as the result structure holds it. Such text can end in ';', which
// callers comparing folders have to allow for, as ShowFolderNote does.
WString CViewPicturesList::CurrentFolder() const
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !model->GetResultStructure())
        return WString();
    return model->GetResultStructure()->GetSearchPaths();
}

// Milliseconds from a steady clock, so setting the system's time does not upset the quiet period
// in OnTimer. The starting point is arbitrary: only differences between two calls mean anything.
uint64_t CViewPicturesList::Now() const
{
    if (m_seams.clock)
        return m_seams.clock();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Does nothing while there is no main window. The notification lives on this stack, which is long
// enough because SendMessage returns only after the receiver has handled it.
void CViewPicturesList::SendToMain(UINT code, const WString& text)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, code, text);
    ::SendMessage(main, nm);
}

// The variant for a number. Callers write WPARAM(1) or WPARAM(0) to make clear that they want this
// one and not the text variant.
void CViewPicturesList::SendToMain(UINT code, WPARAM value)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, code, value);
    ::SendMessage(main, nm);
}

// --------------------------------------------------------------- navigation

void CViewPicturesList::NavigateTo(const WString& path)
{
    // The filter texts belong to the listing being left and are cleared first, so that the new
    // folder is not listed through them.
    if (m_pShellList && m_pShellList->GetHeader())
        m_pShellList->GetHeader()->ClearAllFilters();
    // Going to a folder ends the recursive listing, whichever way the new path was chosen.
    CDocSearchResults* doc = GetDocument();
    if (doc && doc->m_bRecursive)
        doc->m_bRecursive = false;
    // The main window relists the active panel of the active window: the
    // panel whose own bar or tab asked must be that one, or the other
    // panel (or window) would go to the folder instead.
    if (CFrameWnd* frame = GetParentFrame())
    {
        // Both casts must succeed before a child window is activated: the top frame has to be an
        // MDI main window and the panel's own frame one of its children. In another kind of window
        // just the active view is set.
        auto* main = dynamic_cast<CMDIFrameWnd*>(frame->GetTopLevelFrame());
        auto* child = dynamic_cast<CMDIChildWnd*>(frame);
        if (main && child && main->MDIGetActive() != child)
            main->MDIActivate(child);
        if (frame->GetActiveView() != this)
            frame->SetActiveView(this);
    }
    // The order matters. The first notification goes out while the document still holds the old
    // paths, the second once m_vecPaths holds the new path alone. Both are sent and not posted, so
    // their receivers see exactly these states.
    SendToMain(NM_PANEL_PATH_CHANGING, path);
    if (doc)
    {
        doc->m_vecPaths.clear();
        doc->m_vecPaths.push_back(path);
    }
    SendToMain(NM_PANEL_PATH_CHANGED, WPARAM(1));
}

namespace
{
// The drive menu's FTP item: the address dialog over the kept addresses.
// The password typed stays in this process's memory, where the listing
// finds it; the path and the settings never hold it.
std::optional<WString> AskFtpAddressToOpen(QWidget* parent)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    CEnterFTPAddress dialog(parent);
    // The dialog works on a copy of the kept addresses, so cancelling it leaves the options as
    // they were.
    for (const FtpAddress& kept : options.m_vecFtps)
        dialog.GetHistory().push_back(
            {kept.m_strAddress, kept.m_strUser, kept.m_strPassword, kept.m_bActiveMode});
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    // After OK the dialog's history replaces the whole kept list. Entries the user removed there
    // are therefore gone here as well.
    options.m_vecFtps.clear();
    for (const FtpLoginInfo& entry : dialog.GetHistory())
        options.m_vecFtps.push_back(
            {entry.m_strAddress, entry.m_strUser, entry.m_strPassword, entry.m_bActiveMode});
    const FtpLoginInfo login = dialog.GetFtpAddress();
    FtpServerKey key;
    WString serverPath;
    // The password is remembered only if one was typed and the address can be split into a server
    // key; the key is then completed with user and password.
    if (!login.m_strPassword.empty() && FtpKeyFromAddress(login.m_strAddress, key, serverPath))
    {
        key.user = login.m_strUser;
        key.password = login.m_strPassword;
        RememberFtpPassword(key);
    }
    return login.ApplyToUrl(false, false, false);
}
} // namespace

// Works in two steps: TrackDrivesMenu shows the menu and returns the choice, then
// ResolveDriveMenuChoice turns that choice into a path. An empty path means there is nowhere to
// go, and the panel stays where it is.
void CViewPicturesList::ShowDrivesMenu(CViewPicturesList* focused, bool noPreselect)
{
    DrivesMenuOptions options;
    options.networkIndex = -1;
    options.ftpIndex = -1;
    options.noPreselect = noPreselect;
    options.listDrives = m_seams.listDrives;
    options.run = m_seams.runDrivesMenu;
    DriveMenuAnswer answer;
    answer.chosen = TrackDrivesMenu(this, m_nDrivesMenuMarker, CurrentFolder(), answer.roots, options);
    // The two indexes are read back only after the menu has run, because TrackDrivesMenu takes the
    // options and may fill them in.
    answer.networkIndex = options.networkIndex;
    answer.ftpIndex = options.ftpIndex;

    DriveMenuContext context;
    // The panel passed as focused supplies the remembered folders for each drive; without one, or
    // when it is this very panel, its own are used. The other panel's focused item is handed over
    // only when there really is another panel.
    CViewPicturesList* source = focused && focused != this ? focused : this;
    if (source != this)
        context.otherPanelItemPath = source->GetFocusedItemPath();
    // Borrowed, not copied: the context points into the source panel's map and must not outlive
    // this call.
    context.lastFolders = &source->m_mapDriveFolders;
    // stat follows links, so a link counts as existing only when its target does.
    context.pathExists = [](const WString& path) {
        struct stat st = {};
        return ::stat(WideToUtf8(path).c_str(), &st) == 0;
    };
    context.askFtpAddress = m_seams.askFtpAddress
                                ? m_seams.askFtpAddress
                                : std::function<std::optional<WString>()>(
                                      [this] { return AskFtpAddressToOpen(this); });
    const WString path = ResolveDriveMenuChoice(answer, context);
    if (!path.empty())
        NavigateTo(path);
}

// Keeps one folder for each drive; a later visit to the same drive replaces the earlier one.
// ShowDrivesMenu hands this map to the code that resolves the choice.
void CViewPicturesList::RememberDriveFolder(const WString& path)
{
    m_mapDriveFolders[GetDriveOfPath(path)] = path;
}

// Works in stages: the row gives path and attributes, ".." is replaced by the parent of the
// listing, a link takes its target's attributes, and then one action is chosen and carried out. A
// row outside the list leaves the path empty, which ends in no action. Keep the order, because
// later stages rely on path, target and attributes as the earlier ones left them.
void CViewPicturesList::OpenItem(int32_t row, LPARAM flags)
{
    const BYTE held = GetHeldModifiers();
    const bool ctrl = (held & FCONTROL) != 0;
    // The flag lets a caller ask for the Shift behaviour although the key is not held.
    const bool shift = (held & FSHIFT) != 0 || (flags & kOpenAsShift) != 0;

    WString path;
    DWORD attributes = 0;
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (model && row >= 0 && uint32_t(row) < model->GetItemCount())
    {
        const uint32_t index = model->GetItemIndex(uint32_t(row));
        path = model->GetItemPath(index);
        attributes = model->GetItemAttributes(index);
    }
    WString target = path;
    // Shift without Ctrl asks for the file's stream list, which is written as the path with ':'
    // after it: "/a/b.txt" becomes "/a/b.txt:". The row ".." is left out because its target is
    // worked out below.
    if (path != u".." && shift && !ctrl)
        target = path + u":";

    bool driveMenu = false;
    if (path == u".." && model && model->GetResultStructure())
    {
        WString r = model->GetResultStructure()->GetSearchPaths();
        // A stream list is the file's path and ':'; a real item of that
        // full name (a folder "x:") is no stream list.
        bool streamList = false;
        if (r.size() > 2 && r.back() == u':' && !PathFileExistsLong(r))
        {
            // For "/a/b.txt:" the rest works on "/a/b.txt", and the flag remembers that going up
            // means the folder that holds this file.
            r.pop_back();
            streamList = true;
        }
        if (IsPathInsideFile(r) || IsUrlPath(r) || IsFolder(r))
        {
            // A stream list goes up to the folder of its file. Other folders, addresses and places
            // inside a file go up by one level.
            path = streamList ? GetPathFolder(r) : GetParentFolderPath(r);
            attributes = FILE_ATTRIBUTE_DIRECTORY;
        }
        else if (const size_t colon = r.rfind(u':');
                 colon != WString::npos &&
                 (r.rfind(u'/') == WString::npos || r.rfind(u'/') < colon))
        {
            // The colon comes after the last slash, so the text before it names a file:
            // "/a/b.txt:s" goes up to "/a/b.txt".
            path = r.substr(0, colon);
            // Zero means not yet known and sends the path through the lookup of attributes further
            // down.
            attributes = 0;
        }
        else
        {
            path = GetPathFolder(r);
            attributes = FILE_ATTRIBUTE_DIRECTORY;
        }
        // The place being left is kept whole. OnUpdate cuts the new folder off its front and
        // focuses the item with the remaining name.
        m_strSelectAfter = r;
        // Compared without trailing slashes, the listing and its parent are equal only at the top,
        // where there is nothing above. Going up there opens the drive menu instead of listing the
        // same folder again.
        WString left = r;
        WString right = path;
        TrimTrailingSlashes(left);
        TrimTrailingSlashes(right);
        if (left == right)
            driveMenu = true;
        target = path;
    }

    if (attributes == 0 && !path.empty())
    {
        WIN32_FIND_DATAW data;
        // If the lookup fails, the attributes stay 0 and the path is treated below like an
        // ordinary file.
        if (GetFindData(path, data))
            attributes = data.dwFileAttributes;
    }

    // A link opens as what it names: a folder is gone into (walks never
    // follow links; going into one is the user's choice), a file is opened.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !(attributes & FILE_ATTRIBUTE_STREAM_ITEM) &&
        !IsPathInsideFile(path))
        attributes = GetLinkTargetAttributes(path);

    enum class Action
    {
        None,
        Navigate,
        ShellOpen,
    };
    // The tests below run from special to general, and the first match decides. A stream row has
    // to be recognised before the test for a path inside a file, which it would pass too.
    Action action = Action::None;
    // For a file, Shift goes into it as a listing, and without Shift it is opened by a program.
    const auto navigateOrOpen = [&] { return shift ? Action::Navigate : Action::ShellOpen; };
    // Nothing, or a link to nothing, opens nothing.
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES)
        action = Action::None;
    // A stream row's path is the file's path, '/' and the stream's name,
    // which reads like an item inside the file: the stream bit decides.
    else if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        target = path;
        // Turns the last slash into the colon that a stream's full name has: "/a/b.txt/s" becomes
        // "/a/b.txt:s". Starting again from path also drops the ':' that Shift may have added to
        // the target.
        if (const size_t slash = target.rfind(u'/'); slash != WString::npos)
            target[slash] = u':';
        action = navigateOrOpen();
    }
    else if (IsPathInsideFile(path))
        action = Action::Navigate;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        action = (PathExists(path) || IsNetworkPath(path) || IsUrlPath(path)) ? Action::Navigate
                                                                              : Action::None;
    else if (PathIsExe(path) && !shift)
        action = Action::ShellOpen;
    else if (flags & kOpenNoArchive)
        action = navigateOrOpen();
    else
    {
        // An answer of 0 means the file can be entered as an archive, -1 means nothing is to
        // happen, and any other value treats it as an ordinary file. Without the hook the value 1
        // takes the ordinary way.
        const int archive = m_seams.tryOpenArchive ? m_seams.tryOpenArchive(path) : 1;
        if (archive == 0)
            action = Action::Navigate;
        else if (archive == -1)
            action = Action::None;
        else
            action = navigateOrOpen();
    }

    // A filter may be rewriting the rows at this moment, so nothing is opened until its thread has
    // been collected.
    if (m_pFilterThread)
        action = Action::None;
    // Step into turns opening by a program into going into the item. Otherwise Ctrl and Shift
    // together do the reverse: a folder that would be listed goes to ShellOpen. Ctrl also kept the
    // ':' off the target above, so the plain path is passed on.
    if (action == Action::ShellOpen && (flags & kOpenStepInto))
        action = Action::Navigate;
    else if (ctrl && shift && action != Action::None)
        action = Action::ShellOpen;

    switch (action)
    {
    case Action::Navigate:
        if (driveMenu)
        {
            if (m_seams.showDrivesMenu)
                m_seams.showDrivesMenu();
            else if (const HWND main = GetMainWindowHandle())
                ::SendMessage(main, WM_COMMAND, ID_LIST_BACKGROUND_MENU, 0);
        }
        else
        {
            // m_strSelectAfter is kept in this case only, because a new listing will follow and
            // OnUpdate can then focus the folder that was left. The other two cases clear it, or a
            // later listing might move the focus.
            NavigateTo(target);
            RememberDriveFolder(target);
        }
        break;
    case Action::ShellOpen:
        m_strSelectAfter.clear();
        ShellOpen(target);
        break;
    case Action::None:
        m_strSelectAfter.clear();
        break;
    }
}

// Tries one way after another and stops at the first that works. A program is started after a
// question, another file goes to the desktop's default program; if that fails, the editor from the
// options is tried, and at the end a message is shown. A program that could not be started also
// goes on to the editor, but a No to the question ends everything.
void CViewPicturesList::ShellOpen(const WString& target)
{
    const WString folder = GetPathFolder(target);
    if (PathIsExe(target))
    {
        // A program never starts on Enter alone: its name may say anything
        // (invoice.pdf), and on vfat, exFAT and CIFS every file may be
        // executed. No is the default.
        if (AfxMessageBox(u"Run the program '" + target + u"'?",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        // A program runs in its own folder, with no arguments and no shell.
        if (m_seams.launcher.startProgram && m_seams.launcher.startProgram(target, {}, folder))
            return;
    }
    else if (m_seams.launcher.openWithDefault && m_seams.launcher.openWithDefault(target))
        return;
    // The fallback program gets the target as its one argument, never as a
    // text a name could split or extend.
    const WString editor = CProgramOptions::GetInstance().m_strEditProgramPath;
    if (!editor.empty() && m_seams.launcher.startProgram &&
        m_seams.launcher.startProgram(editor, {target}, folder))
        return;
    // Nothing opened it: the user hears so, not only a line on stderr.
    AfxMessageBox(u"No program could open '" + target +
                      u"'. Choose a program for its type in the desktop's settings or set the "
                      u"editor program in the options.",
                  MB_OK | MB_ICONERROR);
}

// Sends the same message that OnOpenItemMessage receives for a row, so a command and the list
// share one way into OpenItem. Nothing is sent when no row has the focus.
void CViewPicturesList::OpenFocused(bool stepInto)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList)
        return;
    const int32_t focused = m_pShellList->GetFocusedItem();
    if (focused >= 0 && uint32_t(focused) < model->GetItemCount())
        SendMessage(WM_LIST_OPEN_ITEM, WPARAM(focused), stepInto ? kOpenStepInto : 0);
}

LRESULT CViewPicturesList::OnOpenItemMessage(WPARAM wParam, LPARAM lParam)
{
    OpenItem(int32_t(wParam), lParam);
    return 0;
}

// ------------------------------------------------------------------ updates

void CViewPicturesList::OnUpdate(CView*, LPARAM, CObject*)
{
    CDocSearchResults* doc = GetDocument();
    if (!doc || !m_pShellList)
        return;
    CDataDisplay4Shell* model = doc->GetDisplayStructure();
    // The model is bound before anything else, since the steps below read the focused row, the
    // columns and the filters through it.
    m_pShellList->SetShellModel(model, doc->m_bResetPosition != 0);
    WString title;
    // Fills the title with the listing's folder. The main window is told of it only if this list
    // has the focus, so that refreshing a panel in the background does not announce that panel's
    // folder.
    UpdateTitle(title, m_pShellList->HasListFocus());
    ShowListError(title);
    ShowFolderNote(title);
    updateViewColumnsFilter();
    m_pShellList->SizeHeaderFilters();

    // After going up, the folder the user came from gets the focus.
    WString shown = title;
    // The root "/" is left alone, as trimming could empty it.
    if (shown.size() > 1)
        TrimTrailingSlashes(shown);
    if (!shown.empty() && m_strSelectAfter.size() > shown.size() &&
        m_strSelectAfter.compare(0, shown.size(), shown) == 0)
    {
        // If "/home/a/docs" was left and "/home/a" is shown, the rest is "/docs" and the name to
        // focus is "docs".
        const WString name = Trimmed(Trimmed(m_strSelectAfter.substr(shown.size()), u" "), u"/");
        m_pShellList->FocusItemByName(name);
        m_pShellList->EnsureFocusedItemVisible(false);
        // Used once: a later refresh of the same folder must not pull the focus back to this item.
        m_strSelectAfter.clear();
    }
    else if (doc->m_bResetPosition)
        m_pShellList->ResetSelectionToTop();
    // The item pane follows the listing shown: a new folder whose focus
    // lands on the row the old one had focused (the parent row, say) tells
    // no focus change, and the pane went on naming the folder before.
    OnFocusChangedMessage(WPARAM(m_pShellList->GetFocusedItem()), 0);
    // The status line's counts follow the listing shown, not the one the
    // last click or key saw.
    if (IsStatusPanel())
        m_pShellList->OnSelectionChanged();

    // The watcher is built with the first listing, not with the window. If it cannot start,
    // m_pWatcher stays null and the next update tries again.
    if (!m_pWatcher)
    {
        // Read by the watcher's thread: set once, before it starts.
        m_hWatcherTarget = m_hWnd;
        auto watcher = std::make_unique<CVRDirWatcher>();
        if (!watcher->Start())
            return;
        m_pWatcher = std::move(watcher);
    }
    m_nChangeCount = 0;
    // Silenced while it changes folders, so OnFolderChange posts nothing for the folder being
    // left. The count is zeroed for the same reason: changes of the old folder must not refresh
    // the new one.
    SuspendWatcher();
    WString folder = title;
    if (!folder.empty() && folder.back() == u':')
        folder += u'/';
    // A listing that is no folder here (a stream list, an address) keeps
    // the watcher quiet rather than watching the folder shown before.
    m_bWatchValid = m_pWatcher->WatchFolder(this, folder);
    // Switches the reports on again only if WatchFolder accepted the folder; otherwise the watcher
    // stays silent until the next listing.
    ResumeWatcher();
    m_nChangeCount = 0;
}

// True if this panel is the active view of its frame and that frame is the active child window. A
// frame that has no active view yet counts in the panel's favour, and so does a frame outside an
// MDI main window.
bool CViewPicturesList::IsStatusPanel() const
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return false;
    if (const CView* active = frame->GetActiveView(); active && active != this)
        return false;
    auto* main = dynamic_cast<CMDIFrameWnd*>(frame->GetTopLevelFrame());
    return !main || main == frame || main->MDIGetActive() == frame;
}

// Fills path with the listing's folder and carries it to the window icon, the navigation bar and,
// with notify set, the document's title and the main window. If there is no model, path keeps the
// value the caller gave it.
void CViewPicturesList::UpdateTitle(WString& path, bool notify)
{
    if (GetParent())
    {
        // Emptied first, so that a folder whose icon cannot be found does not keep showing the
        // previous folder's.
        m_folderIcon = QIcon();
        CDataDisplay4Shell* model = GetDisplayStructure();
        if (model && model->GetResultStructure())
            path = model->GetResultStructure()->GetSearchPaths();
        WString trimmed = path;
        if (trimmed.size() > 1)
            TrimTrailingSlashes(trimmed);
        ShellImageExtractor extractor;
        if (!trimmed.empty() && extractor.ExtractSmallIcon(trimmed, false))
        {
            const ItemIcon& icon = extractor.m_smallIcon;
            // The theme may lack the exact icon; Qt then uses the second one, the generic icon.
            m_folderIcon = QIcon::fromTheme(icon.strName, QIcon::fromTheme(icon.strGeneric));
        }
        CDocSearchResults* doc = GetDocument();
        CWnd* frame = GetParent();
        // A document owned by another one has its panel one window deeper, so the icon has to go
        // to the window one level further up.
        if (doc && doc->m_pOwnerDocument && frame && frame->GetParent())
            frame = frame->GetParent();
        if (frame && frame->GetWidget())
            frame->GetWidget()->setWindowIcon(m_folderIcon);
    }
    // With an empty path the bar and the current tab keep the folder they had, so an update
    // without a listing does not wipe a tab.
    if (m_pNavigationBar && !path.empty())
    {
        m_pNavigationBar->SetCrumbPath(path);
        m_pNavigationBar->SetCurrentTabPath(path);
        Layout();
    }
    CDocSearchResults* doc = GetDocument();
    if (notify && doc)
    {
        // Normalised in a copy, because path goes back to the caller, which still uses it to find
        // the focus and to set the watcher.
        WString text = path;
        NormalizeFolderList(text);
        doc->SetTitle(text);
        if (!text.empty())
            SendToMain(NM_PANEL_SHOWS_FOLDER, text);
    }
}

void CViewPicturesList::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate)
    {
        WString title;
        // Announces this panel's folder again even though the listing has not changed, so the main
        // window follows the panel that has become active.
        UpdateTitle(title, true);
        if (m_pShellList)
            m_pShellList->ActivateList();
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

LRESULT CViewPicturesList::OnFocusChangedMessage(WPARAM wParam, LPARAM)
{
    // The cast turns a WPARAM made from -1, no focused row, back into -1, which the range test
    // then rejects.
    const int32_t row = int32_t(wParam);
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || row < 0 || model->GetItemCount() <= uint32_t(row))
        return 0;
    const WString text = RowPath(row, true);
    // Row and path together identify what the pane shows. If neither has changed the pane is not
    // loaded again, which matters because OnUpdate calls this after every listing.
    if (!text.empty() && (row != m_nInfoRow || text != m_strInfoPath))
    {
        m_nInfoRow = row;
        m_strInfoPath = text;
        if (m_pInfoWnd)
            m_pInfoWnd->SetItem(text, row);
    }
    return 0;
}

// ----------------------------------------------------------------- protocol

WString CViewPicturesList::RowPath(int32_t row, bool parentAsFolder) const
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || row < 0 || uint32_t(row) >= model->GetItemCount())
        return WString();
    WString path = model->GetItemPath(model->GetItemIndex(uint32_t(row)));
    // For the ".." row the listing's own folder can be given instead, which is what the
    // information pane and outside callers get. GetFocusedItemPath asks for the row as it stands
    // and can therefore return "..".
    if (path == u".." && parentAsFolder && model->GetResultStructure())
        path = model->GetResultStructure()->GetSearchPaths();
    return path;
}

CDataDisplay4Base* CViewPicturesList::GetPanelDisplayStructure()
{
    return GetDisplayStructure();
}

uint32_t CViewPicturesList::GetNumberOfListItems()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    return model ? model->GetItemCount() : 0;
}

WString CViewPicturesList::GetItemPathWithNumber(int32_t row)
{
    return RowPath(row, true);
}

int32_t CViewPicturesList::GetFocusedItemNumber()
{
    return m_pShellList ? m_pShellList->GetFocusedItem() : -1;
}

void CViewPicturesList::SetFocusedItemNumber(int32_t row)
{
    if (!m_pShellList)
        return;
    // The old value is put back at the end instead of a plain false, so the call also works inside
    // a stretch that has already suppressed the notifications.
    const bool suppressed = m_pShellList->m_bSuppressHeaderNotify;
    m_pShellList->m_bSuppressHeaderNotify = true;
    m_pShellList->SetFocusedItem(row);
    m_pShellList->EnsureFocusedItemVisible(false);
    m_pShellList->UpdateVisibleRange();
    m_pShellList->m_bSuppressHeaderNotify = suppressed;
}

WString CViewPicturesList::GetFocusedItemPath()
{
    return RowPath(GetFocusedItemNumber(), false);
}

// Other windows question and steer the panel through these notifications. An answered code writes
// its result and ends here; codes not known to the switch may still be filter messages of the
// header and then go on to the base class.
bool CViewPicturesList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // This code comes in wParam itself, so it is tested before lParam is taken for a notification
    // header.
    if (wParam == LVN_BEGINDRAG)
    {
        OnBeginDrag();
        return true;
    }
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return CView::OnNotify(wParam, lParam, pResult);
    // While the panel writes its filters into the header, every
    // notification is its own echo.
    if (m_bUpdatingFilters)
        return true;
    LRESULT answer = 0;
    bool answered = true;
    switch (header->code)
    {
    case NM_PANEL_GET_DISPLAY_STRUCTURE:
        // The number is the address of a CDataDisplay4Base, so a receiver must cast it back to
        // exactly that type before going to a derived one.
        answer = LRESULT(GetPanelDisplayStructure());
        break;
    case NM_PANEL_SAVE_COLUMNS:
        saveViewColumns();
        break;
    case NM_PANEL_GET_ITEM_COUNT:
        answer = LRESULT(GetNumberOfListItems());
        break;
    case NM_PANEL_GET_ITEM_PATH:
        // The sender passes the address of its own string, which is filled in place. For this code
        // idFrom carries the row number and not the id of a control.
        if (WString** out = GetNotifyPayload<WString*>(header); out && *out)
            **out = GetItemPathWithNumber(int32_t(header->idFrom));
        break;
    case NM_PANEL_GET_FOCUSED_ITEM:
        answer = LRESULT(GetFocusedItemNumber());
        break;
    case NM_PANEL_SET_FOCUSED_ITEM:
        SetFocusedItemNumber(int32_t(header->idFrom));
        break;
    case NM_PANEL_GET_FOCUSED_PATH:
        if (WString** out = GetNotifyPayload<WString*>(header); out && *out)
            **out = GetFocusedItemPath();
        break;
    case NM_PANEL_OPEN_PATH:
        // The message result stays as the sender set it.
        if (const WString* text = GetNotifyPayload<WString>(header))
            NavigateTo(*text);
        return true;
    case NM_PANEL_GET_DOCUMENT:
        answer = LRESULT(GetDocument());
        break;
    case NM_PANEL_TABS_CHANGED:
        // The document's tabs were replaced (a window put back at start):
        // the strip follows them with the tab of the key selected, so the
        // folder listed next is that tab's and no other's.
        if (m_pNavigationBar)
            m_pNavigationBar->RebuildTabs(int(wParam));
        Layout();
        return true;
    default:
        answered = false;
        break;
    }
    if (answered)
    {
        if (pResult)
            *pResult = answer;
        return true;
    }
    // From here on idFrom is the sending control's id again. The base class gets the notification
    // even after the panel has acted on it.
    if (header->idFrom == kListId && header->code == HDN_FILTERCHANGE)
        OnFilterChange();
    else if (header->idFrom == kListId && header->code == HDN_FILTERBTNCLICK)
    {
        // If the payload is absent, -1 is passed on as the header item.
        const int* item = GetNotifyPayload<int>(header);
        OnFilterButton(item ? *item : -1);
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

// The translation applies to carrying out and updating commands, not to a query for the handler,
// which comes with pHandlerInfo. Both kinds must be translated alike, or a command's enabled state
// would belong to a different key than the one that runs.
bool CViewPicturesList::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                 AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The function keys arrive plain and take the modifiers held.
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && !pHandlerInfo &&
        (nCode == CN_UPDATE_COMMAND_UI || !pExtra))
        nID = TranslateFKeyCommand(nID);
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ------------------------------------------------------------------ filters

void CViewPicturesList::OnFilterChange()
{
    if (!m_pShellList)
        return;
    // The steps below can wait for a thread to end. Qt stacks override cursors, so any way out
    // added between here and the restore at the end must restore the cursor too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A save reads the rows a filter would rewrite: it ends first.
    EndSavePaths(false);
    FilterMap filters;
    m_pShellList->GetFilterTexts(filters);
    CDataDisplay4Shell* model = GetDisplayStructure();
    IPanelColumnFilter* filter = m_seams.columnFilter.get();
    if (model && filter)
    {
        bool narrow = false;
        int32_t changed = -1;
        if (filter->IsFilterChanged(model, filters, narrow, changed))
        {
            // The run in progress filters by the old texts, so it is stopped and joined before the
            // new texts reach the model.
            StopFilterThread(false);
            if (narrow)
            {
                // A narrowing change is only noted, and the next timer tick starts it. While the
                // user goes on typing, each further change overwrites the noted one, so a thread
                // is not started for every letter.
                m_mapPendingFilter = filters;
                m_bPendingNarrow = narrow;
                m_nPendingChangedColumn = changed;
                m_bFilterPending = true;
            }
            else if (filter->SetFilter(model, filters))
            {
                // SetFilter answered that the rows need a pass by the thread. The job's inputs
                // must be filled before StartFilterThread, which completes the remaining fields.
                m_filterJob.pDataDisplay = model;
                m_filterJob.bNarrow = false;
                m_filterJob.nChangedColumn = changed;
                StartFilterThread();
            }
            else
            {
                // There is nothing for a thread to do. An older pending filter is dropped too,
                // because the timer would otherwise still apply its texts over these.
                m_bFilterPending = false;
                FilterDone();
            }
        }
    }
    update();
    QApplication::restoreOverrideCursor();
}

void CViewPicturesList::OnFilterButton(int headerItem)
{
    if (m_pShellList)
        EditHeaderFilter(m_pShellList->GetHeader(), headerItem, this);
}

// The caller must already have set the model, the narrowing flag and the changed column in
// m_filterJob. If a thread is still running it is returned and no second one starts, so stop or
// collect the old one first.
std::thread* CViewPicturesList::StartFilterThread()
{
    if (m_pFilterThread || !m_seams.columnFilter)
        return m_pFilterThread;
    // m_bFilterEvents stays set from the start of a run until StopFilterThread or FilterDone has
    // wound it up, so finding it set here means that an earlier run was not closed properly.
    PanelAssert(!m_bFilterEvents, u"m_hEventIsDead == 0", __LINE__);
    // Both flags are reset before the thread starts; a done mark left from the last run would make
    // the timer collect the new one too early.
    m_bFilterDone = false;
    m_bFilterStop = false;
    m_bFilterEvents = true;
    m_filterJob.pProgress = &IndexProgressMonitor::GetInstance();
    m_filterJob.nReserved0 = 0;
    // The thread and the list have to lock the same mutex to keep off each other's rows. The
    // panel's own mutex stands in only when there is no list.
    m_filterJob.pListLock = m_pShellList ? &m_pShellList->GetListMutex() : &m_listLock;
    m_filterJob.pDone = &m_bFilterDone;
    m_filterJob.pStop = &m_bFilterStop;
    m_filterJob.hOwner = m_hWnd;
    m_filterJob.nReserved1 = 0;
    m_filterJob.nReserved2 = 0;
    m_filterJob.pThread = nullptr;
    m_bFilterPending = false;
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWindowWorking(m_hWnd, true);
    jobs.NotifyThreadStarting(true);
    // The thread's function holds this copy, so the filter object lives as long as the run even if
    // the hook is replaced. The job is passed as a plain pointer to a member, which is why the
    // destructor has to join.
    std::shared_ptr<IPanelColumnFilter> filter = m_seams.columnFilter;
    PanelFilterJob* job = &m_filterJob;
    std::unique_ptr<std::thread> thread =
        StartJobThread([filter, job] { filter->FilterThreadProc(job); }, u"Column filter");
    if (!thread)
    {
        // No job runs: the rows show unfiltered rather than as if the new
        // texts had filtered them.
        m_bFilterEvents = false;
        jobs.SetWindowWorking(m_hWnd, false);
        filter->SetFilter(m_filterJob.pDataDisplay, FilterMap());
        FilterDone();
        return nullptr;
    }
    // The panel now owns a raw pointer. It is deleted in StopFilterThread or FilterDone, each of
    // which joins first and then sets it to null.
    m_pFilterThread = thread.release();
    m_filterJob.pThread = m_pFilterThread;
    return m_pFilterThread;
}

// Ends the run and joins it. With dontStop true the thread may finish its work, which OnTimer uses
// for threads that are already done. The wait keeps serving calls to this window: a plain join
// could hang for good, with the thread waiting for the window's answer and the window for the
// thread.
void CViewPicturesList::StopFilterThread(bool dontStop)
{
    if (m_pFilterThread)
    {
        if (!dontStop)
            m_bFilterStop = true;
        // The thread may be sending to this window meanwhile.
        WaitServingGuiCalls([this] { return m_bFilterDone.load(); });
        if (m_pFilterThread->joinable())
            m_pFilterThread->join();
        delete m_pFilterThread;
        m_pFilterThread = nullptr;
        m_filterJob.pThread = nullptr;
        if (m_hWnd)
            CThreadsManager::GetInstance().SetWindowWorking(m_hWnd, false);
    }
    // Cleared even if there was no thread, so the check at the next start finds a closed state.
    m_bFilterEvents = false;
}

LRESULT CViewPicturesList::OnFilterDone(WPARAM, LPARAM)
{
    FilterDone();
    return 0;
}

// Reached from the thread's last message and directly when no thread was needed or none could
// start. A thread that has not set its done flag is left running, and only the list is brought up
// to date.
void CViewPicturesList::FilterDone()
{
    if (m_pFilterThread && m_bFilterDone.load())
    {
        if (m_pFilterThread->joinable())
            m_pFilterThread->join();
        delete m_pFilterThread;
        m_pFilterThread = nullptr;
        m_filterJob.pThread = nullptr;
        m_bFilterEvents = false;
    }
    if (!m_pFilterThread && m_hWnd)
        CThreadsManager::GetInstance().SetWindowWorking(m_hWnd, false);
    if (!m_pShellList)
        return;
    CDataDisplay4Base* mine = GetDisplayStructure();
    PanelAssert(m_pShellList->GetDataDisplay() == mine, u"pDataDisplay4Base1 == pDataDisplay4Base2",
                __LINE__);
    // Binds the same model again so that the list takes over its new number of rows.
    m_pShellList->SetResultDisplayStructure(mine, true);
    update();
}

LRESULT CViewPicturesList::OnFilterProgress(WPARAM wParam, LPARAM)
{
    // The thread has published its count in the model; the list's rows
    // follow it.
    (void)wParam;
    if (m_pShellList)
    {
        m_pShellList->FillListCtrl();
        m_pShellList->update();
    }
    return 0;
}

// --------------------------------------------------------------- save paths

void CViewPicturesList::OnSavePaths()
{
    // The question comes before the tests for running threads. The timer can go on ticking while a
    // dialog is open and may start a filter, so the state has to be read after the answer. An
    // empty answer means no file was chosen.
    const WString path =
        m_seams.askSavePathsFile ? m_seams.askSavePathsFile() : AskSavePathsFile(this);
    if (path.empty())
        return;
    PanelAssert(m_pFilterThread == nullptr, u"m_pFilterThread == 0", __LINE__);
    PanelAssert(m_pSavePathsThread == nullptr, u"m_pSavePathsThread == 0", __LINE__);
    // One save at a time, and none over rows a filter is rewriting.
    if (m_pSavePathsThread || m_pFilterThread)
        return;
    // Flag, stop signal and job are all set before the thread starts, since it works directly on
    // these members.
    m_bSavePathsDone = false;
    m_savePathsStop.Reset();
    m_savePathsJob.strPath = path;
    m_savePathsJob.pModel = GetDisplayStructure();
    m_savePathsJob.pProgress = &IndexProgressMonitor::GetInstance();
    // The same mutex the filter job uses, so saving and the list lock the rows with one lock.
    m_savePathsJob.pOwnerData = m_pShellList ? &m_pShellList->GetListMutex() : &m_listLock;
    m_savePathsJob.pDone = &m_bSavePathsDone;
    m_savePathsJob.pStop = &m_savePathsStop;
    m_savePathsJob.hOwner = m_hWnd;
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWindowWorking(m_hWnd, true);
    jobs.NotifyThreadStarting(true);
    SavePathsJob* job = &m_savePathsJob;
    m_pSavePathsThread = StartJobThread([job] { SavePathsThreadProc(job); }, u"Save paths");
    if (!m_pSavePathsThread)
    {
        // No thread means no last message either, so the working mark has to be taken back here.
        jobs.SetWindowWorking(m_hWnd, false);
        return;
    }
    LogLine(u"Start save paths...", LOG_INFO);
}

LRESULT CViewPicturesList::OnSavePathsDone(WPARAM wParam, LPARAM)
{
    LogLine(wParam ? u"Save paths -> success" : u"Save paths -> interrupted", LOG_INFO);
    // 1031 is the job's last message: its thread ends right after, and is
    // waited for here so the panel never stays marked working.
    EndSavePaths(false);
    return 0;
}

void CViewPicturesList::StopSavePaths()
{
    EndSavePaths(true);
}

// With stop false it waits until the whole file is written; with true it asks the job to break off
// first. It returns at once when no save is running, so OnDestroy, the destructor and
// OnFilterChange can call it without asking.
void CViewPicturesList::EndSavePaths(bool stop)
{
    if (!m_pSavePathsThread)
        return;
    if (stop && !m_bSavePathsDone.load())
        m_savePathsStop.RequestStop();
    m_pSavePathsThread->join();
    m_pSavePathsThread.reset();
    if (m_hWnd)
        CThreadsManager::GetInstance().SetWindowWorking(m_hWnd, false);
}

// Disabled in the same cases in which OnSavePaths would refuse, so the user is not asked for a
// file in vain.
void CViewPicturesList::OnUpdateSavePaths(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetDisplayStructure() != nullptr && !m_pFilterThread && !m_pSavePathsThread);
}

// -------------------------------------------------------------------- timer

void CViewPicturesList::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    if (m_bFilterPending)
    {
        // Goes ahead if there is no filter thread or the existing one has finished. Otherwise the
        // pending filter waits for a later tick.
        if (!(m_pFilterThread && !m_bFilterDone.load()))
        {
            if (m_pFilterThread)
                StopFilterThread(true);
            update();
            CDataDisplay4Shell* model = GetDisplayStructure();
            IPanelColumnFilter* filter = m_seams.columnFilter.get();
            // The same steps as for a widening change in OnFilterChange, with the texts kept
            // there. StartFilterThread clears the pending mark, so the next tick does not start it
            // again.
            if (model && filter && filter->SetFilter(model, m_mapPendingFilter))
            {
                m_filterJob.pDataDisplay = model;
                m_filterJob.bNarrow = m_bPendingNarrow;
                m_filterJob.nChangedColumn = m_nPendingChangedColumn;
                StartFilterThread();
            }
            else
            {
                m_bFilterPending = false;
                FilterDone();
            }
        }
    }
    else
    {
        // Collects a finished thread that its done message has not cleaned up yet. The flag is
        // already set, so the join is short.
        if (m_pFilterThread && m_bFilterDone.load())
            StopFilterThread(true);
        if (!m_pFilterThread && m_hWnd && jobs.IsWindowWorking(m_hWnd))
        {
            jobs.SetWindowWorking(m_hWnd, false);
            jobs.NotifyThreadsUpdated(false);
        }
    }

    // Folder changes are gathered, not answered one by one. While the document's own job runs the
    // watcher is silenced and the count is kept, so the refresh still comes after the job has
    // ended.
    if (m_nChangeCount > 0)
    {
        if (IsDocumentJobRunning())
        {
            SuspendWatcher();
            return;
        }
        ResumeWatcher();
        // Below 100 changes the quiet time counts double: after 5 changes 500 ms of silence are
        // enough, because 500 * 2 reaches 1000. From 100 changes on a full 1000 ms must pass, so a
        // large copy does not set off one refresh after another.
        uint64_t quiet = Now() - m_tLastChange;
        if (m_nChangeCount < 100)
            quiet *= 2;
        if (quiet >= 1000)
        {
            // Zeroed before the refresh is asked for, so changes that arrive during it are counted
            // for the next one.
            m_nChangeCount = 0;
            ::SendNotifyMessage(m_hWnd, WM_COMMAND, ID_VIEW_REFRESH, 0);
        }
    }
}

// ------------------------------------------------------------ folder watcher

void CViewPicturesList::OnFolderChange(uint32_t kind)
{
    // The watcher's thread: a suspended watcher reports nothing.
    if (m_bWatcherRunning.load())
        ::PostMessage(m_hWatcherTarget, WM_PANEL_FOLDER_CHANGED, WPARAM(kind), 0);
}

// Counts only created, removed or renamed files and folders; other kinds of change cause no
// refresh. As it runs on the window's thread, the count and the time need no lock.
LRESULT CViewPicturesList::OnFolderChangedMessage(WPARAM wParam, LPARAM)
{
    if (wParam == DIR_WATCHER_FILE_NAME || wParam == DIR_WATCHER_DIR_NAME)
    {
        ++m_nChangeCount;
        m_tLastChange = Now();
    }
    return 0;
}

// The watcher's thread goes on running and only its reports are held back, so switching between
// suspended and resumed costs next to nothing.
void CViewPicturesList::SuspendWatcher()
{
    m_bWatcherRunning = false;
}

void CViewPicturesList::ResumeWatcher()
{
    if (m_pWatcher && m_bWatchValid)
        m_bWatcherRunning = true;
}

// The flag goes down first so that no further messages are posted while the watcher is being shut
// down. A second call finds no watcher and does nothing, which OnDestroy followed by the
// destructor relies on.
void CViewPicturesList::StopWatcher()
{
    m_bWatcherRunning = false;
    if (m_pWatcher)
    {
        m_pWatcher->Quit();
        m_pWatcher.reset();
    }
}

// ------------------------------------------------------------ the doc's job

SelectedBlocks CViewPicturesList::GetSelectedBlocks() const
{
    return m_pShellList ? m_pShellList->GetSelectedBlocks() : SelectedBlocks();
}

void CViewPicturesList::SetDocumentJobId(uint64_t id)
{
    if (CDocSearchResults* doc = GetDocument())
        doc->m_nJobId = id;
}

bool CViewPicturesList::IsDocumentJobRunning()
{
    CDocSearchResults* doc = GetDocument();
    // kAnyJob in the document stands for no job of its own and is ruled out before the manager is
    // asked.
    if (!doc || doc->m_nJobId == CThreadsManager::kAnyJob)
        return false;
    return CThreadsManager::GetInstance().IsThreadRunning(doc->m_nJobId);
}

// ------------------------------------------------------------------ columns

void CViewPicturesList::addViewColumns()
{
    // Builds the header from the model in two passes: columns are inserted in catalogue order,
    // then moved to their display places. The model's maps stay the source, and the header has to
    // be empty or ready to be replaced, so rebuilds call deleteViewColumns first.
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList)
        return;
    ColumnMap& columns = model->GetColumnMap();
    ColumnPositionMap& positions = model->GetPositionMap();
    PanelAssert(columns.find(0) == columns.end(), u"mapColumns.find( 0 ) == mapColumns.end()",
                __LINE__);
    bool iconColumn = false;
    for (const auto& [id, column] : columns)
        if (column.m_bVisible && (column.m_nFormat & kIconColumnFlag))
            iconColumn = true;
    // The display positions of the shown columns, in position order.
    std::vector<int32_t> order;
    for (const auto& [position, id] : positions)
        if (auto it = columns.find(id); it != columns.end() && it->second.m_bVisible)
            order.push_back(it->second.m_nPosition);

    std::vector<int32_t> ids;
    std::vector<int> widths;
    // Leads from a column's stored position to its index in the header, for the moving pass below.
    std::map<int32_t, int> indexOfPosition;
    std::vector<const ColumnInfo*> inserted;
    for (int32_t id : kColumnCatalogue)
    {
        auto it = columns.find(id);
        if (it == columns.end())
            continue;
        ColumnInfo& column = it->second;
        // Titles are loaded when the first untitled column turns up. This happens before the test
        // for visibility, so hidden columns get their titles too.
        if (column.m_strTitle.empty())
            model->LoadColumnTitles(GetAppString);
        if (!column.m_bVisible)
            continue;
        indexOfPosition[column.m_nPosition] = int(ids.size());
        // If a visible column carries the icon bit, that one gets the icons; if none does, the
        // first column inserted gets them, since ids is still empty at that moment.
        const bool icons = iconColumn ? (column.m_nFormat & kIconColumnFlag) != 0 : ids.empty();
        m_pShellList->SetColumnState(id, icons ? 1 : 0);
        ids.push_back(id);
        widths.push_back(column.m_nWidth);
        // These pointers lead into the model's map, so no column may be removed from it before the
        // loop below has finished.
        inserted.push_back(&column);
    }
    // From here on index i means the same column in ids, in inserted and as the header's logical
    // section.
    m_pShellList->SetColumns(ids, widths);
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    const FilterMap& filters = model->GetFilterMap();
    for (size_t i = 0; i < inserted.size(); ++i)
    {
        const ColumnInfo& column = *inserted[i];
        if (column.m_nSortArrow == ColumnInfo::kSortDown)
            m_pShellList->SetSortArrowItem(int(i), true);
        else if (column.m_nSortArrow == ColumnInfo::kSortUp)
            m_pShellList->SetSortArrowItem(int(i), false);
        if (auto f = filters.find(ids[i]); f != filters.end() && header)
        {
            // The text goes both into the filter store and into the edit box, so that what is
            // applied and what is shown agree.
            header->Filters().ApplyFilterText(ids[i], f->second);
            if (CFilterEdit* edit = header->GetFilterEdit(int(i)))
                edit->setText(QString::fromStdU16String(f->second));
        }
    }
    // The header's order array: visual place k shows the column whose
    // position is the k-th of the shown ones.
    if (header)
    {
        // Stored positions may have gaps left by hidden columns: with shown positions 2, 5 and 9,
        // the column at 5 goes to place 1. Working from left to right means that each move takes a
        // section from further right, so places already settled are not disturbed.
        for (size_t visual = 0; visual < order.size(); ++visual)
        {
            auto it = indexOfPosition.find(order[visual]);
            // A visible column whose id is not in the catalogue was never inserted, so there is no
            // section to move.
            if (it == indexOfPosition.end())
                continue;
            const int from = header->visualIndex(it->second);
            if (from != int(visual))
                header->moveSection(from, int(visual));
        }
    }
    // The list's own column order follows the header's display order.
    std::vector<int32_t> shown;
    for (int visual = 0; header && visual < header->count(); ++visual)
        shown.push_back(header->GetColumnId(header->logicalIndex(visual)));
    m_pShellList->SetColumnOrder(shown);
    auto visible = [&](int32_t id)
    {
        auto it = columns.find(id);
        return it != columns.end() && it->second.m_bVisible != 0;
    };
    // In the thumbnail view, size and number are shown according to whether the matching columns
    // are switched on.
    m_pShellList->m_bShowThumbSize = visible(CDataDisplay4Shell::COLUMN_SIZE);
    m_pShellList->m_bShowThumbPosition = visible(CDataDisplay4Shell::COLUMN_NUMBER);
    m_pShellList->LayoutHeader(0, false);
}

// Empties the header only and leaves the model's column maps alone. Widths and order changed by
// the user are lost unless saveViewColumns has run before.
void CViewPicturesList::deleteViewColumns()
{
    if (!m_pShellList)
        return;
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    PanelAssert(header && header->GetSafeHwnd(),
                u"m_pShellList->GetHeaderCtrl() && ::IsWindow( "
                u"m_pShellList->GetHeaderCtrl()->GetSafeHwnd() )",
                __LINE__);
    if (!header)
        return;
    m_pShellList->SetColumns({}, {});
    m_pShellList->LayoutHeader(0, false);
}

// Copies the header's widths and order back into the model. The order is kept by swapping two
// columns' positions at a time in both maps, so no position is given away twice.
void CViewPicturesList::saveViewColumns()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList || !m_pShellList->GetHeader())
        return;
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    ColumnMap& columns = model->GetColumnMap();
    ColumnPositionMap& positions = model->GetPositionMap();
    for (int i = 0; i < header->count(); ++i)
    {
        const int32_t s0 = header->GetColumnId(i);
        // Skipped before the map is read with [], which would otherwise add an empty column for an
        // unknown id.
        if (s0 <= 0 || !columns.count(s0))
            continue;
        ColumnInfo& d0 = columns[s0];
        d0.m_nWidth = header->sectionSize(i);
        PanelAssert(positions[d0.m_nPosition] == s0,
                    u"mapColId2StrId[ tmpCol0.m_nColId ] == nStrId0", __LINE__);
        // Example: A is stored at 0 and B at 1, and the user has dragged A behind B. For A, o is 1
        // and c0 is 0, so A gets 1 and B gets 0. When the loop comes to B, its visual place 0
        // already matches and nothing more happens.
        const int32_t o = header->visualIndex(i);
        const int32_t c0 = d0.m_nPosition;
        if (o == c0)
            continue;
        const int32_t s1 = positions[o];
        PanelAssert(columns.count(s1) && columns[s1].m_nPosition == o,
                    u"mapColId2StrId[ nColId1 ] == nStrId1", __LINE__);
        PanelAssert(positions[c0] == s0, u"mapColId2StrId[ nColId0 ] == nStrId0", __LINE__);
        d0.m_nPosition = o;
        if (columns.count(s1))
            columns[s1].m_nPosition = c0;
        // Both directions have to change together: the columns know their position and this map
        // knows the column at each position.
        positions[o] = s0;
        positions[c0] = s1;
    }
}

void CViewPicturesList::updateViewColumnsFilter()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList || !m_pShellList->GetHeader())
        return;
    // While this is set OnNotify swallows the header's notifications. Without it, each text
    // written here would come back as a change by the user and start the filter again.
    m_bUpdatingFilters = true;
    // A copy, so nothing that happens while the header is being written can alter the texts being
    // read.
    const FilterMap filters = model->GetFilterMap();
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    for (int i = 0; i < header->count(); ++i)
    {
        const int32_t id = header->GetColumnId(i);
        auto it = filters.find(id);
        // A column without a filter gets an empty text, which clears what an earlier listing left
        // in its box.
        const WString text = it == filters.end() ? WString() : it->second;
        header->Filters().ApplyFilterText(id, text);
        // Written only if the text differs, so a box the user is typing in is not disturbed by its
        // own text.
        if (CFilterEdit* edit = header->GetFilterEdit(i))
            if (edit->text() != QString::fromStdU16String(text))
                edit->setText(QString::fromStdU16String(text));
    }
    m_bUpdatingFilters = false;
}

// The first half of a pair with OnRowsReplaced: the list notes its rows while they are still there
// and looks them up again afterwards. With keep false nothing is noted.
void CViewPicturesList::OnRowsReplacing(bool keep)
{
    if (keep && m_pShellList)
        m_pShellList->RememberRows();
}

void CViewPicturesList::OnRowsReplaced()
{
    ++m_nRowsReplaced;
    if (m_pShellList)
        m_pShellList->FindRememberedRows();
}

// Rebuilds the columns from the model and keeps focus and scroll position. The header is not saved
// first: a caller who wants to keep the current widths and order does that beforehand, as
// OnSaveAndRecreateColumns does.
void CViewPicturesList::RecreateViewColumns()
{
    if (!m_pShellList)
        return;
    const int32_t focused = m_pShellList->GetFocusedItem();
    QAbstractItemView* view = m_pShellList->GetView();
    const int scroll = view ? view->verticalScrollBar()->value() : 0;
    // Painting is off while the list has no columns. It has to be switched on again below, so do
    // not add a return in between.
    setUpdatesEnabled(false);
    deleteViewColumns();
    addViewColumns();
    ++m_nColumnRebuilds;
    m_pShellList->SetFocusedItem(focused);
    if (view && view->verticalScrollBar()->value() != scroll)
        view->verticalScrollBar()->setValue(scroll);
    setUpdatesEnabled(true);
    Layout();
    m_pShellList->update();
}

// Turns the list's view kind back into the mode number, the reverse of ViewKindOfMode. Without a
// list the answer is 1, the details view.
int CViewPicturesList::CurrentViewMode() const
{
    if (!m_pShellList)
        return 1;
    switch (m_pShellList->GetViewKind())
    {
    case ListViewKind::Icon:
        return 0;
    case ListViewKind::Tile:
        return 2;
    case ListViewKind::List:
        return 3;
    case ListViewKind::Details:
    default:
        return 1;
    }
}

void CViewPicturesList::ApplyViewMode(int mode)
{
    // The shortcut counts only after a first rebuild, so the mode applied in OnCreate is built
    // even if the list already has that kind.
    if (!m_pShellList || (CurrentViewMode() == mode && m_nColumnRebuilds > 0))
        return;
    setUpdatesEnabled(false);
    const bool suppressed = m_pShellList->m_bSuppressHeaderNotify;
    m_pShellList->m_bSuppressHeaderNotify = true;
    // Selection and focus are read before the columns are taken away and set again once the new
    // view stands, because the rebuild may lose them.
    const SelectedBlocks blocks = m_pShellList->GetSelectedBlocks();
    const int32_t focused = m_pShellList->GetFocusedItem();
    // This order is needed: save the header, empty it, switch the view, fill it again. Without the
    // save, addViewColumns would bring back the widths from before the user's last changes.
    saveViewColumns();
    deleteViewColumns();
    m_pShellList->SetViewMode(ViewKindOfMode(mode));
    addViewColumns();
    ++m_nColumnRebuilds;
    m_pShellList->LayoutHeader(0, false);
    m_pShellList->SetSelectedBlocks(blocks);
    m_pShellList->SetFocusedItem(focused);
    m_pShellList->EnsureFocusedItemVisible(false);
    m_pShellList->UpdateVisibleRange();
    m_pShellList->m_bSuppressHeaderNotify = suppressed;
    setUpdatesEnabled(true);
    Layout();
    m_pShellList->SizeHeaderFilters();
}

WString CViewPicturesList::GetViewModeName()
{
    if (!m_pShellList)
        return u"Report";
    switch (CurrentViewMode())
    {
    case 0:
        return u"Icon";
    case 2:
        return u"SmallIcon";
    case 3:
        return u"List";
    default:
        return u"Report";
    }
}

// Upper and lower case do not matter. An unknown name matches no branch and the view stays as it
// is. The detour through OnViewMode keeps the translation to mode numbers in one table.
void CViewPicturesList::SetViewModeByName(const WString& name)
{
    QString text = QString::fromStdU16String(name);
    if (text.compare(QStringLiteral("Icon"), Qt::CaseInsensitive) == 0)
        OnViewMode(ID_VIEW_FILES_EXPLORER_VIEW_LARGE_ICON);
    else if (text.compare(QStringLiteral("SmallIcon"), Qt::CaseInsensitive) == 0)
        OnViewMode(ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON);
    else if (text.compare(QStringLiteral("List"), Qt::CaseInsensitive) == 0)
        OnViewMode(ID_VIEW_FILES_EXPLORER_VIEW_LIST);
    else if (text.compare(QStringLiteral("Report"), Qt::CaseInsensitive) == 0)
        OnViewMode(ID_VIEW_FILES_EXPLORER_VIEW_DETAILS);
}

// Only the width is given. Without a list the answer is 150.
int CViewPicturesList::GetThumbnailSize()
{
    return m_pShellList ? m_pShellList->GetThumbSize().width() : 150;
}

void CViewPicturesList::SetThumbSize(int cx, int cy)
{
    if (m_pShellList)
        m_pShellList->SetThumbSize(cx, cy);
}

// Does nothing if the bar is already in the wanted state. On showing, the first column's box takes
// the input; on hiding, the list does, so that keys do not go to a box no longer seen.
void CViewPicturesList::SetFilterBarVisible(bool show)
{
    if (!m_pShellList || m_pShellList->IsFilterBarShown() == show)
        return;
    m_pShellList->ShowFilterBar(show);
    Layout();
    if (show)
        m_pShellList->GetHeader()->EditFilter(0);
    else
        m_pShellList->ActivateList();
}

void CViewPicturesList::EditColumnFilter(int n)
{
    if (!m_pShellList)
        return;
    if (!m_pShellList->IsFilterBarShown())
        m_pShellList->ShowFilterBar(true);
    Layout();
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    // A number past the last column falls back to the first: with 4 columns, 7 becomes 0.
    if (n >= header->count())
        n = 0;
    if (CFilterEdit* edit = header->GetFilterEdit(n))
        edit->setFocus(Qt::TabFocusReason);
}

void CViewPicturesList::SortByDisplayColumn(int n)
{
    if (!m_pShellList)
        return;
    CHeaderCtrlVrk* header = m_pShellList->GetHeader();
    // n counts the columns as they stand from left to right, while sorting needs the logical
    // index, which stays the same when columns are moved. Qt gives -1 for a place that does not
    // exist, and then nothing is sorted.
    const int logical = header->logicalIndex(n);
    if (logical >= 0)
        m_pShellList->sortByColumn(logical);
}

void CViewPicturesList::SortByColumnToggle(int32_t columnId)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList)
        return;
    // Direction value 1 is descending, as a first header click sorts.
    bool descending = true;
    // The same column turns round: if it is ascending now, descending becomes true, and if it is
    // descending, false. A column called three times in a row thus goes descending, ascending,
    // descending.
    if (model->GetSortColumn() == columnId)
        descending = model->IsSortAscending();
    m_pShellList->SortByColumnId(columnId, descending);
}

// ----------------------------------------------------------------- commands

void CViewPicturesList::OnViewMode(UINT nID)
{
    // Indexed by the distance from the small icon id: 0 gives mode 2, and the details id at
    // distance 3 gives mode 1. The id must lie in the range registered in the message map.
    static constexpr int kModes[] = {2, 0, 3, 1};
    ApplyViewMode(kModes[nID - ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON]);
}

void CViewPicturesList::OnUpdateViewMode(CCmdUI* pCmdUI)
{
    // Must stay equal to the table in OnViewMode, or the check mark would sit on another item than
    // the one that sets the view.
    static constexpr int kModes[] = {2, 0, 3, 1};
    pCmdUI->Enable(true);
    const int mode = kModes[pCmdUI->m_nID - ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON];
    pCmdUI->SetCheck(CurrentViewMode() == mode ? 1 : 0);
}

void CViewPicturesList::OnToggleFilterBar()
{
    if (!m_pShellList)
        return;
    const bool show = !m_pShellList->IsFilterBarShown();
    // A filter the bar no longer shows would hide rows with nothing to say
    // so: it goes with the bar.
    if (!show)
        OnClearFilter();
    SetFilterBarVisible(show);
}

void CViewPicturesList::OnUpdateToggleFilterBar(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_pShellList && m_pShellList->IsFilterBarShown() ? 1 : 0);
}

void CViewPicturesList::OnClearFilter()
{
    if (m_pShellList)
        m_pShellList->GetHeader()->ClearAllFilters();
}

// Enabled only if at least one column has a filter text and neither a filter update nor the
// document's job is under way.
void CViewPicturesList::OnUpdateClearFilter(CCmdUI* pCmdUI)
{
    bool any = false;
    if (m_pShellList)
    {
        FilterMap filters;
        m_pShellList->GetHeader()->CopyFilters(filters);
        any = !filters.empty();
    }
    pCmdUI->Enable(!m_bUpdatingFilters && !IsDocumentJobRunning() && any);
}

void CViewPicturesList::OnEditColumnFilter(UINT nID)
{
    EditColumnFilter(int(nID - ID_COLUMN_FILTER_FIRST));
}

void CViewPicturesList::OnSortByDisplayColumn(UINT nID)
{
    // The first id stands for the tenth column, and the ones after it count from the left: first +
    // 1 gives 0 and first + 3 gives 2.
    SortByDisplayColumn(nID == ID_SORT_ORDER_FIRST ? 9 : int(nID - (ID_SORT_ORDER_FIRST + 1)));
}

// Saving first keeps the widths and order now in the header through the rebuild.
void CViewPicturesList::OnSaveAndRecreateColumns()
{
    saveViewColumns();
    RecreateViewColumns();
}

// Nothing is saved here, so the header returns to what the model holds, and column changes made
// since the last save are dropped.
void CViewPicturesList::OnRecreateColumns()
{
    RecreateViewColumns();
}

void CViewPicturesList::OnSaveColumns()
{
    saveViewColumns();
}

void CViewPicturesList::OnRebindList()
{
    // The second argument asks for the position to be reset, as OnUpdate does when the document
    // wants it.
    if (m_pShellList)
        m_pShellList->SetShellModel(GetDisplayStructure(), true);
}

void CViewPicturesList::OnSelectAll()
{
    if (m_pShellList)
    {
        m_pShellList->OnEditSelectAll();
        m_pShellList->update();
    }
}

void CViewPicturesList::OnInvertSelection()
{
    if (m_pShellList)
    {
        m_pShellList->InvertSelection();
        m_pShellList->update();
    }
}

void CViewPicturesList::OnUpdateInvertSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pShellList != nullptr);
}

// The step-into flag makes OpenItem go into a file it would otherwise hand to a program.
void CViewPicturesList::OnOpenFocusedStepInto()
{
    OpenFocused(true);
}

void CViewPicturesList::OnOpenFocused()
{
    OpenFocused(false);
}

void CViewPicturesList::OnFindStyle0()
{
    // The command carries this panel's handle, so the main window knows which panel is meant; the
    // notification about the style follows only after it.
    if (const HWND main = GetMainWindowHandle())
        ::SendMessage(main, WM_COMMAND, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, LPARAM(m_hWnd));
    SendToMain(NM_PANEL_FIND_STYLE_0, WPARAM(0));
}

void CViewPicturesList::OnFindStyle1()
{
    if (const HWND main = GetMainWindowHandle())
        ::SendMessage(main, WM_COMMAND, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, LPARAM(m_hWnd));
    SendToMain(NM_PANEL_FIND_STYLE_1, WPARAM(0));
}

void CViewPicturesList::OnMaximizeChild()
{
    CWnd* parent = GetParent();
    // The window to maximise is two levels up, the parent of the panel's parent. If either is
    // absent, nothing happens.
    CWnd* frame = parent ? parent->GetParent() : nullptr;
    if (!frame || !frame->GetWidget())
        return;
    QWidget* widget = frame->GetWidget();
    if (widget->isMaximized())
        widget->showNormal();
    else
        widget->showMaximized();
}

void CViewPicturesList::OnUpdateMaximizeChild(CCmdUI* pCmdUI)
{
    CWnd* parent = GetParent();
    CWnd* frame = parent ? parent->GetParent() : nullptr;
    pCmdUI->Enable(frame != nullptr);
    pCmdUI->SetCheck(frame && frame->GetWidget() && frame->GetWidget()->isMaximized() ? 1 : 0);
}

void CViewPicturesList::OnApplyColumnSettings()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model)
        return;
    // The options' column set, as the options dialog left it, becomes the
    // list's own.
    const CProgramOptions& options = CProgramOptions::GetInstance();
    // Both maps are replaced together, because each position in one must name a column of the
    // other. The header is not saved before the rebuild, as that would write the old widths and
    // order over the new set.
    model->GetColumnMap() = options.m_mapColumns;
    model->GetPositionMap() = options.m_mapColId2StrId;
    RecreateViewColumns();
}

// Opens a new document of the full-screen template and returns its view, or null if the template,
// the document or the view cannot be had.
CView* CViewPicturesList::OpenImagesView()
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    auto* show = docs ? dynamic_cast<CVfsMultiDocTemplate*>(docs->GetTemplateAt(kFullScreenTemplate))
                      : nullptr;
    if (!show)
        return nullptr;
    // The template carries the source panel's handle only while the document is being opened. It
    // is cleared right after the call, even if opening failed, so a later opening does not take
    // this panel for its source.
    show->m_hSourceWindow = GetSafeHwnd();
    CDocument* doc = show->OpenDocumentFile(nullptr);
    show->m_hSourceWindow = nullptr;
    if (!doc)
        return nullptr;
    // The view class is looked up by name at run time. If it is not registered, wanted is null and
    // the loop finds no view.
    const CRuntimeClass* wanted = CRuntimeClass::FromName("CViewFullScreen");
    for (CView* view : doc->GetViews())
        if (view && view->GetSafeHwnd() && wanted && view->IsKindOf(wanted))
            return view;
    return nullptr;
}

void CViewPicturesList::OnImagesView()
{
    OpenImagesView();
}

void CViewPicturesList::OnImagesFullScreen()
{
    // The main window is asked for full screen only after a view was really opened, so a failure
    // leaves the window as it is.
    if (OpenImagesView())
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_VIEW_FULL_SCREEN);
}
