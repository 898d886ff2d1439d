/*
 * Decides what the table view's commands act on and what they report, with no window involved.
 * CShownTableCells turns a shown row into its storage index and recodes the cell text, while the
 * copy and find functions work on cells through the ITableShownCells calls. The remaining
 * functions are independent decisions that keep nothing between calls: function-key labels, the
 * target of a save, and messages about a load or save. For a save, one function counts or compares
 * against the model and returns a plain result, and another may turn such a result into text. The
 * final empty row is kept out of what counts as data.
 */
#include "table/TableViewRules.h"

#include "app/core/AppStringTable.h"
#include "base/ErrorTexts.h"
#include "base/SEHelpExactStrCheck.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"

#include <cerrno>
#include <string>
#include <vector>

// The column order, focused row and code page are fixed here. If the view changes them later, this
// object goes on working with the old ones.
CShownTableCells::CShownTableCells(CDataDisplay4Table& model, std::vector<int32_t> columnIds,
                                   int32_t focused, uint32_t codePage)
    : m_model(model), m_columnIds(std::move(columnIds)), m_nFocused(focused), m_nCodePage(codePage)
{
}

// Only the last shown position is tested, by comparing storage indexes. The count is checked first
// because shown - 1 would wrap around on an empty list.
bool CShownTableCells::IsFinalRowShown() const
{
    const uint32_t shown = m_model.GetItemCount();
    return shown > 0 && m_model.GetItemIndex(shown - 1) == m_model.GetFinalEmptyRow();
}

// With 10 shown rows, the last being the final empty row, the answer is 9; if a filter leaves that
// row out, all 10 count.
uint32_t CShownTableCells::GetDataRowCount()
{
    const uint32_t shown = m_model.GetItemCount();
    return IsFinalRowShown() ? shown - 1 : shown;
}

// The column is named by id and the row by its shown position, so sorting or filtering changes
// which stored row is read.
WString CShownTableCells::GetDisplayedText(uint32_t row, int32_t columnId)
{
    // A row past the shown ones reads as empty, which keeps GetItemIndex within its range.
    if (row >= m_model.GetItemCount())
        return WString();
    return RecodeText(m_model.GetCellText(m_model.GetItemIndex(row), columnId), m_nCodePage);
}

// Takes the text as GetDisplayedText gives it. UnrecodeText turns it back before storing; without
// that step the model would hold recoded characters, and the next read would recode them again.
void CShownTableCells::SetDisplayedText(uint32_t row, int32_t columnId, const WString& text)
{
    if (row >= m_model.GetItemCount())
        return;
    m_model.SetCellText(m_model.GetItemIndex(row), columnId, UnrecodeText(text, m_nCodePage));
}

// Blocks are half-open, [first, second). The focused row stands in only when nothing is selected
// at all, not when the selected blocks turn out to be empty after clipping.
std::vector<RowBlock> GetSelectedRowBlocks(const std::vector<RowBlock>& selected, int32_t focused,
                                           uint32_t itemCount, bool finalRowShown)
{
    std::vector<RowBlock> blocks = selected;
    if (blocks.empty() && focused >= 0 && uint32_t(focused) < itemCount)
        blocks.emplace_back(uint32_t(focused), uint32_t(focused) + 1);
    std::vector<RowBlock> out;
    out.reserve(blocks.size());
    for (RowBlock block : blocks)
    {
        // Selections may reach beyond the list, so the end is clipped first; the test for the
        // final row below relies on that. With 10 shown rows and the final one among them, a block
        // (7, 12) becomes (7, 10) and then (7, 9).
        block.second = std::min(block.second, itemCount);
        if (finalRowShown && itemCount > 0 && block.second == itemCount)
            --block.second;
        // A block that held only the final row, or lay wholly past the list, is empty by now and
        // is dropped.
        if (block.first < block.second)
            out.push_back(block);
    }
    return out;
}

