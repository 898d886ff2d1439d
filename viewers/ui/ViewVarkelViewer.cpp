/*
 * Implements the file viewer and editor view, which shows one file as text, as hex, as a picture,
 * or as one of two question panes. OnCreate builds the children on top of each other, LoadFile
 * gathers the facts about the file and acts on the decision of DecideLoadMode, and SetMode shows
 * the child that fits. Commands, find and bookmarks are then routed by m_nMode to the child in
 * view. The path comes from the document when the view has a viewer document, else from
 * m_pLocalPath. A repeating timer watches the file on disk, and m_bBusy and m_bSaving keep the
 * view from reacting to its own loads and saves.
 */
#include "viewers/ui/ViewVarkelViewer.h"
#include "platform/CommandIds.h"
#include "viewers/ui/ViewFilePic.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/VarkelDocManager.h"
#include "base/AnsiCodePage.h"
#include "base/FilePaths.h"
#include "base/Strings.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/ui/EditListOfDlg.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "platform/BlockDevices.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/HandleCalls.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"
#include "sources/archives/UPath.h"
#include "viewers/HexViewContent.h"
#include "viewers/TextViewContent.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/DisplayMessagePanes.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/GoToOffsetDlg.h"
#include "viewers/ui/HexSettingsDlg.h"
#include "table/ui/EncodingSelectDlg.h"
#include "viewers/ui/TextSettingsDlg.h"
#include "viewers/ui/MsgReachStartPoint.h"
#include "viewers/ui/ViewerFiltersManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <new>
#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CViewVarkelViewer, CView)
IMPLEMENT_DYNCREATE(CViewVarkelEditor, CViewVarkelViewer)

namespace
{
// The text view and the hex editor are both given this id, so the id alone does not tell which of
// them sent a message.
constexpr UINT kTextControlId = 100;
constexpr UINT kPaneId = 102;
// This timer runs once: OnTimer kills it the first time it fires, 5000 ms after creation.
// kChangeTimer below repeats every 2000 ms until OnDestroy.
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT_PTR kChangeTimer = 2;
// The timer id put into the WM_TIMER that OnTimer sends to the main window once kCloseTimer has
// run out. It is not a timer of this view.
constexpr UINT kMainWindowCloseTimer = 300;

// The main window's notifications to its find dialog.
constexpr UINT kNotifyFindFill = 1160;
// Unlike kNotifyFindFill, which OnFindKey and ShowFindPanel use to hand over the selected text
// alone, this one is sent by itself for Ctrl+F3, with no second notification to start the search.
constexpr UINT kNotifyFindFillAndSearch = 1161;
constexpr UINT kNotifyFindNext = 1162;
constexpr UINT kNotifyFindPrevious = 1164;
constexpr UINT kNotifyQuickFind = 1156;
constexpr UINT kNotifyQuickReplace = 1158;
constexpr UINT kNotifyFindPanelShown = 1165;

// The pointer is kept, not a copy of the text, so a name given to SetOwnFrameClassName has to stay
// valid for as long as views are created.
const char* g_ownFrameClassName = "CFrameSingleChild";

// Cuts slashes and backslashes off the end but leaves the last character standing, so
// "/home/user//" becomes "/home/user" while "/" stays "/". An empty path comes back empty because
// the size is tested before back() is called.
WString StripTrailingSeparators(WString path)
{
    while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}

// Returns the part after the last dot without the dot itself: "/a/b.tar.gz" gives "gz". A dot
// before the last slash belongs to a folder, so "/a.b/readme", with its dot at 2 and its slash at
// 4, gives an empty extension. A name that begins with its one dot counts as all extension:
// "/a/.rc" gives "rc".
WString ExtensionOf(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    if (dot == WString::npos || (slash != WString::npos && dot < slash))
        return WString();
    return path.substr(dot + 1);
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty name.
WString NameOf(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == WString::npos ? path : path.substr(slash + 1);
}

// A null filter gives an empty name, so callers can compare names without testing the pointer
// first.
WString FilterName(const FilterI* filter)
{
    WString name;
    if (filter)
        filter->GetName(name);
    return name;
}

// Text whose bytes are UTF-8 of the program's wide text.
std::string LocalName(const WString& path)
{
    return WideToUtf8(path);
}

// The face of the viewer's font: Courier New where the system has it, else
// the system's fixed font.
QString ResolveFace(const QString& face)
{
    // The match ignores case, but the face is returned in the spelling that was asked for.
    if (QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        return face;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}
} // namespace

// Null puts the default class name back. OnCreate reads the name when it decides whether a view is
// embedded, so a change affects views created later and leaves existing ones as they are.
void CViewVarkelViewer::SetOwnFrameClassName(const char* name)
{
    g_ownFrameClassName = name ? name : "CFrameSingleChild";
}

// Many handlers hang on ids whose names speak of something else, for example ID_FILE_NEW_FOLDER,
// which is F7 here and opens the find panel, so follow the handler and not the id. The ranges that
// hold a single id are there because handlers such as OnFindKey and OnTextCase need the id as an
// argument, which a plain ON_COMMAND does not hand over.
BEGIN_MESSAGE_MAP(CViewVarkelViewer, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_RELOAD_ANSWER, &CViewVarkelViewer::OnReloadAnswer)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_VIEW, &CViewVarkelViewer::OnFindNextKey)
ON_COMMAND(ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK, &CViewVarkelViewer::OnToggleBookmark)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_RENAME, &CViewVarkelViewer::OnNextBookmark)
ON_COMMAND(ID_EDIT_BOOKMARKS_NEXT_BOOKMARK, &CViewVarkelViewer::OnNextBookmark)
ON_COMMAND(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK, &CViewVarkelViewer::OnPreviousBookmark)
ON_COMMAND(ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_FOLDER, &CViewVarkelViewer::OnNextBookmarkInFolder)
ON_COMMAND(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER,
           &CViewVarkelViewer::OnPreviousBookmarkInFolder)
ON_COMMAND(ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_DOCUMENT,
           &CViewVarkelViewer::OnNextBookmarkInDocument)
ON_COMMAND(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_DOCUMENT,
           &CViewVarkelViewer::OnPreviousBookmarkInDocument)
ON_COMMAND(ID_EDIT_BOOKMARKS_CLEAR_ALL_BOOKMARKS_IN_DOCUMENT,
           &CViewVarkelViewer::OnClearDocumentBookmarks)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_DOCUMENT,
                           ID_EDIT_BOOKMARKS_CLEAR_ALL_BOOKMARKS_IN_DOCUMENT,
                           &CViewVarkelViewer::OnUpdateHasFileBookmarks)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER,
                           ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_FOLDER,
                           &CViewVarkelViewer::OnUpdateHasFolderBookmarks)
ON_COMMAND(ID_FILE_SAVE, &CViewVarkelViewer::OnSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CViewVarkelViewer::OnUpdateSave)
// The find keys that hand over to the main window's find dialog: F7,
// Alt+F7, Shift+F3, Shift+F7, Ctrl+F3, Ctrl+F7, Ctrl+Shift+F3, Ctrl+Shift+F7.
ON_COMMAND_RANGE(ID_FILE_NEW_FOLDER, ID_FILE_NEW_FOLDER, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_TOOLS_FILES_MANAGE_FIND_FILE, ID_TOOLS_FILES_MANAGE_FIND_FILE,
                 &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_SHIFT_F3, ID_FKEY_SHIFT_F3, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_SHIFT_F7, ID_FKEY_SHIFT_F7, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_CTRL_F3, ID_FKEY_CTRL_F3, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_CTRL_F7, ID_FKEY_CTRL_F7, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_CTRL_SHIFT_F3, ID_FKEY_CTRL_SHIFT_F3, &CViewVarkelViewer::OnFindKey)
ON_COMMAND_RANGE(ID_FKEY_CTRL_SHIFT_F7, ID_FKEY_CTRL_SHIFT_F7, &CViewVarkelViewer::OnFindKey)
ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, &CViewVarkelViewer::OnFindPanelKey)
ON_COMMAND(ID_EDIT_REPLACE, &CViewVarkelViewer::OnReplacePanelKey)
ON_COMMAND(ID_EDIT_COPY, &CViewVarkelViewer::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CViewVarkelViewer::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CViewVarkelViewer::OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CViewVarkelViewer::OnEditSelectAll)
ON_COMMAND(ID_EDIT_UNDO, &CViewVarkelViewer::OnEditUndo)
ON_COMMAND(ID_EDIT_REDO, &CViewVarkelViewer::OnEditRedo)
ON_COMMAND(ID_EDIT_DELETE, &CViewVarkelViewer::OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CViewVarkelViewer::OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CViewVarkelViewer::OnUpdateEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CViewVarkelViewer::OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, &CViewVarkelViewer::OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CViewVarkelViewer::OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CViewVarkelViewer::OnUpdateEditRedo)
ON_COMMAND(ID_BOOKMARKS_CHANGED, &CViewVarkelViewer::OnBookmarksChanged)
ON_COMMAND(ID_VIEW_IN_HEX, &CViewVarkelViewer::OnViewInHex)
ON_COMMAND(ID_VIEWER_TOGGLE_HEX, &CViewVarkelViewer::OnToggleHex)
ON_COMMAND(ID_VIEWER_GOTO_OFFSET, &CViewVarkelViewer::OnGoToOffset)
ON_COMMAND(ID_VIEWER_SETTINGS, &CViewVarkelViewer::OnEditorSettings)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DELETE, &CViewVarkelViewer::OnEncoding)
ON_COMMAND(ID_EDIT_ENCODING, &CViewVarkelViewer::OnEncoding)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_DELETE, &CViewVarkelViewer::OnUpdateEncoding)
ON_UPDATE_COMMAND_UI(ID_EDIT_ENCODING, &CViewVarkelViewer::OnUpdateEncoding)
ON_COMMAND(ID_VIEWER_SETTINGS_MENU, &CViewVarkelViewer::OnEditorSettings)
ON_UPDATE_COMMAND_UI(ID_VIEWER_GOTO_OFFSET, &CViewVarkelViewer::OnUpdateTextOrHex)
ON_UPDATE_COMMAND_UI(ID_VIEWER_SETTINGS, &CViewVarkelViewer::OnUpdateTextOrHex)
ON_UPDATE_COMMAND_UI(ID_VIEWER_SETTINGS_MENU, &CViewVarkelViewer::OnUpdateTextOrHex)
ON_COMMAND(ID_EDIT_HOT_PATHS, &CViewVarkelViewer::OnEditHotPaths)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_COPY_TO, &CViewVarkelViewer::OnToggleEdit)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_CREATE_ARCHIVE, &CViewVarkelViewer::OnWordWrap)
ON_COMMAND(ID_EDIT_ADVANCED_WORD_WRAP, &CViewVarkelViewer::OnWordWrap)
ON_UPDATE_COMMAND_UI(ID_EDIT_ADVANCED_WORD_WRAP, &CViewVarkelViewer::OnUpdateWordWrap)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewVarkelViewer::OnLineNumbers)
ON_COMMAND(ID_FKEY_CTRL_F6, &CViewVarkelViewer::OnNextFilter)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_MOVE_TO, &CViewVarkelViewer::OnSelectTextFilter)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_MOVE, &CViewVarkelViewer::OnPreviousFilter)
ON_UPDATE_COMMAND_UI(ID_FKEY_CTRL_F6, &CViewVarkelViewer::OnUpdateFilterStep)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_MOVE, &CViewVarkelViewer::OnUpdateFilterStep)
ON_COMMAND_RANGE(ID_EDIT_ADVANCED_TABIFY_SELECTED_LINES, ID_EDIT_ADVANCED_TABIFY_SELECTED_LINES,
                 &CViewVarkelViewer::OnTextCase)
ON_COMMAND_RANGE(ID_EDIT_ADVANCED_MAKE_UPPERCASE, ID_EDIT_ADVANCED_MAKE_UPPERCASE,
                 &CViewVarkelViewer::OnTextCase)
ON_COMMAND_RANGE(ID_EDIT_ADVANCED_MAKE_LOWERCASE, ID_EDIT_ADVANCED_MAKE_LOWERCASE,
                 &CViewVarkelViewer::OnTextCase)
ON_COMMAND_RANGE(ID_EDIT_ADVANCED_UNTABIFY_SELECTED_LINES, ID_EDIT_ADVANCED_UNTABIFY_SELECTED_LINES,
                 &CViewVarkelViewer::OnTextCase)
