// CFindFileDlg: the find dialog of the find pane. Over a file panel it is a
// file search: its texts and options become the search project, the stored
// search string and the content-filter mode, it starts the searcher job as
// the job's publisher and shows what was found in its own results list,
// from which a found file is opened, its folder shown in the panel, or the
// whole result moved into the panel. Over a text or table viewer, Find
// finds in the viewer's text instead.
//
// Everything runs on the GUI thread: the registry hands the result over
// there (SetResult, then OnResultsReady) and tells the dialog through its
// listener notifications 1131 (a job starts) and 1132 (jobs changed). What
// the dialog asks of the main window travels as its notifications (1154
// the active view, 1126/1127 show a folder, 1159 hide the pane) and
// commands (32928 toggle the pane, 109 to an editor's views).
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "base/FindReplaceRequest.h"
#include "jobs/core/ThreadStartInfo.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/model/ColumnFilterRunner.h"
#include "jobs/model/SavePathsJob.h"
#include "platform/ui/Dialog.h"

#include <QPoint>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDataDisplay4Shell;
class FoundFeed;
struct ReplaceAllRun;
class ReplaceUndo;
struct FileReplaceResult;
class ReplaceStepSession;
class CReplaceStepViewer;
class FoundRows;
class CExpressionSelectButton;
class CListCtrl4Shell;
class CProgressBarListener;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class XTPErrComboBox;