// Each row becomes its cells in display order, with a separator after every cell, the last
// included, and then CR LF. Two columns "a" and "b" with a comma give "a,b,". A separator of 0
// gives an empty text.
WString BuildTableCopyText(ITableShownCells& cells, const std::vector<RowBlock>& blocks,
                           WChar separator, uint32_t shownRowCount)
{
    WString text;
    if (separator == 0)
        return text;
    const std::vector<int32_t> columns = cells.GetColumnIdsInOrder();
    const uint32_t dataRows = cells.GetDataRowCount();
    uint32_t copied = 0;
    for (const RowBlock& block : blocks)
    {
        const uint32_t end = std::min(block.second, shownRowCount);
        // The count runs across all blocks, so kMaxCopiedRows limits the whole copy and not each
        // block. Once it is reached, the later blocks add nothing.
        for (uint32_t row = block.first; row < end && copied < kMaxCopiedRows; ++row, ++copied)
        {
            for (const int32_t column : columns)
            {
                // A selected row past the data rows still gets its separators and line end, so it
                // is copied as a row of empty cells.
                if (row < dataRows)
                    text += cells.GetDisplayedText(row, column);
                text += separator;
            }
            text += u"\r\n";
        }
    }
    return text;
}

namespace
{
// The first match in one cell, looked for from a fresh matcher state.
bool FindInCell(SEHelpExactStrCheck& matcher, WString cell, size_t& offset, size_t& length)
{
    if (cell.empty())
        return false;
    // The same matcher serves cell after cell; restarting it keeps a match from beginning in one
    // cell and ending in the next.
    matcher.StartForward();
    const ExactStrResult found = matcher.CheckForward(cell.data(), cell.size());
    // A result that does not lie wholly inside the cell counts as no match, because the caller
    // cuts the text at offset and offset + length.
    if (!found.found || found.offset < 0 || size_t(found.offset) + found.length > cell.size())
        return false;
    offset = size_t(found.offset);
    length = found.length;
    return true;
}
} // namespace

// Walks row by row from the focused row's neighbour to the end of the list in the search
// direction. The focused row itself is not searched, and the walk does not wrap around.
TableFindResult ScanTableCells(ITableShownCells& cells, const FindReplaceRequest& request,
                               TableFindMode mode)
{
    TableFindResult result;
    SEHelpExactStrCheck matcher;
    // Returning before searched is set lets the caller tell a search that could not be set up from
    // one that found nothing.
    if (!SetupExactStrCheck(matcher, request))
        return result;
    result.searched = true;
    const std::vector<int32_t> columns = cells.GetColumnIdsInOrder();
    const int64_t rows = cells.GetDataRowCount();
    const int64_t focused = cells.GetFocusedRow();
    const bool up = request.searchUp;
    // Signed 64-bit rows let an upward walk end at -1. Without a focus (-1) a downward search
    // starts at row 0, while an upward one has nothing above it and ends at once.
    int64_t row = up ? focused - 1 : (focused < 0 ? 0 : focused + 1);
    if (up && focused < 0)
        return result;
    const int64_t step = up ? -1 : 1;
    for (; row >= 0 && row < rows; row += step)
    {
        for (size_t k = 0; k < columns.size(); ++k)
        {
            // Upward the columns are taken from last to first, so cells come in exactly the
            // reverse of the downward order. Within a cell the match is still looked for forwards.
            const int32_t column = columns[up ? columns.size() - 1 - k : k];
            const WString text = cells.GetDisplayedText(uint32_t(row), column);
            size_t offset = 0, length = 0;
            if (!FindInCell(matcher, text, offset, length))
                continue;
            if (mode == TableFindMode::Find)
            {
                result.row = int32_t(row);
                return result;
            }
            // Only the one match found is exchanged: with "abcabc", "b" and "X" the cell becomes
            // "aXcabc".
            const WString changed =
                text.substr(0, offset) + request.replaceText + text.substr(offset + length);
            // A replacement that leaves the text as it was is neither stored nor counted, so
            // changedCells holds real changes only.
            if (changed != text)
            {
                cells.SetDisplayedText(uint32_t(row), column, changed);
                ++result.changedCells;
                result.row = int32_t(row);
            }
            // Replace ends at the first matching cell, even when its text stayed the same.
            // Otherwise the walk goes on with the next cell, and result.row ends up as the last
            // row changed.
            if (mode == TableFindMode::Replace)
                return result;
        }
    }
    return result;
}

