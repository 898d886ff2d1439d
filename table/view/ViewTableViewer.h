// CViewTableViewer: the view of a table document. It shows the table list
// (CListCtrl4Table) bound to the document's model with a band of row
// numbers at its left, builds the list's columns from the model's column
// descriptions, filters rows on a worker thread as the header's filter bar
// is typed into, saves the table as CSV or table text, edits rows, copies
// and pastes rows as delimited text, finds and replaces in cells for the
// find dialog, and watches its file for changes made outside (timer 2),
// offering a reload in a pane.
//
// Template 8 makes it by class name ("CViewTableViewer"). Its two timers
// run through OnTimer: 1 (200 ms) applies a narrowing filter once a burst
// of keys is over and forgets an ended filter worker; 2 (2 s) compares the
// file's modification time, mode and size with those seen last.
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "jobs/model/ColumnFilterRunner.h"
#include "platform/CommandIds.h"
#include "platform/ui/View.h"
#include "table/TableTools.h"
#include "table/TableViewRules.h"
#include "viewers/IViewEncodingHandle.h"

#include <map>
#include <memory>

class CCmdUI;
class CDataDisplay4Table;
class CDisplayBigFileMessage;
class CDisplayReloadFileMessage;
class CDocVarkelTable;
class CEncodingSelectDlg;
class CListCtrl4Table;

constexpr UINT kTableListId = 255;
constexpr UINT WM_TABLE_RELOAD_ANSWER = WM_USER + 201;
constexpr UINT WM_TABLE_FILTER_DONE = 1029;
constexpr UINT WM_TABLE_FILTER_PROGRESS = 1030;

// The view's modes: what fills it.
constexpr int kTableModeBigFile = 0;
constexpr int kTableModeReload = 1;
constexpr int kTableModeList = 2;