class CFindFileDlg : public CDialog,
                     public IFindFileDialog,
                     public IFindDialogControl,
                     public IRPublisher,
                     public IPaneResultsPaths,
                     private CColumnFilterRunner::IHost
{
    DECLARE_DYNCREATE(CFindFileDlg)
public:
    CFindFileDlg();
    ~CFindFileDlg() override;

    bool Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;

    // IFindFileDialog.
    void OnFind() override;
    // IFindDialogControl.
    int GetLayoutStyle() const override { return m_nStyle; }
    void RequestLayoutStyle(int style) override;
    void RestoreFocus() override;
    void SetTargetWindow(HWND target) override { m_hTarget = target; }
    // Asked for by the main window (a search from its search box over a
    // panel): the target's location goes into "Look in" whatever it holds.
    void TakeTargetLocation() override { TakeTargetLocation(true); }
    void SetFindText(const WString& text) override;
    bool GetSearchUp() const override;
    void SetSearchUp(bool up) override;

    // The searching state.
    void SetSearching(bool searching);
    bool IsSearching() const { return m_bSearching; }
    uint64_t GetJobId() const { return m_nJobId; }
    HWND GetTargetWindow() const { return m_hTarget; }

    // IRPublisher (GUI thread).
    void SetResult(ResultStructure* result) override;
    ResultStructure* GetResult() override;
    void OnResultsReady() override;
    void ClearResult() override;
    // The end of a search in the main window's status bar: the files found
    // and what could not be read.
    void SayFoundInStatusBar();

    // Asks the main window for its active view and takes a location from it.
    void TrackTarget();

    // Row actions and view commands (buttons 3, 6, 4, 1023, 1024).
    void OnGoTo();
    void OnView();
    void OnPanel();
    void OnItemActivated(int32_t row);
    void OnIconView();
    void OnDetailsView();
    // The column commands.
    void OnColumnCommand(UINT nID);
    void OnRebuildColumns();
    void SyncColumnsFromHeader();
    void RebuildColumns();

    // The filter bar of the results list (button 1025, Ctrl+Q, Ctrl+F2) and
    // the column filters (Ctrl+1 .. Ctrl+9, Ctrl+0), narrowed by the column
    // filter job.
    void OnToggleFilterBar();
    void ShowFilterBar(bool show);
    void EditColumnFilter(int n);
    // A filter job is recorded: rows do not open meanwhile.
    bool IsFilterJobRecorded() const { return m_pFilterRunner->IsJobRecorded(); }
    bool IsFilterRestartPending() const { return m_pFilterRunner->IsRestartPending(); }
    void OnTimer(UINT_PTR id);

    // The four styles: which rows and buttons show and what the buttons do.
    void SetDlgStyle(int style);
    int GetDlgStyle() const { return m_nStyle; }
    // The toolbar: a style button's own press and a choice from its arrow.
    void OnStyleButton(UINT command);
    void OnStyleMenuCommand(UINT command);
    // The quick operations over a viewer (buttons 5, 7, 8).
    void OnReplace();
    void OnReplaceAll();
    void OnBookmarkAll();
    // Replace All in "Replace in Files": the file search runs as Find does;
    // when it ends, every match in the files it found is replaced on a
    // thread of its own behind a progress window with Stop, then a summary
    // (with "Undo all") shows and the results list holds the changed files.
    void StartReplaceInFiles();
    bool IsReplacingInFiles() const { return m_pReplaceRun != nullptr; }
    // Find Next, Replace and Skip File in "Replace in Files": the first press
    // runs the file search as Replace All does; then each press steps
    // through its files, each shown in an editor with the match selected
    // (jobs/find/ReplaceStep.h). "Save each file when moving on" decides
    // whether a file's edits are saved as the steps leave it.
    enum class StepKind
    {
        FindNext,
        Replace,
        SkipFile
    };
    void StepInFiles(StepKind kind);
    bool IsSteppingInFiles() const { return m_pStepSession != nullptr; }
    // Ends the steps: the file shown is left as moving on leaves it.
    void EndStepping();
    // The folder the previous bytes of replaced files are kept in for
    // "Undo all" (tests point it elsewhere); empty: the user's cache.
    static std::string s_replaceUndoParent;
    // The collapsible groups; opening one closes the other.
    void ExpandOptions(bool expand);
    void ExpandResults(bool expand);
    bool IsOptionsExpanded() const { return m_bOptionsExpanded; }
    bool IsResultsExpanded() const { return m_bResultsExpanded; }
    // Timer 2 lays the dialog out once it is shown; timer 3 applies a
    // requested or stored style.
    static constexpr UINT_PTR kFirstLayoutTimerId = 2;
    static constexpr UINT_PTR kStyleTimerId = 3;

    CListCtrl4Shell* GetResultsList() const { return m_pList; }
    CDataDisplay4Shell* GetDisplayStructure() const { return m_pModel; }

    // How a found file is opened (tests replace the desktop's handler and
    // the program start).
    static std::function<bool(const WString& path)> s_openWithDesktop;
    static std::function<bool(const WString& program, const WString& arg)> s_startProgram;
    // The column filter dialog a header's filter button opens with the
    // column's text (true on OK, the text changed in place); null: the
    // program's column filter dialog.
    static std::function<bool(QWidget* parent, WString& text)> s_columnFilterDialog;
    // The file Save Paths As writes to (empty: cancelled); null: the file
    // dialog.
    static std::function<WString(QWidget* parent)> s_askSavePathsFile;

    // IPaneResultsPaths: the found files' paths, once a search showed them
    // or the results group (list or its buttons) had the focus last, until
    // another field of the dialog takes it.
    bool ResultsHaveFocus() const override;
    bool CanSavePaths() const override;
    void SavePaths() override;
    // The filter timer's id and period.
    static constexpr UINT_PTR kFilterTimerId = 1;
    static constexpr UINT kFilterTimerPeriod = 200;

protected:
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void BuildControls();
    void BuildStyleBar();
    // The target's location into "Look in"; unless forced, only while the
    // field holds no text the user typed or chose there.
    void TakeTargetLocation(bool force);
    // A Replace All over folders outside the user's home asks first,
    // naming the folders and the file types; false when the user says no.
    bool ConfirmWideReplace(const std::vector<WString>& folders);
    // Drops an inline completion the user did not take from "Look in".
    void AcceptLookIn();
    QToolButton* MakeGroupCaption(QWidget* group, const char* name);
    void UpdateGroupCaptions();
    void UpdateStyleButtons();
    void ApplyGroupVisibility();
    void OnStyleTimer(UINT_PTR id);
    void ShowDisabledTip(const QPoint& globalPos);
    void QuickReplace(bool all);
    void RunReplaceInFiles();
    void OnReplaceProgressTick();
    void FinishReplaceInFiles();
    void ShowChangedFiles(const std::vector<std::string>& paths);
    // "Undo all" of a Replace All, showing its progress; the files put back.
    size_t UndoReplaceInFiles(ReplaceUndo& undo, std::vector<FileReplaceResult>& notRestored);
    // The files the search found, in its order.
    std::vector<std::string> FoundPaths();
    FindReplaceRequest ReplaceRequest() const;
    // Whether Find Next and Replace step through files now (else a viewer
    // target finds in its own text).
    bool StepsThroughFiles() const;
    // What the steps' files come from: the look-in, the types, sub-folders.
    WString StepWalkKey() const;
    void StartStepping();
    // The search has ended: the steps begin over the files it found.
    void RunStepsOverResults();
    void ShowStepResult(int result);
    int MinimumWidthOfStyle() const;
    void RaiseKeyFilter();
    void OnEscape();
    void TranslateTexts();
    void FillTypesCombo();
    void FillFindCombo();
    void FillLookInCombo();
    void AddLookInToCombo(const WString& text);
    void ApplyEnableRules();
    void UpdateSearchString();
    // The "..." beside the types: the mask dialog over the filter they name.
    void OnMaskSettings();
    // The "..." beside the look-in: the project settings dialog over the
    // current project, whose lists and path it changes after OK.
    void OnProjectSettings();
    void OnFindSelChange(int index);
    void OnLookInSelChange(int index);
    // withoutText: every file of the types is listed (Replace in Files reads
    // each in its own encoding to find the matches).
    void StartFileSearch(bool withoutText = false);
    void BuildColumns();
    void StoreColumns();
    bool IsEmbedded() const;
    void SendNotifyToMain(UINT code, std::any payload);
    void SendCommandToMain(UINT id);
    // The focused row's path in its action form, and its attributes.
    bool FocusedRow(WString& path, uint32_t& attributes);
    // The target window as a find target, when it still lives.
    IFindTarget* GetFindTarget() const;
    class CDocSearchResults* GetTargetDocument() const;
    // The column filter job's side (CColumnFilterRunner::IHost).
    void SetWorking(bool working) override;
    bool IsWorking() override;
    void NotifyStarting() override;
    void NotifyUpdated(bool flag) override;
    void Repaint(bool erase) override;
    void Rebind() override;
    void OnFilterChange();
    void OnFilterButton(int headerItem);
    void OnFilterProgress(uint32_t rows);

    int m_nStyle = 0;
    int m_nPendingStyle = -1;
    // The image (style) each toolbar button shows: its family's last style.
    int m_nFindButtonImage = 0;
    int m_nReplaceButtonImage = 1;
    bool m_bOptionsExpanded = true;
    bool m_bResultsExpanded = true;
    WString m_strOptionsCaption;
    WString m_strResultsCaption;
    HWND m_hTarget = nullptr;
    bool m_bSearching = false;
    uint64_t m_nJobId = ~uint64_t(0);
    WString m_strCurrentLocation;

    CListCtrl4Shell* m_pList = nullptr;
    CDataDisplay4Shell* m_pModel = nullptr;
    std::unique_ptr<CProgressBarListener> m_pProgressListener;
    bool m_bColumnsStored = false;

    QLabel* m_pTypesLabel = nullptr;
    XTPErrComboBox* m_pTypes = nullptr;
    QToolButton* m_pMaskSettings = nullptr;
    QLabel* m_pFindLabel = nullptr;
    XTPErrComboBox* m_pFind = nullptr;
    CExpressionSelectButton* m_pFindPieces = nullptr;
    QLabel* m_pReplaceLabel = nullptr;
    XTPErrComboBox* m_pReplace = nullptr;
    CExpressionSelectButton* m_pReplacePieces = nullptr;
    QLabel* m_pLookInLabel = nullptr;
    XTPErrComboBox* m_pLookIn = nullptr;
    QToolButton* m_pProjectSettings = nullptr;
    QCheckBox* m_pSubfolders = nullptr;
    QGroupBox* m_pOptions = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pSearchUp = nullptr;
    QCheckBox* m_pSearchHidden = nullptr;
    QCheckBox* m_pUse = nullptr;
    QComboBox* m_pSyntax = nullptr;
    QLabel* m_pContentLabel = nullptr;
    QComboBox* m_pContentFilter = nullptr;
    QGroupBox* m_pResults = nullptr;
    QToolButton* m_pIconView = nullptr;
    QToolButton* m_pDetailsView = nullptr;
    QToolButton* m_pFilterBar = nullptr;
    // How many files the last search found ("Files found: N").
    QLabel* m_pFoundCount = nullptr;
    // How many files and folders it could not read, when any.
    QLabel* m_pUnreadCount = nullptr;
    // The paths save running over the rows shown; ended (stopped first
    // when stop) before anything changes those rows.
    void EndSavePaths(bool stop);
    SavePathsJob m_savePathsJob;
    std::atomic<bool> m_bSavePathsDone{false};
    StopFlag m_savePathsStop;
    std::unique_ptr<std::thread> m_pSavePathsThread;
    // Whether the results list was the last of the dialog's widgets to
    // have the focus. A pane folding as a menu opens takes the focus from
    // the list, yet it is still the list the user works in.
    bool m_bResultsFocused = false;
    QPushButton* m_pGoTo = nullptr;
    QPushButton* m_pView = nullptr;
    QPushButton* m_pPanel = nullptr;
    QPushButton* m_pFindButton = nullptr;
    QPushButton* m_pCancel = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QToolBar* m_pStyleBar = nullptr;
    QToolButton* m_pFindStyleButton = nullptr;
    QToolButton* m_pReplaceStyleButton = nullptr;
    QToolButton* m_pOptionsCaption = nullptr;
    QToolButton* m_pResultsCaption = nullptr;
    QWidget* m_pOptionsBody = nullptr;
    QWidget* m_pResultsBody = nullptr;
    QPushButton* m_pReplaceButton = nullptr;
    QPushButton* m_pReplaceAllButton = nullptr;
    QPushButton* m_pSkipButton = nullptr;
    class QVBoxLayout* m_pTopLayout = nullptr;
    class QHBoxLayout* m_pBottomLayout = nullptr;
    // The tip over a disabled expression button waits its delay.
    class QTimer* m_pTipTimer = nullptr;
    QPoint m_tipPos;
    bool m_bFilling = false;
    // Whose text "Look in" holds: what the user typed or chose there keeps
    // the window's location out of it, until the user empties it.
    findfile::LookInField m_lookInField;
    // The stored search as the pane last filled or searched with it: what
    // it goes back to while the find text is a hex sequence.
    WString m_strKeptSearch;
    bool m_bFocusLookInWhenIdle = false;
    std::unique_ptr<CColumnFilterRunner> m_pFilterRunner;

    // The rows of the running search as it finds them: taken every 50 ms
    // into a result of their own, shown until the search hands over its
    // result (or, when it is stopped, kept).
    void TakeFoundRows();
    // The count of the files the list holds, named for what they are, in
    // the pane and the main window's status bar.
    void ShowFoundCount();
    uint32_t ListedFiles() const;
    QString CountText(uint32_t files) const;
    // What the list's files are: found by a search, looked at by a Replace
    // All's search, changed by the Replace All.
    enum class CountKind
    {
        Found,
        Walked,
        Changed,
    };
    CountKind m_countKind = CountKind::Found;
    // The look-in the last search walked, and the folders outside the home
    // the user agreed a Replace All may rewrite in.
    WString m_strSearchedLookIn;
    std::vector<WString> m_vecWideApproved;
    std::shared_ptr<FoundFeed> m_pFoundFeed;
    std::unique_ptr<FoundRows> m_pFoundRows;
    ResultStructure* m_pFoundResult = nullptr;
    class QTimer* m_pFoundTimer = nullptr;

    // Replace All in files: set while its search runs, then the running
    // replace.
    bool m_bReplaceAfterSearch = false;
    bool m_bSearchStopAsked = false;
    std::unique_ptr<ReplaceAllRun> m_pReplaceRun;

    // Stepping through the files: set while its search runs, then the
    // session over what the search found.
    QCheckBox* m_pSaveOnMove = nullptr;
    bool m_bStepAfterSearch = false;
    WString m_strStepWalkKey;
    std::unique_ptr<ReplaceStepSession> m_pStepSession;
    std::unique_ptr<CReplaceStepViewer> m_pStepViewer;
};