ON_COMMAND_RANGE(ID_VIEWER_FONT_PLUS, ID_VIEWER_FONT_MINUS, &CViewVarkelViewer::OnFontSize)
ON_UPDATE_COMMAND_UI(ID_VIEWER_FONT_PLUS, &CViewVarkelViewer::OnUpdateFontSize)
ON_UPDATE_COMMAND_UI(ID_VIEWER_FONT_MINUS, &CViewVarkelViewer::OnUpdateFontSize)
ON_COMMAND(ID_VIEW_GO_TO_FORWARD, &CViewVarkelViewer::OnNextItem)
ON_COMMAND(ID_VIEW_GO_TO_BACK, &CViewVarkelViewer::OnPreviousItem)
ON_UPDATE_COMMAND_UI(ID_VIEW_GO_TO_FORWARD, &CViewVarkelViewer::OnUpdateNextItem)
ON_UPDATE_COMMAND_UI(ID_VIEW_GO_TO_BACK, &CViewVarkelViewer::OnUpdatePreviousItem)
ON_COMMAND(ID_VIEW_GO_TO_UP_ONE_LEVEL, &CViewVarkelViewer::OnUpOneLevel)
ON_COMMAND(ID_VIEW_REFRESH, &CViewVarkelViewer::OnRefresh)
ON_COMMAND_RANGE(ID_HOT_PATH_FIRST, ID_HOT_PATH_LAST, &CViewVarkelViewer::OnHotPath)
ON_COMMAND(ID_VIEW_REFRESH_FROM_PROJECT, &CViewVarkelViewer::OnRefreshFromProject)
ON_COMMAND(ID_FKEY_ALT_F8, &CViewVarkelViewer::OnGoToLine)
ON_COMMAND(ID_EDIT_GO_TO, &CViewVarkelViewer::OnGoToLine)
ON_UPDATE_COMMAND_UI(ID_FKEY_ALT_F8, &CViewVarkelViewer::OnUpdateTextOrHex)
ON_UPDATE_COMMAND_UI(ID_EDIT_GO_TO, &CViewVarkelViewer::OnUpdateTextOrHex)
ON_COMMAND_RANGE(ID_TOOLS_START_EXTERNAL_CONSOLE, ID_TOOLS_START_EXTERNAL_COMPARE,
                 &CViewVarkelViewer::OnStartExternal)
ON_COMMAND(ID_FKEY_CTRL_F8, &CViewVarkelViewer::OnFontDialog)
ON_COMMAND(ID_VIEW_GO_TO_DRIVE_SELECT, &CViewVarkelViewer::OnDriveSelect)
ON_COMMAND_RANGE(ID_EXTERNAL_FIRST, ID_EXTERNAL_LAST, &CViewVarkelViewer::OnQuickLaunch)
ON_COMMAND_RANGE(ID_DRIVE_FIRST, ID_DRIVE_LAST, &CViewVarkelViewer::OnQuickDrive)
ON_COMMAND_RANGE(ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT, ID_WINDOW_HANDLE_MOVE_SPLITTER_RIGHT,
                 &CViewVarkelViewer::OnSplitterKey)
ON_COMMAND(kCmdShowAsBytes, &CViewVarkelViewer::OnShowAsBytes)
ON_COMMAND(ID_FILE_NEW_FILE, &CViewVarkelViewer::OnNewFile)
ON_COMMAND(ID_EDIT_ADVANCED_INSERT_FILE_AS_TEXT, &CViewVarkelViewer::OnInsertFileAsText)
ON_UPDATE_COMMAND_UI(ID_EDIT_ADVANCED_INSERT_FILE_AS_TEXT,
                     &CViewVarkelViewer::OnUpdateInsertFileAsText)
ON_COMMAND_RANGE(ID_VIEWER_PREVIOUS_SEARCH_WORD, ID_VIEWER_NEXT_SEARCH_WORD, &CViewVarkelViewer::OnSearchWord)
ON_COMMAND(ID_VIEWER_HIGHLIGHT_WORDS, &CViewVarkelViewer::OnHighlightWords)
ON_UPDATE_COMMAND_UI(ID_VIEWER_HIGHLIGHT_WORDS, &CViewVarkelViewer::OnUpdateHighlightWords)
ON_COMMAND(ID_VIEWER_SAME_SIZE_FONT, &CViewVarkelViewer::OnSameSizeFont)
ON_UPDATE_COMMAND_UI(ID_VIEWER_SAME_SIZE_FONT, &CViewVarkelViewer::OnUpdateSameSizeFont)
ON_COMMAND(ID_VIEWER_COMPACT_FILTER_TEXT, &CViewVarkelViewer::OnCompactFilterText)
ON_UPDATE_COMMAND_UI(ID_VIEWER_COMPACT_FILTER_TEXT, &CViewVarkelViewer::OnUpdateCompactFilterText)
ON_COMMAND(ID_VIEWER_FIND_TOOL, &CViewVarkelViewer::OnFindTool)
ON_UPDATE_COMMAND_UI(ID_VIEWER_FIND_TOOL, &CViewVarkelViewer::OnUpdateFindTool)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, &CViewVarkelViewer::OnUpdateOverwritePane)
// Alt+F1 in the viewer's key row opens the drives menu, as "Drive Select".
ON_COMMAND(ID_FKEY_ALT, &CViewVarkelViewer::OnDriveSelect)
ON_COMMAND(ID_FKEY_CTRL_F5, &CViewVarkelViewer::OnContentCopy)
END_MESSAGE_MAP()

CViewVarkelViewer::CViewVarkelViewer()
{
    // Holds the path for a view that has no viewer document. SetFilePath, GetFilePath and
    // GetLocalPath turn to it when GetViewerDocument returns null.
    m_pLocalPath = std::make_unique<UPath>(CProgramOptions::GetInstance().GetTemporaryFolder());
    // A starting value: ApplyFont replaces the whole font from the options as soon as OnCreate has
    // made the text view.
    m_font.setFamily(QStringLiteral("Courier New"));
    m_font.setPixelSize(12);
}

CViewVarkelViewer::~CViewVarkelViewer()
{
    // Nothing of the view may be reached while its children go.
    ReleaseHandle();
}

// Gives null when the view has no document and also when its document is of another class. Callers
// take null as the sign to use the view's own path or its own save question.
CDocVarkelViewer* CViewVarkelViewer::GetViewerDocument() const
{
    return dynamic_cast<CDocVarkelViewer*>(GetDocument());
}

// ---------------------------------------------------------------------------
// Creation, layout, focus, activation and destruction.

int CViewVarkelViewer::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // The view counts as standing alone when the named class exists, its frame is of that class
    // and the frame is its direct parent. If one of these fails, for example when a pane lies
    // between the view and the frame, it is embedded. The flag later picks the toolbar, the font,
    // the line number option and who takes the focus, so it has to be known before the children
    // are made.
    const CRuntimeClass* own = CRuntimeClass::FromName(g_ownFrameClassName);
    CFrameWnd* frame = GetParentFrame();
    m_bEmbedded =
        !(own && frame && frame->IsKindOf(own) && CWnd::FromWidget(parentWidget()) == frame);
    if (m_bEmbedded)
    {
        m_pToolbar = new QToolBar(this);
        m_pToolbar->setObjectName(QStringLiteral("viewerToolbar"));
        m_pToolbar->setIconSize(QSize(16, 16));
    }
    auto& options = CProgramOptions::GetInstance();
    // Each child is made only while its pointer is null, so running through here again does not
    // make a second one. The text view stays hidden until SetMode picks it, and the event filter
    // is what lets the view see Esc before the child does.
    if (!m_pTextView)
    {
        m_pTextView = new TextView(this);
        m_pTextView->setObjectName(QStringLiteral("textView"));
        m_pTextView->SetDlgCtrlID(int(kTextControlId));
        m_pTextView->hide();
        m_pTextView->installEventFilter(this);
        m_pTextView->SetProgressMonitor(&GetProgressMonitor(nullptr));
        ApplyFont();
        m_pTextView->SendMessage(TVM_CLOSE);
        m_pTextView->SendMessage(WM_USER + 9, WPARAM(&DefaultMarginImages()));
        const bool lineNumbers = m_bEmbedded ? options.m_bViewPanelShowLineNumber != 0
                                             : options.m_bViewerShowLineNumber != 0;
        // The value is put together from the options: a window of its own with line numbers sends
        // 0x10 | 0x2 | 0x1 = 0x13, an embedded view without them sends 0x10. SetMode sends the
        // 0x10 part again later, from m_bViewHiliteCurrLine.
        m_pTextView->SendMessage(TVM_SETOPTIONS, 0x13,
                                 0x10 | (lineNumbers ? 0x2 : 0) | (m_bEmbedded ? 0 : 0x1));
        RegisterViewerTextMenu();
        m_pTextView->SendMessage(TVM_SETMENURESOURCE, kViewerTextMenu, 0);
    }
    if (!m_pHexEditor)
    {
        m_pHexEditor = new CHexEditorVrk(this);
        m_pHexEditor->setObjectName(QStringLiteral("hexEditor"));
        m_pHexEditor->SetDlgCtrlID(int(kTextControlId));
        m_pHexEditor->hide();
        m_pHexEditor->installEventFilter(this);
        const bool lineNumbers = m_bEmbedded ? options.m_bViewPanelShowLineNumber != 0
                                             : options.m_bViewerShowLineNumber != 0;
        m_pHexEditor->SetShowAddress(lineNumbers);
        m_pHexEditor->ApplyViewSettings();
        m_pHexEditor->SetMarkImages(&DefaultMarginImages());
    }
    if (!m_pPictureView)
    {
        // The member is set only after Create succeeded, so m_pPictureView can stay null and its
        // users have to test it. The parent is set before that, so a picture view whose Create
        // failed is still deleted together with this view.
        auto* picture = new CViewFilePic;
        picture->setParent(this);
        picture->hide();
        if (picture->Create(this, UINT(kPictureViewId)))
        {
            m_pPictureView = picture;
            // Page Up and Page Down step through the folder's pictures.
            m_pPictureView->installEventFilter(this);
        }
    }
    if (!m_pBigFilePane)
    {
        m_pBigFilePane = new CDisplayBigFileMessage(this);
        m_pBigFilePane->SetOwner(this);
    }
    if (!m_pReloadPane)
    {
        m_pReloadPane = new CDisplayReloadFileMessage(this);
        m_pReloadPane->SetOwner(this);
    }
    // Both timers are stopped before they are started, so a repeated creation does not leave an
    // earlier one running. m_nTimer1 is more than a handle: while it is not 0, F3 may still close
    // a window that shows nothing, see OnFindNextKey. A view in the document pane starts with 0
    // and so never gets that meaning here.
    KillTimer(kCloseTimer);
    KillTimer(kChangeTimer);
    m_nTimer1 = m_bInDocumentPane ? 0 : SetTimer(kCloseTimer, 5000);
    m_nTimer2 = SetTimer(kChangeTimer, 2000);
    LayoutChildren();
    return 0;
}

// The filter list has to be filled before LoadFile runs, because LoadFile gets an empty filter
// name here and an empty name means the filter now chosen in the list.
void CViewVarkelViewer::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    FillFilterList();
    RebuildToolbar(true);
    // A window of the viewer templates starts where the file was left;
    // the pending place is taken once.
    ViewPosition position;
    // A view without a viewer document leaves the pending place alone for the window it was meant
    // for, and loads with an unset position.
    if (GetViewerDocument())
    {
        position = GetPendingViewerPosition();
        GetPendingViewerPosition() = ViewPosition();
    }
    // In LoadFile only the OpenFile branch writes this flag, so it is cleared first. Otherwise a
    // load that took another branch would be judged by an old value in the test below.
    m_bTextOpenFailed = false;
    LoadFile(false, WString(), position);
    // A window opened for a file that could not be opened leaves no empty
    // text behind to type into and save.
    if (m_bTextOpenFailed && !m_bEmbedded)
        if (CFrameWnd* frame = GetParentFrame())
            frame->PostMessage(WM_CLOSE);
}

// A nonzero state stops a close timer that is already running, and if it is set before OnCreate
// the timer is not started at all. Going back to 0 changes the flag but does not start the timer
// again.
void CViewVarkelViewer::SetDocumentPaneState(int32_t state)
{
    const bool inDocumentPane = state != 0;
    m_bInDocumentPane = inDocumentPane;
    if (inDocumentPane && m_nTimer1)
    {
        KillTimer(kCloseTimer);
        m_nTimer1 = 0;
        // F3 no longer closes the window: its label says so.
        m_bLabelsChanged = true;
    }
}

// Gives the children one shared rectangle, hidden ones included, so SetMode can switch between
// them without any of them having an old size. The toolbar takes its height off the top, and a
// pane found by KeepMatchClearOfOverlay takes its band off one side.
void CViewVarkelViewer::LayoutChildren()
{
    // While the document is closing the children are left as they lie.
    CDocVarkelViewer* doc = GetViewerDocument();
    if (doc && doc->IsClosing())
        return;
    int top = 0;
    if (m_pToolbar)
    {
        top = m_pToolbar->sizeHint().height();
        m_pToolbar->setGeometry(0, 0, width(), top);
    }
    // A view lower than its toolbar would give a negative height: with 20 pixels of view and a
    // toolbar of 26 the area gets height 0.
    QRect area(0, top, width(), std::max(0, height() - top));
    if (m_pOverlay && m_pOverlay->isVisible())
    {
        // The band of the view the pane covers, when it spans the view's
        // whole height (a side pane) or width (a top or bottom one); what
        // is left must still be worth showing.
        const QRect over(mapFromGlobal(m_pOverlay->mapToGlobal(QPoint(0, 0))), m_pOverlay->size());
        const QRect covered = over.intersected(area);
        // QRect::right() is the last pixel inside, hence the + 1 and - 1. In an area of 800 by
        // 600, a pane over the left 200 pixels covers 0 to 199, so free begins at 200 and is 600
        // wide. A pane that spans neither the full height nor the full width changes nothing.
        QRect free = area;
        if (covered.height() >= area.height() && covered.left() <= area.left())
            free.setLeft(covered.right() + 1);
        else if (covered.height() >= area.height() && covered.right() >= area.right())
            free.setRight(covered.left() - 1);
        else if (covered.width() >= area.width() && covered.top() <= area.top())
            free.setTop(covered.bottom() + 1);
        else if (covered.width() >= area.width() && covered.bottom() >= area.bottom())
            free.setBottom(covered.top() - 1);
        // With less than 120 by 60 pixels left the child keeps the whole area and lies partly
        // under the pane. The same test handles a pane that covers everything: free then has width
        // 0 and is not used.
        if (!covered.isEmpty() && free.width() >= 120 && free.height() >= 60)
            area = free;
    }
    for (QWidget* child :
         {static_cast<QWidget*>(m_pTextView), static_cast<QWidget*>(m_pHexEditor),
          static_cast<QWidget*>(m_pPictureView),
          static_cast<QWidget*>(m_pBigFilePane), static_cast<QWidget*>(m_pReloadPane)})
        if (child)
        {
            child->setGeometry(area);
            child->update();
        }
}

