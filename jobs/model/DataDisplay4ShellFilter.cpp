// The column conditions of result rows: CDataDisplay4Shell::FilterColumn,
// run by the column-filter job on its own thread.
//
// Each row's value is derived from the stored result alone (never from the
// file system, unlike some cells): sizes and attributes as stored, times
// in the fixed form "%Y/%m/%d %H:%M:%S" of the process's time zone whatever
// the display format, so that "2020/" keeps the times of 2020.
#include "jobs/model/DataDisplay4Shell.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/MaskProcessor.h"
#include "base/OperationProgress.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "jobs/model/ResultTexts.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/FileTimes.h"

namespace
{
// Rows examined under one hold of the result set's lock.
constexpr uint32_t kRowsPerHold = 4096;

// How a column's value is derived and tested.
enum class ValueKind
{
    CellText,  // the cell's text, tested by the mode (regular expression,
               // wildcards) or by MaskProcessor::Match
    Text,      // a text of the value, tested as masks
    Number,    // a number, tested against a numeric range
    Time,      // a stored time, tested against a date range
};

// The text of a filter: a plain text keeps the values that begin with it,
// so a "*" is added unless the text ends the match itself (";" or "*") or
// is in a mode of its own.
bool NeedsTrailingStar(const MaskProcessor& mask, const WString& text)
{
    return !mask.IsRegExpMode() && !mask.IsWildcardMode() && !mask.IsNumericRange() &&
           !mask.IsTextRange() && !mask.IsCountGiven() && !text.empty() && text.back() != u'*' &&
           text.back() != u';';
}

bool TakesNumbers(int32_t columnId)
{
    return columnId == CDataDisplay4Shell::COLUMN_NUMBER ||
           columnId == CDataDisplay4Shell::COLUMN_RELEVANCY ||
           columnId == CDataDisplay4Shell::COLUMN_SIZE ||
           columnId == CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES;
}

bool IsTimeColumn(int32_t columnId)
{
    return columnId == CDataDisplay4Shell::COLUMN_DATE_MODIFIED ||
           columnId == CDataDisplay4Shell::COLUMN_DATE_CREATED ||
           columnId == CDataDisplay4Shell::COLUMN_DATE_ACCESSED;
}

bool HasOwnValue(int32_t columnId)
{
    switch (columnId)
    {
    case CDataDisplay4Shell::COLUMN_NUMBER:
    case CDataDisplay4Shell::COLUMN_PATH:
    case CDataDisplay4Shell::COLUMN_PATH_FILE_NAME:
    case CDataDisplay4Shell::COLUMN_PATH_FILE_NAME_EXT:
    case CDataDisplay4Shell::COLUMN_FILE_NAME:
    case CDataDisplay4Shell::COLUMN_FILE_NAME_EXT:
    case CDataDisplay4Shell::COLUMN_NAME:
    case CDataDisplay4Shell::COLUMN_EXT:
    case CDataDisplay4Shell::COLUMN_DATE_MODIFIED:
    case CDataDisplay4Shell::COLUMN_DATE_CREATED:
    case CDataDisplay4Shell::COLUMN_DATE_ACCESSED:
    case CDataDisplay4Shell::COLUMN_RELEVANCY:
    case CDataDisplay4Shell::COLUMN_CLASS:
    case CDataDisplay4Shell::COLUMN_SIZE:
    case CDataDisplay4Shell::COLUMN_MD5SUM:
    case CDataDisplay4Shell::COLUMN_CRC32:
    case CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES:
    case CDataDisplay4Shell::COLUMN_INDEX_NAME:
    case CDataDisplay4Shell::COLUMN_TYPE:
    case CDataDisplay4Shell::COLUMN_ATTRIBUTES:
        return true;
    default:
        return false;
    }
}

// Whether two values are one key of a duplicates run: equal by collation.
// Texts of printable ASCII alone collate equal only when they are equal
// (none of those characters is ignorable), which spares most comparisons
// the collator.
bool SameKey(const WString& a, const WString& b)
{
    if (a == b)
        return true;
    const auto printable = [](const WString& text)
    {
        for (WChar c : text)
            if (c < 0x20 || c > 0x7E)
                return false;
        return true;
    };
    if (printable(a) && printable(b))
        return false;
    return CompareCollate(a, b) == 0;
}

ValueKind KindOf(int32_t columnId, const MaskProcessor& mask)
{
    if (mask.IsRegExpMode() || mask.IsWildcardMode() || !HasOwnValue(columnId))
        return ValueKind::CellText;
    if (mask.IsNumericRange() && TakesNumbers(columnId))
        return ValueKind::Number;
    if (mask.IsTextRange() && IsTimeColumn(columnId))
        return ValueKind::Time;
    return ValueKind::Text;
}
} // namespace