// A modifier counts when its bits are set in the key state or when it is latched. Item 4 with Ctrl
// alone gives id 744 + 4 = 748 and the key "IDS_TABLE_CTRL_LABEL_BASE_F5".
TableLabelChoice ChooseTableFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                      bool latchedCtrl, bool latchedShift)
{
    // Each modifier set owns 12 consecutive ids, so an item outside 0 to 11 would land in another
    // set's labels.
    if (item < 0 || item > 11)
        return {};
    const bool alt = (modifiers & 0x3) != 0 || latchedAlt;
    const bool ctrl = (modifiers & 0xC) != 0 || latchedCtrl;
    const bool shift = (modifiers & 0x10) != 0 || latchedShift;
    struct Row
    {
        uint32_t base;
        const char* key;
    };
    // The plain set is the default. The combinations are tested from three keys down to one, since
    // a test for Ctrl alone would also hold for Ctrl with Shift.
    Row row{708, "IDS_TABLE_LABEL_BASE"};
    if (alt && shift && ctrl)
        row = {792, "IDS_TABLE_ALT_SHIFT_CTRL_LABEL_BASE"};
    else if (shift && ctrl)
        row = {780, "IDS_TABLE_SHIFT_CTRL_LABEL_BASE"};
    else if (alt && ctrl)
        row = {768, "IDS_TABLE_ALT_CTRL_LABEL_BASE"};
    else if (alt && shift)
        row = {756, "IDS_TABLE_ALT_SHIFT_LABEL_BASE"};
    else if (ctrl)
        row = {744, "IDS_TABLE_CTRL_LABEL_BASE"};
    else if (shift)
        row = {732, "IDS_TABLE_SHIFT_LABEL_BASE"};
    else if (alt)
        row = {720, "IDS_TABLE_ALT_LABEL_BASE"};
    return {row.base + uint32_t(item),
            Utf8ToWide(std::string(row.key) + "_F" + std::to_string(item + 1))};
}

namespace
{
// Whether the name's extension is the three letters, in any case.
bool HasExtension(const WString& path, const char* letters)
{
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    // A dot before the last slash belongs to a folder name: "a.csv/list" has no extension.
    if (dot == WString::npos || (slash != WString::npos && dot < slash))
        return false;
    const WString ext = path.substr(dot + 1);
    if (ext.size() != 3)
        return false;
    // Only A to Z are lowered, and only on the path's side, so callers must pass the letters in
    // lower case.
    auto lower = [](WChar c) { return c >= u'A' && c <= u'Z' ? WChar(c + 32) : c; };
    return lower(ext[0]) == letters[0] && lower(ext[1]) == letters[1] &&
           lower(ext[2]) == letters[2];
}
} // namespace

// The extension of the path wins over the chosen filter. "list.tsv" is written with tabs and keeps
// its name whichever filter is set.
TableSaveTarget ChooseTableSaveTarget(const WString& path, int filter, uint32_t codePage)
{
    TableSaveTarget target;
    target.path = path;
    target.codePage = codePage;
    if (HasExtension(path, "csv") || HasExtension(path, "tsv"))
    {
        target.format = TableFileFormat::Csv;
        target.separator = HasExtension(path, "tsv") ? u'\t' : u',';
        return target;
    }
    switch (filter)
    {
    case kTableSaveFilterTab:
        target.delimiter = u"\t";
        break;
    case kTableSaveFilterUnicode:
        target.codePage = 1200;
        break;
    // Reached only when the path ends in neither csv nor tsv, so the ending is added to the whole
    // name: "list.txt" becomes "list.txt.csv".
    case kTableSaveFilterCsv:
        target.format = TableFileFormat::Csv;
        target.path += u".csv";
        break;
    case kTableSaveFilterTsv:
        target.format = TableFileFormat::Csv;
        target.separator = u'\t';
        target.path += u".tsv";
        break;
    default:
        break;
    }
    return target;
}

