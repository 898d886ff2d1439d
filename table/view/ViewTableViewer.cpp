/*
 * Shows a table document in a list with a band of row numbers, and carries out its commands:
 * columns, sorting, filtering, editing, clipboard, find and save. The model belongs to the
 * document and is fetched from there for each use; the list and the filter runner have to be bound
 * again when it is replaced. One of three windows is shown at a time, by m_nMode: the list, the
 * big file pane or the reload question. Two timers drive the filter and the watch on the file. The
 * filter worker reads the model's cells, so it must stop before they are freed or replaced.
 */
#include "table/view/ViewTableViewer.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/VarkelDocManager.h"
#include "base/AnsiCodePage.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/ui/GoToLineDlg.h"
#include "mainframe/ui/MsgWithCheckBoxDlg.h"
#include "platform/FileStatus.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiHelpers.h"
#include "platform/ui/WinApp.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "table/TableWriters.h"
#include "table/ui/DocumentSave.h"
#include "table/ui/EncodingSelectDlg.h"
#include "table/view/DocVarkelTable.h"
#include "viewers/ui/DisplayMessagePanes.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "platform/ui/FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

IMPLEMENT_DYNCREATE(CViewTableViewer, CView)

namespace
{
constexpr UINT_PTR kFilterTimer = 1;
constexpr UINT_PTR kWatchTimer = 2;
constexpr UINT kPaneId = 102;

// The main window's notifications that prepare its find pane.
constexpr UINT kNotifyQuickFind = 1156;
constexpr UINT kNotifyQuickReplace = 1158;
constexpr UINT kNotifyFindFill = 1160;
constexpr UINT kNotifyFindPanelShown = 1165;

const QColor kRowNumberColor(43, 145, 175);

CAppStringTable& Strings()
{
    return CAppStringTable::GetInstance();
}

// Replaces the first place alone. A text without the mark comes back unchanged, so a translation
// that lacks "%1" still shows, just without its number.
WString ReplaceFirst(WString text, const WString& what, const WString& with)
{
    const size_t at = text.find(what);
    if (at != WString::npos)
        text.replace(at, what.size(), with);
    return text;
}
} // namespace

// Some ids do here something other than their names say: ID_TOOLS_FILES_MANAGE_DELETE opens the
// encodings, and ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE shows or hides the row numbers. Undo and redo
// go to an empty handler, which ends their routing at this view.
BEGIN_MESSAGE_MAP(CViewTableViewer, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_TABLE_FILTER_DONE, &CViewTableViewer::OnFilterDoneMessage)
ON_MESSAGE(WM_TABLE_FILTER_PROGRESS, &CViewTableViewer::OnFilterProgressMessage)
ON_MESSAGE(WM_TABLE_LOADED, &CViewTableViewer::OnTableLoaded)
ON_MESSAGE(WM_TABLE_RELOAD_ANSWER, &CViewTableViewer::OnPaneCommand)
ON_MESSAGE(WM_LIST_MODEL_CHANGED, &CViewTableViewer::OnListChanged)
ON_COMMAND(ID_UPDATE_VIEWS_COLUMNS, &CViewTableViewer::OnUpdateViewColumns)
ON_COMMAND(ID_RELOAD_COLUMN_TITLES, &CViewTableViewer::OnReloadColumnTitles)
ON_COMMAND(ID_SAVE_VIEW_COLUMNS, &CViewTableViewer::OnStoreViewColumns)
ON_COMMAND(ID_SET_DATA_DISPLAY, &CViewTableViewer::OnSetDataDisplay)
ON_COMMAND(ID_FILE_SAVE, &CViewTableViewer::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CViewTableViewer::OnFileSaveAs)
ON_COMMAND(ID_TOOLS_TABLE_ADD_ROW, &CViewTableViewer::OnAddRow)
ON_COMMAND(ID_TOOLS_TABLE_INSERT_ROW, &CViewTableViewer::OnInsertRow)
ON_COMMAND(ID_TOOLS_TABLE_EDIT_ROW, &CViewTableViewer::OnEditRow)
ON_COMMAND(ID_TABLE_EDIT_ROW_ALT, &CViewTableViewer::OnEditRow)
ON_COMMAND(ID_TOOLS_TABLE_DELETE_SELECTED, &CViewTableViewer::OnDeleteSelected)
ON_COMMAND(ID_EDIT_DELETE, &CViewTableViewer::OnDeleteSelected)
ON_COMMAND(ID_VIEW_FILTERBAR, &CViewTableViewer::OnToggleFilterBar)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CViewTableViewer::OnSelectAll)
ON_COMMAND_RANGE(ID_COLUMN_FILTER_FIRST, ID_COLUMN_FILTER_LAST, &CViewTableViewer::OnFilterKey)
ON_COMMAND_RANGE(ID_SORT_ORDER_FIRST, ID_SORT_ORDER_LAST, &CViewTableViewer::OnSortByOrder)
ON_COMMAND_RANGE(ID_SORT_KEY_FIRST, ID_SORT_KEY_LAST, &CViewTableViewer::OnSortByColumn)
ON_COMMAND(ID_EDIT_UNDO, &CViewTableViewer::OnNothing)
ON_COMMAND(ID_EDIT_REDO, &CViewTableViewer::OnNothing)
ON_COMMAND(ID_EDIT_COPY, &CViewTableViewer::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CViewTableViewer::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CViewTableViewer::OnEditPaste)
ON_COMMAND(ID_FKEY_ALT_F8, &CViewTableViewer::OnGoToRow)
ON_COMMAND(ID_EDIT_GO_TO, &CViewTableViewer::OnGoToRow)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_FIND_FILE, &CViewTableViewer::OnFindInTable)
ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, &CViewTableViewer::OnFindInTable)
ON_COMMAND(ID_FKEY_CTRL_F7, &CViewTableViewer::OnReplaceInTable)
ON_COMMAND(ID_EDIT_REPLACE, &CViewTableViewer::OnReplaceInTable)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DELETE, &CViewTableViewer::OnShowEncodings)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewTableViewer::OnToggleRowNumbers)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CViewTableViewer::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ADD_ROW, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_INSERT_ROW, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_EDIT_ROW, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TABLE_EDIT_ROW_ALT, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_DELETE_SELECTED, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI_RANGE(ID_SORT_KEY_FIRST, ID_SORT_KEY_LAST, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_VIEW_FILTERBAR, &CViewTableViewer::OnUpdateFilterBar)
ON_UPDATE_COMMAND_UI(ID_EDIT_GO_TO, &CViewTableViewer::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewTableViewer::OnUpdateAlways)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_LEFT,
           &CViewTableViewer::OnInsertAndShiftLeft)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_RIGHT,
           &CViewTableViewer::OnInsertAndShiftRight)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_LEFT,
           &CViewTableViewer::OnDeleteAndShiftLeft)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_RIGHT,
           &CViewTableViewer::OnDeleteAndShiftRight)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_LEFT, &CViewTableViewer::OnRotateLeft)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_RIGHT, &CViewTableViewer::OnRotateRight)
ON_COMMAND(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_DUPLICATE_ROWS,
           &CViewTableViewer::OnDeleteDuplicateRows)
ON_COMMAND(ID_TOOLS_TABLE_TRIM_ALL_CELLS, &CViewTableViewer::OnTrimAllCells)
ON_COMMAND(ID_TOOLS_TABLE_ADD_COLUMN, &CViewTableViewer::OnAddColumn)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_COPY, &CViewTableViewer::OnAddColumnCopy)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_ORDER, &CViewTableViewer::OnAddColumnOrder)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_UP, &CViewTableViewer::OnInsertAndShiftUp)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_DOWN,
           &CViewTableViewer::OnInsertAndShiftDown)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_UP, &CViewTableViewer::OnDeleteAndShiftUp)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_DOWN,
           &CViewTableViewer::OnDeleteAndShiftDown)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_UP, &CViewTableViewer::OnRotateUp)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_DOWN, &CViewTableViewer::OnRotateDown)
ON_COMMAND(ID_TOOLS_TABLE_SET_COLUMN_NAMES_LETTERS, &CViewTableViewer::OnColumnNamesLetters)
ON_COMMAND(ID_TOOLS_TABLE_SET_COLUMN_NAMES_NUMBERS, &CViewTableViewer::OnColumnNamesNumbers)
ON_COMMAND(ID_TOOLS_TABLE_SET_COLUMN_NAMES_FIRST_ROW, &CViewTableViewer::OnColumnNamesFirstRow)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_CONVERT_DATE, &CViewTableViewer::OnConvertDate)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PURE_COLUMN,
           &CViewTableViewer::OnAddSquareMetrePureColumn)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_LEFT,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_RIGHT,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_LEFT,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_RIGHT,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_LEFT, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_RIGHT, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_TRIM_ALL_CELLS, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ADD_COLUMN, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_COPY,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_ORDER,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_UP,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_DOWN,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_UP,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_DOWN,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_UP, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_DOWN, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_SET_COLUMN_NAMES_LETTERS, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_SET_COLUMN_NAMES_NUMBERS, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_SET_COLUMN_NAMES_FIRST_ROW, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_CONVERT_DATE, &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PURE_COLUMN,
                     &CViewTableViewer::OnUpdateHasList)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_DUPLICATE_ROWS,
                     &CViewTableViewer::OnUpdateDeleteDuplicateRows)
