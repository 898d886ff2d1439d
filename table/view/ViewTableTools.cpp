// The table view's row and column tools: each command reads the view's
// state (columns in header order, selection, focus, current column, code
// page), runs its tool over the model and, when cells changed, refreshes.
#include "app/core/AppStringTable.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/VarkelDocManager.h"
#include "email/EmailMessageFromFile.h"
#include "email/ui/EmailComposerView.h"
#include "base/Strings.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCurrency.h"
#include "table/ui/ChangeColumnSettings.h"
#include "table/ui/TableNumbersDlg.h"
#include "table/view/DocVarkelTable.h"
#include "table/view/ViewTableViewer.h"

#include <QAbstractItemView>
#include <QApplication>

#include <memory>
#include <optional>

// Brings a recorded filter job to its end and applies it, so a tool sees the filtered rows.
// GetToolState calls it before reading the selection, and RunTool calls it again after any dialog.
// Without a recorded job it does nothing.
void CViewTableViewer::FinishFilterWork()
{
    if (!m_pFilter || !m_pFilter->IsJobRecorded())
        return;
    // Waits without the stop signal: a stop would drop the filter and the
    // tool would act on rows the user filtered out.
    m_pFilter->StopFilterThread(true);
    // Called directly: a posted done message would be handled after the running command returns,
    // too late for the tool.
    m_pFilter->OnFilterDone();
}

// Fills the snapshot a tool works from: column ids in header order, selected row ranges, focused
// row, current column and code page. The ranges are half-open, so rows 3 and 4 are (3, 5). False
// means there is no list or no model, and the caller must then not use the state. The ranges are
// appended, so pass a fresh state.
bool CViewTableViewer::GetToolState(TableToolState& state)
{
    FinishFilterWork();
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table || !GetColumnIdsInOrder(state.columnIds))
        return false;
    for (const SelectedBlock& block : m_pTableList->GetSelectedBlocks())
        state.selected.emplace_back(block.nIndexBegin, block.nIndexEnd);
    state.focused = m_pTableList->GetFocusedItem();
    state.currentColumn = m_pTableList->m_nCurrentColumn;
    state.codePage = GetListCodePage();
    return true;
}

// Shared last step of the tools that changed cells. The columns are rebuilt first when asked,
// because titles or the number of columns may differ; then the document is marked modified, and
// the list, its viewport and the view's row number band are repainted.
void CViewTableViewer::AfterToolChange(bool rebuildColumns)
{
    if (!m_pTableList)
        return;
    if (rebuildColumns)
        RebuildColumns();
    if (CDocVarkelTable* doc = GetTableDocument())
        doc->SetModifiedFlag(true);
    m_pTableList->EnsureFocusedItemVisible(true);
    m_pTableList->update();
    m_pTableList->GetView()->viewport()->update();
    update();
}

namespace
{
// Runs a tool with the view's state; refreshes when it reports a change.
template <typename Tool>
void RunTool(CViewTableViewer& view, TableToolState& state, bool haveState, Tool tool,
             void (CViewTableViewer::*after)(bool), bool rebuild = true)
{
    // The model is fetched here and not taken from the caller, since a dialog may have run its own
    // event loop after the state was read. haveState carries the result of GetToolState, so
    // callers without a dialog need no test of their own.
    CDataDisplay4Table* table = view.GetTableDisplay();
    if (!haveState || !table)
        return;
    // A dialog of the tool may have run the timer that starts the worker.
    view.FinishFilterWork();
    // The target is built after the filter work has ended, over the state read when the command
    // began.
    CTableToolTarget target(*table, state);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // True from the tool means cells or columns changed. On false nothing is refreshed and the
    // document keeps its modified flag as it was.
    const bool changed = tool(target);
    QApplication::restoreOverrideCursor();
    if (changed)
        (view.*after)(rebuild);
}
} // namespace