void CDataDisplay4Shell::DuplicateGroupStep(uint32_t& groupSize, uint32_t minimum, bool equal,
                                            uint32_t& out, uint32_t row)
{
    if (!equal)
    {
        if (groupSize < minimum)
            out -= groupSize;
        groupSize = 1;
    }
    else
        ++groupSize;
    StoreFilteredRow(out, row);
    ++out;
}

bool CDataDisplay4Shell::FilterColumn(uint8_t* stop, int32_t columnId, WString filterText,
                                      uint32_t* count, uint32_t** rows, StopFlag* stopEvent,
                                      IFilterJobOwner** owner, IOperationProgress* progress,
                                      uint32_t start, uint32_t)
{
    if (!m_pResultHolder)
        ReportAssertion(u"m_pResultHolder != 0", u"DataDisplay4Shell", 531);
    uint32_t* const filtered = GetFilteredIndexes();
    if (!count || !rows || !*rows || !filtered || !stop)
        return true;
    const uint32_t* const input = *rows;
    const uint32_t inputCount = std::min(*count, m_nIndexesMax);
    start = std::min(start, inputCount);

    Trim(filterText);
    MaskProcessor mask;
    if (mask.SetMask(filterText) && NeedsTrailingStar(mask, filterText))
        filterText += u'*';
    if (!mask.SetMask(filterText) || !m_pResultHolder)
    {
        // Nothing to test: every row stays.
        if (input != filtered)
            for (uint32_t i = start; i < inputCount; ++i)
                StoreFilteredRow(i, input[i]);
        *count = inputCount;
        *rows = filtered;
        return true;
    }

    ResultStructure& results = *m_pResultHolder;
    // Each value reads a block of its row's tree: looked up by name once.
    results.ClearBlockCache();
    results.EnableBlockCache();
    const ValueKind kind = KindOf(columnId, mask);
    const bool duplicates = mask.IsCountGiven();
    const uint32_t minimum = mask.GetCount();
    uint64_t lastReport = GetFilterClock();
    if (progress)
        progress->SetRange(0, inputCount);
    uint32_t step = inputCount / 10000;
    if (step == 0)
        step = 100;

    const uint32_t resultCount = results.GetResult();
    // Reused buffers: the value (a duplicates key), the text masks test.
    WString value, previousText, tested;
    uint64_t number = 0, previousNumber = 0;
    uint32_t groupSize = 0;
    uint32_t out = start;
    std::unique_lock<std::recursive_mutex> held;
    for (uint32_t i = start; i < inputCount && !*stop; ++i)
    {
        if ((i - start) % kRowsPerHold == 0)
        {
            // The list's own reads of the set wait at most one block.
            if (held.owns_lock())
                held.unlock();
            held = results.Hold();
        }
        const uint32_t p = input[i];
        bool pass = false;
        if (p < resultCount)
        {
            switch (kind)
            {
            case ValueKind::CellText:
                value = GetCellText(p, columnId);
                pass = mask.IsRegExpMode()     ? mask.MatchRegExp(value)
                       : mask.IsWildcardMode() ? mask.MatchWildcards(value)
                                               : mask.Match(value);
                break;
            case ValueKind::Number:
                number = columnId == COLUMN_NUMBER      ? p
                         : columnId == COLUMN_RELEVANCY ? (results.HasScores() ? results.GetK(p) : 0)
                                                        : results.GetSize(p);
                pass = mask.MatchNumber(number);
                break;
            case ValueKind::Time:
                number = GetItemTime(p, columnId == COLUMN_DATE_MODIFIED  ? TimeKind::LastWrite
                                        : columnId == COLUMN_DATE_CREATED ? TimeKind::Creation
                                                                          : TimeKind::LastAccess);
                pass = mask.MatchFileTime(number ? LocalWallClockTime(number) : 0);
                break;
            case ValueKind::Text:
                FilterValueText(p, columnId, value);
                tested.assign(value);
                pass = mask.MatchMasksInPlace(tested);
                break;
            }
        }
        if (pass)
        {
            if (!duplicates)
                StoreFilteredRow(out++, p);
            else if (kind == ValueKind::Number || kind == ValueKind::Time)
            {
                DuplicateGroupStep(groupSize, minimum, number == previousNumber, out, p);
                previousNumber = number;
            }
            else
            {
                const bool equal = SameKey(value, previousText);
                DuplicateGroupStep(groupSize, minimum, equal, out, p);
                if (!equal)
                    previousText.swap(value);
            }
        }
        // Reports go out without the set's lock: whoever takes them may
        // wait for a thread that waits for the lock.
        const bool mayReport =
            (owner && *owner && i % step == 0) || (progress && i % 1000 == 0);
        if (mayReport)
            held.unlock();
        ReportFilterProgress(stop, i, out, stopEvent, owner, progress, lastReport, step);
        if (mayReport)
            held.lock();
    }
    if (held.owns_lock())
        held.unlock();
    // The last run too needs its minimum, also when it is all there is.
    if (duplicates && out != kNoFilter && groupSize < minimum)
        out -= groupSize;
    results.ClearBlockCache();
    *count = out;
    *rows = filtered;
    return true;
}