ON_COMMAND(ID_TOOLS_TABLE_CHANGE_COLUMN_SETTINGS, &CViewTableViewer::OnChangeColumnSettings)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_CHANGE_COLUMN_SETTINGS, &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_ROW_DELIMITERS, &CViewTableViewer::OnRowDelimiters)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ROW_DELIMITERS, &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TABLE_SEND_EMAIL, &CViewTableViewer::OnSendEmail)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_SPLIT, &CViewTableViewer::OnSplitColumn)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_SPLIT, &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_COMBINE, &CViewTableViewer::OnCombineColumns)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_COMBINE, &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_ADD_N_COLUMNS, &CViewTableViewer::OnAddNColumns)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_ADD_N_COLUMNS, &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_FILL_DATE_CURRENCY_MAP,
           &CViewTableViewer::OnFillDateCurrencyMap)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_FILL_DATE_CURRENCY_MAP,
                     &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_CURRENCY_MAP_COLUMNS,
           &CViewTableViewer::OnAddCurrencyColumns)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_CURRENCY_MAP_COLUMNS,
                     &CViewTableViewer::OnUpdateHasList)
ON_COMMAND(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PRICE_COLUMN,
           &CViewTableViewer::OnAddSquareMetrePriceColumn)
ON_UPDATE_COMMAND_UI(ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PRICE_COLUMN,
                     &CViewTableViewer::OnUpdateHasList)
END_MESSAGE_MAP()

CViewTableViewer::CViewTableViewer()
{
    CListCtrl4Table::RegisterTableListMenu();
}

CViewTableViewer::~CViewTableViewer()
{
    // The worker reads the model's cells: it ends before anything goes.
    if (m_pFilter)
        m_pFilter->StopFilterThread(false);
}

CDocVarkelTable* CViewTableViewer::GetTableDocument() const
{
    // Null both without a document and for a document of another class; the getters below pass
    // that null on, so their callers test it.
    return dynamic_cast<CDocVarkelTable*>(GetDocument());
}

CDataDisplay4Base* CViewTableViewer::GetDataDisplay() const
{
    CDocVarkelTable* doc = GetTableDocument();
    return doc ? doc->GetDataDisplay() : nullptr;
}

CDataDisplay4Table* CViewTableViewer::GetTableDisplay() const
{
    CDocVarkelTable* doc = GetTableDocument();
    return doc ? doc->GetTableDisplay() : nullptr;
}

uint32_t CViewTableViewer::GetListCodePage() const
{
    // 0 stands for "no list", not for a code page.
    return m_pTableList ? m_pTableList->GetCodePage() : 0;
}

// ---------------------------------------------------------------------------
// Creation, layout and painting.

int CViewTableViewer::OnCreate(LPCREATESTRUCT lpcs)
{
    // The base comes first: m_hWnd, used below for the filter runner, the load notice and the
    // timers, has to exist. Returning -1 aborts the creation of the window.
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // paintEvent fills the whole rectangle itself, so Qt needn't clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pFilter =
        std::make_unique<CColumnFilterRunner>(*this, m_hWnd, &IndexProgressMonitor::GetInstance());
    m_pTableList = new CListCtrl4Table(this);
    m_pTableList->setObjectName(QStringLiteral("tableList"));
    m_pTableList->SetDlgCtrlID(int(kTableListId));
    // A size for the start; Layout, reached through SetMode below, sets the real one.
    m_pTableList->setGeometry(0, 24, 800, 800);
    // Lets eventFilter see Esc before the list handles it.
    m_pTableList->GetView()->installEventFilter(this);
    // The row numbers beside the rows move with them.
    connect(m_pTableList->GetView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { update(); });
    setFocusProxy(nullptr);
    // From here on the reader's notice comes to this window. If it ended earlier, the filter timer
    // finds the loaded table instead.
    if (CDocVarkelTable* doc = GetTableDocument())
        doc->GetLoadNotice().SetWindow(m_hWnd);
    // Order matters: the row number width is measured from the list's item count, so the list has
    // to have its model first.
    m_pTableList->SetResultDisplayStructure(GetDataDisplay(), true);
    m_pFilter->SetModel(GetDataDisplay());
    UpdateRowNumberWidth();
    addViewColumns();
    SetTimer(kFilterTimer, 200);
    m_bTimer1 = true;
    SetFilterBarVisible(false);

    m_pBigFilePane = new CDisplayBigFileMessage(this);
    m_pBigFilePane->SetOwner(this);
    m_pBigFilePane->hide();
    m_pReloadPane = new CDisplayReloadFileMessage(this);
    m_pReloadPane->SetOwner(this);
    m_pReloadPane->hide();
    KillTimer(kWatchTimer);
    SetTimer(kWatchTimer, 2000);
    m_bTimer2 = true;
    // Forced, because the mode may already be the list's, and an unforced call would then leave
    // the panes and the layout unset.
    SetMode(kTableModeList, true);
    return 0;
}

void CViewTableViewer::OnDestroy()
{
    if (m_bTimer2)
        KillTimer(kWatchTimer);
    if (m_bTimer1)
        KillTimer(kFilterTimer);
    m_bTimer1 = m_bTimer2 = false;
    // The worker is stopped while the list and the model still exist.
    if (m_pFilter)
        m_pFilter->StopFilterThread(false);
    if (m_pTableList)
    {
        // The widths come back at the next open of the same file.
        if (CDocVarkelTable* doc = GetTableDocument())
        {
            // Widths are kept by the display form of the path. A table that has never had a file
            // has no path and stores nothing.
            const WString path = MakeDisplayPath(doc->GetPathName());
            if (!path.empty())
                CProgramOptions::GetInstance().m_mapTableColumnsWidth[path] =
                    m_pTableList->GetColumnWidths();
        }
        delete m_pTableList;
        m_pTableList = nullptr;
    }
    delete m_pEncodingDialog;
    m_pEncodingDialog = nullptr;
    // Cleared just when the notice still points at this window: another view may have bound itself
    // since, and its binding has to stay.
    if (CDocVarkelTable* doc = GetTableDocument())
        if (doc->GetLoadNotice().GetWindow() == m_hWnd)
            doc->GetLoadNotice().SetWindow(nullptr);
    CView::OnDestroy();
}

void CViewTableViewer::OnInitialUpdate()
{
    if (CDataDisplay4Table* table = GetTableDisplay())
    {
        // The code page found while reading is used when there is one; 0 means none was found and
        // the ANSI code page takes its place. It is set before the base's first update.
        const CTableStructure* structure = table->GetTable();
        SetCodePage(structure && structure->m_nCodePage ? structure->m_nCodePage
                                                        : GetAnsiCodePage());
    }
    CView::OnInitialUpdate();
    // The state recorded here is what the file watch compares with; without it the first check
    // would take the file for changed.
    RecordFileState();
    ShowLoadState();
}

void CViewTableViewer::ShowLoadState()
{
    CDataDisplay4Table* table = GetTableDisplay();
    CDocVarkelTable* doc = GetTableDocument();
    // Empty when there is nothing to report. The text is kept in m_strLoadState so that
    // OnActivateView can show it again.
    m_strLoadState = table && doc ? DescribeTableLoad(*table, doc->GetPathName()) : WString();
    if (!m_strLoadState.empty())
        LogLine(u"Table: " + m_strLoadState, LOG_ERROR);
    // A file read as it stands clears what an earlier read said.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(GetMainWindowHandle())))
        frame->SetMessageText(m_strLoadState);
}

void CViewTableViewer::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate)
    {
        // The small icon becomes the frame's window icon.
        if (CFrameWnd* frame = GetParentFrame())
            if (frame->windowIcon().isNull())
                frame->setWindowIcon(QApplication::windowIcon());
        if (m_pEncodingDialog)
            m_pEncodingDialog->RestoreOnActivate();
    }
    else if (m_pEncodingDialog)
        m_pEncodingDialog->HideOnDeactivate();
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
    {
        // Done after the base has handled the activation. The status line belongs to the main
        // window and may hold another window's text by now, so this table's own load message is
        // put back.
        FocusShownWindow();
        if (!m_strLoadState.empty())
            if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(GetMainWindowHandle())))
                frame->SetMessageText(m_strLoadState);
    }
}

void CViewTableViewer::Layout()
{
    CDocVarkelTable* doc = GetTableDocument();
    // A closing document may be half torn down, so nothing is laid out any more.
    if (doc && doc->m_bClosing)
        return;
    // Not held off while the main window is minimised: no new size comes
    // when it is restored, so a skipped layout would stay wrong.
    const int x = m_nRowNumberWidth;
    // A window narrower than the number band would give a negative width; it becomes 0.
    const int w = std::max(0, width() - x);
    const int h = std::max(0, height());
    if (m_pTableList)
        m_pTableList->setGeometry(x, 0, w, h);
    for (QWidget* pane :
         {static_cast<QWidget*>(m_pBigFilePane), static_cast<QWidget*>(m_pReloadPane)})
        if (pane)
        {
            pane->setGeometry(0, 0, w, h);
            pane->update();
        }
}

void CViewTableViewer::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    Layout();
}

