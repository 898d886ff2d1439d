// The text viewer and editor view: one file shown in the child that suits
// it (the big-file question, the file-changed question, the picture view,
// the text control or the hex editor), through the document filter chosen
// for its extension, at the place the settings remember for it, with the
// search's words highlighted. It serves the find dialog (find, replace,
// bookmark all), the bookmark keys and the save request of its document.
//
// Templates 2 and 3 make it by class name ("CViewVarkelViewer",
// "CViewVarkelEditor") in a frame of its own; the file manager embeds one
// in a panel, where it has a toolbar with the filter combo box. Children
// that cannot be made (the picture view until it joins the program) stay
// null, and every use checks. F4 and command 115 show the file in the hex
// editor, with its go-to-offset and settings dialogs.
//
//   auto* view = CreateObjectAs<CViewVarkelViewer>(
//       CRuntimeClass::FromName("CViewVarkelViewer"));
//   view->Create(panel, AFX_IDW_PANE_FIRST);
//   view->OpenFile(u"/var/log/syslog", false);
#pragma once

#include "app/ui/PaneViewInterfaces.h"

#include "console/protocol/IViewFileManagerCommands.h"
#include "filemanager/panes/ui/DrivesMenu.h"
#include "platform/CommandIds.h"
#include "platform/FileStatus.h"
#include "platform/ui/View.h"
#include "viewers/IViewEncodingHandle.h"
#include "viewers/TextViewContent.h"
#include "viewers/ViewerFind.h"
#include "viewers/ViewerFolderItems.h"
#include "viewers/ViewerLoad.h"

#include <QFont>
#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QToolBar;
class TextView;
class CHexEditorVrk;
class CHexSettingsDlg;
class CTextSettingsDlg;
class CEncodingSelectDlg;
class GoToOffsetDlg;
class IViewerContent;
class UPath;
class FilterI;
class CDisplayBigFileMessage;
class CDisplayReloadFileMessage;
class CDocVarkelViewer;
class CViewFilePic;

// The viewer's "show as bytes" tool (its other commands are in CommandIds.h).
constexpr UINT kCmdShowAsBytes = 109;
// The text's right-button menu and the two bars of the embedded viewer:
// 144 over text, 170 over pictures.
constexpr UINT kViewerTextMenu = 401;
constexpr UINT kViewerTextBar = 144;
constexpr UINT kViewerPictureBar = 170;

// Messages and notifications of the viewer.
constexpr UINT WM_RELOAD_ANSWER = WM_USER + 201; // from the reload pane
constexpr UINT kNotifyAnnouncePath = 1129;       // to the main window
constexpr UINT kNotifyTextCaret = 1274;
constexpr UINT kNotifyTextFirstVisible = 1275;
constexpr UINT kNotifyHexCaret = 1276;
constexpr UINT kNotifyHexFirstVisible = 1277;