// Runs after a find or a single replace. It looks for a pane that floats over the child, makes
// LayoutChildren move the child out from under it, and scrolls the match back into view. One such
// pane is followed at a time: while m_pOverlay is set nothing is searched, and eventFilter clears
// it when the pane hides.
void CViewVarkelViewer::KeepMatchClearOfOverlay()
{
    QWidget* child = m_nMode == kViewerModeText  ? static_cast<QWidget*>(m_pTextView)
                     : m_nMode == kViewerModeHex ? static_cast<QWidget*>(m_pHexEditor)
                                                 : nullptr;
    if (!child || !child->isVisible() || m_pOverlay)
        return;
    // Whatever shows at the middle of one of the child's edges instead of
    // the child is a pane over it: the widget of the window just below the
    // first one that holds the child too. Another window is no such pane.
    const QRect r = child->rect();
    // The points lie 4 pixels inside the middle of each edge. For a child of 400 by 300 they are
    // (4, 150), (395, 150), (200, 4) and (200, 295).
    const QPoint probes[] = {{4, r.height() / 2},
                             {r.width() - 5, r.height() / 2},
                             {r.width() / 2, 4},
                             {r.width() / 2, r.height() - 5}};
    for (const QPoint& probe : probes)
    {
        QWidget* hit = QApplication::widgetAt(child->mapToGlobal(probe));
        // widgetAt returns null where no widget of this program is on top. A hit on the child or
        // on something inside it means that edge is not covered.
        if (!hit || hit == child || child->isAncestorOf(hit) || hit->window() != child->window())
            continue;
        // Climbs from the widget that was hit until its parent also holds the child. The widget
        // reached is the whole pane and not, say, a button in it, so its geometry is the one to
        // lay out around.
        QWidget* overlay = hit;
        while (overlay->parentWidget() && !overlay->parentWidget()->isAncestorOf(child))
            overlay = overlay->parentWidget();
        if (overlay->isWindow() || overlay->isAncestorOf(child))
            continue;
        // The filter makes the view hear when the pane moves, resizes or hides. m_pOverlay must be
        // set before LayoutChildren, which reads it.
        m_pOverlay = overlay;
        overlay->installEventFilter(this);
        LayoutChildren();
        // The child has just become smaller, so the caret with the match may now lie outside it.
        // The hex editor applies its new size first and is then scrolled to the caret.
        if (m_nMode == kViewerModeText)
            m_pTextView->SendMessage(WM_USER + 35);
        else
        {
            m_pHexEditor->ApplyViewSettings();
            m_pHexEditor->BringIntoView(m_pHexEditor->GetCaret(), true);
        }
        return;
    }
}

void CViewVarkelViewer::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    LayoutChildren();
}

// Sends the focus to whatever the mode shows. For the two question panes that is the Yes button,
// so the question can be answered from the keyboard. In a mode without a child, or when the child
// was not created, the focus stays where it is.
void CViewVarkelViewer::FocusCurrentChild()
{
    QWidget* child = nullptr;
    switch (m_nMode)
    {
    case kViewerModeText:
        child = m_pTextView;
        break;
    case kViewerModeHex:
        child = static_cast<QWidget*>(m_pHexEditor);
        break;
    case kViewerModePicture:
        child = static_cast<QWidget*>(m_pPictureView);
        break;
    case kViewerModeBigFile:
        child = m_pBigFilePane ? m_pBigFilePane->GetYesButton() : nullptr;
        break;
    case kViewerModeReload:
        child = m_pReloadPane ? m_pReloadPane->GetYesButton() : nullptr;
        break;
    default:
        break;
    }
    if (child)
        child->setFocus(Qt::OtherFocusReason);
}

// The view does not keep the focus for itself: whoever calls SetFocus on it, as the big-file
// answers do, ends up in the current child.
void CViewVarkelViewer::focusInEvent(QFocusEvent* e)
{
    CView::focusInEvent(e);
    FocusCurrentChild();
}

// Announces the path to the main window on activation and takes the view's dialogs along: they
// hide when another view becomes active and return with this one.
void CViewVarkelViewer::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate)
        AnnouncePath();
    // The view's dialogs come back with it and hide while another view is
    // active.
    for (CNonModalDlgState* dialog : {static_cast<CNonModalDlgState*>(m_pGoToOffsetDialog),
                                      static_cast<CNonModalDlgState*>(m_pHexSettingsDialog),
                                      static_cast<CNonModalDlgState*>(m_pTextSettingsDialog),
                                      static_cast<CNonModalDlgState*>(m_pEncodingDialog)})
        if (dialog)
        {
            if (bActivate)
                dialog->RestoreOnActivate();
            else
                dialog->HideOnDeactivate();
        }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // An embedded view does not pull the focus to itself here. A window of its own does so for
    // text, and for the big-file question when the chosen filter is a real one and not the null
    // filter. Hex, pictures and the reload question are left out.
    if (bActivate && !m_bEmbedded)
    {
        FilterI* filter = FindFilterByName(WString());
        if (m_nMode == kViewerModeText ||
            (m_nMode == kViewerModeBigFile && filter && FilterName(filter) != FilterNone::Name()))
            FocusCurrentChild();
    }
}

// The order matters: the place in the file is saved first, because GetViewPosition asks the text
// view and the hex editor, which are destroyed further down. After that the timers stop, so no
// change check runs against children that are gone.
void CViewVarkelViewer::OnDestroy()
{
    const WString path = GetFilePath();
    if (!path.empty())
        CProgramOptions::GetInstance().SetViewerPosition(path, GetViewPosition());
    KillTimer(kCloseTimer);
    KillTimer(kChangeTimer);
    m_nTimer1 = m_nTimer2 = 0;
    // The dialogs were made on demand, so some of these may be null. Their pointers are cleared
    // afterwards, as the show commands and OnActivateView use them to tell whether a dialog
    // exists.
    for (CDialog* dialog :
         {static_cast<CDialog*>(m_pGoToOffsetDialog), static_cast<CDialog*>(m_pHexSettingsDialog),
          static_cast<CDialog*>(m_pTextSettingsDialog), static_cast<CDialog*>(m_pEncodingDialog)})
        if (dialog)
            dialog->DestroyWindow();
    m_pGoToOffsetDialog = nullptr;
    m_pHexSettingsDialog = nullptr;
    m_pTextSettingsDialog = nullptr;
    m_pEncodingDialog = nullptr;
    if (m_pTextView)
    {
        // The filter comes off before the control is destroyed, so events sent during its
        // destruction no longer reach eventFilter. The null pointer then makes the other methods
        // skip the text view.
        m_pTextView->removeEventFilter(this);
        m_pTextView->SendMessage(WM_USER + 55);
        m_pTextView->DestroyWindow();
        m_pTextView = nullptr;
    }
    if (m_pHexEditor)
    {
        m_pHexEditor->removeEventFilter(this);
        m_pHexEditor->DestroyWindow();
        m_pHexEditor = nullptr;
    }
    CView::OnDestroy();
}

// ---------------------------------------------------------------------------
// Paths.

void CViewVarkelViewer::SetFilePath(const WString& path)
{
    // The document owns the path when there is one, else the view does. GetFilePath and
    // GetLocalPath make the same choice, and the three have to stay in step or the view would show
    // one file and save another.
    if (CDocVarkelViewer* doc = GetViewerDocument())
        doc->SetPathName(path, true);
    else
        m_pLocalPath->SetPath(path);
}

// The path as the user sees it, and the key for bookmarks and remembered positions. On the view's
// own path trailing separators are removed, so "/tmp/a/" and "/tmp/a" count as the same file.
WString CViewVarkelViewer::GetFilePath() const
{
    if (CDocVarkelViewer* doc = GetViewerDocument())
        return doc->GetDisplayPath();
    return StripTrailingSeparators(m_pLocalPath->m_strPath);
}

// The path to hand to file calls, which can differ from the one GetFilePath shows. An empty path
// is answered before GetPathOnDisc is asked, so no file yields an empty name.
WString CViewVarkelViewer::GetLocalPath() const
{
    if (CDocVarkelViewer* doc = GetViewerDocument())
        return doc->GetLocalPath();
    if (m_pLocalPath->m_strPath.empty())
        return WString();
    return StripTrailingSeparators(m_pLocalPath->GetPathOnDisc());
}

// Returns false for an empty or relative path without touching status, so callers have to look at
// the result before they use the fields.
bool CViewVarkelViewer::ReadEntry(FileStatus& status) const
{
    const WString local = GetLocalPath();
    // Only local names reach the file calls.
    if (local.empty() || local.front() != u'/')
        return false;
    return GetFileStatus(LocalName(local), status, true);
}

// Tells the main window which file this view shows. Embedded views and views without a path stay
// silent, and nothing is sent before the main window has a handle.
void CViewVarkelViewer::AnnouncePath()
{
    const WString path = GetFilePath();
    if (m_bEmbedded || path.empty())
        return;
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return;
    // The payload is a local object. That works because SendMessage returns only after the main
    // window has handled it; a posted message would outlive it.
    NMPAYLOAD notify = MakeNotify(GetSafeHwnd(), 0, kNotifyAnnouncePath, path);
    ::SendMessage(main->GetSafeHwnd(), notify);
}

// ---------------------------------------------------------------------------
// Modes and loading.

void CViewVarkelViewer::SetMode(int mode, bool force)
{
    // Asking for the current mode does nothing unless force is set. A forced call shows the same
    // child again and sends the colours and options once more. The method switches and lays out
    // children only: loading the file is up to LoadFile and the Show methods.
    if (mode == m_nMode && !force)
        return;
    m_nMode = mode;
    if (m_pPictureView)
        m_pPictureView->setVisible(mode == kViewerModePicture);
    if (m_pHexEditor)
    {
        m_pHexEditor->setVisible(mode == kViewerModeHex);
        m_pHexEditor->viewport()->update();
    }
    if (m_pTextView)
    {
        const auto& o = CProgramOptions::GetInstance();
        m_pTextView->SendMessage(TVM_SETCOLOR, 1, o.m_colorViewBackEnabled);
        m_pTextView->SendMessage(TVM_SETCOLOR, 0, o.m_colorViewTextEnabled);
        m_pTextView->SendMessage(TVM_SETCOLOR, 3, o.m_colorViewBackHiliteEnabled);
        m_pTextView->SendMessage(TVM_SETCOLOR, 2, o.m_colorViewTextHiliteEnabled);
        m_pTextView->SendMessage(TVM_SETCOLOR, 4, o.m_colorViewTextHiliteEnabled);
        m_pTextView->SendMessage(TVM_SETCOLOR, 14, o.m_colorViewRectCurrLineHilite);
        m_pTextView->SendMessage(TVM_SETCOLOR, 13, o.m_colorViewCurrLineHilite);
        m_pTextView->SendMessage(TVM_SETOPTIONS, 0x10, o.m_bViewHiliteCurrLine ? 0x10 : 0);
        // Turns the option, 0 to 4, into the word the text view expects: 0 gives 256, 1 gives 128,
        // 2 gives 64, 3 gives 16 and 4 gives 32. A stored value of 5 or more would read past the
        // table, so it falls back to entry 0 and gives 256.
        static const uint32_t kDisplayWords[] = {256, 128, 64, 16, 32};
        const uint32_t index =
            o.m_nViewMultiSymbolsDisplayMode < 5 ? o.m_nViewMultiSymbolsDisplayMode : 0;
        m_pTextView->SendMessage(TVM_SETDISPLAYMODE, kDisplayWords[index]);
    }
    if (m_pBigFilePane)
        m_pBigFilePane->setVisible(mode == kViewerModeBigFile);
    if (m_pReloadPane)
        m_pReloadPane->setVisible(mode == kViewerModeReload);
    if (m_pTextView)
    {
        m_pTextView->setVisible(mode == kViewerModeText);
        m_pTextView->update();
    }
    LayoutChildren();
}

// Clearing m_bTextShowsFile goes together with emptying the control: GetViewPosition then leaves
// the text place unset instead of storing the start of an empty text over the remembered one.
void CViewVarkelViewer::EmptyTextControl()
{
    m_bTextShowsFile = false;
    if (m_pTextView)
        m_pTextView->SendMessage(WM_USER + 28, 0, 0);
}