// Makes the band as wide as the row count plus one with a space on either side: 999 rows are
// measured as " 1000 ". A width of 0 means no band, and Layout then starts the list at the left
// edge. To be called whenever the number of rows may have changed, before Layout.
void CViewTableViewer::UpdateRowNumberWidth()
{
    if (!m_pTableList || !m_bShowRowNumbers)
    {
        m_nRowNumberWidth = 0;
        return;
    }
    const QString text = QStringLiteral(" %1 ").arg(qulonglong(m_pTableList->GetItemCount()) + 1);
    m_nRowNumberWidth = QFontMetrics(m_pTableList->font()).horizontalAdvance(text);
}

// Paints the row number band to the left of the list and keeps in m_drawnRowNumbers, by the top of
// each row, what it currently shows. From that record the accessible name is made, such as "Row
// numbers 1 2 3". The record has to follow partial paints, so places are cleared and filled by the
// region being painted and not all at once.
void CViewTableViewer::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const QRegion& region = e->region();
    // What the band shows, row place by row place: a paint draws only its
    // region, and a number it leaves out stays as it was drawn before.
    const auto drawn = [&](const QRect& place, const QString& text)
    {
        if (!region.intersects(place))
            return;
        // A place painted in part holds a piece of the new number beside what was there before, so
        // it is recorded as "?".
        m_drawnRowNumbers[place.top()] = region.contains(place) ? text : QStringLiteral("?");
    };
    const auto tell = [&]
    {
        // Places cleared during this paint and not filled again are dropped, so rows that scrolled
        // away leave the name.
        std::erase_if(m_drawnRowNumbers, [](const auto& place) { return place.second.isEmpty(); });
        QString shown;
        for (const auto& [top, text] : m_drawnRowNumbers)
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        const QString name = shown.isEmpty() ? QString() : QStringLiteral("Row numbers ") + shown;
        // Set on a real change alone, so repeated paints don't send needless change events to a
        // screen reader.
        if (name != accessibleName())
            setAccessibleName(name);
    };
    // Without a band there is nothing to tell: the record is emptied and the accessible name goes
    // with it.
    if (!m_pTableList || !m_bShowRowNumbers || !GetTableDocument() || m_nMode != kTableModeList)
    {
        m_drawnRowNumbers.clear();
        tell();
        return;
    }
    painter.setFont(m_pTableList->font());
    painter.setPen(kRowNumberColor);
    QAbstractItemView* list = m_pTableList->GetView();
    QWidget* viewport = list->viewport();
    const uint32_t count = m_pTableList->GetItemCount();
    const int width = m_nRowNumberWidth;
    // A triangle pointing right, 10 pixels wide and ending 10 pixels before the band's right edge.
    // For a row from 40 to 58 the tip lies at 49.
    auto drawMarker = [&](int top, int bottom)
    {
        QPainterPath triangle;
        const int middle = (top + bottom) / 2;
        triangle.moveTo(width - 20, top);
        triangle.lineTo(width - 10, middle);
        triangle.lineTo(width - 20, bottom);
        triangle.closeSubpath();
        painter.fillPath(triangle, kRowNumberColor);
    };
    // Rows follow the list's own rows, so they scroll with it; nothing is
    // drawn beside the header.
    const QPoint origin = viewport->mapTo(this, QPoint(0, 0));
    // The clip keeps a row that is cut off at the viewport's edge from drawing beside the header
    // or below the list.
    const QRect band(0, origin.y(), width, viewport->height());
    painter.setClipRect(band);
    // Places the band shows no number in are empty (the paint filled them).
    for (auto& [top, text] : m_drawnRowNumbers)
        if (region.contains(QRect(0, top, 1, 1)) || !band.contains(QPoint(0, top)))
            text.clear();
    if (count == 0)
    {
        // An empty list has no row to measure, so the marker gets a fixed height at the top.
        const int top = origin.y();
        drawMarker(top, top + 19);
        tell();
        return;
    }
    const int32_t first = std::max(0, m_pTableList->GetFirstVisibleItem());
    for (int32_t row = first; uint32_t(row) < count; ++row)
    {
        QRect r = m_pTableList->GetRowRect(row);
        // An empty rectangle means the list has no place for this row, so the ones after it aren't
        // tried.
        if (r.isEmpty())
            break;
        r.translate(0, origin.y());
        if (r.top() >= origin.y() + viewport->height())
            break;
        if (r.bottom() < origin.y())
            continue;
        // The last row carries the marker instead of a number: 5 rows show 1 to 4 and a triangle.
        // It isn't recorded, so the accessible name leaves it out.
        if (uint32_t(row) == count - 1)
        {
            drawMarker(r.top(), r.bottom());
            break;
        }
        const QString number = QString::number(qulonglong(row) + 1);
        const QRect place(0, r.top(), width, r.height());
        painter.drawText(place, Qt::AlignRight | Qt::AlignVCenter, u' ' + number + u' ');
        // Cut to the band first: a row half under the header can never be painted in full, and
        // uncut it would stay recorded as "?".
        drawn(place.intersected(band), number);
    }
    tell();
}

// Hands a mouse event on the number band to the list as if it had happened on the row beside it.
// True means the event was taken; false leaves it to the caller's base class, as for a click right
// of the band, beside the header or in another mode.
bool CViewTableViewer::ForwardRowNumberMouse(QMouseEvent* e)
{
    if (!m_pTableList || !m_bShowRowNumbers || m_nMode != kTableModeList ||
        e->position().x() >= m_nRowNumberWidth)
        return false;
    QWidget* viewport = m_pTableList->GetView()->viewport();
    const QPoint at = viewport->mapFrom(this, e->position().toPoint());
    if (at.y() < 0 || at.y() >= viewport->height())
        return false;
    // The first cell of the row: the list focuses it, Ctrl adds it to the
    // selection and Shift selects up to it, as on the row itself; a plain
    // click on a number selects its row as well, as a row header does.
    const QPointF local(1, at.y());
    // The x of 1 lies just inside the viewport; y is the same height as in the band. Buttons and
    // modifiers are carried over, so Ctrl and Shift keep their meaning.
    QMouseEvent forwarded(e->type(), local, viewport->mapToGlobal(local), e->button(), e->buttons(),
                          e->modifiers());
    QAbstractItemView* list = m_pTableList->GetView();
    const bool press = e->type() == QEvent::MouseButtonPress;
    // Sending the event straight to the viewport doesn't move the keyboard focus, so it is set
    // here.
    if (press)
        list->setFocus(Qt::MouseFocusReason);
    // Handled before the call returns, so the focused row read below is already the one clicked.
    QApplication::sendEvent(viewport, &forwarded);
    if (press && e->button() == Qt::LeftButton &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
    {
        // The clicked place has to be the focused row. Below the last row indexAt gives -1, so a
        // click there doesn't select the row that happens to have the focus.
        const int32_t focused = m_pTableList->GetFocusedItem();
        if (focused >= 0 && focused == list->indexAt(local.toPoint()).row())
            m_pTableList->SetSelectedBlocks(
                {SelectedBlock{uint32_t(focused), uint32_t(focused) + 1}});
    }
    e->accept();
    return true;
}

void CViewTableViewer::mousePressEvent(QMouseEvent* e)
{
    if (!ForwardRowNumberMouse(e))
        CView::mousePressEvent(e);
}

void CViewTableViewer::mouseReleaseEvent(QMouseEvent* e)
{
    if (!ForwardRowNumberMouse(e))
        CView::mouseReleaseEvent(e);
}

void CViewTableViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!ForwardRowNumberMouse(e))
        CView::mouseDoubleClickEvent(e);
}

void CViewTableViewer::mouseMoveEvent(QMouseEvent* e)
{
    // Moves are forwarded during a drag with the left button; plain hovering over the band isn't.
    if (!(e->buttons() & Qt::LeftButton) || !ForwardRowNumberMouse(e))
        CView::mouseMoveEvent(e);
}

void CViewTableViewer::focusInEvent(QFocusEvent* e)
{
    CView::focusInEvent(e);
    FocusShownWindow();
}

// Gives the keyboard to whichever of the three windows the mode shows. Focus that lands on the
// view itself is passed on here by focusInEvent, so other methods can simply focus the view.
void CViewTableViewer::FocusShownWindow()
{
    QWidget* target = nullptr;
    if (m_nMode == kTableModeList && m_pTableList)
        target = m_pTableList->GetView();
    else if (m_nMode == kTableModeBigFile)
        target = m_pBigFilePane;
    else if (m_nMode == kTableModeReload)
        target = m_pReloadPane;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Shows the window of the mode and hides the other two. Without force an unchanged mode is
// skipped; force applies it again, as needed at creation and after an answer in a pane.
void CViewTableViewer::SetMode(int mode, bool force)
{
    if (mode == m_nMode && !force)
        return;
    m_nMode = mode;
    if (m_pTableList)
    {
        m_pTableList->setVisible(mode == kTableModeList);
        m_pTableList->update();
    }
    if (m_pBigFilePane)
        m_pBigFilePane->setVisible(mode == kTableModeBigFile);
    if (m_pReloadPane)
    {
        m_pReloadPane->setVisible(mode == kTableModeReload);
        // The pane may lie below its siblings in the stacking order, so it is brought to the top.
        if (mode == kTableModeReload)
            m_pReloadPane->raise();
    }
    Layout();
    update();
}

bool CViewTableViewer::eventFilter(QObject* watched, QEvent* e)
{
    // Esc closes the table's own window, before any window-wide key takes
    // it; its key-up is swallowed too.
    const QEvent::Type type = e->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::ShortcutOverride) &&
        m_pTableList && watched == m_pTableList->GetView() &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier)
    {
        // Accepting the override makes Qt deliver Esc as a key press to the list instead of firing
        // a shortcut. The window is closed on that key press.
        if (type == QEvent::ShortcutOverride)
            e->accept();
        else if (type == QEvent::KeyPress)
            CloseViewFrameIfActive(this);
        return true;
    }
    return CView::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// Columns.

