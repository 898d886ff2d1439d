// The row and column tools of the table view's "&Table" menu, without a
// window: shifting and rotating cells within rows and within a column,
// emptying duplicate rows, trimming, naming, splitting, combining and adding
// columns, converting dates, and the delimiter text of the "Row Delimiters"
// box.
//
// Every tool works on the table as the list shows it (CTableToolTarget):
// the data rows in shown order (never the final empty row, never rows a
// filter hides), the columns in the header's order and the selected blocks.
// A tool answers whether it changed cells; the view then runs its
// after-change steps (rebuild the columns, mark the document modified,
// scroll the focus into view, redraw).
//
// While the table is still being read (not IsEditable) every tool that
// changes cells does nothing: its edits would vanish when the complete table
// replaces the partial one.
#pragma once

#include "jobs/model/DataDisplay4Base.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

class CDataDisplay4Table;

// The view's state a tool reads: the model, the column ids in display order
// (one per header item), the list's selected blocks, the focused shown row
// (-1 none), the current column's display position (-1 none) and the list's
// display code page.
struct TableToolState
{
    std::vector<int32_t> columnIds;
    std::vector<RowBlock> selected;
    int32_t focused = -1;
    int32_t currentColumn = -1;
    uint32_t codePage = 0;
};

class CTableToolTarget
{
public:
    CTableToolTarget(CDataDisplay4Table& model, TableToolState state);

    CDataDisplay4Table& Model() { return m_model; }
    const TableToolState& State() const { return m_state; }
    bool IsEditable();
    // The shown rows other than the final empty row.
    uint32_t GetDataRowCount() const;
    // The selected blocks, else the focused row; the final empty row never
    // takes part.
    std::vector<RowBlock> GetBlocks() const;
    // The current column's id, or -1 when it is not inside the header.
    int32_t GetCurrentColumnId() const;

    // Cells of shown row `row`: the stored text, and the text as the list
    // shows it (stored back through the inverse conversion).
    WString GetRaw(uint32_t row, int32_t columnId) const;
    void SetRaw(uint32_t row, int32_t columnId, const WString& text);
    WString GetDisplayed(uint32_t row, int32_t columnId) const;
    void SetDisplayed(uint32_t row, int32_t columnId, const WString& text);

private:
    bool IsFinalRowShown() const;

    CDataDisplay4Table& m_model;
    TableToolState m_state;
};

// Moves the cells of each selected row around the current column (display
// positions):
//   0 insert and shift left, 1 insert and shift right,
//   2 delete and shift left, 3 delete and shift right,
//   4 rotate left, 5 rotate right.
enum class RowShift
{
    InsertShiftLeft = 0,
    InsertShiftRight,
    DeleteShiftLeft,
    DeleteShiftRight,
    RotateLeft,
    RotateRight,
};
bool ShiftRowCells(CTableToolTarget& target, RowShift mode);

// Moves the current column's cells among the data rows around the focused
// row; nothing when the focus is not on a data row.
enum class ColumnShift
{
    InsertShiftUp = 0,
    InsertShiftDown,
    DeleteShiftUp,
    DeleteShiftDown,
    RotateUp,
    RotateDown,
};
bool ShiftColumnCells(CTableToolTarget& target, ColumnShift mode);

// Empties every data row whose cells in the first h columns (h = header
// items, ids 658 ...) equal an earlier shown row's, comparing stored texts
// exactly (case counts). Answers the rows emptied; the row count stays.
// A guard refuses a second run while one is in progress (a nested call from
// the view's message loop).
uint32_t DeleteDuplicateRows(CTableToolTarget& target);
bool IsDuplicateRowsRunning();

// Removes white space at both ends of every shown cell of the data rows
// (as displayed); stores only the cells it changes.
uint32_t TrimAllCells(CTableToolTarget& target);

// The spreadsheet name of the n-th column (0: A, 25: Z, 26: AA, ...).
WString ColumnLetterName(uint64_t index);

// New titles for the header items in display order; an item with column id
// 0 gets none (its entry stays empty and is skipped).
enum class ColumnNaming
{
    Letters,
    Numbers,
    FirstRow,
};
std::vector<WString> MakeColumnNames(CTableToolTarget& target, ColumnNaming naming);
// Stores MakeColumnNames's titles in the model's column descriptions.
bool SetColumnNames(CTableToolTarget& target, ColumnNaming naming);

// Adds n empty columns; answers how many were added.
uint32_t AddColumns(CTableToolTarget& target, uint32_t count);
// Adds a column and fills it with the current column's stored texts (copy)
// or each row's storage index (order), only when every table column is
// shown; answers whether cells were filled.
bool AddColumnCopy(CTableToolTarget& target);
bool AddColumnOrder(CTableToolTarget& target);

// The parts of a text: with wholeString the delimiter as a whole separates
// (every part kept, an empty rest dropped); else every character of it
// separates and empty parts are dropped.
std::vector<WString> SplitCellText(const WString& text, const WString& delimiters,
                                   bool wholeString);
// Adds `parts` columns and fills them with the parts of the column at
// display position `source` (parts beyond them dropped).
bool SplitColumn(CTableToolTarget& target, uint32_t source, uint32_t parts,
                 const WString& delimiters, bool wholeString);
// Writes first + delimiter + second (1-based display positions; one past the
// header reads as empty) into the column `into` (1-based; one past the header
// adds a column).
bool CombineColumns(CTableToolTarget& target, uint32_t first, uint32_t second, uint32_t into,
                    const WString& delimiter);

// The dates of a text rewritten as "yyyy.mm.dd", the first alone, the
// others each in parentheses; nothing when no token is a date.
std::optional<WString> ConvertDateText(const WString& text);
bool ConvertDateColumn(CTableToolTarget& target);

// The delimiter text as the "Row Delimiters" box shows it (a tab as "\t")
// and back.
WString DelimitersToEditText(const WString& delimiters);
WString EditTextToDelimiters(const WString& text);

// The "Column alignment" list's index of a column's format bits (0 left,
// 1 right, 2 centred; centred wins when both bits are set) and the bits an
// index gives, the other format bits kept.
int ColumnAlignmentIndex(uint32_t format);
uint32_t ApplyColumnAlignment(uint32_t format, int index);

// The most rows whose addresses one e-mail takes.
constexpr uint32_t kMaxEmailRecipients = 1000;
// The recipients of "Send Email": the current column's displayed text of
// the selected rows (at most kMaxEmailRecipients), joined by ","; CR, LF
// and NUL are removed from each so that a cell cannot add header lines.
WString BuildEmailRecipients(CTableToolTarget& target);
// Replaces every "%%%n%%%" (n = 0 to header count - 1) by the focused row's
// displayed text at display position n; other placeholders stay.
WString FillEmailPlaceholders(CTableToolTarget& target, const WString& text);