// Returns whether the control now shows the file. When it already holds the same path, and neither
// force nor m_bTextStale asks for a new read, the text and any edits in it are left as they are.
bool CViewVarkelViewer::ShowInTextView(bool force)
{
    if (!m_pTextView)
        return false;
    const WString local = GetLocalPath();
    WString shown;
    const LRESULT length = m_pTextView->SendMessage(WM_USER + 68, 0, 0);
    if (length > 0)
    {
        // The message is sent twice: without a buffer it gives the length, with one it fills it.
        // Two extra characters leave room for an ending zero, so a path of 10 gets a buffer of 12,
        // and assign then takes just the 10.
        std::vector<WChar> buffer(size_t(length) + 2);
        m_pTextView->SendMessage(WM_USER + 68, WPARAM(buffer.data()), 0);
        shown.assign(buffer.data(), size_t(length));
    }
    // A text the hex editor saved over is read again.
    if (shown == local && !force && !m_bTextStale)
        return true;
    // A FIFO, socket or device would block the window on its first read.
    FileStatus status;
    // When the entry cannot be read the code goes on to TVM_OPEN, whose result then tells the
    // caller that the file did not open.
    if (ReadEntry(status) && !status.IsRegular())
    {
        EmptyTextControl();
        return false;
    }
    return m_pTextView->SendMessage(TVM_OPEN, IsReadOnly() ? 1 : 0, LPARAM(local.c_str())) != 0;
}

// Returns whether the editor holds a document. Another path or force closes it and opens the file
// with the colours and columns from the options; the same path only moves the caret and the first
// row, so edits in the editor survive.
bool CViewVarkelViewer::ShowInHexEditor(bool force, const ViewPosition& position)
{
    if (!m_pHexEditor)
        return false;
    // An unset place is the start: as an unsigned offset it would be the end.
    const uint64_t caret = position.hexCaretOffset < 0 ? 0 : uint64_t(position.hexCaretOffset);
    const uint64_t top =
        position.hexFirstVisibleOffset < 0 ? 0 : uint64_t(position.hexFirstVisibleOffset);
    const WString local = GetLocalPath();
    const auto& options = CProgramOptions::GetInstance();
    bool shown = m_pHexEditor->HasDocument();
    // Painting is held back from here until the colours are set, so the steps appear as one
    // repaint. A return added in between would leave the editor without painting.
    m_pHexEditor->setUpdatesEnabled(false);
    // Linux names are case-sensitive: another spelling is another file.
    if (force || !shown || local != m_pHexEditor->GetPath())
    {
        m_pHexEditor->Close();
        shown = m_pHexEditor->Open(local, IsReadOnly(), HexViewCore::kNone, HexViewCore::kNone, top,
                                   caret);
        m_pHexEditor->SetShowAddress(options.m_bViewHexShowAddress != 0);
        m_pHexEditor->SetShowHex(options.m_bViewHexShowHex != 0);
        m_pHexEditor->SetShowAscii(options.m_bViewHexShowAscii != 0);
        m_pHexEditor->ApplyViewSettings();
    }
    else
    {
        m_pHexEditor->SetCaret(caret);
        m_pHexEditor->SetTop(top);
        m_pHexEditor->BringIntoView(m_pHexEditor->GetCaret(), true);
    }
    m_pHexEditor->SetColor(HXC_BACK, options.m_colorViewBackEnabled);
    m_pHexEditor->SetColor(HXC_TEXT, options.m_colorViewTextEnabled);
    m_pHexEditor->SetColor(HXC_SEL_BACK, options.m_colorViewBackHiliteEnabled);
    m_pHexEditor->SetColor(HXC_SEL_TEXT, options.m_colorViewTextHiliteEnabled);
    m_pHexEditor->setUpdatesEnabled(true);
    m_pHexEditor->viewport()->update();
    return shown;
}

// Reads up to kDeviceTextBytes from the start of a block device. A device that does not open gives
// an empty result, and an end or a read error part of the way keeps what was read before it.
std::vector<BYTE> CViewVarkelViewer::ReadDeviceStart()
{
    std::vector<BYTE> bytes;
    FileHandle device(OpenBlockDeviceForRead(LocalName(GetLocalPath())));
    if (!device.IsValid())
        return bytes;
    bytes.resize(size_t(kDeviceTextBytes));
    size_t have = 0;
    // One read may return less than was asked for. If the first gives 4096 bytes, have becomes
    // 4096 and the next read starts at that offset and behind those bytes.
    while (have < bytes.size())
    {
        const int64_t n = ReadAt(device.Get(), bytes.data() + have, bytes.size() - have, have);
        if (n <= 0)
            break;
        have += size_t(n);
    }
    bytes.resize(have);
    return bytes;
}

// Lets a filter turn the file into text in two passes: the first, without a buffer, asks how much
// room is needed, the second fills the buffer. An empty result stands for no filter, a failed
// pass, nothing to show or too little memory.
std::vector<BYTE> CViewVarkelViewer::ReadFilterText(FilterI* filter)
{
    std::vector<BYTE> text;
    if (!filter)
        return text;
    DataStreamPlain stream;
    stream.SetFullName(GetLocalPath());
    stream.SetSize(m_nFileSize);
    uint32_t needed = 0;
    if (!filter->ReadText(nullptr, needed, &stream) || needed == 0)
        return text;
    // A buffer the system will not give is an empty document, not a crash.
    try
    {
        // The buffer gets 4096 bytes more than the filter asked for, so a need of 10000 gives
        // 14096. The text is cut back further down to the count left in room.
        text.resize(size_t(needed) + 4096);
    }
    catch (const std::bad_alloc&)
    {
        return std::vector<BYTE>();
    }
    // The filter counts in 32 bits while the buffer size is a size_t. With the extra 4096 a need
    // close to 4 GB would no longer fit and would wrap to a small number, hence the cap at
    // UINT32_MAX.
    uint32_t room = uint32_t(std::min<size_t>(text.size(), UINT32_MAX));
    // The filter comes from a list that other views use too, so the text is read through a clone.
    // If there is no clone the listed filter does the work itself.
    std::unique_ptr<FilterI> worker(filter->Clone());
    FilterI* reader = worker ? worker.get() : filter;
    if (!reader->ReadText(text.data(), room, &stream))
        room = 0;
    text.resize(room);
    if (m_bCompactFilterText && !text.empty())
        text.resize(CompactFilterText(text.data(), text.size()));
    return text;
}

// The one way a file gets into the view. It reads the entry, picks the filter, lets DecideLoadMode
// choose an action, carries it out, and then runs a common tail for font, marks, focus, modified
// flag and position. The wait cursor is set on the first line, and as Qt stacks such cursors, each
// way out has to restore it once.
void CViewVarkelViewer::LoadFile(bool force, const WString& filterName, ViewPosition position)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_highlightWords = BuildHighlightWords(CProgramOptions::GetInstance().m_strSearchString);
    FileStatus status;
    // m_findData is the state that CheckFileChanged compares with later, so each load renews it. A
    // folder, a device or a missing file counts with size 0.
    m_bFindDataValid = ReadEntry(status);
    m_findData = m_bFindDataValid ? status : FileStatus();
    m_nFileSize = m_bFindDataValid && status.IsRegular() ? status.size : 0;
    if (m_pTextView)
        m_pTextView->SendMessage(WM_USER + 55);
    FilterI* filter = FindFilterByName(filterName);
    const WString name = FilterName(filter);

    // The decision gets plain facts about the file, the filter and the view, so the rules stand in
    // DecideLoadMode and this method just carries out the action it returns.
    LoadModeInput in;
    in.found = m_bFindDataValid;
    in.isFolder = m_bFindDataValid && status.IsFolder();
    in.isSpecial = m_bFindDataValid && !status.IsFolder() && !status.IsRegular();
    in.isBlockDevice = m_bFindDataValid && S_ISBLK(status.mode);
    in.hasFilter = filter != nullptr;
    in.isNoneFilter = filter && name == FilterNone::Name();
    in.isBytesFilter = filter && name == FilterBits::Name();
    in.fileSize = m_nFileSize;
    // A file the user already let the text show, as it is now, is not asked
    // about again (in this window, in a later one, or after a restart).
    if (!force && !m_bBigFileAnswered && m_bFindDataValid && m_nFileSize > 0)
    {
        ViewPosition remembered;
        CProgramOptions::GetInstance().GetViewerPosition(GetFilePath(), remembered);
        m_bBigFileAnswered = WasShownAsText(remembered, status.writeTime);
    }
    // An earlier yes lifts the size question here, but force itself stays as it was passed.
    // ShowInTextView and ShowInHexEditor therefore do not read an already open file again merely
    // because the user once agreed to its size.
    in.force = force || m_bBigFileAnswered;
    in.displaySizeLimit = CProgramOptions::GetInstance().m_nDisplaySizeInfo;
    in.currentMode = m_nMode;
    in.textControlExists = m_pTextView != nullptr;
    in.bigFilePaneExists = m_pBigFilePane != nullptr;
    const LoadModeDecision d = DecideLoadMode(in);

    m_nFileSize = d.fileSize;
    if (d.emptyText)
        EmptyTextControl();
    switch (d.action)
    {
    // A picture skips the common tail, as font, text marks and text position mean nothing to it.
    // That is why the cursor is restored here before the return.
    case LoadAction::ShowPicture:
        SetMode(kViewerModePicture, true);
        ShowInPictureView(force);
        QApplication::restoreOverrideCursor();
        return;
    case LoadAction::AskBigFile:
        SetMode(kViewerModeText, true);
        // The size comes from in and not from m_nFileSize, which was overwritten with the
        // decision's value a few lines above. The method returns here, and loading goes on when
        // OnBigFileYes calls it again with force.
        m_pBigFilePane->SetFileSize(in.fileSize);
        SetMode(kViewerModeBigFile, true);
        QApplication::restoreOverrideCursor();
        return;
    case LoadAction::EmptyText:
        SetMode(d.mode, true);
        // Nothing of the file is shown, in hex either.
        if (d.mode == kViewerModeHex && m_pHexEditor)
            m_pHexEditor->Close();
        // A special file or one over the display limit ends here with nothing shown. Other cases,
        // such as an empty file, go on to the tail, so that the control gets its font and focus
        // and can be typed into.
        if (in.isSpecial || in.fileSize > in.displaySizeLimit)
        {
            QApplication::restoreOverrideCursor();
            return;
        }
        break;
    case LoadAction::ShowHex:
        SetMode(kViewerModeHex, true);
        ShowInHexEditor(force, position);
        break;
    case LoadAction::OpenFile:
        SetMode(kViewerModeText, true);
        // m_bBusy makes OnNotify ignore the change messages that filling the control causes;
        // without it a freshly loaded file could be taken for an edited one. The modified state is
        // worked out once in the tail instead.
        m_bBusy = true;
        m_bTextShowsFile = ShowInTextView(force);
        m_bTextOpenFailed = !m_bTextShowsFile;
        m_bBusy = false;
        break;
    case LoadAction::DeviceText:
    {
        SetMode(kViewerModeText, true);
        m_bBusy = true;
        // The vector has to live until SendMessage returns, because the message carries the
        // address of its bytes. An empty read passes a null address, and the text then does not
        // count as showing the file.
        const std::vector<BYTE> bytes = ReadDeviceStart();
        m_pTextView->SendMessage(WM_USER + 29, bytes.size(),
                                 bytes.empty() ? 0 : LPARAM(bytes.data()));
        m_bTextShowsFile = !bytes.empty();
        m_bBusy = false;
        break;
    }
    case LoadAction::FilterText:
    {
        SetMode(kViewerModeText, true);
        m_bBusy = true;
        const std::vector<BYTE> text = ReadFilterText(filter);
        // Here too the address is that of a local buffer, which is good until the call returns.
        // The message differs by whether the view may write.
        m_pTextView->SendMessage(IsReadOnly() ? WM_USER + 29 : WM_USER + 28, text.size(),
                                 text.empty() ? 0 : LPARAM(text.data()));
        m_bTextShowsFile = true;
        m_bBusy = false;
        break;
    }
    }
    // In text mode the control was just filled from the file, so edits saved from the hex editor
    // are in it now. In hex mode the flag stays, and ReloadStaleText acts on it later.
    if (m_nMode == kViewerModeText)
        m_bTextStale = false;
    // The tail sets font, highlight words and marks before the position, since font and line wrap
    // change which rows are in view. The position is therefore applied last, to the finished
    // layout.
    ApplyFont();
    if (m_bHighlightOn)
        SendHighlightWords();
    RefreshBookmarkMarks();
    if (!m_bEmbedded)
        FocusCurrentChild();
    UpdateModifiedState();
    RestoreViewPosition(position);
    QApplication::restoreOverrideCursor();
}

// Opening the path already shown does nothing unless forced. For a new file the answers given for
// the last one are dropped: the refusal to reload, the agreement to a big file and the stale mark.
// The path must be set first, because the toolbar, the announcement and LoadFile all ask
// GetFilePath.
void CViewVarkelViewer::OpenFile(const WString& path, bool force)
{
    if (path == GetFilePath() && !force)
        return;
    SetFilePath(path);
    m_bReloadSuppressed = false;
    m_bTextStale = false;
    m_bBigFileAnswered = false;
    m_itemName = NameOf(path);
    RebuildToolbar(true);
    AnnouncePath();
    ViewPosition position;
    // Trailing separators are removed for the lookup because OnDestroy saves the place under
    // GetFilePath, which removes them from the view's own path as well.
    CProgramOptions::GetInstance().GetViewerPosition(StripTrailingSeparators(path), position);
    LoadFile(force, WString(), position);
}