// Chooses the filter by the same extension test as ChooseTableSaveTarget, so a csv or tsv path
// gets a filter that agrees with the format it will be saved in. Other paths go by the code page.
int ChooseTableSaveFilter(const WString& path, uint32_t codePage)
{
    if (HasExtension(path, "csv"))
        return kTableSaveFilterCsv;
    if (HasExtension(path, "tsv"))
        return kTableSaveFilterTsv;
    return IsTableUtf16Family(codePage) ? kTableSaveFilterUnicode : kTableSaveFilterTab;
}

WString DescribeTableEncodingDoubt(const CDataDisplay4Table& model)
{
    if (!model.GetLoadNotes().encodingUnsure)
        return WString();
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto text = [&](const char16_t* key, const char16_t* fallback)
    { return strings.GetStringDef(key, fallback); };
    const CTableStructure* table = model.GetTable();
    // With no table structure there is no code page to ask, and the text then names the 8-bit
    // reading.
    const bool utf16 = table && IsTableUtf16Family(table->m_nCodePage);
    return text(u"IDS_TABLE_LOAD_ENCODING_UNSURE",
                u"The file's encoding cannot be told for certain (no byte-order mark, and zero "
                u"bytes that fit more than one reading): it was read as ") +
           (utf16 ? text(u"IDS_TABLE_LOAD_READ_UTF16", u"UTF-16")
                  : text(u"IDS_TABLE_LOAD_READ_8BIT", u"8-bit text")) +
           text(u"IDS_TABLE_LOAD_ENCODING_UNSURE_END", u"; a save may not give its bytes back.");
}