class CViewVarkelViewer : public CView,
                          public IViewFileManagerCommands,
                          public IViewEncodingHandle,
                          public IDocumentPaneViewer,
                          public IReachStartPrompt,
                          public IViewerHost,
                          public IFindTarget,
                          public IViewerDrivesMenu
{
    DECLARE_DYNCREATE(CViewVarkelViewer)
public:
    CViewVarkelViewer();
    ~CViewVarkelViewer() override;

    virtual bool IsReadOnly() { return m_bReadOnly; }
    virtual void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }

    // The frame class that counts as the viewer's own (not embedded).
    static void SetOwnFrameClassName(const char* name);

    void LoadFile(bool force, const WString& filterName, ViewPosition position);
    void OpenFile(const WString& path, bool force);
    WString GetFilePath() const;
    WString GetLocalPath() const;
    WString GetDocumentText();
    void SetDocumentText(const WString& text);
    int SaveDocument(const WString& path);

    // The find dialog's calls: the viewer finds in its own text.
    CDocSearchResults* GetFindResultsDocument() override { return nullptr; }
    bool FindsTextItself() const override { return true; }
    void FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                  bool searchHidden, uint32_t patternKind) override;
    void ReplaceText(const WString& findText, const WString& replaceText, bool matchCase,
                     bool wholeWord, bool searchUp, bool searchHidden, uint32_t patternKind) override;
    void ReplaceAllText(const WString& findText, const WString& replaceText, bool matchCase,
                        bool wholeWord, bool searchUp, bool searchHidden, uint32_t patternKind) override;
    void BookmarkAllMatches(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                            bool searchHidden, uint32_t patternKind) override;
    bool ToggleBookmark();

    // IViewFileManagerCommands: the labels come with the viewer commands.
    WString GetFKeyLabel(int item, uint32_t modifiers) override;
    bool NeedsLabelRefresh() override { return m_bLabelsChanged; }
    // IViewEncodingHandle.
    void SetCodePage(uint32_t codePage) override;
    // IDocumentPaneViewer: in the pane the closing timer never runs, so F3
    // never closes the pane.
    void SetDocumentPaneState(int32_t state) override;
    // IReachStartPrompt: the modal notice (tests put their own in place).
    bool ShowReachStartPoint(bool& alwaysShow) override;
    void SetReachStartPrompt(IReachStartPrompt* prompt) { m_pReachStartPrompt = prompt; }
    // IViewerHost.
    void ShowWarning(const WString& text) override;
    bool OpenFileAndSendCommand(const WString& path, UINT command) override;

    void SetMode(int mode, bool force);
    int GetMode() const { return m_nMode; }
    // The picture view's zoom (the zoom and font commands drive it).
    void SetZoomMode(bool on);
    void SetZoomFactor(double factor);
    CViewFilePic* GetPictureView() const { return m_pPictureView; }
    ViewPosition GetViewPosition();
    void RestoreViewPosition(const ViewPosition& position);
    void GoToOffset(int64_t offset);
    // The logical sector size of the drive shown (0 when it is no drive or
    // the size cannot be read).
    uint64_t GetDriveSectorSize();
    int64_t GetCaretOffset();
    int64_t GetFirstVisibleOffset();
    void UpdateModifiedState();
    void RefreshBookmarkMarks();
    void ApplyFont();
    void SendHighlightWords();
    void FillFilterList();
    void RebuildToolbar(bool resetFilter);
    FilterI* FindFilterByName(const WString& name);
    void SelectFilter(int index);
    void AnnouncePath();

    // The change watch (timer 2) and the close timer (timer 1).
    void CheckFileChanged();
    // A document that found its file cut short or replaced while reading it
    // offers the reload pane; true when it did.
    bool OfferReloadIfChanged();
    void OnTimer(UINT_PTR id);
    // The big-file pane's answers.
    void OnBigFileYes();
    void OnBigFileNo();

    bool IsEmbedded() const { return m_bEmbedded; }
    TextView* GetTextView() const { return m_pTextView; }
    CHexEditorVrk* GetHexEditor() const { return m_pHexEditor; }
    GoToOffsetDlg* GetGoToOffsetDialog() const { return m_pGoToOffsetDialog; }
    CHexSettingsDlg* GetHexSettingsDialog() const { return m_pHexSettingsDialog; }
    CTextSettingsDlg* GetTextSettingsDialog() const { return m_pTextSettingsDialog; }
    CEncodingSelectDlg* GetEncodingDialog() const { return m_pEncodingDialog; }
    int GetPreviousMode() const { return m_nPreviousMode; }
    CDisplayBigFileMessage* GetBigFilePane() const { return m_pBigFilePane; }
    CDisplayReloadFileMessage* GetReloadPane() const { return m_pReloadPane; }
    QComboBox* GetFilterCombo() const { return m_pFilterCombo; }
    int GetFilterIndex() const { return m_nFilterIndex; }
    const std::vector<WString>& GetHighlightWords() const { return m_highlightWords; }
    const std::vector<WString>& GetFilterNames() const { return m_filterNames; }
    uint64_t GetFileSize() const { return m_nFileSize; }
    const QFont& GetViewFont() const { return m_font; }
    CViewerFind& GetFind() { return m_find; }
    const ViewerFolderItems& GetFolderItems() const { return m_folderItems; }

    // The drives menu (Alt+F1 through the frame): the drives offered and how
    // the menu runs; null: this machine's drives and QMenu::exec.
    void ShowDrivesMenu() override;
    std::function<std::vector<DriveItem>()> m_listDrives;
    std::function<QAction*(QMenu& menu)> m_runDrivesMenu;
    bool IsClosingTimerRunning() const { return m_nTimer1 != 0; }
    // The embedded bar's resource (144 or 170; 0 without a bar) and its
    // command buttons brought up to date with the commands' states.
    UINT GetToolbarResource() const { return m_nToolbarResource; }
    QToolBar* GetToolbar() const { return m_pToolbar; }
    void UpdateToolbarButtons();
    const WString& GetFontFace() const { return m_fontFace; }
    bool IsHighlightOn() const { return m_bHighlightOn; }
    bool IsCompactFilterText() const { return m_bCompactFilterText; }

    void OnInitialUpdate() override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // A pane slid out over the text or the hex editor (the find pane) would
    // hide the match a find shows: the child is laid out beside the pane
    // until the pane goes, and the caret is brought into sight again.
    void KeepMatchClearOfOverlay();

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    LRESULT OnReloadAnswer(WPARAM wParam, LPARAM lParam);
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    void OnFindNextKey();
    void OnFindKey(UINT id);
    void OnFindPanelKey();
    void OnReplacePanelKey();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditDelete();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnUpdateEditCut(CCmdUI* pCmdUI);
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateEditRedo(CCmdUI* pCmdUI);
    void OnUpdateSave(CCmdUI* pCmdUI);
    void OnToggleBookmark();
    void OnNextBookmark();
    void OnPreviousBookmark();
    void OnNextBookmarkInFolder();
    void OnPreviousBookmarkInFolder();
    void OnNextBookmarkInDocument();
    void OnPreviousBookmarkInDocument();
    void OnClearDocumentBookmarks();
    void OnSave();
    void OnBookmarksChanged();
    void OnEditHotPaths();
    void OnEscape();
    void OnUpdateHasFileBookmarks(CCmdUI* pCmdUI);
    void OnUpdateHasFolderBookmarks(CCmdUI* pCmdUI);
    void OnViewInHex();
    void OnToggleHex();
    void OnGoToOffset();
    void OnEditorSettings();
    void OnEncoding();
    void OnUpdateEncoding(CCmdUI* pCmdUI);
    void OnUpdateTextOrHex(CCmdUI* pCmdUI);
    void OnToggleEdit();
    void OnWordWrap();
    void OnUpdateWordWrap(CCmdUI* pCmdUI);
    void OnLineNumbers();
    void OnSelectTextFilter();
    void OnNextFilter();
    void OnPreviousFilter();
    void OnUpdateFilterStep(CCmdUI* pCmdUI);
    void OnTextCase(UINT id);
    void OnFontSize(UINT id);
    void OnUpdateFontSize(CCmdUI* pCmdUI);
    void OnNextItem();
    void OnPreviousItem();
    void OnUpdateNextItem(CCmdUI* pCmdUI);
    void OnUpdatePreviousItem(CCmdUI* pCmdUI);
    void OnUpOneLevel();
    void OnHotPath(UINT id);
    void OnRefresh();
    void OnRefreshFromProject();
    void OnGoToLine();
    void OnStartExternal(UINT id);
    void OnFontDialog();
    void OnDriveSelect();
    void OnQuickLaunch(UINT id);
    void OnQuickDrive(UINT id);
    void OnSplitterKey(UINT id);
    void OnShowAsBytes();
    void OnNewFile();
    void OnInsertFileAsText();
    void OnUpdateInsertFileAsText(CCmdUI* pCmdUI);
    void OnSearchWord(UINT id);
    void OnHighlightWords();
    void OnUpdateHighlightWords(CCmdUI* pCmdUI);
    void OnSameSizeFont();
    void OnUpdateSameSizeFont(CCmdUI* pCmdUI);
    void OnCompactFilterText();
    void OnUpdateCompactFilterText(CCmdUI* pCmdUI);
    void OnFindTool();
    void OnUpdateFindTool(CCmdUI* pCmdUI);
    void OnUpdateOverwritePane(CCmdUI* pCmdUI);
    void OnContentCopy();

    DECLARE_MESSAGE_MAP()