// The answer is kept in m_bBigFileAnswered, so a later unforced load of the same file does not ask
// again. OpenFile clears it for the next file. The load is forced, which is what gets it past the
// size question now.
void CViewVarkelViewer::OnBigFileYes()
{
    SetFocus();
    m_bBigFileAnswered = true;
    LoadFile(true, WString(), ViewPosition());
}

// A window of its own closes, as it has nothing to show. An embedded view stays and keeps the
// question in place.
void CViewVarkelViewer::OnBigFileNo()
{
    SetFocus();
    if (!m_bEmbedded)
        CloseViewFrameIfActive(this);
}

// ---------------------------------------------------------------------------
// Filters.

FilterI* CViewVarkelViewer::FindFilterByName(const WString& name)
{
    // An empty name means the current choice: the combo's text when there is a combo, else the
    // entry at m_nFilterIndex. The name is then looked up among the filters registered for the
    // file's extension, so a filter that exists but does not belong to this extension gives null,
    // and so does an empty choice.
    WString wanted = name;
    if (wanted.empty())
    {
        if (m_pFilterCombo)
            wanted = m_pFilterCombo->currentText().toStdU16String();
        else if (m_nFilterIndex >= 0 && size_t(m_nFilterIndex) < m_filterNames.size())
            wanted = m_filterNames[size_t(m_nFilterIndex)];
    }
    if (wanted.empty())
        return nullptr;
    std::set<FilterI*>* filters =
        ExtensionsManager::GetInstance().FindByExtension(ExtensionOf(GetFilePath()));
    if (!filters)
        return nullptr;
    for (FilterI* filter : *filters)
        if (filter && FilterName(filter) == wanted)
            return filter;
    return nullptr;
}

// Builds the list of filter names for the file's extension: the default filter and the others,
// each name once, sorted. With default B and the filters A, B and A the list is A, B and the index
// of the default is 1. m_filterNames and the combo must hold the same order, because
// m_nFilterIndex is used for both.
void CViewVarkelViewer::FillFilterList()
{
    if (m_pFilterCombo)
        m_pFilterCombo->clear();
    const WString path = GetFilePath();
    if (!path.empty())
    {
        const WString extension = ExtensionOf(path);
        FilterI* defaultFilter = GetViewerFiltersManager().GetFilter(extension);
        const WString defaultName = FilterName(defaultFilter);
        std::vector<WString> names;
        if (defaultFilter)
            names.push_back(defaultName);
        if (std::set<FilterI*>* filters =
                ExtensionsManager::GetInstance().FindByExtension(extension))
            for (FilterI* filter : *filters)
            {
                const WString filterName = FilterName(filter);
                if (filter && filter != defaultFilter && filterName != defaultName &&
                    std::find(names.begin(), names.end(), filterName) == names.end())
                    names.push_back(filterName);
            }
        std::sort(names.begin(), names.end());
        m_filterNames = names;
        // With the flag off the old index is kept, which is how SelectFilter and OnShowAsBytes
        // hold on to the user's choice through a rebuild. An extension without a default filter
        // gives -1, meaning none.
        if (m_bSelectDefaultFilter)
        {
            const auto it = std::find(names.begin(), names.end(), defaultName);
            m_nFilterIndex = defaultFilter && it != names.end() ? int(it - names.begin()) : -1;
        }
    }
    else
        m_filterNames.clear();
    if (m_pFilterCombo)
    {
        // While names are added and the row is set, the combo's signal is blocked. It would
        // otherwise call SelectFilter as if the user had chosen, and load the file in the middle
        // of the rebuild.
        const QSignalBlocker block(m_pFilterCombo);
        for (const WString& name : m_filterNames)
            m_pFilterCombo->addItem(QString::fromStdU16String(name));
        m_pFilterCombo->setCurrentIndex(m_nFilterIndex);
    }
}

// With resetFilter the choice goes back to the default of the extension, as for a newly opened
// file; without it the current index stays. A view without a toolbar still needs the list, because
// FindFilterByName reads it.
void CViewVarkelViewer::RebuildToolbar(bool resetFilter)
{
    if (!m_pToolbar)
    {
        // Without a toolbar the list still names the filter in use.
        if (resetFilter)
        {
            m_bSelectDefaultFilter = true;
            FillFilterList();
        }
        return;
    }
    m_bSelectDefaultFilter = resetFilter;
    // The combo is made once and then refilled, so its signal is connected a single time.
    if (!m_pFilterCombo)
    {
        m_pFilterCombo = new QComboBox(this);
        m_pFilterCombo->setObjectName(QStringLiteral("filterCombo"));
        m_pFilterCombo->setToolTip(QString::fromStdU16String(
            CAppStringTable::GetInstance().GetString(237, u"IDS_DOC_USETEXTFILTER_COMBO_CAPTION")));
        m_pFilterCombo->setMinimumWidth(150);
        m_pToolbar->addWidget(m_pFilterCombo);
        connect(m_pFilterCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this](int index) { SelectFilter(index); });
    }
    FillFilterList();
    // Put back to true after each rebuild, so that keeping the old index holds for this one call
    // and a later FillFilterList starts from the default again.
    m_bSelectDefaultFilter = true;
    // Pictures (no filter, or the null one) get the zoom bar, text the
    // text bar.
    FilterI* filter = resetFilter ? GetViewerFiltersManager().GetFilter(ExtensionOf(GetFilePath()))
                                  : FindFilterByName(WString());
    FillToolbar(!filter || CompareNoCase(FilterName(filter), FilterNone::Name()) == 0
                    ? kViewerPictureBar
                    : kViewerTextBar);
    m_pToolbar->show();
    LayoutChildren();
}

// Serves the combo's signal as well as direct calls. The test for the same index ends the chain
// when the combo reports a row the view already has.
void CViewVarkelViewer::SelectFilter(int index)
{
    if (index == m_nFilterIndex)
        return;
    m_nFilterIndex = index;
    if (m_pFilterCombo && m_pFilterCombo->currentIndex() != index)
    {
        // Needed for a caller other than the combo: the row follows the index without the signal
        // coming back here.
        const QSignalBlocker block(m_pFilterCombo);
        m_pFilterCombo->setCurrentIndex(index);
    }
    if (FilterI* filter = FindFilterByName(WString()))
    {
        // The choice is kept per extension, not per file: the manager uses it for the next file
        // with this extension, and the options get it by name. The file is then loaded with an
        // unset position, as an offset in one filter's text does not point to the same place in
        // another's.
        const WString extension = ExtensionOf(GetFilePath());
        GetViewerFiltersManager().RegisterExtension(extension, filter);
        CProgramOptions::GetInstance().m_mapViewerExtFilter[extension] = FilterName(filter);
    }
    RebuildToolbar(false);
    LoadFile(false, WString(), ViewPosition());
}

void CViewVarkelViewer::OnShowAsBytes()
{
    // The list is sorted by name, so the bytes filter is found by its name,
    // not at a fixed place.
    const WString bytes = FilterBits::Name();
    // If the list has no such filter the index becomes -1 and the combo shows no row. That case is
    // not stopped by the test below, so the file is still loaded, with the bytes name passed on to
    // LoadFile.
    const auto it = std::find(m_filterNames.begin(), m_filterNames.end(), bytes);
    const int index = it == m_filterNames.end() ? -1 : int(it - m_filterNames.begin());
    if (index >= 0 && index == m_nFilterIndex)
        return;
    // LoadFile sets a wait cursor of its own. The two nest, so both have to be restored: the inner
    // one there, this one at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nFilterIndex = index;
    if (m_pFilterCombo && m_pFilterCombo->currentIndex() != index)
    {
        const QSignalBlocker block(m_pFilterCombo);
        m_pFilterCombo->setCurrentIndex(index);
    }
    if (FilterI* filter = FindFilterByName(bytes))
    {
        const WString extension = ExtensionOf(GetFilePath());
        GetViewerFiltersManager().RegisterExtension(extension, filter);
        CProgramOptions::GetInstance().m_mapViewerExtFilter[extension] = bytes;
    }
    RebuildToolbar(false);
    LoadFile(false, bytes, ViewPosition());
    QApplication::restoreOverrideCursor();
}

// Opens an editor on an empty path and then sends kCmdShowAsBytes to the views of the new
// document, which reach OnShowAsBytes through the message map. Nothing happens without a document
// manager or when no document was opened.
void CViewVarkelViewer::OnNewFile()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        if (CDocument* doc = docs->OpenInEditor(WString(), ViewPosition()))
            SendCommandToDocViews(doc, kCmdShowAsBytes);
}

// ---------------------------------------------------------------------------
// Font, highlight words, marks, positions.

void CViewVarkelViewer::ApplyFont()
{
    // Reads the panel's or the window's font from the options. The font is set up even when there
    // is no text view yet, and sending it to the control is skipped then.
    const auto& o = CProgramOptions::GetInstance();
    const LOGFONTW& lf = m_bEmbedded ? o.m_viewPanelFont : o.m_viewerFont;
    const QString face = ResolveFace(QString::fromStdU16String(lf.lfFaceName));
    m_font = QFont(face);
    m_font.setStyleHint(QFont::Monospace);
    // A negative height is the character height in pixels; a positive one
    // the cell height, which comes close to it.
    const int height = lf.lfHeight == 0 ? 12 : std::abs(int(lf.lfHeight));
    m_font.setPixelSize(height);
    if (lf.lfWeight > 0)
        m_font.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight, 100, 900)));
    m_font.setItalic(lf.lfItalic != 0);
    m_font.setUnderline(lf.lfUnderline != 0);
    if (!m_pTextView)
        return;
    // Font and wrap go to the control by address: m_font is a member and stays, while wrap is a
    // local that is good only until SendMessage returns. m_bBusy keeps a change message caused by
    // this from touching the modified state.
    m_bBusy = true;
    m_pTextView->SendMessage(WM_SETFONT, WPARAM(&m_font), 1);
    const uint32_t wrap =
        m_bEmbedded ? uint32_t(o.m_bViewPanelLineWrap) : uint32_t(o.m_bViewerLineWrap);
    m_pTextView->SendMessage(WM_USER + 32, 0, LPARAM(&wrap));
    m_bBusy = false;
}

// When highlighting is off an empty list is sent instead of nothing, which takes away the words
// marked before.
void CViewVarkelViewer::SendHighlightWords()
{
    if (!m_pTextView)
        return;
    const std::vector<WString> none;
    m_pTextView->SendMessage(TVM_SETTERMS, 0, LPARAM(m_bHighlightOn ? &m_highlightWords : &none));
}

// Clears the marks of the child in view and sets them again from the bookmark list, so it can be
// called after any change to the list. Bookmarks belong to the file when their path equals
// GetFilePath exactly. In hex the rows are rebuilt once after the last offset, and in text
// TVM_MARKSFROMOFFSETS likewise follows the loop.
void CViewVarkelViewer::RefreshBookmarkMarks()
{
    const WString path = GetFilePath();
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        m_pHexEditor->ClearMarks();
        const CBookmarks& bookmarks = GetBookmarks();
        for (uint32_t i = 0; i < bookmarks.GetCount(); ++i)
            if (bookmarks.GetAt(i).GetPath() == path)
                m_pHexEditor->MarkOffset(bookmarks.GetAt(i).m_offset);
        m_pHexEditor->RebuildRowMarks();
        m_pHexEditor->ApplyViewSettings();
        return;
    }
    if (m_nMode != kViewerModeText || !m_pTextView)
        return;
    m_pTextView->SendMessage(TVM_CLEAROFFSETMARKS);
    const CBookmarks& bookmarks = GetBookmarks();
    for (uint32_t i = 0; i < bookmarks.GetCount(); ++i)
        if (bookmarks.GetAt(i).GetPath() == path)
            m_pTextView->SendMessage(TVM_SETOFFSETMARK, WPARAM(bookmarks.GetAt(i).m_offset), 0);
    m_pTextView->SendMessage(TVM_MARKSFROMOFFSETS);
    m_pTextView->SendMessage(WM_USER + 35);
}

// The caret in the unit of the child in view: bytes in hex, and characters in text, where
// OnGoToOffset sets it against CharCount. The other modes give -1, which OnFindNextKey reads as
// nothing being shown.
int64_t CViewVarkelViewer::GetCaretOffset()
{
    if (m_nMode == kViewerModeText && m_pTextView)
        return int64_t(m_pTextView->SendMessage(WM_USER + 20));
    if (m_nMode == kViewerModeHex && m_pHexEditor)
        return int64_t(m_pHexEditor->GetCaret());
    return -1;
}

int64_t CViewVarkelViewer::GetFirstVisibleOffset()
{
    if (m_nMode == kViewerModeText && m_pTextView)
        return int64_t(m_pTextView->SendMessage(TVM_FIRSTVISIBLEOFFSET));
    if (m_nMode == kViewerModeHex && m_pHexEditor)
        return int64_t(m_pHexEditor->GetTop());
    return -1;
}

