/*
 * Runs the editing commands of a table view: shifting and rotating cells, emptying duplicate rows,
 * trimming, naming, adding, splitting and combining columns, rewriting dates and filling e-mail
 * texts. The commands reach the table through a target, which joins the display model with the
 * view's state: selection, focus, current column, column ids in header order and code page. Rows
 * are counted as shown, and the target turns them into the model's rows at each access, so a sort
 * or filter decides which rows a command meets. Commands that change cells first ask whether the
 * table is editable, and most work on stored text; those that look into or join the text decode it
 * first and encode it again on writing.
 */
#include "table/TableTools.h"

#include "base/DateTimeParse.h"
#include "base/LogManager.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "table/TableViewRules.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace
{
const WChar kTableToolsSource[] = u"ViewTableViewer";
// The id of the table's first column: table column k has the id kFirstId + k, which is how the
// index that AddColumn answers becomes an id below.
constexpr int32_t kFirstId = CDataDisplay4Table::kFirstColumnId;

// What counts as a space follows the C locale in force, as std::iswspace does.
bool IsWideSpace(WChar c)
{
    return std::iswspace(wint_t(c)) != 0;
}
} // namespace

// ---------------------------------------------------------------- target

CTableToolTarget::CTableToolTarget(CDataDisplay4Table& model, TableToolState state)
    : m_model(model), m_state(std::move(state))
{
}

// A model without a table is not editable, so the commands that ask this first do nothing on it.
bool CTableToolTarget::IsEditable()
{
    return m_model.GetTable() != nullptr && m_model.IsEditable();
}

// The final empty row can only be the last one shown, so one comparison is enough. The test for
// shown > 0 comes first because shown - 1 would wrap around on an empty list.
bool CTableToolTarget::IsFinalRowShown() const
{
    const uint32_t shown = m_model.GetItemCount();
    return shown > 0 && m_model.GetItemIndex(shown - 1) == m_model.GetFinalEmptyRow();
}

// The number of shown rows that hold data: with 5 rows shown and the last of them the final empty
// row, the answer is 4. Commands over a whole column loop up to this count and so do not write
// into the empty row.
uint32_t CTableToolTarget::GetDataRowCount() const
{
    const uint32_t shown = m_model.GetItemCount();
    return IsFinalRowShown() ? shown - 1 : shown;
}

// The blocks are half-open ranges of shown rows: a block {2, 5} stands for rows 2, 3 and 4.
std::vector<RowBlock> CTableToolTarget::GetBlocks() const
{
    return GetSelectedRowBlocks(m_state.selected, m_state.focused, m_model.GetItemCount(),
                                IsFinalRowShown());
}

// Turns the current column's position in the header into its id; -1 when there is no current
// column or the position lies past the header.
int32_t CTableToolTarget::GetCurrentColumnId() const
{
    const int32_t c = m_state.currentColumn;
    if (c < 0 || size_t(c) >= m_state.columnIds.size())
        return -1;
    return m_state.columnIds[size_t(c)];
}

// The stored text by shown row. A row past the list and a null cell both read as an empty text, so
// callers cannot tell an empty cell from a missing row.
WString CTableToolTarget::GetRaw(uint32_t row, int32_t columnId) const
{
    if (row >= m_model.GetItemCount())
        return WString();
    const WChar* text = m_model.GetRawCellText(m_model.GetItemIndex(row), columnId);
    return text ? WString(text) : WString();
}

// Ignored when the row lies past the list, the counterpart of GetRaw answering an empty text
// there.
void CTableToolTarget::SetRaw(uint32_t row, int32_t columnId, const WString& text)
{
    if (row < m_model.GetItemCount())
        m_model.SetCellText(m_model.GetItemIndex(row), columnId, text);
}

WString CTableToolTarget::GetDisplayed(uint32_t row, int32_t columnId) const
{
    return RecodeText(GetRaw(row, columnId), m_state.codePage);
}

// The inverse of GetDisplayed: text that was decoded for the user has to go back through the same
// code page, or the cell would mix two encodings.
void CTableToolTarget::SetDisplayed(uint32_t row, int32_t columnId, const WString& text)
{
    SetRaw(row, columnId, UnrecodeText(text, m_state.codePage));
}

// ---------------------------------------------------------------- row shifts