// A load that ended in one of the listed failures is described by that alone. Otherwise the load
// notes are put together, and an empty answer means there is nothing to tell.
WString DescribeTableLoad(const CDataDisplay4Table& model, const WString& path)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto text = [&](const char16_t* key, const char16_t* fallback)
    { return strings.GetStringDef(key, fallback); };
    switch (model.GetLoadEnd())
    {
    case TableLoadEnd::NulCharacter:
        return text(u"IDS_TABLE_LOAD_NUL", u"The file cannot be read as a table: it holds the "
                                           u"character 0 at byte offset ") +
               UInt64ToStr(model.GetLoadErrorOffset()) +
               text(u"IDS_TABLE_LOAD_NUL_END", u", which a cell cannot keep: ") + path;
    case TableLoadEnd::TooManyRows:
        return text(u"IDS_TABLE_LOAD_ROWS", u"The file has more rows than a table can hold: ") +
               path;
    case TableLoadEnd::TooManyColumns:
        return text(u"IDS_TABLE_LOAD_COLUMNS",
                    u"A line of the file has more fields than a table can hold: ") +
               path;
    case TableLoadEnd::TooManyCells:
        return text(u"IDS_TABLE_LOAD_CELLS",
                    u"The file's rows make more cells than a table can hold: ") +
               path;
    case TableLoadEnd::OutOfMemory:
        return text(u"IDS_TABLE_LOAD_MEMORY",
                    u"There is not enough memory to read the file as a table: ") +
               path;
    case TableLoadEnd::ReadFailed:
        return FormatApiErrorText(u"ReadFile", model.GetLoadError(), path);
    case TableLoadEnd::OpenFailed:
        // A new file that is not there yet is no failure.
        return model.GetLoadError() == ENOENT
                   ? WString()
                   : FormatApiErrorText(u"CreateFile", model.GetLoadError(), path);
    default:
        break;
    }
    const TableLoadNotes& notes = model.GetLoadNotes();
    if (!notes.Any())
        return WString();
    std::vector<WString> changes;
    // Adds "text: n" to the list, and nothing for a count of 0, so only changes that took place
    // are named.
    auto count = [&](uint64_t n, const char16_t* key, const char16_t* fallback)
    {
        if (n > 0)
            changes.push_back(text(key, fallback) + u": " + UInt64ToStr(n));
    };
    count(notes.rowsCut, u"IDS_TABLE_LOAD_ROWS_CUT",
          u"rows with more fields than the first, cut to its width");
    count(notes.rowsFilled, u"IDS_TABLE_LOAD_ROWS_FILLED",
          u"rows with fewer fields than the first, filled up with empty cells");
    count(notes.textBeforeQuote, u"IDS_TABLE_LOAD_BEFORE_QUOTE",
          u"cells without the text before a quote inside them");
    count(notes.textAfterQuote, u"IDS_TABLE_LOAD_AFTER_QUOTE",
          u"cells with text after their closing quote, kept up to the next separator");
    // Extends the entry the count call just above has added, so the two must stay together. The
    // same condition, more than 0, guarantees that changes.back() is that entry.
    if (notes.textAfterQuote > 0)
        changes.back() += text(u"IDS_TABLE_LOAD_FIRST_IN_ROW", u", the first in row ") +
                          UInt64ToStr(notes.textAfterQuoteRow);
    count(notes.quotesLeftOut, u"IDS_TABLE_LOAD_QUOTES_LEFT_OUT",
          u"cells in quotes they do not need, saved without them");
    if (notes.oddByteAtEnd)
        changes.push_back(text(u"IDS_TABLE_LOAD_ODD_BYTE",
                               u"the file ends in half a character, read as a character"));
    if (notes.emptyLinesLeftOut)
        changes.push_back(text(u"IDS_TABLE_LOAD_EMPTY_LINES", u"the file holds only empty lines"));
    WString said;
    if (notes.encodingUnsure)
        said = DescribeTableEncodingDoubt(model);
    if (notes.openQuoteAtEnd)
        said += WString(said.empty() ? u"" : u" ") +
                text(u"IDS_TABLE_LOAD_OPEN_QUOTE",
                     u"The last field of the file has no closing quote: it was read to the end "
                     u"of the file.");
    // The changes follow any doubt about the encoding or the open quote as one sentence, with "; "
    // between the entries and a full stop at the end.
    if (!changes.empty())
    {
        if (!said.empty())
            said += u" ";
        said += text(u"IDS_TABLE_LOAD_CHANGED",
                     u"The file was changed on load (saving writes the table as shown): ");
        for (size_t i = 0; i < changes.size(); ++i)
            said += (i > 0 ? u"; " : u"") + changes[i];
        said += u".";
    }
    return said;
}

// Counts what the view hides: columns that are not visible, and data rows a filter leaves out.
// Rows are counted only while a filter is active.
TableSaveLoss CountTableSaveLoss(const CDataDisplay4Table& model)
{
    TableSaveLoss loss;
    for (const auto& [id, column] : model.GetColumns())
        if (!column.m_bVisible)
            ++loss.columns;
    if (!model.IsFilterActive())
        return loss;
    // Stored rows but the final empty one, against the shown rows that are
    // data rows.
    const uint32_t stored = model.GetRowCount() > 0 ? model.GetRowCount() - 1 : 0;
    const uint32_t shown = model.GetItemCount();
    const uint32_t finalRow = model.GetFinalEmptyRow();
    const bool finalShown = shown > 0 && model.GetItemIndex(shown - 1) == finalRow;
    const uint32_t shownData = finalShown ? shown - 1 : shown;
    // With 101 stored rows, 41 of them shown and the final one last, 100 - 40 = 60 rows are lost.
    // The comparison keeps the unsigned difference from wrapping around.
    loss.rows = stored > shownData ? stored - shownData : 0;
    return loss;
}