// Asks both children whatever the mode is, so the place in the text is not lost while the file is
// seen in hex, and the other way round. A child that shows nothing leaves its two fields unset.
ViewPosition CViewVarkelViewer::GetViewPosition()
{
    ViewPosition position;
    // An empty text control (the big-file question, a hex-only look) has no
    // place in the file to keep.
    if (m_pTextView && m_bTextShowsFile)
    {
        position.caretOffset = int64_t(m_pTextView->SendMessage(WM_USER + 20));
        position.firstVisibleOffset = int64_t(m_pTextView->SendMessage(TVM_FIRSTVISIBLEOFFSET));
    }
    // A hex editor that shows nothing has no place to keep.
    if (m_pHexEditor && m_pHexEditor->HasDocument())
    {
        position.hexCaretOffset = int64_t(m_pHexEditor->GetCaret());
        position.hexFirstVisibleOffset = int64_t(m_pHexEditor->GetTop());
    }
    return position;
}

void CViewVarkelViewer::RestoreViewPosition(const ViewPosition& wanted)
{
    if (m_pTextView)
    {
        // Text and hex are measured differently, so the wanted place is fitted twice: here to the
        // number of characters, below to the size in bytes, with UINT64_MAX so that the text
        // length sets no limit there. This keeps a place remembered from a longer version of the
        // file inside the present one.
        const uint64_t length = m_pTextView->GetDocument().CharCount();
        const ViewPosition p = NormalizeViewPosition(wanted, length);
        // The offset is passed by address, as a 64-bit variable that lives until the call returns.
        uint64_t caret = uint64_t(p.caretOffset);
        m_pTextView->SendMessage(TVM_SETCARET, WPARAM(&caret));
        uint64_t first = uint64_t(p.firstVisibleOffset);
        m_pTextView->SendMessage(TVM_SETFIRSTVISIBLE, WPARAM(&first));
        m_pTextView->SendMessage(TVM_REFRESH);
    }
    if (m_pHexEditor)
    {
        const ViewPosition p = NormalizeViewPosition(wanted, UINT64_MAX, m_pHexEditor->GetSize());
        m_pHexEditor->SetCaret(uint64_t(p.hexCaretOffset));
        m_pHexEditor->SetTop(uint64_t(p.hexFirstVisibleOffset));
        m_pHexEditor->BringIntoView(m_pHexEditor->GetCaret(), true);
        m_pHexEditor->ApplyViewSettings();
    }
}

// A negative offset goes to the start instead of turning into a huge unsigned number. In modes
// other than text and hex nothing happens.
void CViewVarkelViewer::GoToOffset(int64_t offset)
{
    const uint64_t caret = offset < 0 ? 0 : uint64_t(offset);
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        m_pHexEditor->SetCaret(caret);
        m_pHexEditor->BringIntoView(m_pHexEditor->GetCaret(), true);
        m_pHexEditor->ApplyViewSettings();
        return;
    }
    if (m_nMode != kViewerModeText || !m_pTextView)
        return;
    uint64_t textCaret = caret;
    m_pTextView->SendMessage(TVM_SETCARET, WPARAM(&textCaret));
    m_pTextView->SendMessage(TVM_REFRESH);
}

// Returns 0 when the path is not a drive. The hex editor is asked first if it has this very drive
// open; else a block device is asked directly, and the root folder of a mounted drive through the
// device it is mounted from.
uint64_t CViewVarkelViewer::GetDriveSectorSize()
{
    if (m_pHexEditor && m_pHexEditor->IsDrive() && m_pHexEditor->GetPath() == GetLocalPath())
        return m_pHexEditor->GetSectorSize();
    const WString path = GetLocalPath();
    const std::string native = LocalName(path);
    if (IsBlockDevice(native))
        return GetLogicalSectorSize(native);
    return IsDriveRootPath(path) ? GetLogicalSectorSize(GetMountDevice(native)) : 0;
}

bool CViewVarkelViewer::IsTextModified()
{
    return m_pTextView && m_pTextView->SendMessage(WM_USER + 72) != 0;
}

bool CViewVarkelViewer::IsHexModified() const
{
    return m_pHexEditor && m_pHexEditor->HasDocument() && m_pHexEditor->IsModified();
}

void CViewVarkelViewer::UpdateModifiedState()
{
    // Any edit not yet on the disk marks the document, whichever child
    // holds it.
    const bool modified = IsTextModified() || IsHexModified();
    // The flag is set only when it differs, because this runs on each change message of the text
    // view, that is, while the user types.
    if (CDocVarkelViewer* doc = GetViewerDocument())
        if (doc->IsModified() != modified)
            doc->SetModifiedFlag(modified);
}

// Both children get the code page, not just the one in view, so switching between text and hex
// keeps the encoding.
void CViewVarkelViewer::SetCodePage(uint32_t codePage)
{
    if (m_pTextView)
    {
        m_pTextView->SendMessage(WM_USER + 64, codePage);
        m_pTextView->SendMessage(WM_USER + 35);
    }
    if (m_pHexEditor)
    {
        m_pHexEditor->SetCodePage(codePage);
        m_pHexEditor->ApplyViewSettings();
    }
}

// ---------------------------------------------------------------------------
// Document text and saving.

WString CViewVarkelViewer::GetDocumentText()
{
    WString text;
    if (!m_pTextView)
        return text;
    m_bBusy = true;
    TextDocument& doc = m_pTextView->GetDocument();
    // Returns at most the first 65536 characters. produced goes in as the room in the buffer and
    // is read back as the count, and the min keeps the string within the buffer if the count
    // should be larger.
    text.resize(65536);
    size_t produced = text.size();
    doc.ReadText(0, doc.size(), text.data(), produced);
    text.resize(std::min<size_t>(produced, 65536));
    m_bBusy = false;
    return text;
}

// Shows text that belongs to no file: the path is emptied and the size set to 0 before the text
// goes in. As m_bBusy is set, putting it in does not mark the document as modified.
void CViewVarkelViewer::SetDocumentText(const WString& text)
{
    if (!m_pTextView)
        return;
    m_bBusy = true;
    SetFilePath(WString());
    m_nFileSize = 0;
    m_pTextView->SendMessage(WM_USER + 47, 0, LPARAM(&text));
    m_bBusy = false;
}

// Saves what the child in view holds and returns nonzero on success. An empty path or a mode other
// than text and hex gives 0 without writing.
int CViewVarkelViewer::SaveDocument(const WString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // While this is set neither CheckFileChanged nor OfferReloadIfChanged asks about the file, so
    // a timer that fires during the save does not take the half-written file for a change from
    // outside.
    m_bSaving = true;
    int result = 0;
    if (m_nMode == kViewerModeText && m_pTextView && !path.empty())
        result = int(m_pTextView->SendMessage(TVM_SAVEAS, 0, LPARAM(path.c_str())));
    else if (m_nMode == kViewerModeHex && m_pHexEditor && !path.empty())
        result = m_pHexEditor->SaveAs(path) ? 1 : 0;
    if (result)
    {
        FileStatus status;
        // The new time and size become the state the change watch compares with. Without this the
        // next check, at most 2000 ms later, would report the view's own save as a change.
        m_bFindDataValid = GetFileStatus(LocalName(path), status, true);
        m_findData = status;
        m_nFileSize = m_bFindDataValid ? status.size : 0;
        // The other child still reads the file as it was: it reads it
        // again before it is shown.
        if (m_nMode == kViewerModeText && m_pHexEditor && m_pHexEditor->HasDocument())
            m_pHexEditor->Close();
        else if (m_nMode == kViewerModeHex)
            m_bTextStale = true;
    }
    UpdateModifiedState();
    // Must be cleared before the call below, since OfferReloadIfChanged returns at once while it
    // is set.
    m_bSaving = false;
    QApplication::restoreOverrideCursor();
    // A save that could not read what the file no longer holds.
    if (!result)
        OfferReloadIfChanged();
    return result;
}

void CViewVarkelViewer::OnSave()
{
    SaveDocument(GetFilePath());
}

bool CViewVarkelViewer::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Command 110 carries the address of the path to save to in lParam. A null address becomes an
    // empty path, for which SaveDocument returns 0, so the command reports failure.
    if (wParam == 110 && m_pTextView)
    {
        const WChar* path = reinterpret_cast<const WChar*>(lParam);
        return SaveDocument(path ? WString(path) : WString()) != 0;
    }
    return CView::OnCommand(wParam, lParam);
}

bool CViewVarkelViewer::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header)
    {
        // A change in the text updates the modified flag, unless the view itself is filling the
        // control, and then goes on to the base class. The four place queries are answered here
        // through pResult, with -1 when the child is missing or, for hex, holds no document.
        switch (header->code)
        {
        case TVN_CHANGE:
            if (!m_bBusy)
                UpdateModifiedState();
            break;
        case kNotifyTextCaret:
            *pResult = m_pTextView ? LRESULT(m_pTextView->SendMessage(WM_USER + 20)) : -1;
            return true;
        case kNotifyTextFirstVisible:
            *pResult = m_pTextView ? LRESULT(m_pTextView->SendMessage(TVM_FIRSTVISIBLEOFFSET)) : -1;
            return true;
        case kNotifyHexCaret:
            *pResult = m_pHexEditor && m_pHexEditor->HasDocument()
                           ? LRESULT(m_pHexEditor->GetCaret())
                           : -1;
            return true;
        case kNotifyHexFirstVisible:
            *pResult =
                m_pHexEditor && m_pHexEditor->HasDocument() ? LRESULT(m_pHexEditor->GetTop()) : -1;
            return true;
        default:
            break;
        }
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// Timers and the change watch.

void CViewVarkelViewer::OnTimer(UINT_PTR id)
{
    // Ends the time in which F3 closes the window and tells the main window so. Clearing m_nTimer1
    // is what switches OnFindNextKey over to searching.
    if (id == kCloseTimer)
    {
        KillTimer(kCloseTimer);
        m_nTimer1 = 0;
        // F3 no longer closes the window: its label says so.
        m_bLabelsChanged = true;
        if (CWnd* main = AfxGetMainWnd())
            if (main->GetSafeHwnd())
                main->SendMessage(WM_TIMER, kMainWindowCloseTimer);
        return;
    }
    if (id == kChangeTimer)
        CheckFileChanged();
}

// Asks whether the child in view noticed, while reading, that its file is no longer the one it
// opened. If so it puts up the reload question and returns true, and callers then leave out what
// needs the text or hex still in view. It holds for embedded views too, unlike the check of the
// entry in CheckFileChanged.
bool CViewVarkelViewer::OfferReloadIfChanged()
{
    if (m_bSaving || m_bReloadSuppressed || !m_pReloadPane ||
        (m_nMode != kViewerModeText && m_nMode != kViewerModeHex))
        return false;
    const bool changed =
        (m_nMode == kViewerModeText && m_pTextView &&
         m_pTextView->GetDocument().GetSequence().HasSourceChanged()) ||
        (m_nMode == kViewerModeHex && m_pHexEditor && m_pHexEditor->HasDocument() &&
         m_pHexEditor->GetDocument().GetSequence().HasSourceChanged());
    if (!changed)
        return false;
    FileStatus status;
    // Takes over the new state of the entry, so that the timer does not raise the same change a
    // second time after the answer.
    if (ReadEntry(status))
        m_findData = status;
    m_pReloadPane->SetFilePath(m_itemName.empty() ? NameOf(GetFilePath()) : m_itemName);
    // The mode has to be noted before SetMode replaces m_nMode; OnReloadAnswer goes back to it.
    m_pReloadPane->m_nReturnMode = m_nMode;
    SetMode(kViewerModeReload, false);
    FocusCurrentChild();
    return true;
}

// Called by the repeating timer. It compares the time, mode and size of the entry with those kept
// at the last load or save. A file that cannot be read now, for example because it was deleted,
// raises no question, and neither does an embedded view.
void CViewVarkelViewer::CheckFileChanged()
{
    // What a read already found needs no look at the entry.
    if (OfferReloadIfChanged())
        return;
    if (m_bEmbedded || m_bSaving || m_bReloadSuppressed || m_nMode == kViewerModeBigFile ||
        m_nMode == kViewerModeReload || m_nMode == kViewerModeNone)
        return;
    // Set while the check runs, so a check that starts in the meantime returns at once. It has to
    // be cleared at the end, or no later change would be noticed.
    m_bSaving = true;
    FileStatus status;
    if (ReadEntry(status) && m_bFindDataValid &&
        (status.writeTime != m_findData.writeTime || status.mode != m_findData.mode ||
         status.size != m_findData.size))
    {
        // Stored before the user has answered, so one change is asked about once, whichever answer
        // is given.
        m_findData = status;
        if (m_pReloadPane)
        {
            m_pReloadPane->SetFilePath(m_itemName.empty() ? NameOf(GetFilePath()) : m_itemName);
            m_pReloadPane->m_nReturnMode = m_nMode;
            SetMode(kViewerModeReload, false);
        }
    }
    m_bSaving = false;
}

// A nonzero wParam reads the file again, a nonzero lParam turns off further questions until
// OpenFile shows another file. The old mode is restored before LoadFile, because DecideLoadMode
// gets the current mode as an input and would otherwise see the question pane.
LRESULT CViewVarkelViewer::OnReloadAnswer(WPARAM wParam, LPARAM lParam)
{
    m_bReloadSuppressed = lParam != 0;
    const int back = m_pReloadPane ? m_pReloadPane->m_nReturnMode : kViewerModeText;
    if (back != m_nMode)
        SetMode(back, false);
    LoadFile(wParam != 0, WString(), GetViewPosition());
    if (m_nMode != back)
        SetMode(back, false);
    return 0;
}

// ---------------------------------------------------------------------------
// Find and bookmarks.

CTextViewContent CViewVarkelViewer::MakeContent()
{
    // The flag tells the content object whether the text is the child in view, so in picture and
    // question modes find gets an object marked as not shown.
    return CTextViewContent(m_pTextView, m_nMode == kViewerModeText, GetFilePath());
}

// Wraps the child in view as the content that find and bookmarks work on and calls use with it.
// Modes other than hex take the text content. The object lives for this one call, so use must not
// keep a reference to it, and it has to return the same type for both kinds of content.
template <typename Use> auto CViewVarkelViewer::WithContent(Use use)
{
    if (m_nMode == kViewerModeHex)
    {
        CHexViewContent content(m_pHexEditor, true, GetFilePath());
        return use(content);
    }
    CTextViewContent content = MakeContent();
    return use(content);
}

void CViewVarkelViewer::FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                                 bool searchHidden, uint32_t patternKind)
{
    WithContent(
        [&](IViewerContent& content)
        {
            // The question shown when the search passes its start goes to m_pReachStartPrompt if
            // one is set, else to this view's own ShowReachStartPoint.
            m_find.FindText(content, m_pReachStartPrompt ? m_pReachStartPrompt : this, text,
                            matchCase, wholeWord, searchUp, searchHidden, patternKind);
        });
    // The search may have read parts of a file that has changed. When the reload question comes up
    // the match is no longer in view, so there is nothing to keep clear of a pane.
    if (!OfferReloadIfChanged())
        KeepMatchClearOfOverlay();
}