void CViewTableViewer::addViewColumns()
{
    // Builds the header from the model. Walking the positions gives the columns in their display
    // order; a position whose id is unknown and a hidden column are skipped, so the header holds
    // the visible ones alone. Filter texts kept in the model go back into the header, and the sort
    // arrow is put on its column.
    CDataDisplay4Base* model = GetDataDisplay();
    if (!m_pTableList || !model)
        return;
    std::vector<int32_t> ids;
    std::vector<int> widths;
    ColumnMap& columns = model->GetColumnMap();
    const bool table = dynamic_cast<CDataDisplay4Table*>(model) != nullptr;
    CHeaderFilters& filters = m_pTableList->GetHeader()->Filters();
    for (const auto& [position, id] : model->GetPositions())
    {
        const auto it = columns.find(id);
        if (it == columns.end())
            continue;
        ColumnInfo& column = it->second;
        // Hidden columns stay in the model with their position, which saveViewColumns relies on.
        if (!column.m_bVisible)
            continue;
        // A column its file gave no name is titled by its place (A, B, ...).
        if (column.m_strTitle.empty() && table && id >= CDataDisplay4Table::kFirstColumnId)
            column.m_strTitle = CDataDisplay4Table::GetDefaultColumnTitle(
                uint64_t(id - CDataDisplay4Table::kFirstColumnId));
        ids.push_back(id);
        widths.push_back(column.m_nWidth);
        m_pTableList->SetColumnState(id, 0);
        const auto filter = model->GetFilters().find(id);
        // The filter text is cut to 1024 characters for the header's edit; the model keeps the
        // full text.
        if (filter != model->GetFilters().end())
            filters.ApplyFilterText(id, filter->second.substr(0, 1024));
    }
    m_pTableList->SetColumns(ids, widths);
    // The arrow of the sorted column.
    const int32_t sorted = model->GetSortColumn();
    // Negative when the sorted column is hidden or nothing is sorted; then no arrow is set. The
    // arrow's flag means descending, hence the negation.
    const int logical = m_pTableList->GetHeader()->LogicalIndexOfColumn(sorted);
    if (logical >= 0)
        m_pTableList->SetSortArrowItem(logical, !model->IsSortAscending());
    m_pTableList->LayoutHeader(0, false);
    LogLine(u"PicturesList::addViewColumns: end", LOG_TRACE);
}

void CViewTableViewer::saveViewColumns()
{
    // Writes widths and order from the header back to the model. Say A, B and C stand at places 0,
    // 2 and 3 with a hidden column at 1, and the user drags C to the front: the places collected
    // are 0, 2, 3, and in header order C gets 0, A gets 2 and B gets 3. The hidden column keeps 1.
    CDataDisplay4Base* model = GetDataDisplay();
    if (!m_pTableList || !model)
        return;
    LogLine(u"PicturesList::saveViewColumns: begin", LOG_TRACE);
    CHeaderCtrlVrk* header = m_pTableList->GetHeader();
    ColumnMap& columns = model->GetColumnMap();
    ColumnPositionMap& positions = model->GetPositionMap();
    // Widths of the shown columns, then their order: the shown columns take
    // the places the shown columns had, in the header's order, so hidden
    // ones keep theirs.
    std::vector<int32_t> shownPlaces;
    for (int logical = 0; logical < header->count(); ++logical)
    {
        const int32_t id = header->GetColumnId(logical);
        const auto it = columns.find(id);
        // Header sections with id 0 or without a column in the model have no place to give or
        // take; the second loop skips the same ones, so the counts agree.
        if (id == 0 || it == columns.end())
            continue;
        it->second.m_nWidth = header->sectionSize(logical);
        shownPlaces.push_back(it->second.m_nPosition);
    }
    // Collected by logical index, the places come in no fixed order; sorted, they can be dealt out
    // from left to right.
    std::sort(shownPlaces.begin(), shownPlaces.end());
    size_t next = 0;
    for (int visual = 0; visual < header->count() && next < shownPlaces.size(); ++visual)
    {
        const int32_t id = header->GetColumnId(header->logicalIndex(visual));
        const auto it = columns.find(id);
        if (id == 0 || it == columns.end())
            continue;
        it->second.m_nPosition = shownPlaces[next++];
        // The position is stored twice, in the column and in the map from position to id, and both
        // have to agree because addViewColumns walks the map.
        positions[it->second.m_nPosition] = id;
    }
    LogLine(u"PicturesList::saveViewColumns: end", LOG_TRACE);
}

void CViewTableViewer::RemoveViewColumns()
{
    if (!m_pTableList)
        return;
    m_pTableList->SetColumns({}, {});
    m_pTableList->LayoutHeader(0, false);
}

// Takes the columns out and puts them back from the model, keeping the focused row and both scroll
// positions. Changes the user made in the header and that saveViewColumns hasn't stored are lost
// here.
void CViewTableViewer::RebuildColumns()
{
    if (!m_pTableList)
        return;
    // Held back so that the moment without columns isn't drawn.
    setUpdatesEnabled(false);
    const int32_t focused = m_pTableList->GetFocusedItem();
    QAbstractItemView* view = m_pTableList->GetView();
    const int x = view->horizontalScrollBar()->value();
    const int y = view->verticalScrollBar()->value();
    RemoveViewColumns();
    addViewColumns();
    // Focus first, then the scroll bars: setting the focus may scroll the list, and the saved
    // positions have to win.
    m_pTableList->SetFocusedItem(focused);
    view->horizontalScrollBar()->setValue(x);
    view->verticalScrollBar()->setValue(y);
    setUpdatesEnabled(true);
    Layout();
    m_pTableList->update();
    view->viewport()->update();
}

void CViewTableViewer::OnStoreViewColumns()
{
    saveViewColumns();
}

void CViewTableViewer::OnUpdateViewColumns()
{
    // Saved before the rebuild, which reads widths and order from the model and would otherwise
    // undo the user's own.
    saveViewColumns();
    RebuildColumns();
}

void CViewTableViewer::OnReloadColumnTitles()
{
    RebuildColumns();
}

void CViewTableViewer::OnSetDataDisplay()
{
    if (m_pFilter)
    {
        // The document has another model now. The worker is stopped before the runner is turned to
        // it, so it never works on both.
        m_pFilter->StopFilterThread(false);
        m_pFilter->SetModel(GetDataDisplay());
    }
    if (m_pTableList)
        m_pTableList->SetResultDisplayStructure(GetDataDisplay(), true);
    UpdateRowNumberWidth();
    Layout();
    update();
}

// Shows or hides the filter edits under the header and moves the keyboard accordingly: to the
// first filter when shown, back to the list when hidden.
void CViewTableViewer::SetFilterBarVisible(bool show)
{
    if (!m_pTableList)
        return;
    if (m_pTableList->IsFilterBarShown() != show)
        m_pTableList->ShowFilterBar(show);
    Layout();
    m_pTableList->SizeHeaderFilters();
    if (show)
        m_pTableList->GetHeader()->EditFilter(0);
    else
        m_pTableList->ActivateList();
    update();
}

void CViewTableViewer::EditColumnFilter(int item)
{
    if (!m_pTableList)
        return;
    if (!m_pTableList->IsFilterBarShown())
    {
        m_pTableList->ShowFilterBar(true);
        Layout();
    }
    const int count = m_pTableList->GetHeaderItemCount();
    // An item past the last column falls back to the first filter, so a key for column 8 in a
    // table of 5 still opens an edit.
    m_pTableList->GetHeader()->EditFilter(item < count ? item : 0);
}

void CViewTableViewer::OnToggleFilterBar()
{
    if (m_pTableList)
        SetFilterBarVisible(!m_pTableList->IsFilterBarShown());
}

void CViewTableViewer::OnFilterKey(UINT nID)
{
    // The ids run in header order: the first one of the range opens filter 0.
    EditColumnFilter(int(nID - ID_COLUMN_FILTER_FIRST));
}

void CViewTableViewer::OnSelectAll()
{
    if (m_pTableList)
    {
        m_pTableList->OnEditSelectAll();
        m_pTableList->update();
    }
}

void CViewTableViewer::OnSortByOrder(UINT nID)
{
    if (!m_pTableList)
        return;
    // Ctrl+Shift+0 comes before Ctrl+Shift+1's id and stands for the tenth.
    const int position = nID == ID_SORT_ORDER_FIRST ? 9 : int(nID - (ID_SORT_ORDER_FIRST + 1));
    CHeaderCtrlVrk* header = m_pTableList->GetHeader();
    // A position past the last shown column does nothing.
    if (position >= header->count())
        return;
    // Positions count columns as seen, while sortByColumn takes a logical index, which differs
    // once columns have been dragged.
    m_pTableList->sortByColumn(header->logicalIndex(position));
}