void CDataDisplay4Shell::FilterValueText(uint32_t p, int32_t columnId, WString& value)
{
    ResultStructure& results = *m_pResultHolder;
    // Only the sentinel, position 0, is the parent row.
    const bool parent = p == 0 && IsParent(p);
    switch (columnId)
    {
    case COLUMN_NUMBER:
        value = UIntToStr(p);
        return;
    case COLUMN_PATH:
        value = parent ? WString() : GetPathFolder(GetItemPath(p));
        return;
    case COLUMN_PATH_FILE_NAME:
    case COLUMN_PATH_FILE_NAME_EXT:
    case COLUMN_FILE_NAME:
        // As the cells show them: the extension is the name's own.
        value = GetCellText(p, columnId);
        return;
    case COLUMN_FILE_NAME_EXT:
    case COLUMN_NAME:
        if (parent)
            value = u"..";
        else if (const WChar* name = results.GetResourceName(p))
            value.assign(name);
        else
            value.clear();
        return;
    case COLUMN_EXT:
        value = parent ? WString() : GetFileExtension(GetItemName(p));
        return;
    case COLUMN_DATE_MODIFIED:
        value = StoredTimeText(GetItemTime(p, TimeKind::LastWrite), kFixedDateFormat);
        return;
    case COLUMN_DATE_CREATED:
        value = StoredTimeText(GetItemTime(p, TimeKind::Creation), kFixedDateFormat);
        return;
    case COLUMN_DATE_ACCESSED:
        value = StoredTimeText(GetItemTime(p, TimeKind::LastAccess), kFixedDateFormat);
        return;
    case COLUMN_RELEVANCY:
        value = UIntToStr(results.HasScores() ? results.GetK(p) : 0);
        return;
    case COLUMN_CLASS:
        value = GetCellText(p, columnId);
        return;
    case COLUMN_SIZE:
        value = SizeText(results.GetSize(p), true);
        return;
    case COLUMN_SIZE_IN_BYTES:
        value = NumberWithSeparators(results.GetSize(p));
        return;
    case COLUMN_MD5SUM:
        value = GetItemMD5Text(p);
        return;
    case COLUMN_CRC32:
        value = GetItemCRC32Text(p);
        return;
    case COLUMN_INDEX_NAME:
        value = GetItemIndexTitle(p);
        return;
    case COLUMN_TYPE:
        value = TypeCell(p, false);
        return;
    case COLUMN_ATTRIBUTES:
        value = FormatFileAttributes(results.GetAttributes(p));
        return;
    default:
        value = GetCellText(p, columnId);
        return;
    }
}