private:
    CDocVarkelViewer* GetViewerDocument() const;
    void SetFilePath(const WString& path);
    // The directory entry of the local path; false when there is none.
    bool ReadEntry(FileStatus& status) const;
    bool ShowInTextView(bool force);
    void ShowInPictureView(bool force);
    bool ShowInHexEditor(bool force, const ViewPosition& position);
    void EmptyTextControl();
    void LayoutChildren();
    void FocusCurrentChild();
    CTextViewContent MakeContent();
    // What find and bookmarks work on: the text control or the hex editor.
    template <typename Use> auto WithContent(Use use);
    // The main window's find dialog is told with notifications.
    void NotifyMain(UINT code, const WString* text = nullptr);
    // The selection as find text: up to 1,023 characters, else empty.
    WString GetSelectedFindText();
    void ShowFindPanel(UINT quickCode);
    LRESULT SendToText(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The edit commands go to the child shown: the text control by its
    // message, the hex editor by the command.
    void SendEditCommand(UINT textMessage, UINT hexCommand);
    bool CopyAllowed();
    // Whether the content shown cannot be edited.
    bool IsContentReadOnly();
    // False when the user keeps unsaved edits instead of leaving the file.
    bool ConfirmLeavingEdits();
    // Text and hex each hold the file in a document of their own. Before the
    // other one is shown, the edits of the one shown are saved or dropped
    // (the user is asked); false when the user stays. The other one then
    // reads the file again.
    bool ConfirmSwitchingView();
    bool IsTextModified();
    bool IsHexModified() const;
    // Shows the text control again after the hex editor: a text whose file
    // was saved from the hex editor (or whose edits were dropped) is read
    // again.
    void ReloadStaleText();
    // Lists the shown file's folder when nothing is listed yet.
    void EnsureFolderItems();
    void OpenFolderItem(const WString& path);
    // Fills the embedded bar with the buttons of its resource.
    void FillToolbar(UINT resource);
    // The first bytes of the volume shown (kDeviceTextBytes at most).
    std::vector<BYTE> ReadDeviceStart();
    // Reads the filter's text of the file; empty on any failure.
    std::vector<BYTE> ReadFilterText(FilterI* filter);

    bool m_bEmbedded = true;
    int m_nFilterIndex = -1;
    bool m_bSelectDefaultFilter = true;
    int m_nMode = kViewerModeNone;
    int m_nPreviousMode = kViewerModePicture;
    QToolBar* m_pToolbar = nullptr;
    UINT m_nToolbarResource = 0;
    QComboBox* m_pFilterCombo = nullptr;
    std::vector<WString> m_filterNames;
    TextView* m_pTextView = nullptr;
    CHexEditorVrk* m_pHexEditor = nullptr;
    CViewFilePic* m_pPictureView = nullptr;
    CDisplayBigFileMessage* m_pBigFilePane = nullptr;
    CDisplayReloadFileMessage* m_pReloadPane = nullptr;
    CHexSettingsDlg* m_pHexSettingsDialog = nullptr;
    CTextSettingsDlg* m_pTextSettingsDialog = nullptr;
    CEncodingSelectDlg* m_pEncodingDialog = nullptr;
    GoToOffsetDlg* m_pGoToOffsetDialog = nullptr;
    std::unique_ptr<UPath> m_pLocalPath;
    uint64_t m_nFileSize = 0;
    FileStatus m_findData;
    bool m_bFindDataValid = false;
    std::vector<WString> m_highlightWords;
    bool m_bHighlightOn = true;
    bool m_bCompactFilterText = true;
    QFont m_font;
    WString m_fontFace = u"Courier New";
    bool m_bBusy = false;
    UINT_PTR m_nTimer1 = 0;
    UINT_PTR m_nTimer2 = 0;
    bool m_bReadOnly = true;
    bool m_bSaving = false;
    bool m_bReloadSuppressed = false;
    // The text control holds the file as it was before the hex editor
    // saved it, or edits the user dropped: it reads the file again before
    // it is shown.
    bool m_bTextStale = false;
    // The user answered the big-file question for the file shown.
    bool m_bBigFileAnswered = false;
    // The text control shows the file (its bytes or a filter's text of it),
    // so its place is the file's text place.
    bool m_bTextShowsFile = false;
    // The last load could not open the file for its text (the user was told
    // why, and gave up).
    bool m_bTextOpenFailed = false;
    WString m_itemName;
    bool m_bInsideContainer = false;
    bool m_bLabelsChanged = false;
    bool m_bInDocumentPane = false;
    CViewerFind m_find;
    ViewerFolderItems m_folderItems;
    int m_nDrivesMenuMarker = -1;
    IReachStartPrompt* m_pReachStartPrompt = nullptr;
    // The pane the children are laid out beside (null: none).
    QPointer<QWidget> m_pOverlay;
};

class CViewVarkelEditor : public CViewVarkelViewer
{
    DECLARE_DYNCREATE(CViewVarkelEditor)
public:
    bool IsReadOnly() override { return false; }
};

// The text's right-button menu (Undo, Redo, Cut, Copy, Paste, Delete,
// Select All); registered once, by the first viewer made.
void RegisterViewerTextMenu();

// Closes the view's frame when the view is the main window's active view,
// else gives the main window the focus; false without a main frame window
// or a parent.
bool CloseViewFrameIfActive(CView* pView);