class CViewTableViewer : public CView,
                         public IViewFileManagerCommands,
                         public IViewEncodingHandle,
                         public IFindTarget,
                         public CColumnFilterRunner::IHost
{
    DECLARE_DYNCREATE(CViewTableViewer)
public:
    CViewTableViewer();
    ~CViewTableViewer() override;

    CDocVarkelTable* GetTableDocument() const;
    CDataDisplay4Base* GetDataDisplay() const;
    CDataDisplay4Table* GetTableDisplay() const;
    CListCtrl4Table* GetTableList() const { return m_pTableList; }
    CDisplayBigFileMessage* GetBigFilePane() const { return m_pBigFilePane; }
    CDisplayReloadFileMessage* GetReloadPane() const { return m_pReloadPane; }
    int GetMode() const { return m_nMode; }
    int GetRowNumberWidth() const { return m_nRowNumberWidth; }
    bool IsRowNumbersShown() const { return m_bShowRowNumbers; }
    bool IsSaveWarningShown() const { return m_bShowSaveWarning; }
    bool IsIgnoringOutsideChanges() const { return m_bIgnoreOutsideChanges; }
    CColumnFilterRunner& GetFilterRunner() { return *m_pFilter; }
    // A tool changes cells or the grid the filter worker reads: a running
    // filter is let finish (and shown) first, so the tool sees settled rows.
    void FinishFilterWork();

    // The timers' work (timer 1: filter, timer 2: file watch).
    void OnTimer(UINT_PTR id);

    // Columns.
    void RebuildColumns();
    void addViewColumns();
    void saveViewColumns();
    void RemoveViewColumns();
    void UpdateRowNumberWidth();
    void SetFilterBarVisible(bool show);
    void EditColumnFilter(int item);

    // Saving: to the path in the format its extension asks for (after the
    // warning); Save As with the dialog's filter (1 to 3), no warning.
    bool SaveTable(const WString& path);
    bool SaveTableAs(const WString& path, int filter);
    void OnFileSave();
    void OnFileSaveAs();

    // Rows.
    void OnAddRow();
    void OnInsertRow();
    void OnEditRow();
    void OnDeleteSelected();
    std::vector<RowBlock> GetSelectedRowBlocks();
    bool GetColumnIdsInOrder(std::vector<int32_t>& ids);

    // Row and column tools (see table/TableTools.h).
    void OnInsertAndShiftLeft();
    void OnInsertAndShiftRight();
    void OnDeleteAndShiftLeft();
    void OnDeleteAndShiftRight();
    void OnRotateLeft();
    void OnRotateRight();
    void OnDeleteDuplicateRows();
    void OnTrimAllCells();
    void OnAddColumn();
    void OnAddColumnCopy();
    void OnAddColumnOrder();
    void OnInsertAndShiftUp();
    void OnInsertAndShiftDown();
    void OnDeleteAndShiftUp();
    void OnDeleteAndShiftDown();
    void OnRotateUp();
    void OnRotateDown();
    void OnColumnNamesLetters();
    void OnColumnNamesNumbers();
    void OnColumnNamesFirstRow();
    void OnConvertDate();
    void OnAddSquareMetrePureColumn();
    void OnAddNColumns();
    void OnChangeColumnSettings();
    void OnRowDelimiters();
    void OnSendEmail();
    void OnSplitColumn();
    void OnCombineColumns();
    void OnFillDateCurrencyMap();
    void OnAddCurrencyColumns();
    void OnAddSquareMetrePriceColumn();

    // Clipboard, go to, find commands, function keys.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnGoToRow();
    void OnFindInTable();
    void OnReplaceInTable();
    void OnShowEncodings();
    void OnToggleRowNumbers();

    // IFindTarget: the table finds in its own cells.
    CDocSearchResults* GetFindResultsDocument() override { return nullptr; }
    bool FindsTextItself() const override { return true; }
    void FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                  bool searchHidden, uint32_t patternKind) override;
    void ReplaceText(const WString& findText, const WString& replaceText, bool matchCase,
                     bool wholeWord, bool searchUp, bool searchHidden,
                     uint32_t patternKind) override;
    void ReplaceAllText(const WString& findText, const WString& replaceText, bool matchCase,
                        bool wholeWord, bool searchUp, bool searchHidden,
                        uint32_t patternKind) override;

    // IViewFileManagerCommands.
    WString GetFKeyLabel(int item, uint32_t modifiers) override;
    // IViewEncodingHandle: the table is shown (and saved) in the page.
    void SetCodePage(uint32_t codePage) override;

    void OnInitialUpdate() override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The file watch's record of the file (modification time, mode and
    // size; a missing file is a state of its own).
    struct FileState
    {
        bool exists = false;
        uint64_t writeTime = 0;
        uint32_t mode = 0;
        uint64_t size = 0;
        bool operator==(const FileState&) const = default;
    };
    static FileState ReadFileState(const WString& path);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT OnFilterDoneMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFilterProgressMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTableLoaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaneCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListChanged(WPARAM wParam, LPARAM lParam);
    void OnStoreViewColumns();
    void OnUpdateViewColumns();
    void OnReloadColumnTitles();
    void OnSetDataDisplay();
    void OnSelectAll();
    void OnFilterKey(UINT nID);
    void OnToggleFilterBar();
    void OnSortByOrder(UINT nID);
    void OnSortByColumn(UINT nID);
    void OnNothing();
    void OnUpdateHasList(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    void OnUpdateFilterBar(CCmdUI* pCmdUI);
    void OnUpdateDeleteDuplicateRows(CCmdUI* pCmdUI);

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A click in the row numbers is a click on the row beside it.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    DECLARE_MESSAGE_MAP()

    // CColumnFilterRunner::IHost.
    void SetWorking(bool working) override;
    bool IsWorking() override;
    void NotifyStarting() override;
    void NotifyUpdated(bool flag) override;
    void Repaint(bool erase) override;
    void Rebind() override;

private:
    void Layout();
    // Hands a mouse event in the row numbers to the list, at the left edge
    // of the row beside it; false when it is not there.
    bool ForwardRowNumberMouse(QMouseEvent* e);
    // Says in the status bar what the read of the table changed or why it
    // failed (DescribeTableLoad); kept to say again when the view comes
    // back, until a save writes the table as shown.
    void ShowLoadState();
    void SetMode(int mode, bool force);
    void FocusShownWindow();
    void CheckFileChanged();
    void RecordFileState();
    void OnFilterChange();
    // The writers' part of a save: refusals, the wait cursor, the watch held
    // off, the document's path and mark, the new time stamp; a message on
    // failure.
    bool WriteTable(const TableSaveTarget& target);
    // A save of a table still being read, or read only in part, would
    // lose the rest of the file: refused with a message.
    bool RefuseIncompleteSave(const WString& path);
    void ShowError(const WString& text);
    void AfterRowsChanged(int32_t focus);
    // The view's state for a table tool: false without a list or a model.
    bool GetToolState(TableToolState& state);
    // After a tool changed cells: the columns rebuilt, the document
    // modified, the focus scrolled into view, the list redrawn.
    void AfterToolChange(bool rebuildColumns = true);
    // Reads the table from its file again (its filter dropped first); the
    // edits go and the document is no longer modified.
    void ReloadTable();
    void RunRowShift(RowShift mode);
    void RunColumnShift(ColumnShift mode);
    void RunColumnNames(ColumnNaming naming);
    TableFindResult RunFind(const WString& find, const WString& replace, bool matchCase,
                            bool wholeWord, bool searchUp, bool searchHidden, uint32_t kind,
                            TableFindMode mode);
    void FocusRow(int32_t row);
    // The focused widget when it is neither the view nor its list: a line
    // edit or a combo box's edit, else null.
    QWidget* ForeignFocus() const;
    // Copy, cut or paste in that widget; false when the focus is the view's.
    enum class ClipboardOp
    {
        Copy,
        Cut,
        Paste,
    };
    bool ForwardToFocusedEdit(ClipboardOp op);
    // Asks the main window for its find pane in a mode (find 1156, replace
    // 1158), filled with the focused cell's text.
    void PrepareFindPane(UINT mode);
    uint32_t GetListCodePage() const;

    CListCtrl4Table* m_pTableList = nullptr;
    CDisplayBigFileMessage* m_pBigFilePane = nullptr;
    CDisplayReloadFileMessage* m_pReloadPane = nullptr;
    CEncodingSelectDlg* m_pEncodingDialog = nullptr;
    std::unique_ptr<CColumnFilterRunner> m_pFilter;
    bool m_bWorking = false;
    int m_nRowNumberWidth = 0;
    bool m_bShowSaveWarning = true;
    int m_nMode = -1;
    FileState m_fileState;
    bool m_bChecking = false;
    bool m_bIgnoreOutsideChanges = false;
    bool m_bShowRowNumbers = true;
    // The number the band shows at each row place (by the place's top), as
    // the paints left it, told to accessibility (and so to the widget map).
    std::map<int, QString> m_drawnRowNumbers;
    WString m_strLoadState;
    bool m_bTimer1 = false;
    bool m_bTimer2 = false;
};