void CViewTableViewer::OnSortByColumn(UINT nID)
{
    CDataDisplay4Base* model = GetDataDisplay();
    if (!m_pTableList || !model)
        return;
    // The ids of these commands are the column id plus 32950, so 32953 sorts column 3. An id
    // without a column in the model is dropped.
    const int32_t column = int32_t(nID) - 32950;
    if (model->GetColumns().find(column) == model->GetColumns().end())
        return;
    // The first press sorts as a first header click; again reverses.
    const bool descending = !(model->GetSortColumn() == column && !model->IsSortAscending());
    // The flag is false in one case: the column is already the sorted one, in descending order. So
    // the first press gives descending, the next ascending, then descending again.
    m_pTableList->SortByColumnId(column, descending);
    if (CDocVarkelTable* doc = GetTableDocument())
        doc->SetModifiedFlag(true);
    m_pTableList->update();
}

void CViewTableViewer::OnNothing()
{
    // The table keeps no undo history.
}

void CViewTableViewer::OnUpdateHasList(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pTableList != nullptr);
}

void CViewTableViewer::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

void CViewTableViewer::OnUpdateFilterBar(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pTableList != nullptr);
    pCmdUI->SetCheck(m_pTableList && m_pTableList->IsFilterBarShown() ? 1 : 0);
}

// Translates function keys before the message map sees them. Update requests are translated too,
// so the enabled state belongs to the command that would really run. A call with pHandlerInfo just
// asks who handles the id and passes through unchanged, as does a command that carries extra data.
bool CViewTableViewer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The function keys arrive plain and take the modifiers held.
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && !pHandlerInfo &&
        (nCode == CN_UPDATE_COMMAND_UI || !pExtra))
        nID = TranslateFKeyCommand(nID);
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CViewTableViewer::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The save request of the document arrives here, with the path as a pointer in lParam. A null
    // pointer becomes an empty path, which SaveTable refuses, and the result tells the sender
    // whether the file was written.
    if (wParam == kSaveToPathCommand)
    {
        const WChar* path = reinterpret_cast<const WChar*>(lParam);
        return SaveTable(path ? WString(path) : WString());
    }
    return CView::OnCommand(wParam, lParam);
}

bool CViewTableViewer::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header)
    {
        // Answers with the model in *pResult, whichever control asks; it is null without a
        // document.
        if (header->code == NM_GETDISPLAYSTRUCTURE)
        {
            LogLine(u"PicturesList::OnNotify: GETDISPLAYSTRUCTURE", LOG_TRACE);
            *pResult = LRESULT(GetDataDisplay());
            return true;
        }
        // Filter notices count when they come from the table's own list; others go on to the base.
        if (header->idFrom == kTableListId && header->code == HDN_FILTERCHANGE)
        {
            LogLine(u"PicturesList::OnNotify: FILTERCHANGE", LOG_TRACE);
            OnFilterChange();
            return true;
        }
        if (header->idFrom == kTableListId && header->code == HDN_FILTERBTNCLICK)
        {
            LogLine(u"PicturesList::OnNotify: FILTERBTNCLICK", LOG_TRACE);
            const int* item = GetNotifyPayload<int>(header);
            // Handled even without a payload: then no prompt opens, but the notice goes no
            // further.
            if (item && m_pTableList)
                EditHeaderFilter(m_pTableList->GetHeader(), *item, this);
            return true;
        }
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// Filtering.

void CViewTableViewer::OnFilterChange()
{
    if (!m_pTableList || !m_pFilter)
        return;
    // Reads the texts from the header and starts the runner with them. The model is set again
    // first, in case the document has changed it since the last filter.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FilterMap filters;
    m_pTableList->GetFilterTexts(filters);
    m_pFilter->SetModel(GetDataDisplay());
    m_pFilter->OnFilterChange(filters);
    QApplication::restoreOverrideCursor();
}

LRESULT CViewTableViewer::OnFilterDoneMessage(WPARAM, LPARAM)
{
    // The worker's posted message ends here on the UI thread. FinishFilterWork calls the same step
    // directly when a tool can't wait for it.
    if (m_pFilter)
        m_pFilter->OnFilterDone();
    return 0;
}

LRESULT CViewTableViewer::OnFilterProgressMessage(WPARAM, LPARAM)
{
    // The worker published its count in the model already.
    if (m_pTableList)
    {
        // Takes the row count over into the list, so rows found so far show up while the filter is
        // still running.
        m_pTableList->FillListCtrl();
        m_pTableList->update();
    }
    return 0;
}

void CViewTableViewer::SetWorking(bool working)
{
    // Kept here and reported to the threads manager, which needs a window; IsWorking asks the
    // manager and not this flag.
    m_bWorking = working;
    if (m_hWnd)
        CThreadsManager::GetInstance().SetWindowWorking(m_hWnd, working);
}

bool CViewTableViewer::IsWorking()
{
    return m_hWnd && CThreadsManager::GetInstance().IsWindowWorking(m_hWnd);
}

void CViewTableViewer::NotifyStarting()
{
    CThreadsManager::GetInstance().NotifyThreadStarting(true);
}

void CViewTableViewer::NotifyUpdated(bool flag)
{
    CThreadsManager::GetInstance().NotifyThreadsUpdated(flag);
}

void CViewTableViewer::Repaint(bool)
{
    update();
    if (m_pTableList)
        m_pTableList->GetView()->viewport()->update();
}

void CViewTableViewer::Rebind()
{
    if (!m_pTableList)
        return;
    CDataDisplay4Base* mine = GetDataDisplay();
    // A mismatch is reported but doesn't stop the method: the list is bound to the document's
    // model in any case.
    if (m_pTableList->GetDataDisplay() != mine)
        ReportAssertion(u"pDataDisplay4Base1 == pDataDisplay4Base2", u"ViewTableViewer", __LINE__);
    // Binding may change the row count, so the number width and the layout follow it.
    m_pTableList->SetResultDisplayStructure(mine, true);
    UpdateRowNumberWidth();
    Layout();
    Repaint(true);
}

// ---------------------------------------------------------------------------
// Timers, the file watch, the background read and the reload question.

void CViewTableViewer::OnTimer(UINT_PTR id)
{
    // Runs every 200 ms. Besides driving the filter it asks after a table still being read;
    // OnTableLoaded returns early until there is something to take, so the repeated call does no
    // harm.
    if (id == kFilterTimer)
    {
        if (m_pFilter)
            m_pFilter->OnTimer();
        // The reader's notice may have come before this view's window was
        // known to the document.
        if (CDataDisplay4Table* table = GetTableDisplay())
            if (table->IsLoading())
                OnTableLoaded(0, 0);
        return;
    }
    if (id == kWatchTimer)
        CheckFileChanged();
}

CViewTableViewer::FileState CViewTableViewer::ReadFileState(const WString& path)
{
    // An empty path or a file that can't be examined gives the default state. A file deleted after
    // its state was recorded therefore compares as changed.
    FileState state;
    FileStatus status;
    if (path.empty() || !GetFileStatus(WideToUtf8(path), status, true))
        return state;
    state.exists = true;
    state.writeTime = status.writeTime;
    state.mode = status.mode;
    state.size = status.size;
    return state;
}

void CViewTableViewer::RecordFileState()
{
    if (CDocVarkelTable* doc = GetTableDocument())
        m_fileState = ReadFileState(doc->GetPathName());
}

// Runs every 2 seconds and puts up the reload question when the file differs from the recorded
// state. It holds back while a check or a write is under way, after the user chose to ignore
// outside changes, and while a pane is already shown.
void CViewTableViewer::CheckFileChanged()
{
    CDocVarkelTable* doc = GetTableDocument();
    if (!doc || m_bChecking || m_bIgnoreOutsideChanges || m_nMode != kTableModeList)
        return;
    const WString path = doc->GetPathName();
    if (path.empty())
        return;
    m_bChecking = true;
    const FileState now = ReadFileState(path);
    if (!(now == m_fileState))
    {
        // Recorded before the question is put, so one change asks once; whatever the answer, just
        // a further change asks again.
        m_fileState = now;
        if (m_pReloadPane)
        {
            m_pReloadPane->SetFilePath(ExtractFileName(path));
            // The mode to go back to after the answer; it has to be read before SetMode changes
            // it.
            m_pReloadPane->m_nReturnMode = m_nMode;
            SetMode(kTableModeReload, false);
            m_pReloadPane->setFocus(Qt::OtherFocusReason);
        }
    }
    m_bChecking = false;
}

LRESULT CViewTableViewer::OnTableLoaded(WPARAM, LPARAM)
{
    // Takes over the full table once the reader has ended. It is called by the notice and by the
    // timer, and whichever comes second finds nothing to take and leaves.
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return 0;
    if (!table->TakeLoadedTable())
        return 0;
    m_pTableList->SetResultDisplayStructure(table, false);
    // The part read later may bring columns the header doesn't have yet, so the header is built
    // anew, and the wider row numbers are measured after it.
    RebuildColumns();
    UpdateRowNumberWidth();
    Layout();
    update();
    m_pTableList->GetView()->viewport()->repaint();
    ShowLoadState();
    return 0;
}

LRESULT CViewTableViewer::OnPaneCommand(WPARAM wParam, LPARAM lParam)
{
    // Turns the pane's message into a mode, a reload wish and the ignore flag. The mode to return
    // to is the one the pane noted, or the current one without a pane.
    const TableReloadAnswer answer =
        ReadTableReloadAnswer(wParam, lParam, m_pReloadPane != nullptr,
                              m_pReloadPane ? m_pReloadPane->m_nReturnMode : m_nMode, m_nMode);
    m_bIgnoreOutsideChanges = answer.ignoreOutsideChanges;
    // The list is shown again before the reload, and the focus is given last, when the final
    // window is in place.
    SetMode(answer.mode, true);
    if (answer.reload)
        ReloadTable();
    FocusShownWindow();
    return 0;
}

// Reads the file again into the same model. Edits not saved are lost, so callers ask beforehand
// where that matters. The filter, the focus and the file state are put in order for the new
// content, and the document ends up unmodified.
void CViewTableViewer::ReloadTable()
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (table && m_pTableList)
    {
        // The worker reads the cells the reload frees: it ends, and its
        // filter goes, first.
        if (m_pFilter)
            m_pFilter->StopFilterThread(false);
        // Cleared in the model and in the header, or the edits would show a filter that no longer
        // applies.
        table->SetFilter(ColumnFilterMap());
        m_pTableList->GetHeader()->ClearAllFilters();
        table->StartLoad();
        // As on opening: a file read to its end without columns gets one to type into, while one
        // still loading may yet bring its own.
        if (!table->IsLoading() && table->GetTable() && table->GetTable()->getCols() == 0)
            table->AddColumn();
        const CTableStructure* structure = table->GetTable();
        // The new content may call for another code page than the old, so it is chosen again in
        // the same way as at the first update.
        SetCodePage(structure && structure->m_nCodePage ? structure->m_nCodePage
                                                        : GetAnsiCodePage());
        RebuildColumns();
        m_pTableList->SetResultDisplayStructure(table, true);
        const uint32_t count = m_pTableList->GetItemCount();
        // The file may have become shorter: with the focus on row 90 and 40 rows left, it moves to
        // index 39.
        if (count > 0 && m_pTableList->GetFocusedItem() >= int32_t(count))
            m_pTableList->SetFocusedItem(int32_t(count - 1));
        UpdateRowNumberWidth();
        Layout();
        // Without this the watch would report the very change that has just been read.
        RecordFileState();
        if (CDocVarkelTable* doc = GetTableDocument())
            doc->SetModifiedFlag(false);
        ShowLoadState();
    }
}