// Compares the order on screen with the storage order, and for the table text format also the
// delimiter to be written with those used for reading.
TableSaveChanges CountTableSaveChanges(const CDataDisplay4Table& model,
                                       const std::vector<int32_t>& columnsInOrder,
                                       const TableSaveTarget& target)
{
    TableSaveChanges changes;
    // The final empty row is no row of the file, wherever a sort put it.
    const uint32_t finalRow = model.GetFinalEmptyRow();
    const uint32_t shown = model.GetItemCount();
    bool first = true;
    uint32_t last = 0;
    for (uint32_t row = 0; row < shown && !changes.rowOrder; ++row)
    {
        const uint32_t index = model.GetItemIndex(row);
        if (index == finalRow)
            continue;
        // Any step down in storage index means a changed order. Gaps do not: 0, 2, 5 is in order,
        // 0, 5, 2 is not. The first row has nothing to compare with, hence the flag.
        changes.rowOrder = !first && index < last;
        last = index;
        first = false;
    }
    // Column ids are expected to rise from left to right; one smaller than its left neighbour
    // marks a moved column, and missing ids make no difference.
    for (size_t i = 1; i < columnsInOrder.size() && !changes.columnOrder; ++i)
        changes.columnOrder = columnsInOrder[i] < columnsInOrder[i - 1];
    if (target.format == TableFileFormat::TableText)
    {
        const WString delimiters = model.GetDelimiters();
        // Without a delimiter of its own the target takes the first one the table was read with.
        // If that is missing too, written is empty, no change is reported and newSeparator is 0.
        const WString written = target.delimiter.empty() ? delimiters.substr(0, 1) : target.delimiter;
        // One delimiter read is the one written; of several, the file may
        // have used another.
        changes.separator = !written.empty() && (delimiters.size() > 1 || delimiters != written);
        changes.newSeparator = written.empty() ? 0 : written[0];
    }
    return changes;
}

// Builds the question put before a save, or an empty text when nothing would change.
WString DescribeTableSaveChanges(const TableSaveChanges& changes)
{
    if (!changes.Any())
        return WString();
    CAppStringTable& strings = CAppStringTable::GetInstance();
    std::vector<WString> parts;
    if (changes.rowOrder)
        parts.push_back(strings.GetStringDef(u"IDS_TABLE_SAVE_CHANGES_ROWS",
                                             u"the rows' order (the editor's order is written)"));
    if (changes.columnOrder)
        parts.push_back(strings.GetStringDef(u"IDS_TABLE_SAVE_CHANGES_COLUMNS",
                                             u"the columns' order (the editor's order is written)"));
    if (changes.separator)
    {
        WString separator = strings.GetStringDef(u"IDS_TABLE_SAVE_CHANGES_SEPARATOR",
                                                 u"the items separator to '%s'");
        // The separator is filled in before this part joins the list, so its "%s" is not mistaken
        // for the one the whole list replaces below.
        ReplaceAll(separator, u"%s", WString(1, changes.newSeparator));
        parts.push_back(separator);
    }
    WString list;
    // Two parts read "a and b", three read "a, b and c".
    for (size_t i = 0; i < parts.size(); ++i)
        list += (i == 0 ? u"" : i + 1 == parts.size() ? u" and " : u", ") + parts[i];
    WString text = strings.GetStringDef(u"IDS_TABLE_SAVE_CHANGES",
                                        u"Save operation will change %s. Would you like to proceed?");
    ReplaceAll(text, u"%s", list);
    return text;
}

// Unpacks the two message parameters as yes or no, any value but 0 meaning yes. The mode comes
// from the pane if there is one; otherwise the current mode stays.
TableReloadAnswer ReadTableReloadAnswer(uintptr_t wParam, intptr_t lParam, bool paneExists,
                                        int paneReturnMode, int currentMode)
{
    TableReloadAnswer answer;
    answer.reload = wParam != 0;
    answer.ignoreOutsideChanges = lParam != 0;
    answer.mode = paneExists ? paneReturnMode : currentMode;
    return answer;
}