void CViewVarkelViewer::ReplaceText(const WString& findText, const WString& replaceText,
                                    bool matchCase, bool wholeWord, bool searchUp,
                                    bool searchHidden, uint32_t patternKind)
{
    WithContent(
        [&](IViewerContent& content)
        {
            m_find.ReplaceText(content, findText, replaceText, matchCase, wholeWord, searchUp,
                               searchHidden, patternKind, false);
        });
    if (!OfferReloadIfChanged())
        KeepMatchClearOfOverlay();
}

void CViewVarkelViewer::ReplaceAllText(const WString& findText, const WString& replaceText,
                                       bool matchCase, bool wholeWord, bool searchUp,
                                       bool searchHidden, uint32_t patternKind)
{
    WithContent(
        [&](IViewerContent& content)
        {
            // The last argument is what sets this apart from ReplaceText: true replaces all
            // matches, false one. There is no single match to keep in view afterwards, so the pane
            // check is left out.
            m_find.ReplaceText(content, findText, replaceText, matchCase, wholeWord, searchUp,
                               searchHidden, patternKind, true);
        });
    OfferReloadIfChanged();
}

void CViewVarkelViewer::BookmarkAllMatches(const WString& text, bool matchCase, bool wholeWord,
                                           bool searchUp, bool searchHidden, uint32_t patternKind)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WithContent(
        [&](IViewerContent& content)
        {
            m_find.BookmarkAllMatches(content, *this, GetBookmarks(), text, matchCase, wholeWord,
                                      searchUp, searchHidden, patternKind);
        });
    QApplication::restoreOverrideCursor();
}

bool CViewVarkelViewer::ToggleBookmark()
{
    return WithContent([&](IViewerContent& content)
                       { return m_find.ToggleBookmark(content, *this, GetBookmarks()); });
}

// Returns whether the user confirmed. The check box is taken over only on OK, so cancelling leaves
// the caller's alwaysShow as it was.
bool CViewVarkelViewer::ShowReachStartPoint(bool& alwaysShow)
{
    CMsgReachStartPoint dialog(this);
    dialog.m_bAlwaysShow = alwaysShow;
    if (dialog.DoModal() != IDOK)
        return false;
    alwaysShow = dialog.m_bAlwaysShow;
    return true;
}

void CViewVarkelViewer::ShowWarning(const WString& text)
{
    ShowAppMessageBoxWithHeader(AfxGetApp(), text, MB_OK | MB_ICONWARNING, 0);
}

// Opens another file in a viewer, runs the command in its views and then brings its window to the
// front. Returns false when the file could not be opened; the command is not sent then.
bool CViewVarkelViewer::OpenFileAndSendCommand(const WString& path, UINT command)
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    CDocument* doc = docs ? docs->OpenInViewer(path, ViewPosition()) : nullptr;
    if (!doc)
        return false;
    SendCommandToDocViews(doc, command);
    // The file opened from here is the one the user looks at next, also
    // when the editor or hex editor here kept the focus while it opened.
    for (CView* view : doc->GetViews())
        if (view && view != this && view->GetSafeHwnd())
            if (CFrameWnd* frame = view->GetParentFrame())
            {
                frame->ActivateFrame();
                view->SetFocus();
                break;
            }
    return true;
}

// m_nTimer1 is set for the first 5000 ms at most, and an offset of -1 means that neither text nor
// hex is in view. Both have to hold for F3 to close the window; otherwise it asks the main window
// for the next match.
void CViewVarkelViewer::OnFindNextKey()
{
    // Right after the window opened on nothing to show, F3 (the key that
    // opened it) closes it again.
    if (m_nTimer1 && GetCaretOffset() == -1)
    {
        CloseViewFrameIfActive(this);
        return;
    }
    NotifyMain(kNotifyFindNext);
}

// Sends a notification with text, or without when text is null. A null pointer and an empty string
// are different here: OnFindKey passes an empty selection on as text.
void CViewVarkelViewer::NotifyMain(UINT code, const WString* text)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return;
    NMPAYLOAD notify =
        text ? MakeNotify(GetSafeHwnd(), 0, code, *text) : MakeNotify(GetSafeHwnd(), 0, code);
    ::SendMessage(main->GetSafeHwnd(), notify);
}

// The selection as text to search for. One of 1024 or more counts as too long for a search and
// gives an empty string: 1023 bytes in hex or characters in text still pass. Other modes give an
// empty string too.
WString CViewVarkelViewer::GetSelectedFindText()
{
    WString text;
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        uint64_t low = 0, high = 0;
        m_pHexEditor->NormalizedSelection(low, high);
        return high - low < 1024 ? m_pHexEditor->SelectionAsText() : text;
    }
    if (m_nMode != kViewerModeText || !m_pTextView)
        return text;
    const LRESULT length = m_pTextView->SendMessage(TVM_GETSELLENGTH);
    if (length >= 0 && length < 1024)
        m_pTextView->SendMessage(WM_USER + 52, 0, LPARAM(&text));
    return text;
}

// The order counts: the panel is made visible first, then switched to find or replace, then filled
// with the selection, and last told that it is shown.
void CViewVarkelViewer::ShowFindPanel(UINT quickCode)
{
    if (CWnd* main = AfxGetMainWnd())
        if (main->GetSafeHwnd())
            main->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER,
                              LPARAM(GetSafeHwnd()));
    NotifyMain(quickCode);
    const WString selected = GetSelectedFindText();
    NotifyMain(kNotifyFindFill, &selected);
    NotifyMain(kNotifyFindPanelShown);
}

// Shift+F7 steps on, and Shift+F3 and Ctrl+Shift+F7 step back, with the words already in the find
// dialog. Ctrl+F3 and Ctrl+Shift+F3 bring the selection along; for the latter the fill goes before
// the step, so that the step searches for the new words.
void CViewVarkelViewer::OnFindKey(UINT id)
{
    switch (id)
    {
    case ID_FKEY_SHIFT_F7:
        NotifyMain(kNotifyFindNext);
        break;
    case ID_FKEY_SHIFT_F3:
    case ID_FKEY_CTRL_SHIFT_F7:
        NotifyMain(kNotifyFindPrevious);
        break;
    case ID_FKEY_CTRL_F3:
    {
        const WString selected = GetSelectedFindText();
        NotifyMain(kNotifyFindFillAndSearch, &selected);
        break;
    }
    case ID_FKEY_CTRL_SHIFT_F3:
    {
        const WString selected = GetSelectedFindText();
        NotifyMain(kNotifyFindFill, &selected);
        NotifyMain(kNotifyFindPrevious);
        break;
    }
    case ID_FILE_NEW_FOLDER:              // F7
    case ID_TOOLS_FILES_MANAGE_FIND_FILE: // Alt+F7
        ShowFindPanel(kNotifyQuickFind);
        break;
    case ID_FKEY_CTRL_F7:
        ShowFindPanel(kNotifyQuickReplace);
        break;
    default:
        break;
    }
}

void CViewVarkelViewer::OnFindPanelKey()
{
    ShowFindPanel(kNotifyQuickFind);
}

void CViewVarkelViewer::OnReplacePanelKey()
{
    ShowFindPanel(kNotifyQuickReplace);
}

// Outside text mode the message is not sent and the answer is 0, which the update handlers read as
// nothing selected and nothing to undo.
LRESULT CViewVarkelViewer::SendToText(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_nMode == kViewerModeText && m_pTextView
               ? m_pTextView->SendMessage(message, wParam, lParam)
               : 0;
}

void CViewVarkelViewer::ShowInPictureView(bool force)
{
    if (!m_pPictureView)
        return;
    const WString local = GetLocalPath();
    if (force || CompareNoCase(m_pPictureView->GetPicturePath(), local) != 0)
    {
        m_pPictureView->setUpdatesEnabled(false);
        m_pPictureView->SetPicturePath(local);
        m_pPictureView->setUpdatesEnabled(true);
    }
    m_pPictureView->update();
}

void CViewVarkelViewer::SetZoomMode(bool on)
{
    if (m_pPictureView)
        m_pPictureView->SetZoomMode(on);
}

void CViewVarkelViewer::SetZoomFactor(double factor)
{
    if (m_pPictureView)
        m_pPictureView->SetZoomFactor(factor);
}

// Sends one edit command to the child in view, in the form that child takes: a message for text, a
// WM_COMMAND for hex and pictures. The picture view takes copy, cut and paste; the other commands
// fall through to SendToText, which ignores them in picture mode.
void CViewVarkelViewer::SendEditCommand(UINT textMessage, UINT hexCommand)
{
    if (m_nMode == kViewerModePicture && m_pPictureView &&
        (hexCommand == ID_EDIT_COPY || hexCommand == ID_EDIT_CUT || hexCommand == ID_EDIT_PASTE))
    {
        m_pPictureView->SendMessage(WM_COMMAND, hexCommand, LPARAM(GetSafeHwnd()));
        return;
    }
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        // Delete goes to the hex editor as the Delete key and not as a command.
        if (hexCommand == ID_EDIT_DELETE)
            m_pHexEditor->SendMessage(WM_KEYDOWN, VK_DELETE);
        else
            m_pHexEditor->SendMessage(WM_COMMAND, hexCommand, LPARAM(GetSafeHwnd()));
        return;
    }
    SendToText(textMessage);
}

// In hex and text a selection of 1 up to kMaxClipboardChars can be copied, counted in bytes or in
// characters. An empty or a larger one disables the command.
bool CViewVarkelViewer::CopyAllowed()
{
    // A picture is copied whole: there is no selection to wait for.
    if (m_nMode == kViewerModePicture && m_pPictureView)
        return true;
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        const uint64_t bytes = m_pHexEditor->SelectionByteCount();
        return bytes >= 1 && bytes <= TextViewCore::kMaxClipboardChars;
    }
    const LRESULT length = SendToText(TVM_GETSELLENGTH);
    return length >= 1 && uint64_t(length) <= TextViewCore::kMaxClipboardChars;
}

void CViewVarkelViewer::OnEditCopy()
{
    SendEditCommand(WM_COPY, ID_EDIT_COPY);
}
void CViewVarkelViewer::OnEditCut()
{
    SendEditCommand(WM_CUT, ID_EDIT_CUT);
}
void CViewVarkelViewer::OnEditPaste()
{
    SendEditCommand(WM_PASTE, ID_EDIT_PASTE);
}
void CViewVarkelViewer::OnEditSelectAll()
{
    SendEditCommand(WM_USER + 19, ID_EDIT_SELECT_ALL);
}
void CViewVarkelViewer::OnEditUndo()
{
    SendEditCommand(WM_UNDO, ID_EDIT_UNDO);
}
void CViewVarkelViewer::OnEditRedo()
{
    SendEditCommand(WM_USER + 15, ID_EDIT_REDO);
}
void CViewVarkelViewer::OnEditDelete()
{
    SendEditCommand(WM_USER + 70, ID_EDIT_DELETE);
}

void CViewVarkelViewer::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CopyAllowed());
}

void CViewVarkelViewer::OnUpdateEditCut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsContentReadOnly() && CopyAllowed());
}

void CViewVarkelViewer::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    // The picture view shows a pasted picture without changing the file.
    if (pCmdUI->m_nID == ID_EDIT_PASTE && m_nMode == kViewerModePicture && m_pPictureView)
    {
        pCmdUI->Enable(true);
        return;
    }
    pCmdUI->Enable(!IsContentReadOnly());
}

void CViewVarkelViewer::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    // In picture and question modes neither branch runs, so the state of the menu item is not set
    // here.
    if (m_nMode == kViewerModeText)
        pCmdUI->Enable(SendToText(WM_USER + 16) != 0);
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
        pCmdUI->Enable(m_pHexEditor->CanUndo());
}

void CViewVarkelViewer::OnUpdateEditRedo(CCmdUI* pCmdUI)
{
    if (m_nMode == kViewerModeText)
        pCmdUI->Enable(SendToText(WM_USER + 17) != 0);
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
        pCmdUI->Enable(m_pHexEditor->CanRedo());
}