LRESULT CViewTableViewer::OnListChanged(WPARAM, LPARAM)
{
    // The list edits the model itself and tells the view afterwards. Typing may have added a row,
    // so the width of the numbers is measured again.
    if (CDocVarkelTable* doc = GetTableDocument())
        doc->SetModifiedFlag(true);
    UpdateRowNumberWidth();
    Layout();
    update();
    return 0;
}

// ---------------------------------------------------------------------------
// Saving.

void CViewTableViewer::ShowError(const WString& text)
{
    ShowAppMessageBoxWithHeader(AfxGetApp(), text, MB_OK | MB_ICONWARNING, 0);
}

// True means "do not write", and the user has been told why. A table still being read or read in
// part would overwrite the file with less than it holds. Without a model it is true as well, but
// silently.
bool CViewTableViewer::RefuseIncompleteSave(const WString& path)
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!table)
        return true;
    if (table->IsLoading())
    {
        ShowError(Strings().GetStringDef(u"IDS_TABLE_SAVE_WHILE_LOADING",
                                         u"The table is still being read from its file and "
                                         u"cannot be saved yet: ") +
                  path);
        return true;
    }
    if (table->IsIncomplete())
    {
        TableWriteError error;
        error.kind = TableWriteError::Kind::Incomplete;
        ShowError(error.Describe(path));
        return true;
    }
    return false;
}

// Writes the file, and on success makes it the document's own: path, source for the next reload,
// clean modified flag and new file state. On failure none of these change. Both ways of saving end
// here, after their own checks.
bool CViewTableViewer::WriteTable(const TableSaveTarget& target)
{
    CDataDisplay4Table* table = GetTableDisplay();
    CDocVarkelTable* doc = GetTableDocument();
    if (!table || !doc || !m_pTableList)
        return false;
    std::vector<int32_t> columns;
    // The shown columns in header order are what gets written, so dragging columns changes the
    // file's column order.
    GetColumnIdsInOrder(columns);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The view's own write is no outside change.
    m_bChecking = true;
    TableWriteError error;
    const bool written =
        target.format == TableFileFormat::Csv
            ? WriteCsv(*table, columns, target.path, target.codePage, error, target.separator)
            : WriteTableText(*table, columns, target.path, target.codePage, target.delimiter,
                             error);
    if (written)
    {
        // Save As arrives with another path; a plain save keeps it and needn't set the title
        // again.
        if (doc->GetPathName() != target.path)
            doc->SetPathName(target.path, true);
        table->m_strSource = target.path;
        doc->SetModifiedFlag(false);
        // Has to come before m_bChecking is cleared, or the next check would compare our new file
        // with the old state and ask for a reload.
        RecordFileState();
        // The file now holds the table as shown.
        m_strLoadState.clear();
    }
    m_bChecking = false;
    QApplication::restoreOverrideCursor();
    if (!written)
    {
        // The document keeps its mark and its path.
        doc->SetModifiedFlag(doc->IsModified());
        // Shown after the wait cursor is gone. Setting the flag to its own value just before
        // refreshes the title and changes nothing else.
        ShowError(error.Describe(target.path));
    }
    return written;
}

// Saves to the given path after up to three kinds of warning in one dialog: doubt about the
// encoding, rows and columns left out, and other changes to the file. False means nothing was
// written: something is missing, the read isn't complete, the user cancelled or the write failed.
bool CViewTableViewer::SaveTable(const WString& path)
{
    CDataDisplay4Table* table = GetTableDisplay();
    CDocVarkelTable* doc = GetTableDocument();
    if (!m_pTableList || !table || !doc || path.empty())
        return false;
    if (RefuseIncompleteSave(path))
        return false;
    const TableSaveLoss loss = CountTableSaveLoss(*table);
    // A file whose encoding was a guess may not get its own bytes back: the
    // user hears so before it is written, whatever the box says.
    const WString doubt = DescribeTableEncodingDoubt(*table);
    // The filter 0 stands for "no choice made in a dialog", in contrast to Save As, which passes
    // the number of the chosen filter.
    const TableSaveTarget target = ChooseTableSaveTarget(path, 0, GetListCodePage());
    std::vector<int32_t> columns;
    GetColumnIdsInOrder(columns);
    // The warning names what the save changes besides the cells, and only
    // that: an edit of one cell moves no row and no separator.
    const TableSaveChanges changes = CountTableSaveChanges(*table, columns, target);
    // The tick box can silence the warning about changes alone; a loss or a doubt brings the
    // dialog up even when the box is off.
    if ((m_bShowSaveWarning && changes.Any()) || loss.Any() || !doubt.empty())
    {
        CMsgWithCheckBoxDlg dialog(this);
        dialog.setObjectName(QStringLiteral("TableSaveWarning"));
        dialog.m_strCaption = Strings().GetString(809, u"IDS_WARNING_TABLE_SAVE_OPERATION");
        // The text grows from the bottom: changes first, then what is left out above them, then
        // the doubt at the very top, with a blank line between the parts that exist.
        WString text = DescribeTableSaveChanges(changes);
        if (loss.Any())
        {
            // A filter or a hidden column keeps data out of the file: say
            // how much, whatever the box says about warnings.
            WString left = Strings().GetStringDef(
                u"IDS_TABLE_SAVE_LEAVES_OUT",
                u"The file will not hold %1 row(s) hidden by the filter and %2 hidden column(s).");
            // With 12 filtered rows and 1 hidden column this gives "12 row(s) hidden by the filter
            // and 1 hidden column(s)".
            left = ReplaceFirst(left, u"%1", UInt64ToStr(loss.rows));
            left = ReplaceFirst(left, u"%2", UInt64ToStr(loss.columns));
            text = text.empty() ? left : left + u"\n\n" + text;
        }
        if (!doubt.empty())
            text = text.empty() ? doubt : doubt + u"\n\n" + text;
        dialog.m_strText = text;
        dialog.m_bAlwaysShow = m_bShowSaveWarning;
        if (dialog.DoModal() != IDOK)
        {
            doc->SetModifiedFlag(doc->IsModified());
            return false;
        }
        // Taken over after OK alone, so unticking the box and then cancelling leaves the warning
        // on.
        m_bShowSaveWarning = dialog.m_bAlwaysShow;
    }
    return WriteTable(target);
}

// The chosen filter decides the format together with the path. The check for a complete table is
// the same as in SaveTable; its warning dialog isn't shown here.
bool CViewTableViewer::SaveTableAs(const WString& path, int filter)
{
    if (!m_pTableList || !GetTableDisplay() || path.empty())
        return false;
    if (RefuseIncompleteSave(path))
        return false;
    return WriteTable(ChooseTableSaveTarget(path, filter, GetListCodePage()));
}

void CViewTableViewer::OnFileSave()
{
    CDocVarkelTable* doc = GetTableDocument();
    if (!doc)
        return;
    // A table that has no file yet asks for a name; otherwise it is written to its own path.
    if (doc->GetPathName().empty())
        OnFileSaveAs();
    else
        SaveTable(doc->GetPathName());
}