bool ShiftRowCells(CTableToolTarget& target, RowShift mode)
{
    // Positions in this list are header positions, so cells move between neighbours as the user
    // sees them, whatever order the columns have in the table.
    const std::vector<int32_t>& ids = target.State().columnIds;
    const int32_t current = target.State().currentColumn;
    if (!target.IsEditable() || current < 0 || size_t(current) >= ids.size())
        return false;
    const size_t n = ids.size();
    const size_t c = size_t(current);
    bool changed = false;
    std::vector<WString> cells(n);
    // The current column serves every selected row; each row is shifted on its own.
    for (const RowBlock& block : target.GetBlocks())
    {
        for (uint32_t row = block.first; row < block.second; ++row)
        {
            for (size_t k = 0; k < n; ++k)
                cells[k] = target.GetRaw(row, ids[k]);
            // Starting from a full copy leaves the cells outside the shifted range as they are,
            // and reading from `cells` while writing to `moved` makes the direction of the loops
            // below irrelevant.
            std::vector<WString> moved = cells;
            switch (mode)
            {
            // Opens a gap at the current column by pushing the cells up to it to the left: a b c d
            // with c = 2 becomes b c _ d, and the first cell's text drops out.
            case RowShift::InsertShiftLeft:
                for (size_t k = 0; k < c; ++k)
                    moved[k] = cells[k + 1];
                moved[c].clear();
                break;
            // The mirror image: a b c d with c = 1 becomes a _ b c, and the last cell's text drops
            // out.
            case RowShift::InsertShiftRight:
                for (size_t k = n - 1; k > c; --k)
                    moved[k] = cells[k - 1];
                moved[c].clear();
                break;
            // Removes the current cell and closes the gap from the right: a b c d with c = 1
            // becomes a c d _.
            case RowShift::DeleteShiftLeft:
                for (size_t k = c; k + 1 < n; ++k)
                    moved[k] = cells[k + 1];
                moved[n - 1].clear();
                break;
            // Removes the current cell and closes the gap from the left: a b c d with c = 2
            // becomes _ a b d. The loop stops at k = 1, since cells[k - 1] has to exist.
            case RowShift::DeleteShiftRight:
                for (size_t k = c; k >= 1; --k)
                    moved[k] = cells[k - 1];
                moved[0].clear();
                break;
            // The first cell goes to the end: a b c becomes b c a. The current column does not
            // matter here, but the check at the top still requires one, which also ensures that
            // begin() + 1 is valid.
            case RowShift::RotateLeft:
                std::rotate(moved.begin(), moved.begin() + 1, moved.end());
                break;
            // Rotating through reverse iterators turns the other way: a b c becomes c a b.
            case RowShift::RotateRight:
                std::rotate(moved.rbegin(), moved.rbegin() + 1, moved.rend());
                break;
            }
            for (size_t k = 0; k < n; ++k)
            {
                // Only cells that differ are written: an overwritten text stays in the table's
                // pool until the table is cleared, so needless writes would cost memory.
                if (moved[k] != cells[k])
                {
                    target.SetRaw(row, ids[k], moved[k]);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

// ---------------------------------------------------------------- column shifts

bool ShiftColumnCells(CTableToolTarget& target, ColumnShift mode)
{
    const int32_t id = target.GetCurrentColumnId();
    if (!target.IsEditable() || id < 0)
        return false;
    // Only data rows take part. A focus on the final empty row therefore fails the check below,
    // and past that check count is at least 1, which the n - 1 and begin() + 1 further down rely
    // on.
    const uint32_t count = target.GetDataRowCount();
    const int32_t focused = target.State().focused;
    if (focused < 0 || uint32_t(focused) >= count)
    {
        ReportAssertion(u"nIndexFocus < nIndexes", kTableToolsSource, __LINE__);
        return false;
    }
    const size_t f = size_t(focused);
    // The column is read whole, in shown order, before anything is written. Rows that a filter
    // hides are not read and keep their cells.
    std::vector<WString> cells(count);
    for (uint32_t row = 0; row < count; ++row)
        cells[row] = target.GetRaw(row, id);
    std::vector<WString> moved = cells;
    const size_t n = count;
    switch (mode)
    {
    // The focused cell is the fixed point, as the current column is for rows: a b c d from top to
    // bottom with f = 2 becomes b c _ d, and the top text drops out.
    case ColumnShift::InsertShiftUp:
        for (size_t k = 1; k <= f; ++k)
            moved[k - 1] = cells[k];
        moved[f].clear();
        break;
    // With f = 1, a b c d becomes a _ b c; the text of the last shown data row drops out.
    case ColumnShift::InsertShiftDown:
        for (size_t k = n - 1; k > f; --k)
            moved[k] = cells[k - 1];
        moved[f].clear();
        break;
    // With f = 1, a b c d becomes a c d _: the focused text goes and the rows below move up.
    case ColumnShift::DeleteShiftUp:
        for (size_t k = f; k + 1 < n; ++k)
            moved[k] = cells[k + 1];
        moved[n - 1].clear();
        break;
    // With f = 2, a b c d becomes _ a b d: the focused text goes and the rows above move down.
    case ColumnShift::DeleteShiftDown:
        for (size_t k = f; k >= 1; --k)
            moved[k] = cells[k - 1];
        moved[0].clear();
        break;
    case ColumnShift::RotateUp:
        std::rotate(moved.begin(), moved.begin() + 1, moved.end());
        break;
    case ColumnShift::RotateDown:
        std::rotate(moved.rbegin(), moved.rbegin() + 1, moved.rend());
        break;
    }
    bool changed = false;
    for (uint32_t row = 0; row < count; ++row)
    {
        if (moved[row] != cells[row])
        {
            target.SetRaw(row, id, moved[row]);
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------- duplicates

namespace
{
// One flag for all tables: while a search runs, DeleteDuplicateRows refuses another one on any
// target.
bool g_bDuplicatesRunning = false;

// Marks a duplicate search in progress for its lifetime.
class DuplicatesGuard
{
public:
    DuplicatesGuard() { g_bDuplicatesRunning = true; }
    // Clearing the flag in the destructor covers every way out of the search, an exception among
    // them; a flag left set would block all later searches.
    ~DuplicatesGuard() { g_bDuplicatesRunning = false; }
    DuplicatesGuard(const DuplicatesGuard&) = delete;
    DuplicatesGuard& operator=(const DuplicatesGuard&) = delete;
};

// Orders rows by their stored cells in id order (exact code units, a null
// cell as empty), equal rows by shown position. The model and the column
// count travel with the comparison, not through globals.
class RowOrder
{
public:
    // `columns` is a number of columns, not an id: ids kFirstId to kFirstId + columns - 1 are
    // compared. The model is held by reference and must outlive the comparison.
    RowOrder(const CDataDisplay4Table& model, int32_t columns) : m_model(model), m_nColumns(columns)
    {
    }
    // <0, 0, >0 over the stored rows.
    int Compare(uint32_t a, uint32_t b) const
    {
        for (int32_t k = 0; k < m_nColumns; ++k)
        {
            const WChar* x = m_model.GetRawCellText(a, kFirstId + k);
            const WChar* y = m_model.GetRawCellText(b, kFirstId + k);
            // A null pointer cannot make a string view, so it is replaced by an empty one; a null
            // cell and a cell with an empty text thus compare as equal.
            const std::u16string_view vx = x ? std::u16string_view(x) : std::u16string_view();
            const std::u16string_view vy = y ? std::u16string_view(y) : std::u16string_view();
            // The first column that differs decides the order; 0 comes back only when every
            // compared column is equal.
            const int r = vx.compare(vy);
            if (r != 0)
                return r;
        }
        return 0;
    }

private:
    const CDataDisplay4Table& m_model;
    int32_t m_nColumns;
};
} // namespace

bool IsDuplicateRowsRunning()
{
    return g_bDuplicatesRunning;
}

// Empties the cells of repeated rows and answers how many rows it emptied; the rows themselves
// stay in the table. Sorting brings equal rows together, so one pass over neighbours finds them.
// Shown rows x y x x sort to x0 x2 x3 y1: x0 is kept, rows 2 and 3 are emptied and the answer is
// 2.
uint32_t DeleteDuplicateRows(CTableToolTarget& target)
{
    if (g_bDuplicatesRunning || !target.IsEditable())
        return 0;
    DuplicatesGuard guard;
    CDataDisplay4Table& model = target.Model();
    const int32_t columns = int32_t(target.State().columnIds.size());
    const uint32_t count = target.GetDataRowCount();
    if (columns == 0 || count < 2)
        return 0;
    // `row` is the model's row, used to read and write cells; `shown` is the position in the list
    // and settles ties.
    struct Pair
    {
        uint32_t shown;
        uint32_t row;
    };
    std::vector<Pair> pairs(count);
    for (uint32_t i = 0; i < count; ++i)
        pairs[i] = {i, model.GetItemIndex(i)};
    const RowOrder order(model, columns);
    std::sort(pairs.begin(), pairs.end(), [&order](const Pair& a, const Pair& b) {
        const int r = order.Compare(a.row, b.row);
        // std::sort does not keep the order of equal elements, so the shown position breaks ties;
        // without it, the row kept from a group could be any of them rather than the topmost.
        return r != 0 ? r < 0 : a.shown < b.shown;
    });
    uint32_t emptied = 0;
    const WString empty;
    // The first row of the current group of equal rows. It is not emptied itself, and emptied rows
    // are not compared again, so emptying while the pass runs does not disturb the comparisons.
    size_t reference = 0;
    for (size_t i = 1; i < pairs.size(); ++i)
    {
        if (order.Compare(pairs[reference].row, pairs[i].row) != 0)
        {
            reference = i;
            continue;
        }
        bool any = false;
        for (int32_t k = 0; k < columns; ++k)
        {
            // An already empty cell is left alone, so that emptying does not
            // grow the table's text pool.
            const WChar* text = model.GetRawCellText(pairs[i].row, kFirstId + k);
            if (text && *text)
            {
                model.SetCellText(pairs[i].row, kFirstId + k, empty);
                any = true;
            }
        }
        // A repeated row whose cells were already empty is not counted, as nothing in it changed.
        if (any)
            ++emptied;
    }
    return emptied;
}

// ---------------------------------------------------------------- trim

uint32_t TrimAllCells(CTableToolTarget& target)
{
    // Answers the number of cells changed. Spaces are looked for in the decoded text, since the
    // stored one may hold other characters for the same cell.
    if (!target.IsEditable())
        return 0;
    const uint32_t columns = uint32_t(target.State().columnIds.size());
    const uint32_t count = target.GetDataRowCount();
    uint32_t changed = 0;
    for (uint32_t row = 0; row < count; ++row)
    {
        for (uint32_t k = 0; k < columns; ++k)
        {
            const int32_t id = kFirstId + int32_t(k);
            const WString text = target.GetDisplayed(row, id);
            size_t first = 0;
            size_t last = text.size();
            while (first < last && IsWideSpace(text[first]))
                ++first;
            // The bound last > first keeps a cell of nothing but spaces from running below its
            // start: for two spaces, first and last both end at 2 and the cell becomes empty.
            while (last > first && IsWideSpace(text[last - 1]))
                --last;
            // Cells without outer spaces are not written back, which saves pool memory and a
            // needless trip through the code page.
            if (first == 0 && last == text.size())
                continue;
            target.SetDisplayed(row, id, text.substr(first, last - first));
            ++changed;
        }
    }
    return changed;
}

// ---------------------------------------------------------------- names

WString ColumnLetterName(uint64_t index)
{
    // Spreadsheet-style names from a zero-based index: 0 is A, 25 is Z, 26 is AA, 701 is ZZ and
    // 702 is AAA.
    WString name;
    uint64_t n = index + 1;
    while (n > 0)
    {
        // These names have no digit for zero, so 1 is taken off before each division. Index 27
        // starts with n = 28: 27 % 26 gives B, n becomes 1, then 0 % 26 gives A, making AB.
        --n;
        name.insert(name.begin(), WChar(u'A' + n % 26));
        n /= 26;
    }
    return name;
}

// Answers one name for each header position, parallel to columnIds; a column with id 0 keeps an
// empty name. Nothing in the model is changed here, so the names can be looked at before
// SetColumnNames applies them.
std::vector<WString> MakeColumnNames(CTableToolTarget& target, ColumnNaming naming)
{
    const std::vector<int32_t>& ids = target.State().columnIds;
    std::vector<WString> names(ids.size());
    CDataDisplay4Table& model = target.Model();
    // Advances only for columns that get a letter, so a skipped column leaves no gap in the
    // letters.
    uint64_t letter = 0;
    const uint32_t firstRow = 0;
    for (size_t k = 0; k < ids.size(); ++k)
    {
        if (ids[k] == 0)
            continue;
        switch (naming)
        {
        case ColumnNaming::Letters:
            names[k] = ColumnLetterName(letter++);
            break;
        case ColumnNaming::Numbers:
        {
            const std::string digits = std::to_string(k + 1);
            names[k] = WString(digits.begin(), digits.end());
            break;
        }
        case ColumnNaming::FirstRow:
        {
            // The file's first row, whatever the sort or filter shows first.
            const WChar* text = nullptr;
            const CTableStructure* table = model.GetTable();
            // A table without rows gives empty names instead of reading a row that is not there.
            if (table && table->GetRows() > 0)
                text = model.GetRawCellText(firstRow, ids[k]);
            // Titles are shown to the user, so the stored text is decoded as a cell's text would
            // be.
            names[k] = RecodeText(text ? WStringView(text) : WStringView(), target.State().codePage);
            break;
        }
        }
    }
    return names;
}

// True when at least one title was set, even to the text it already had. This changes titles in
// the column map and no cells, and does not ask whether the table is editable.
bool SetColumnNames(CTableToolTarget& target, ColumnNaming naming)
{
    ColumnMap& columns = target.Model().GetColumnMap();
    if (columns.find(0) != columns.end())
        ReportAssertion(u"mapColumns.find( 0 ) == mapColumns.end()", kTableToolsSource, __LINE__);
    const std::vector<int32_t>& ids = target.State().columnIds;
    const std::vector<WString> names = MakeColumnNames(target, naming);
    bool changed = false;
    for (size_t k = 0; k < ids.size(); ++k)
    {
        const auto it = columns.find(ids[k]);
        // Ids without an entry in the column map are passed over; operator[] here would have
        // created one.
        if (ids[k] == 0 || it == columns.end())
            continue;
        it->second.m_strTitle = names[k];
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------- adding columns

uint32_t AddColumns(CTableToolTarget& target, uint32_t count)
{
    if (!target.IsEditable())
        return 0;
    return target.Model().AddColumns(count);
}

namespace
{
// Adds a column and fills it from `fill` (shown row -> text) when every
// table column is shown in the header.
template <typename Fill>
bool AddFilledColumn(CTableToolTarget& target, Fill fill)
{
    if (!target.IsEditable())
        return false;
    // Taken before the add, because it is compared with the new column's index: with 3 columns in
    // the header, index 3 means that the table had exactly those 3.
    const size_t shown = target.State().columnIds.size();
    const int32_t added = target.Model().AddColumn();
    // When the table has more columns than the header shows, the new column stays in the table,
    // left empty, and the answer is false.
    if (added < 0 || size_t(added) != shown)
        return false;
    const int32_t id = kFirstId + added;
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
        target.SetRaw(row, id, fill(row));
    return true;
}
} // namespace

bool AddColumnCopy(CTableToolTarget& target)
{
    const int32_t source = target.GetCurrentColumnId();
    if (source < 0)
    {
        // The column is still added, as the command always adds one.
        if (target.IsEditable())
            target.Model().AddColumn();
        return false;
    }
    // Copies the stored text, so no code page conversion can alter it.
    return AddFilledColumn(target, [&](uint32_t row) { return target.GetRaw(row, source); });
}

// Writes each row's number in the model, counted from 0, into a new column. A sort does not change
// these numbers, so sorting by the column later can bring back the present order of the file.
bool AddColumnOrder(CTableToolTarget& target)
{
    return AddFilledColumn(target, [&](uint32_t row) {
        const std::string digits = std::to_string(target.Model().GetItemIndex(row));
        return WString(digits.begin(), digits.end());
    });
}

// ---------------------------------------------------------------- split, combine

std::vector<WString> SplitCellText(const WString& text, const WString& delimiters,
                                   bool wholeString)
{
    // Two ways to split. As a whole string, the delimiters form one separator and empty parts
    // between separators are kept; otherwise each character separates, runs of them count as one,
    // and no part is empty.
    std::vector<WString> parts;
    if (wholeString)
    {
        // An empty separator would be found at every start without moving on, and the loop below
        // would not end.
        if (delimiters.empty())
            return parts;
        size_t start = 0;
        for (;;)
        {
            const size_t at = text.find(delimiters, start);
            if (at == WString::npos)
                break;
            parts.push_back(text.substr(start, at - start));
            start = at + delimiters.size();
        }
        // Text ending in the separator gives no empty last part: "a,,b," split at "," gives "a",
        // an empty part and "b".
        if (start < text.size())
            parts.push_back(text.substr(start));
        return parts;
    }
    size_t start = 0;
    while (start < text.size())
    {
        // Skips leading and repeated delimiters: " a;; b" split at "; " gives "a" and "b". With no
        // delimiters at all, the whole text is one part.
        start = text.find_first_not_of(delimiters, start);
        if (start == WString::npos)
            break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == WString::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

// `source` is a position counted from 0, unlike the positions of CombineColumns. The source column
// keeps its text; the parts go into new columns.
bool SplitColumn(CTableToolTarget& target, uint32_t source, uint32_t parts,
                 const WString& delimiters, bool wholeString)
{
    // A copy, so that the ids stay those from before the columns are added.
    const std::vector<int32_t> ids = target.State().columnIds;
    if (!target.IsEditable() || source >= ids.size() || parts == 0)
        return false;
    const int32_t sourceId = ids[source];
    std::vector<int32_t> newIds;
    for (uint32_t k = 0; k < parts; ++k)
    {
        const int32_t added = target.Model().AddColumn();
        // When the model refuses a column, the split goes on with those already added.
        if (added < 0)
            break;
        newIds.push_back(kFirstId + added);
    }
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
    {
        const std::vector<WString> split =
            SplitCellText(target.GetDisplayed(row, sourceId), delimiters, wholeString);
        // Parts beyond the new columns are dropped: "a b c" split at spaces into 2 columns loses
        // "c" there. A row with fewer parts leaves its remaining new cells untouched.
        for (size_t k = 0; k < split.size() && k < newIds.size(); ++k)
            target.SetDisplayed(row, newIds[k], split[k]);
    }
    return !newIds.empty();
}

// Positions count from 1. With h = 3 columns, `into` = 4 asks for a new column, and a source
// position past 3 reads as an empty text.
bool CombineColumns(CTableToolTarget& target, uint32_t first, uint32_t second, uint32_t into,
                    const WString& delimiter)
{
    const std::vector<int32_t> ids = target.State().columnIds;
    const size_t h = ids.size();
    if (!target.IsEditable() || first < 1 || second < 1 || into < 1 || into > h + 1)
        return false;
    int32_t targetId = 0;
    if (into == h + 1)
    {
        const int32_t added = target.Model().AddColumn();
        if (added < 0)
            return false;
        targetId = kFirstId + added;
    }
    else
    {
        targetId = ids[into - 1];
    }
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
    {
        // Both texts are read before the write, so the target may be one of the source columns.
        // The delimiter is written even when both texts are empty.
        const WString a = first <= h ? target.GetDisplayed(row, ids[first - 1]) : WString();
        const WString b = second <= h ? target.GetDisplayed(row, ids[second - 1]) : WString();
        target.SetDisplayed(row, targetId, a + delimiter + b);
    }
    return true;
}

// ---------------------------------------------------------------- dates

namespace
{
// Pads with zeros on the left and does not cut: 7 at width 2 gives 07, 2024 at width 1 stays 2024.
void AppendPadded(WString& out, uint32_t value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    out.append(digits.begin(), digits.end());
}
} // namespace

std::optional<WString> ConvertDateText(const WString& text)
{
    static const WChar* const kFormats[] = {u"%d.%m.%Y", u"%d/%m/%Y", u"%d:%m:%Y", u"%d\\%m\\%Y"};
    WString out;
    bool any = false;
    for (const WString& token : SplitCellText(text, u"() ", false))
    {
        for (const WChar* format : kFormats)
        {
            // A fresh structure for each format, so that a failed attempt leaves no fields behind
            // for the next.
            SYSTEMTIME date{};
            if (ParseDateTime(token, format, date) != DateTimeScan::Valid)
                continue;
            WString one;
            AppendPadded(one, date.wYear, 1);
            one += u'.';
            AppendPadded(one, date.wMonth, 2);
            one += u'.';
            AppendPadded(one, date.wDay, 2);
            out += any ? u"(" + one + u")" : one;
            any = true;
            // The first format that fits wins, so a token adds at most one date.
            break;
        }
    }
    if (!any)
        return std::nullopt;
    return out;
}

bool ConvertDateColumn(CTableToolTarget& target)
{
    const int32_t id = target.GetCurrentColumnId();
    if (!target.IsEditable() || id < 0)
        return false;
    bool changed = false;
    const uint32_t count = target.GetDataRowCount();
    for (uint32_t row = 0; row < count; ++row)
    {
        const WString text = target.GetRaw(row, id);
        const std::optional<WString> converted = ConvertDateText(text);
        // A text without a date, or one that comes out the same, is not written and does not count
        // as a change.
        if (converted && *converted != text)
        {
            target.SetRaw(row, id, *converted);
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------- delimiters

WString DelimitersToEditText(const WString& delimiters)
{
    // A tab would be invisible in an edit field, so it is spelled as a backslash and t;
    // EditTextToDelimiters reads it back.
    WString out;
    for (const WChar c : delimiters)
    {
        if (c == u'\t')
            out += u"\\t";
        else
            out += c;
    }
    return out;
}

WString EditTextToDelimiters(const WString& text)
{
    WString out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash before any other character, or at the very end, stays as it is; the length
        // check comes first so that text[i + 1] exists.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u't')
        {
            out += u'\t';
            ++i;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------- column settings

int ColumnAlignmentIndex(uint32_t format)
{
    // Index 0 is left, 1 right and 2 centred. The centre bit is tested first and wins if both bits
    // are set.
    if (format & ColumnInfo::kAlignCenter)
        return 2;
    return (format & ColumnInfo::kAlignRight) ? 1 : 0;
}

uint32_t ApplyColumnAlignment(uint32_t format, int index)
{
    // Both bits are cleared first, so the old alignment cannot remain beside the new one; the
    // other format bits are kept, and any index but 1 and 2 gives left.
    format &= ~(ColumnInfo::kAlignCenter | ColumnInfo::kAlignRight);
    if (index == 1)
        format |= ColumnInfo::kAlignRight;
    else if (index == 2)
        format |= ColumnInfo::kAlignCenter;
    return format;
}

// ---------------------------------------------------------------- e-mail

WString BuildEmailRecipients(CTableToolTarget& target)
{
    const int32_t id = target.GetCurrentColumnId();
    WString recipients;
    if (id < 0)
        return recipients;
    uint32_t taken = 0;
    for (const RowBlock& block : target.GetBlocks())
    {
        // `taken` runs on across the blocks, so the limit holds for the whole selection, not for
        // each block.
        for (uint32_t row = block.first; row < block.second && taken < kMaxEmailRecipients;
             ++row, ++taken)
        {
            WString address = target.GetDisplayed(row, id);
            // Line breaks and zero characters are removed, so that the list stays on one line and
            // is not ended early.
            std::erase_if(address, [](WChar c) { return c == u'\r' || c == u'\n' || c == 0; });
            recipients += address;
            // An empty cell still counts and leaves its comma: cells a, empty and b give "a,,b".
            // The comma after the last address is taken off at the end.
            recipients += u',';
        }
    }
    if (!recipients.empty())
        recipients.pop_back();
    return recipients;
}

WString FillEmailPlaceholders(CTableToolTarget& target, const WString& text)
{
    WString out = text;
    const std::vector<int32_t>& ids = target.State().columnIds;
    const int32_t focused = target.State().focused;
    // Placeholders count header positions from 0: %%%0%%% stands for the focused row's cell in the
    // first column, or for nothing when no row is focused.
    for (size_t n = 0; n < ids.size(); ++n)
    {
        const std::string digits = std::to_string(n);
        const WString placeholder = u"%%%" + WString(digits.begin(), digits.end()) + u"%%%";
        if (out.find(placeholder) == WString::npos)
            continue;
        const WString cell = focused >= 0 ? target.GetDisplayed(uint32_t(focused), ids[n]) : WString();
        // The search goes on behind the inserted text. Starting again from the front would not end
        // if a cell held its own placeholder.
        for (size_t at = out.find(placeholder); at != WString::npos;
             at = out.find(placeholder, at + cell.size()))
            out.replace(at, placeholder.size(), cell);
    }
    return out;
}