// Save is offered when there is something to undo, by the same queries as OnUpdateEditUndo, and in
// modes other than text and hex it is disabled.
void CViewVarkelViewer::OnUpdateSave(CCmdUI* pCmdUI)
{
    if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        pCmdUI->Enable(m_pHexEditor->CanUndo());
        return;
    }
    pCmdUI->Enable(m_nMode == kViewerModeText && SendToText(WM_USER + 16) != 0);
}

void CViewVarkelViewer::OnUpdateTextOrHex(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nMode == kViewerModeText || m_nMode == kViewerModeHex);
}

void CViewVarkelViewer::OnViewInHex()
{
    if (m_nMode == kViewerModeText && !ConfirmSwitchingView())
        return;
    SetMode(kViewerModeHex, true);
    m_nFilterIndex = 1;
    if (m_pFilterCombo)
    {
        const QSignalBlocker block(m_pFilterCombo);
        m_pFilterCombo->setCurrentIndex(1);
    }
    RebuildToolbar(false);
    ViewPosition position;
    CProgramOptions::GetInstance().GetViewerPosition(GetFilePath(), position);
    LoadFile(false, WString(), position);
    // Makes the toggle below end in hex whichever mode LoadFile chose. If that is hex, the target
    // is m_nPreviousMode, which is hex as well; if it is text, the toggle stores text as the
    // previous mode and goes to hex.
    m_nPreviousMode = kViewerModeHex;
    OnToggleHex();
}

// Returns true when the view may leave the current child. With edits it asks first: the document
// does so if there is one, else a message box here. After a No the edits are thrown away below;
// Cancel or a failed save returns false and keeps them.
bool CViewVarkelViewer::ConfirmSwitchingView()
{
    if (!IsTextModified() && !IsHexModified())
        return true;
    if (CDocVarkelViewer* doc = GetViewerDocument())
    {
        // The document asks by its own modified flag, so that flag is brought up to date with both
        // children first.
        UpdateModifiedState();
        // Cancel, or a save that failed, keeps the edits where they are.
        if (!doc->SaveModified())
            return false;
    }
    else
    {
        auto& strings = CAppStringTable::GetInstance();
        WString question = strings.GetString(1020, u"IDS_ASK_TO_SAVE");
        // Puts the file name in place of the %1 in the message, so "Save %1?" for "/a/b.txt" asks
        // "Save b.txt?". A message without the mark is used unchanged.
        const size_t at = question.find(u"%1");
        if (at != WString::npos)
            question.replace(at, 2, NameOf(GetFilePath()));
        const WString prompt = strings.GetString(1021, u"IDS_MESSAGEBOX_HEADER_ASK_TO_SAVE") +
                               strings.GetString(1015, u"IDS_MESSAGEBOX_HEADER_SEPARATOR") +
                               question;
        const int answer = ShowAppMessageBoxWithHeader(AfxGetApp(), prompt, MB_YESNOCANCEL, 0);
        // Yes with a save that returns 0 counts like Cancel. No passes on to the code that drops
        // the edits.
        if (answer == IDCANCEL || (answer == IDYES && SaveDocument(GetFilePath()) == 0))
            return false;
    }
    // Edits the user did not save are dropped: the child reads the file
    // again when it is shown next.
    if (IsHexModified())
        m_pHexEditor->Close();
    if (IsTextModified())
    {
        EmptyTextControl();
        m_bTextStale = true;
    }
    UpdateModifiedState();
    return true;
}

// Reads the file again when the hex editor saved over it while the text was hidden. A size the
// user already agreed to is passed as force, so the question does not come up a second time.
void CViewVarkelViewer::ReloadStaleText()
{
    if (m_bTextStale && m_nMode == kViewerModeText)
        LoadFile(m_bBigFileAnswered, WString(), GetViewPosition());
}

void CViewVarkelViewer::OnToggleHex()
{
    if ((m_nMode == kViewerModeText || m_nMode == kViewerModeHex) && !ConfirmSwitchingView())
    {
        // The keys go on to the child the question left shown.
        FocusCurrentChild();
        return;
    }
    // m_nPreviousMode is the way back out of hex. From text, it becomes text and the target is
    // hex; the next toggle finds hex and goes to text again. A picture is remembered in the same
    // way.
    int target = m_nPreviousMode;
    if (m_nMode != kViewerModeHex)
    {
        m_nPreviousMode = m_nMode;
        target = kViewerModeHex;
    }
    if (target != m_nMode)
        SetMode(target, false);
    if (m_nMode == kViewerModeHex)
    {
        // Back in hex on the file it shows, the editor keeps its own place;
        // a file it shows for the first time starts where it was left.
        ViewPosition position;
        if (m_pHexEditor && m_pHexEditor->HasDocument() &&
            m_pHexEditor->GetPath() == GetLocalPath())
            position = GetViewPosition();
        else
            CProgramOptions::GetInstance().GetViewerPosition(GetFilePath(), position);
        // Without force, a file the editor already holds is kept together with its undo steps and
        // only positioned.
        ShowInHexEditor(false, position);
    }
    else
        ReloadStaleText();
    FocusCurrentChild();
    RefreshBookmarkMarks();
    m_bLabelsChanged = true;
}

void CViewVarkelViewer::OnGoToOffset()
{
    uint64_t caret = 0, size = 0;
    if (m_nMode == kViewerModeText && m_pTextView)
    {
        caret = uint64_t(m_pTextView->SendMessage(WM_USER + 20));
        size = m_pTextView->GetDocument().CharCount();
    }
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        caret = m_pHexEditor->GetCaret();
        size = m_pHexEditor->GetSize();
    }
    else
        return;
    // The dialog is made on first use and then kept, so position and size are set anew each time
    // before it is shown. It does not block the view, and OnDestroy takes it down.
    if (!m_pGoToOffsetDialog)
        m_pGoToOffsetDialog = new GoToOffsetDlg(this);
    m_pGoToOffsetDialog->m_nCurrentPosition = caret;
    m_pGoToOffsetDialog->m_nDataSize = size;
    m_pGoToOffsetDialog->m_nShowCmd = SW_SHOW;
    m_pGoToOffsetDialog->show();
    m_pGoToOffsetDialog->activateWindow();
    m_pGoToOffsetDialog->GetNumberEdit()->setFocus(Qt::OtherFocusReason);
    m_pGoToOffsetDialog->GetNumberEdit()->selectAll();
}

void CViewVarkelViewer::OnEditorSettings()
{
    if (m_nMode == kViewerModeText && m_pTextView)
    {
        if (!m_pTextSettingsDialog)
            m_pTextSettingsDialog = new CTextSettingsDlg(this);
        // The values are read from the control at each opening, because the kept dialog may hold
        // older ones from before the settings changed elsewhere.
        m_pTextSettingsDialog->SetValues(CTextSettingsDlg::ReadText(*m_pTextView));
        m_pTextSettingsDialog->m_nShowCmd = SW_SHOW;
        m_pTextSettingsDialog->show();
        m_pTextSettingsDialog->activateWindow();
        m_pTextSettingsDialog->GetModeCombo()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_nMode != kViewerModeHex || !m_pHexEditor)
        return;
    if (!m_pHexSettingsDialog)
        m_pHexSettingsDialog = new CHexSettingsDlg(this);
    m_pHexSettingsDialog->SetValues(CHexSettingsDlg::ReadEditor(*m_pHexEditor));
    m_pHexSettingsDialog->m_nShowCmd = SW_SHOW;
    m_pHexSettingsDialog->show();
    m_pHexSettingsDialog->activateWindow();
    m_pHexSettingsDialog->GetCheck(0)->setFocus(Qt::OtherFocusReason);
}

void CViewVarkelViewer::OnEncoding()
{
    // The starting value is replaced in both branches that go on; the dialog opens with the code
    // page of the child in view.
    uint32_t codePage = GetAnsiCodePage();
    if (m_nMode == kViewerModeText && m_pTextView)
        codePage = uint32_t(m_pTextView->SendMessage(WM_USER + 65));
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
        codePage = m_pHexEditor->GetCodePage();
    else
        return;
    if (!m_pEncodingDialog)
        m_pEncodingDialog = new CEncodingSelectDlg(this);
    m_pEncodingDialog->SetCurrentCodePage(codePage);
    m_pEncodingDialog->m_nShowCmd = SW_SHOW;
    m_pEncodingDialog->show();
    m_pEncodingDialog->activateWindow();
    m_pEncodingDialog->GetTree()->setFocus(Qt::OtherFocusReason);
}

void CViewVarkelViewer::OnUpdateEncoding(CCmdUI* pCmdUI)
{
    pCmdUI->Enable((m_nMode == kViewerModeText && m_pTextView) ||
                   (m_nMode == kViewerModeHex && m_pHexEditor));
}

void CViewVarkelViewer::OnToggleBookmark()
{
    ToggleBookmark();
}

void CViewVarkelViewer::OnNextBookmark()
{
    // The six stepping handlers differ in two arguments: the scope, which is any file, the same
    // folder or the same file, and the direction, where true means the next bookmark and false the
    // previous one.
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::AnyFile, true); });
}

void CViewVarkelViewer::OnPreviousBookmark()
{
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::AnyFile, false); });
}

void CViewVarkelViewer::OnNextBookmarkInFolder()
{
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::SameFolder, true); });
}

void CViewVarkelViewer::OnPreviousBookmarkInFolder()
{
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::SameFolder, false); });
}

void CViewVarkelViewer::OnNextBookmarkInDocument()
{
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::SameFile, true); });
}

void CViewVarkelViewer::OnPreviousBookmarkInDocument()
{
    WithContent(
        [&](IViewerContent& content)
        { m_find.StepBookmark(content, *this, GetBookmarks(), BookmarkScope::SameFile, false); });
}

void CViewVarkelViewer::OnClearDocumentBookmarks()
{
    // The children keep their own copy of the marks, so removing the bookmarks from the list has
    // to be followed by a refresh.
    GetBookmarks().RemoveFileBookmarks(GetFilePath());
    RefreshBookmarkMarks();
}

void CViewVarkelViewer::OnEditHotPaths()
{
    EditHotPaths(this);
}

void CViewVarkelViewer::OnBookmarksChanged()
{
    RefreshBookmarkMarks();
}

void CViewVarkelViewer::OnUpdateHasFileBookmarks(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetBookmarks().HasFileBookmarks(GetFilePath()));
}

void CViewVarkelViewer::OnUpdateHasFolderBookmarks(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetBookmarks().HasFolderBookmarks(GetBookmarkFolder(GetFilePath())));
}

void CViewVarkelViewer::OnEscape()
{
    CloseViewFrameIfActive(this);
}

// Sees events of the text view, the hex editor, the picture view and the pane over the child
// before they do. Returning true keeps an event from its target; what is not handled goes to the
// base class.
bool CViewVarkelViewer::eventFilter(QObject* watched, QEvent* e)
{
    // Tested first, as the pane's events are only watched: they are passed on after the layout has
    // followed the pane.
    if (m_pOverlay && watched == m_pOverlay.data())
    {
        const QEvent::Type kind = e->type();
        if (kind == QEvent::Hide)
        {
            // The pane went: the child takes the whole view again.
            m_pOverlay->removeEventFilter(this);
            m_pOverlay = nullptr;
            LayoutChildren();
        }
        else if (kind == QEvent::Move || kind == QEvent::Resize)
            LayoutChildren();
        return CView::eventFilter(watched, e);
    }
    // Esc closes the viewer's own window (or hands the focus back to the
    // main window); its key-up is swallowed too.
    const QEvent::Type type = e->type();
    // Qt sends ShortcutOverride before the key itself. Accepting it claims the key, so it then
    // arrives as a KeyPress and not as a shortcut of the window, and the step is taken on that
    // KeyPress. With a modifier such as Ctrl held down the keys are left alone.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        watched == static_cast<QObject*>(m_pPictureView) && m_nMode == kViewerModePicture)
    {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier)
        {
            if (type == QEvent::ShortcutOverride)
                e->accept();
            else if (key == Qt::Key_PageDown)
                OnNextItem();
            else
                OnPreviousItem();
            return true;
        }
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        (watched == m_pTextView || watched == static_cast<QObject*>(m_pHexEditor)))
    {
        // The view takes Esc before any window-wide key does.
        if (type == QEvent::ShortcutOverride)
            e->accept();
        else if (type == QEvent::KeyPress)
            OnEscape();
        // Press, release and override are all taken here, so the child sees nothing of Esc.
        // OnEscape runs on the press alone, or one keystroke would close twice.
        return true;
    }
    return CView::eventFilter(watched, e);
}

// Closes the frame around the view when it is the active view, else gives the focus to the main
// window. Returns false if there is no main frame, no view or no parent, so true does not mean
// that something was closed.
bool CloseViewFrameIfActive(CView* pView)
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!main || !pView || !pView->GetParent())
        return false;
    CView* active = main->GetActiveView();
    // The main frame may have no active view of its own while a child window is active; the view
    // is then looked up in that child.
    if (!active)
        if (CFrameWnd* child = main->GetActiveFrame())
            active = child->GetActiveView();
    if (active == pView)
    {
        if (CFrameWnd* frame = pView->GetParentFrame())
            // Posted: the key or button that asked is still being handled
            // inside the frame.
            frame->PostMessage(WM_CLOSE);
    }
    else
        main->SetFocus();
    return true;
}