void CViewTableViewer::OnFileSaveAs()
{
    if (!m_pTableList || !GetTableDisplay())
        return;
    const WString filter = Strings().GetString(804, u"IDS_TABLEVIEW_FILESMASK");
    CFileDialog dialog(this, QString(),
                       QString::fromStdU16String(GetSearchProject().GetDisplayName()));
    dialog.setObjectName(QStringLiteral("TableSaveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters = ToQtNameFilters(filter).split(QStringLiteral(";;"));
    // Tab-separated values come after the filters of the string table,
    // however many a translation gives.
    const qsizetype tsvFilter = filters.size();
    const WString tsv = Strings().GetStringDef(u"IDS_TABLEVIEW_TSV_FILESMASK",
                                               u"TSV (Tab separated values) (*.tsv)|*.tsv||");
    filters += ToQtNameFilters(tsv).split(QStringLiteral(";;"));
    // The index of the TSV filter is noted before it is appended: after three filters from the
    // string table it is 3, and an index of 3 or more means TSV further down.
    dialog.setNameFilters(filters);
    // A table read from a file is offered its folder, its name and its
    // format.
    CDocVarkelTable* doc = GetTableDocument();
    if (const WString current = doc ? doc->GetPathName() : WString(); !current.empty())
    {
        // Formats are numbered from 1 while the list counts from 0, so format 2 picks filters[1];
        // TSV has a number of its own and uses the noted index.
        const int format = ChooseTableSaveFilter(current, GetListCodePage());
        const qsizetype at = format == kTableSaveFilterTsv ? tsvFilter : format - 1;
        // A translation may give fewer filters than there are formats; then the dialog keeps its
        // default.
        if (at >= 0 && at < filters.size())
            dialog.selectNameFilter(filters[at]);
        const QFileInfo file(QString::fromStdU16String(current));
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    {
        if (doc)
            doc->SetModifiedFlag(doc->IsModified());
        return;
    }
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    // With TSV at index 3, picking the second filter gives 1 and thus format 2, and picking TSV
    // gives its own constant. A filter not found gives -1 and thus 0, which the call below turns
    // into format 1.
    const int index = chosen >= tsvFilter ? kTableSaveFilterTsv : int(chosen) + 1;
    SaveTableAs(dialog.selectedFiles().front().toStdU16String(), index > 0 ? index : 1);
}

// ---------------------------------------------------------------------------
// Rows.

bool CViewTableViewer::GetColumnIdsInOrder(std::vector<int32_t>& ids)
{
    // Collects the ids from left to right as the header shows them, hidden columns left out. The
    // list is emptied first, so after false it holds nothing from an earlier call.
    ids.clear();
    if (!m_pTableList || !GetDataDisplay())
        return false;
    for (int32_t position = 0; position < m_pTableList->GetHeaderItemCount(); ++position)
        ids.push_back(m_pTableList->GetColumnIdAtOrder(position));
    return true;
}

std::vector<RowBlock> CViewTableViewer::GetSelectedRowBlocks()
{
    // Turns the list's selection into row blocks for deleting. The focused row, the row count and
    // whether the table's final row is on show go along, for the shared function to decide with.
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return {};
    std::vector<RowBlock> selected;
    for (const SelectedBlock& block : m_pTableList->GetSelectedBlocks())
        selected.emplace_back(block.nIndexBegin, block.nIndexEnd);
    // Made without columns, since it is asked about the final row and not about any cell.
    CShownTableCells cells(*table, {}, -1, 0);
    // The leading :: picks the free function; without it the name would mean this method.
    return ::GetSelectedRowBlocks(selected, m_pTableList->GetFocusedItem(),
                                  m_pTableList->GetItemCount(), cells.IsFinalRowShown());
}

// Moves the focus to a row, scrolls it into view and repaints the list and the number band beside
// it.
void CViewTableViewer::FocusRow(int32_t row)
{
    if (!m_pTableList)
        return;
    m_pTableList->SetFocusedItem(row);
    m_pTableList->EnsureFocusedItemVisible(true);
    m_pTableList->update();
    m_pTableList->GetView()->viewport()->update();
    update();
}

// Follows any insertion or removal of rows: binds the list again to get the new count, sets the
// focus, measures the numbers and marks the document modified.
void CViewTableViewer::AfterRowsChanged(int32_t focus)
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return;
    m_pTableList->SetResultDisplayStructure(table, true);
    const uint32_t count = m_pTableList->GetItemCount();
    // The wanted row may be gone: deleting the last 3 of 10 rows asks for index 7, and 7 rows are
    // left, so the focus goes to 6. An emptied list gets no focus.
    if (count > 0)
        FocusRow(std::min<int32_t>(focus, int32_t(count - 1)));
    UpdateRowNumberWidth();
    Layout();
    if (CDocVarkelTable* doc = GetTableDocument())
        doc->SetModifiedFlag(true);
}

void CViewTableViewer::OnAddRow()
{
    if (!m_pTableList || !GetTableDisplay())
        return;
    // Inserts nothing itself: it goes to the last shown row and opens its first column for typing.
    // An empty list uses row 0.
    const uint32_t count = m_pTableList->GetItemCount();
    const int32_t last = count > 0 ? int32_t(count - 1) : 0;
    FocusRow(last);
    m_pTableList->EditSubItem(last, 0);
}

void CViewTableViewer::OnInsertRow()
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table || !table->IsEditable())
        return;
    // Without a focused row (-1) the new row goes in at the top.
    const int32_t focused = std::max(0, m_pTableList->GetFocusedItem());
    const uint32_t at = table->InsertRow(WString(), uint32_t(focused));
    // The model refused the row, so nothing has changed and nothing is marked modified.
    if (at == CDataDisplay4Table::kNoPosition)
        return;
    AfterRowsChanged(int32_t(at));
    // Edits the focused row, which AfterRowsChanged has just set to the new one.
    OnEditRow();
}

void CViewTableViewer::OnEditRow()
{
    if (!m_pTableList)
        return;
    const int32_t focused = m_pTableList->GetFocusedItem();
    if (focused >= 0)
        m_pTableList->EditSubItem(focused, 0);
}

void CViewTableViewer::OnDeleteSelected()
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table || !table->IsEditable())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<RowBlock> blocks = GetSelectedRowBlocks();
    if (!blocks.empty())
    {
        // Remembered before the removal: the rows after the deleted block move up to this index,
        // so the focus stays at the same place on the screen.
        const int32_t first = int32_t(blocks.front().first);
        table->RemoveSelectedBlocks(blocks);
        AfterRowsChanged(first);
    }
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// Clipboard, go to, find, function keys.

QWidget* CViewTableViewer::ForeignFocus() const
{
    // Returns the widget with the focus when it is neither the view nor its list, else null. Null
    // tells the clipboard commands to work on the table's rows.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this || !m_pTableList || focus == m_pTableList ||
        focus == m_pTableList->GetView())
        return nullptr;
    // The cell editor and the filter edits are line edits of their own.
    return focus;
}

// True means the command is used up, even if the focused widget could do nothing with it. So Cut
// while some other control has the focus never reaches the table and deletes no rows.
bool CViewTableViewer::ForwardToFocusedEdit(ClipboardOp op)
{
    QWidget* focus = ForeignFocus();
    if (!focus)
        return false;
    // The focused line edit (or a combo box's) does its own clipboard work;
    // another window's copy takes its text.
    QLineEdit* edit = qobject_cast<QLineEdit*>(focus);
    // A combo box that can't be typed into has no line edit; then nothing is copied, cut or
    // pasted.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        edit = combo->lineEdit();
    if (edit)
    {
        if (op == ClipboardOp::Copy)
            edit->copy();
        else if (op == ClipboardOp::Cut)
            edit->cut();
        else
            edit->paste();
    }
    else if (op == ClipboardOp::Copy && !qobject_cast<QComboBox*>(focus))
        SetClipboardText(focus->windowTitle().toStdU16String());
    return true;
}

void CViewTableViewer::OnEditCopy()
{
    if (ForwardToFocusedEdit(ClipboardOp::Copy))
        return;
    // Copies the selected rows, or the focused one when nothing is selected, with the shown
    // columns in header order. The cells are joined by the first of the table's delimiters; a
    // table without any copies nothing.
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return;
    const WString delimiters = table->GetDelimiters();
    if (delimiters.empty())
        return;
    std::vector<RowBlock> blocks;
    for (const SelectedBlock& block : m_pTableList->GetSelectedBlocks())
        blocks.emplace_back(block.nIndexBegin, block.nIndexEnd);
    const int32_t focused = m_pTableList->GetFocusedItem();
    // A block of one row, half-open: row 4 is (4, 5).
    if (blocks.empty() && focused >= 0)
        blocks.emplace_back(uint32_t(focused), uint32_t(focused) + 1);
    std::vector<int32_t> columns;
    GetColumnIdsInOrder(columns);
    CShownTableCells cells(*table, columns, focused, GetListCodePage());
    SetClipboardText(
        BuildTableCopyText(cells, blocks, delimiters.front(), m_pTableList->GetItemCount()));
}

