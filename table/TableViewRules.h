// The rules of the table view that need no window: which rows a command
// takes, the text a copy puts on the clipboard, the find and replace scan
// over the shown cells, the function-key labels, where a save goes and in
// which format, and what the reload question's answer means.
//
// The scan and the copy read the table as the list shows it through
// ITableShownCells, so they see the shown rows in their order, the columns
// in the header's order and the texts in the list's code page.
#pragma once

#include "base/FindReplaceRequest.h"
#include "jobs/model/DataDisplay4Base.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

class CDataDisplay4Table;

// The shown table: its data rows (the shown rows but the final empty one),
// the focused row, the column ids in display order and the displayed text
// of a cell. Rows are shown rows.
class ITableShownCells
{
public:
    virtual uint32_t GetDataRowCount() = 0;
    // -1 without a focused row.
    virtual int32_t GetFocusedRow() = 0;
    virtual std::vector<int32_t> GetColumnIdsInOrder() = 0;
    virtual WString GetDisplayedText(uint32_t row, int32_t columnId) = 0;
    // Stores a displayed text (converted back from the display form).
    virtual void SetDisplayedText(uint32_t row, int32_t columnId, const WString& text) = 0;

protected:
    ~ITableShownCells() = default;
};

// The shown cells of a table model: the columns given in display order,
// the texts in a code page (RecodeText), the data rows those shown but the
// final empty row.
class CShownTableCells : public ITableShownCells
{
public:
    CShownTableCells(CDataDisplay4Table& model, std::vector<int32_t> columnIds, int32_t focused,
                     uint32_t codePage);
    uint32_t GetDataRowCount() override;
    int32_t GetFocusedRow() override { return m_nFocused; }
    std::vector<int32_t> GetColumnIdsInOrder() override { return m_columnIds; }
    WString GetDisplayedText(uint32_t row, int32_t columnId) override;
    void SetDisplayedText(uint32_t row, int32_t columnId, const WString& text) override;
    // Whether the last shown row is the final empty row (a filter may hide
    // it).
    bool IsFinalRowShown() const;

private:
    CDataDisplay4Table& m_model;
    std::vector<int32_t> m_columnIds;
    int32_t m_nFocused;
    uint32_t m_nCodePage;
};

// The rows a command works on: the selected blocks, or the focused row
// alone without a selection; a block that ends with the final empty row
// (shown as the last of itemCount rows when finalRowShown) is shortened by
// one. Empty blocks are dropped.
std::vector<RowBlock> GetSelectedRowBlocks(const std::vector<RowBlock>& selected, int32_t focused,
                                           uint32_t itemCount, bool finalRowShown);

// The most rows one copy puts on the clipboard.
constexpr uint32_t kMaxCopiedRows = 10000;

// The clipboard text of the blocks, block after block, at most
// kMaxCopiedRows rows: every cell in display order followed by the
// separator, each row ended by "\r\n". Rows beyond the data rows (the final
// empty row) copy as separators alone. No separator copies nothing.
WString BuildTableCopyText(ITableShownCells& cells, const std::vector<RowBlock>& blocks,
                           WChar separator, uint32_t shownRowCount);

enum class TableFindMode
{
    Find,
    Replace,
    ReplaceAll,
};

struct TableFindResult
{
    // False when the find text could not be set up: nothing was looked at.
    bool searched = false;
    // The row found (Find), or the last row changed; -1 for none.
    int32_t row = -1;
    uint32_t changedCells = 0;
};

// Scans the cells next to the focused row, never the focused row itself:
// down to the last data row (from row 0 without a focus), or with searchUp
// up to row 0, visiting each row's columns in reverse display order. Find
// stops at the first cell with a match; Replace replaces the first match of
// that cell and stops; ReplaceAll replaces the first match of every cell.
TableFindResult ScanTableCells(ITableShownCells& cells, const FindReplaceRequest& request,
                               TableFindMode mode);