// The mode picks the direction and kind of shift; the one-line commands below differ in it alone.
// Columns are rebuilt after a change, as for any RunTool call that leaves out the last argument.
void CViewTableViewer::RunRowShift(RowShift mode)
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [mode](CTableToolTarget& t) { return ShiftRowCells(t, mode); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::RunColumnShift(ColumnShift mode)
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [mode](CTableToolTarget& t) { return ShiftColumnCells(t, mode); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::RunColumnNames(ColumnNaming naming)
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [naming](CTableToolTarget& t) { return SetColumnNames(t, naming); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnInsertAndShiftLeft() { RunRowShift(RowShift::InsertShiftLeft); }
void CViewTableViewer::OnInsertAndShiftRight() { RunRowShift(RowShift::InsertShiftRight); }
void CViewTableViewer::OnDeleteAndShiftLeft() { RunRowShift(RowShift::DeleteShiftLeft); }
void CViewTableViewer::OnDeleteAndShiftRight() { RunRowShift(RowShift::DeleteShiftRight); }
void CViewTableViewer::OnRotateLeft() { RunRowShift(RowShift::RotateLeft); }
void CViewTableViewer::OnRotateRight() { RunRowShift(RowShift::RotateRight); }
void CViewTableViewer::OnInsertAndShiftUp() { RunColumnShift(ColumnShift::InsertShiftUp); }
void CViewTableViewer::OnInsertAndShiftDown() { RunColumnShift(ColumnShift::InsertShiftDown); }
void CViewTableViewer::OnDeleteAndShiftUp() { RunColumnShift(ColumnShift::DeleteShiftUp); }
void CViewTableViewer::OnDeleteAndShiftDown() { RunColumnShift(ColumnShift::DeleteShiftDown); }
void CViewTableViewer::OnRotateUp() { RunColumnShift(ColumnShift::RotateUp); }
void CViewTableViewer::OnRotateDown() { RunColumnShift(ColumnShift::RotateDown); }
void CViewTableViewer::OnColumnNamesLetters() { RunColumnNames(ColumnNaming::Letters); }
void CViewTableViewer::OnColumnNamesNumbers() { RunColumnNames(ColumnNaming::Numbers); }
void CViewTableViewer::OnColumnNamesFirstRow() { RunColumnNames(ColumnNaming::FirstRow); }

void CViewTableViewer::OnDeleteDuplicateRows()
{
    TableToolState state;
    const bool have = GetToolState(state);
    // The tool returns a count; zero rows removed is no change, so a table without duplicates
    // isn't marked modified.
    RunTool(*this, state, have, [](CTableToolTarget& t) { return DeleteDuplicateRows(t) > 0; },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnUpdateDeleteDuplicateRows(CCmdUI* pCmdUI)
{
    // Besides needing a list, the command is greyed while a duplicate search is under way.
    pCmdUI->Enable(m_pTableList != nullptr && !IsDuplicateRowsRunning());
}

void CViewTableViewer::OnTrimAllCells()
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [](CTableToolTarget& t) { return TrimAllCells(t) > 0; },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnAddColumn()
{
    TableToolState state;
    const bool have = GetToolState(state);
    // Same tool as "Add n columns", with a count of 1.
    RunTool(*this, state, have, [](CTableToolTarget& t) { return AddColumns(t, 1) > 0; },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnAddColumnCopy()
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [](CTableToolTarget& t) { return AddColumnCopy(t); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnAddColumnOrder()
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [](CTableToolTarget& t) { return AddColumnOrder(t); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnConvertDate()
{
    TableToolState state;
    const bool have = GetToolState(state);
    // Dates change no column: the columns are not rebuilt.
    RunTool(*this, state, have, [](CTableToolTarget& t) { return ConvertDateColumn(t); },
            &CViewTableViewer::AfterToolChange, false);
}

void CViewTableViewer::OnAddSquareMetrePureColumn()
{
    TableToolState state;
    const bool have = GetToolState(state);
    RunTool(*this, state, have, [](CTableToolTarget& t) { return AddSquareMetrePureColumn(t); },
            &CViewTableViewer::AfterToolChange);
}

namespace
{
// Runs a numbers dialog; its values after OK, nothing after Cancel.
std::optional<std::vector<uint32_t>> AskNumbers(CTableNumbersDlg* dialog)
{
    // Takes ownership at once, so the dialog is deleted after OK and after Cancel alike. The
    // values are copied out before that happens.
    std::unique_ptr<CTableNumbersDlg> owned(dialog);
    if (owned->DoModal() != IDOK)
        return std::nullopt;
    return owned->m_values;
}

// Gives the dialogs a column to start from. No current column (-1) becomes 0; cast as it is, it
// would turn into 4294967295.
uint32_t CurrentOrZero(const TableToolState& state)
{
    return state.currentColumn > 0 ? uint32_t(state.currentColumn) : 0;
}
} // namespace

void CViewTableViewer::OnAddNColumns()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    const auto values = AskNumbers(CreateAddNColumnsDlg(this));
    if (!values)
        return;
    // The dialog has a single number field, so its answer is the first and only value.
    const uint32_t count = values->front();
    RunTool(*this, state, true, [count](CTableToolTarget& t) { return AddColumns(t, count) > 0; },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnFillDateCurrencyMap()
{
    TableToolState state;
    // Needs a current column that lies within the shown ones: with 5 columns, -1 and 5 both stop
    // here. The other number dialogs open without this test.
    if (!GetToolState(state) || state.currentColumn < 0 ||
        size_t(state.currentColumn) >= state.columnIds.size())
        return;
    const auto values = AskNumbers(CreateFillDateCurrencyMapDlg(
        this, uint32_t(state.columnIds.size()), CurrentOrZero(state)));
    DateCurrencyMap& map = GetDateCurrencyMap();
    if (!values)
    {
        // Cancel is more than "no change" here: it empties the shared map, so a later "Add
        // Currency Columns" finds no rates from an earlier fill.
        map.Clear();
        return;
    }
    // Doesn't go through RunTool: the result goes into the map and not into the table, so there is
    // no refresh and no modified mark.
    CTableToolTarget target(*GetTableDisplay(), state);
    const std::vector<uint32_t>& v = *values;
    // The values follow the dialog's field order: date, USD, EUR, RUR, other.
    FillDateCurrencyMap(target, map, v[0], v[1], v[2], v[3], v[4]);
}

void CViewTableViewer::OnAddCurrencyColumns()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    const auto values = AskNumbers(CreateAddCurrencyColumnsDlg(
        this, uint32_t(state.columnIds.size()), CurrentOrZero(state)));
    if (!values)
        return;
    const std::vector<uint32_t> v = *values;
    RunTool(*this, state, true,
            [&v](CTableToolTarget& t) {
                // Reads the map that OnFillDateCurrencyMap filled, so that command has to run
                // first for the rates to be there. The three values are the date, price and
                // currency columns.
                return AddCurrencyColumns(t, GetDateCurrencyMap(), v[0], v[1], v[2]);
            },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnAddSquareMetrePriceColumn()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    const auto values = AskNumbers(CreateAddSquareMetrePriceDlg(
        this, uint32_t(state.columnIds.size()), CurrentOrZero(state)));
    if (!values)
        return;
    const std::vector<uint32_t> v = *values;
    // The values are the square column and the price column, in the dialog's order.
    RunTool(*this, state, true,
            [&v](CTableToolTarget& t) { return AddSquareMetrePriceColumn(t, v[0], v[1]); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnSplitColumn()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    // AskNumbers isn't used because it returns numbers alone, and this dialog also gives a text
    // and a tick box.
    std::unique_ptr<CTableNumbersDlg> dialog(
        CreateColumnsSplitDlg(this, uint32_t(state.columnIds.size()), CurrentOrZero(state)));
    if (dialog->DoModal() != IDOK)
        return;
    // The dialog counts columns from 1 and the tool takes an index from 0, so a typed 3 becomes 2.
    // The field's minimum of 1 keeps the unsigned subtraction from wrapping.
    const uint32_t source = dialog->m_values[0] - 1;
    const uint32_t parts = dialog->m_values[1];
    const WString delimiters = dialog->m_texts[0];
    const bool whole = dialog->m_checks[0];
    RunTool(*this, state, true,
            [&](CTableToolTarget& t) { return SplitColumn(t, source, parts, delimiters, whole); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnCombineColumns()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    std::unique_ptr<CTableNumbersDlg> dialog(
        CreateColumnsCombineDlg(this, uint32_t(state.columnIds.size()), CurrentOrZero(state)));
    if (dialog->DoModal() != IDOK)
        return;
    // First, second and target column are passed on as typed, counted from 1, unlike the source
    // column of a split. The target may be one past the last column: 5 in a table of 4.
    const std::vector<uint32_t> v = dialog->m_values;
    const WString delimiter = dialog->m_texts[0];
    RunTool(*this, state, true,
            [&](CTableToolTarget& t) { return CombineColumns(t, v[0], v[1], v[2], delimiter); },
            &CViewTableViewer::AfterToolChange);
}

void CViewTableViewer::OnRowDelimiters()
{
    CDataDisplay4Table* table = GetTableDisplay();
    if (!m_pTableList || !table)
        return;
    // The old delimiters fill the dialog in their readable form and serve below to tell whether
    // anything changed.
    const WString old = table->GetDelimiters();
    std::unique_ptr<CTableNumbersDlg> dialog(
        CreateEditRowSeparatorsDlg(this, DelimitersToEditText(old)));
    if (dialog->DoModal() != IDOK)
        return;
    const WString delimiters = EditTextToDelimiters(dialog->m_texts[0]);
    WString a = delimiters;
    WString b = old;
    MakeLower(a);
    MakeLower(b);
    // Compared without regard to case, so going from "x" to "X" counts as no change and causes no
    // reload.
    if (a == b)
        return;
    CDocVarkelTable* doc = GetTableDocument();
    // The reload reads the file again and drops unsaved edits, so a modified table asks first. An
    // unmodified one has nothing to lose and isn't asked about.
    if (doc && doc->IsModified())
    {
        const WString question = CAppStringTable::GetInstance().GetString(
            812, u"IDS_WARNING_TABLE_CHANGE_DELIMITERS");
        if (ShowAppMessageBoxWithHeader(AfxGetApp(), question, MB_YESNO | MB_ICONWARNING, 0) !=
            IDYES)
            return;
    }
    CTableStructure* structure = table->GetTable();
    // Set before the reload that follows. Delimiters the structure refuses leave the table as it
    // is.
    if (!structure || !structure->SetDelimiters(delimiters))
        return;
    ReloadTable();
}

void CViewTableViewer::OnChangeColumnSettings()
{
    TableToolState state;
    if (!GetToolState(state))
        return;
    CDataDisplay4Table* table = GetTableDisplay();
    CTableToolTarget target(*table, state);
    // The target serves just to turn the current header place into a column id; a negative id
    // means there is no such column.
    const int32_t id = target.GetCurrentColumnId();
    auto it = table->GetColumnMap().find(id);
    if (id < 0 || it == table->GetColumnMap().end())
        return;
    CChangeColumnSettings dialog(this);
    dialog.m_strName = it->second.m_strTitle;
    dialog.m_nType = it->second.m_nValueKind;
    dialog.m_nAlignment = ColumnAlignmentIndex(it->second.m_nFormat);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog ran its own loop: the column may have gone meanwhile.
    it = table->GetColumnMap().find(id);
    if (it == table->GetColumnMap().end())
        return;
    // The order of a column sorted by its old type is no sort by the new:
    // the next click on its header sorts it again.
    if (it->second.m_nValueKind != uint8_t(dialog.m_nType) && table->GetSortColumn() == id)
        table->ForgetSortColumn();
    it->second.m_nValueKind = uint8_t(dialog.m_nType);
    it->second.m_nFormat = ApplyColumnAlignment(it->second.m_nFormat, dialog.m_nAlignment);
    it->second.m_strTitle = dialog.m_strName;
    AfterToolChange();
}

// ---------------------------------------------------------------- e-mail

void CViewTableViewer::OnSendEmail()
{
    // Builds recipients, subject and body from the table, opens the composer and fills its fields
    // by command messages. It gives up quietly at the first thing missing: no state, no
    // recipients, a composer already open, or no active view.
    TableToolState state;
    CDataDisplay4Table* table = GetTableDisplay();
    CVarkelDocManager* docs = GetVarkelDocManager();
    if (!GetToolState(state) || !table || !docs)
        return;
    CTableToolTarget target(*table, state);
    const WString recipients = BuildEmailRecipients(target);
    if (recipients.empty())
        return;
    // An open composer stops the command: its fields are the user's.
    if (CDocTemplate* composer = docs->GetTemplateAt(kEmailTemplate))
        if (!composer->GetDocuments().empty())
            return;
    docs->OpenEmailWindow(WString());
    // The composer is expected to be the active view now. The main frame is asked first, then its
    // active child frame, which holds the view when windows are children of the main one.
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CView* view = main ? main->GetActiveView() : nullptr;
    if (!view && main)
        if (CFrameWnd* child = main->GetActiveFrame())
            view = child->GetActiveView();
    if (!view)
        return;
    const CEmailMessageFromFile message;
    const WString subject = FillEmailPlaceholders(target, message.GetSubject());
    const WString body = FillEmailPlaceholders(target, message.GetBody());
    // Sent and not posted: the pointers lead into local strings, which live until this method
    // returns, so the receiver has to be done with them by then.
    view->SendMessage(WM_COMMAND, kEmailRecipientsCommand, LPARAM(recipients.c_str()));
    view->SendMessage(WM_COMMAND, kEmailSubjectCommand, LPARAM(subject.c_str()));
    view->SendMessage(WM_COMMAND, kEmailBodyCommand, LPARAM(body.c_str()));
}