void CViewTableViewer::OnEditCut()
{
    // The focused edit is tried first with Cut. Left to OnEditCopy, the text would be copied there
    // and rows deleted here.
    if (ForwardToFocusedEdit(ClipboardOp::Cut))
        return;
    OnEditCopy();
    OnDeleteSelected();
}

void CViewTableViewer::OnEditPaste()
{
    if (ForwardToFocusedEdit(ClipboardOp::Paste))
        return;
    // Inserts the clipboard's lines as rows at the focused one. For "a;b;" followed by "c;d", with
    // ";" as a delimiter and the focus on row 4, the rows a, b and c, d go to 4 and 5, and the row
    // that was at 4 is focused at 6.
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table || !table->IsEditable())
        return;
    std::vector<int32_t> ids;
    GetColumnIdsInOrder(ids);
    std::vector<uint32_t> order;
    // Column ids start at kFirstColumnId and the parser wants indexes from 0. Kept in header
    // order, the first pasted cell goes to the leftmost shown column, wherever that is in the
    // model.
    for (const int32_t id : ids)
        order.push_back(uint32_t(id - CDataDisplay4Table::kFirstColumnId));
    const int32_t focused = std::max(0, m_pTableList->GetFocusedItem());
    // The text is converted with the list's code page before it is split, the reverse way of what
    // the list shows.
    const WString text = UnrecodeText(GetClipboardText(), GetListCodePage());
    if (text.empty() || order.empty())
        return;
    // The model reads one text as one line: each line of the clipboard is
    // handed over as a row of its own, without the separator a copy puts
    // after its last cell.
    const WString delimiters = table->GetDelimiters();
    uint32_t added = 0;
    size_t start = 0;
    while (start < text.size())
    {
        // A line ends at CR, LF or both. The two tests below step over one of each, so CR LF is a
        // single end and a blank line between two rows stays a line of its own.
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == WString::npos)
            end = text.size();
        WString line = text.substr(start, end - start);
        start = end;
        if (start < text.size() && text[start] == u'\r')
            ++start;
        if (start < text.size() && text[start] == u'\n')
            ++start;
        // One separator is taken off and no more, so "a;;" becomes "a;" and keeps its empty last
        // cell.
        if (!line.empty() && delimiters.find(line.back()) != WString::npos)
            line.pop_back();
        // An empty rest at the very end is just the final line break and makes no row.
        if (line.empty() && start >= text.size())
            break;
        // Adding the rows so far keeps the lines in their order; inserting at the same row each
        // time would turn them round.
        added +=
            table->InsertParsedRows(uint32_t(focused) + added, line, uint32_t(order.size()), order);
    }
    if (added == 0)
        return;
    // Focuses the row after the last one pasted, so a second paste goes in below the first.
    AfterRowsChanged(focused + int32_t(added));
}

void CViewTableViewer::OnGoToRow()
{
    if (!m_pTableList)
        return;
    CGoToLineDlg dialog(this);
    dialog.setObjectName(QStringLiteral("TableGoToRow"));
    // The dialog counts from 1 and the list from 0, so the focused row goes in plus one. At least
    // one line is offered even for an empty list.
    dialog.m_nLines = std::max<uint64_t>(1, m_pTableList->GetItemCount());
    dialog.m_nLine = uint64_t(std::max(0, m_pTableList->GetFocusedItem())) + 1;
    if (dialog.DoModal() != IDOK)
        return;
    const uint64_t line = std::max<uint64_t>(1, dialog.m_nLine);
    // A number past the end goes to the last row: 500 in a list of 120 gives index 119. The
    // comparison is made in 64 bits before the value is narrowed.
    FocusRow(int32_t(std::min<uint64_t>(line, m_pTableList->GetItemCount()) - 1));
}

void CViewTableViewer::OnFindInTable()
{
    PrepareFindPane(kNotifyQuickFind);
}

void CViewTableViewer::OnReplaceInTable()
{
    PrepareFindPane(kNotifyQuickReplace);
}

// Prepares the main window's find pane in four steps: show it, set it to find or replace, fill in
// the text, and tell it that it is on show. They are sent and not posted, so each is done before
// the next, and the payloads are local objects that have to live until they are read.
void CViewTableViewer::PrepareFindPane(UINT mode)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    ::SendMessage(main, WM_COMMAND, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, LPARAM(m_hWnd));
    NMPAYLOAD show = MakeNotify(m_hWnd, 0, mode);
    ::SendMessage(main, show);
    // The focused cell's text is the text to find.
    WString text;
    // Without a focused row the text stays empty and is sent all the same.
    if (m_pTableList && m_pTableList->GetFocusedItem() >= 0)
        text = m_pTableList->GetCellText(m_pTableList->GetFocusedItem(),
                                         m_pTableList->m_nCurrentColumn);
    NMPAYLOAD fill = MakeNotify(m_hWnd, 0, kNotifyFindFill, text);
    ::SendMessage(main, fill);
    NMPAYLOAD shown = MakeNotify(m_hWnd, 0, kNotifyFindPanelShown);
    ::SendMessage(main, shown);
}

void CViewTableViewer::OnShowEncodings()
{
    if (!m_pTableList)
        return;
    // Made at the first use and then kept, hidden and shown along with the view by OnActivateView,
    // until OnDestroy deletes it. The current code page is set at each call, since it may have
    // changed meanwhile.
    if (!m_pEncodingDialog)
        m_pEncodingDialog = new CEncodingSelectDlg(this);
    m_pEncodingDialog->SetCurrentCodePage(GetListCodePage());
    m_pEncodingDialog->m_nShowCmd = SW_SHOW;
    m_pEncodingDialog->show();
    m_pEncodingDialog->activateWindow();
}

void CViewTableViewer::OnToggleRowNumbers()
{
    m_bShowRowNumbers = !m_bShowRowNumbers;
    // The width has to be known first, as Layout places the list by it; switched off, it is 0 and
    // the list takes the whole view.
    UpdateRowNumberWidth();
    Layout();
    update();
}

// Sets the code page in the table's structure and in the list, so that both agree, and repaints
// the cells. The file isn't read again.
void CViewTableViewer::SetCodePage(uint32_t codePage)
{
    if (CDataDisplay4Table* table = GetTableDisplay())
        if (CTableStructure* structure = table->GetTable())
            structure->m_nCodePage = codePage;
    if (m_pTableList)
    {
        m_pTableList->SetCodePage(codePage);
        m_pTableList->GetView()->viewport()->update();
    }
}

// The label depends on the key and on the modifiers, both those passed in and the sticky ones. An
// id of 0 means this view has no label for the combination, and the text is empty.
WString CViewTableViewer::GetFKeyLabel(int item, uint32_t modifiers)
{
    const TableLabelChoice choice =
        ChooseTableFKeyLabel(item, modifiers, StickyModifiers::GetAlt(), StickyModifiers::GetCtrl(),
                             StickyModifiers::GetShift());
    if (choice.id == 0)
        return WString();
    // Each label has its own key; the built-in text of the row's string
    // answers without a translation.
    return Strings().GetString(choice.id, choice.key);
}

// Shared by find, replace and replace all. It scans the shown columns in header order, given the
// focused row, and focuses the row the scan returns. A result without a row means nothing was
// found, and selection, focus and modified flag stay as they are.
TableFindResult CViewTableViewer::RunFind(const WString& find, const WString& replace,
                                          bool matchCase, bool wholeWord, bool searchUp,
                                          bool searchHidden, uint32_t kind, TableFindMode mode)
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return {};
    // Finding works in a table that can't be edited; both ways of replacing stop here.
    if (mode != TableFindMode::Find && !table->IsEditable())
        return {};
    std::vector<int32_t> columns;
    GetColumnIdsInOrder(columns);
    CShownTableCells cells(*table, columns, m_pTableList->GetFocusedItem(), GetListCodePage());
    const FindReplaceRequest request(find, replace, matchCase, wholeWord, searchUp, searchHidden,
                                     kind, true, 0);
    const TableFindResult result = ScanTableCells(cells, request, mode);
    if (result.row < 0)
        return result;
    // Marked modified when cells really changed, so a plain find leaves the flag alone.
    if (result.changedCells > 0)
        if (CDocVarkelTable* doc = GetTableDocument())
            doc->SetModifiedFlag(true);
    FocusRow(result.row);
    // Takes the keyboard back from the find pane; focusInEvent passes it on to the list.
    setFocus(Qt::OtherFocusReason);
    return result;
}

void CViewTableViewer::FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                                bool searchHidden, uint32_t patternKind)
{
    RunFind(text, WString(), matchCase, wholeWord, searchUp, searchHidden, patternKind,
            TableFindMode::Find);
}

void CViewTableViewer::ReplaceText(const WString& findText, const WString& replaceText,
                                   bool matchCase, bool wholeWord, bool searchUp, bool searchHidden,
                                   uint32_t patternKind)
{
    RunFind(findText, replaceText, matchCase, wholeWord, searchUp, searchHidden, patternKind,
            TableFindMode::Replace);
}

void CViewTableViewer::ReplaceAllText(const WString& findText, const WString& replaceText,
                                      bool matchCase, bool wholeWord, bool searchUp,
                                      bool searchHidden, uint32_t patternKind)
{
    RunFind(findText, replaceText, matchCase, wholeWord, searchUp, searchHidden, patternKind,
            TableFindMode::ReplaceAll);
}