// The function-key label of key item (0 for F1) under the bar's modifier
// word (bits 0-1 Alt, 2-3 Ctrl, 4 Shift), the latched flags counting as
// held: the string resource of the row's base plus the item, and the
// label's own string-table key, the row's key with the key number
// ("IDS_TABLE_CTRL_LABEL_BASE_F4"). id 0 for an item out of range.
struct TableLabelChoice
{
    uint32_t id = 0;
    WString key;
};
TableLabelChoice ChooseTableFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                      bool latchedCtrl, bool latchedShift);

// Where and how a save writes the table.
enum class TableFileFormat
{
    Csv,
    TableText,
};
struct TableSaveTarget
{
    WString path;
    TableFileFormat format = TableFileFormat::TableText;
    uint32_t codePage = 0;
    // Table text only; empty writes the table's first delimiter.
    WString delimiter;
    // CSV only: a tab for tab-separated values.
    WChar separator = u',';
};
// The Save As filters ("Text (Tab delimited)", "Unicode Text", "CSV",
// "TSV"), counted from 1; 0 is a plain save to the document's path.
constexpr int kTableSaveFilterTab = 1;
constexpr int kTableSaveFilterUnicode = 2;
constexpr int kTableSaveFilterCsv = 3;
constexpr int kTableSaveFilterTsv = 4;
// A name ending ".csv" (any case) is written as CSV, one ending ".tsv" as
// CSV with the tab between fields. Otherwise a plain save
// writes table text with the table's delimiter, filter 1 table text with a
// tab, filter 2 UTF-16 table text with the table's delimiter, filter 3
// CSV under the name with ".csv" appended (so later saves stay CSV), and
// filter 4 tab-separated values under the name with ".tsv" appended.
TableSaveTarget ChooseTableSaveTarget(const WString& path, int filter, uint32_t codePage);

// The Save As filter that offers the format a table's file has: CSV or TSV
// by its name, else Unicode Text for a UTF-16 table and Text (Tab
// delimited) for the others.
int ChooseTableSaveFilter(const WString& path, uint32_t codePage);

// What the status bar says after a table was read: why a file was refused
// or read only in part, and what the read changed from the file's text (a
// save would not give the file back); empty when the file was read as it
// stands.
WString DescribeTableLoad(const CDataDisplay4Table& model, const WString& path);

// What a save must say before it writes when the load could not tell the
// file's encoding for certain; empty when it could.
WString DescribeTableEncodingDoubt(const CDataDisplay4Table& model);

// What a save of the table as shown leaves out of the file: the stored rows
// a column filter hides and the hidden columns.
struct TableSaveLoss
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    bool Any() const { return rows != 0 || columns != 0; }
};
TableSaveLoss CountTableSaveLoss(const CDataDisplay4Table& model);

// What a save changes in the file besides the cells: the rows written in
// the editor's order where it is not the file's (a sort), the columns in
// the editor's order where they were moved, and the separator where it may
// not be the one the file had (table text read with several delimiters is
// written with the first of them; CSV and TSV keep theirs).
struct TableSaveChanges
{
    bool rowOrder = false;
    bool columnOrder = false;
    bool separator = false;
    WChar newSeparator = 0;
    bool Any() const { return rowOrder || columnOrder || separator; }
};
TableSaveChanges CountTableSaveChanges(const CDataDisplay4Table& model,
                                       const std::vector<int32_t>& columnsInOrder,
                                       const TableSaveTarget& target);
// The warning that names those changes, and only them; empty when there
// are none.
WString DescribeTableSaveChanges(const TableSaveChanges& changes);

// The reload question's answer (wParam 1 Yes, lParam 1 "Ignore outside
// modifications" ticked) and the view's mode after it: the mode the pane
// holds when there is a pane, else the current one.
struct TableReloadAnswer
{
    bool reload = false;
    bool ignoreOutsideChanges = false;
    int mode = 2;
};
TableReloadAnswer ReadTableReloadAnswer(uintptr_t wParam, intptr_t lParam, bool paneExists,
                                        int paneReturnMode, int currentMode);
