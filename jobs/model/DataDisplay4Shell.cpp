/*
 * Answers an owner-data list from an attached ResultStructure: the text of each cell, typed access
 * to names, sizes, times and attributes, sums over a selection, and the key order of a sort. A
 * shown row is first mapped to a data position, and the public accessors check that position with
 * InRange before they touch the structure. The parent row ".." is one of the results and is
 * answered apart, mostly from the searched folder or from the sum of all sizes. Some cells fall
 * back to the disk when the structure has nothing stored; sort keys come from the stored records
 * alone.
 */
#include "jobs/model/DataDisplay4Shell.h"

#include <algorithm>

#include "base/ByteStream.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/HashtableStr.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/StringManager.h"
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "jobs/model/FileTypeText.h"
#include "jobs/model/ResultTexts.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/FileTimes.h"
#include "platform/Utf8.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>
#include <numeric>

namespace
{
constexpr const WChar* kShellDisplaySource = u"DataDisplay4Shell";
// The size of a result that has none stored. SizeCell then asks the disk, and SumOfAllSizes leaves
// the result out.
constexpr uint64_t kNoSize = ~uint64_t(0);
const WString kParentName = u"..";

// Null until SetFileClassQuery is called; the Class column stays empty as long as it is null.
std::atomic<FileClassQuery> g_classQuery{nullptr};

// Guards g_dateFormat: a string cannot be replaced and copied at the same time without a lock.
std::mutex g_dateFormatLock;
std::string g_dateFormat = kFixedDateFormat;

// TimeCell passes its TimeKind cast to int, so Creation must have the value 0 and LastWrite the
// value 1; other values read the access time.
uint64_t FindDataTime(const WIN32_FIND_DATAW& data, int kind)
{
    switch (kind)
    {
    case 0:
        return FileTimeToU64(data.ftCreationTime);
    case 1:
        return FileTimeToU64(data.ftLastWriteTime);
    default:
        return FileTimeToU64(data.ftLastAccessTime);
    }
}

bool IsRightAligned(int32_t id)
{
    switch (id)
    {
    case CDataDisplay4Shell::COLUMN_NUMBER:
    case CDataDisplay4Shell::COLUMN_RELEVANCY:
    case CDataDisplay4Shell::COLUMN_SIZE:
    case CDataDisplay4Shell::COLUMN_MD5SUM:
    case CDataDisplay4Shell::COLUMN_CRC32:
    case CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES:
    case CDataDisplay4Shell::COLUMN_GROUP:
        return true;
    default:
        return false;
    }
}

// Texts that repeat over many rows (type texts, index paths) stored once:
// the sort keys point into one compact pool.
class InternedTexts
{
public:
    InternedTexts()
    {
        m_pool.Init(100000);
        m_table.Init(100000);
    }

    // Equal texts that fit the pool come back as the same pointer. The pointers stay valid as long
    // as this object, so it must outlive the sort that uses them.
    const WChar* Intern(const WString& text)
    {
        if (auto* e = m_table.Find(WStringView(text)))
        {
            // Insert below stores the pool copy as both key and value, so the two pointers of an
            // entry must be the same.
            if (e->key != e->value)
                ReportAssertion(u"elem->m_name == elem->m_index", kShellDisplaySource, 486);
            return e->value;
        }
        const WChar* copy = m_pool.AddString(text.c_str(), text.size());
        if (!copy)
        {
            // Longer than a pool block: kept on its own.
            m_long.push_back(text);
            // A deque does not move its elements on push_back, so pointers handed out earlier stay
            // valid, even those into short strings stored inside the element.
            return m_long.back().c_str();
        }
        // The key views the pool copy and not the caller's text, because SortRange reuses one
        // string for all rows.
        m_table.Insert(WStringView(copy, text.size()), copy, false);
        return copy;
    }

private:
    StringManager m_pool;
    hashtableStr<elem_ptr, const WChar*> m_table;
    std::deque<WString> m_long;
};
} // namespace

// Null turns the Class texts off. The release store pairs with the acquire load in GetCellText.
void SetFileClassQuery(FileClassQuery query)
{
    g_classQuery.store(query, std::memory_order_release);
}

// Takes effect for texts made from now on; nothing is redrawn here.
void SetResultDateFormat(const std::string& format)
{
    std::lock_guard lock(g_dateFormatLock);
    g_dateFormat = format;
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// format.
std::string GetResultDateFormat()
{
    std::lock_guard lock(g_dateFormatLock);
    return g_dateFormat;
}

CDataDisplay4Shell::CDataDisplay4Shell(const ColumnMap& columns, const ColumnPositionMap& positions)
    : CDataDisplay4Base(columns, positions)
{
}

// Attaches a structure and starts over with the identity order; null leaves the list empty. The
// pointer is stored as it is, so the structure must stay alive while it is attached.
void CDataDisplay4Shell::SetResultStructure(ResultStructure* results)
{
    // Must come first: it drops the arrays, filter and sort that belong to the rows of the
    // previous structure.
    Reset();
    m_pResultHolder = results;
    m_bParentSizeKnown = false;
    m_strSource = results ? results->GetSearchPaths() : WString();
    if (results)
    {
        uint32_t count = results->GetResult();
        InitIndexOrder(count);
    }
}

// Swaps the structure beneath the present order, filter and sort without rebuilding them. The
// positions already held must therefore mean the same items in the new structure, and its results
// must fit the capacity of the index order.
void CDataDisplay4Shell::RebindResultStructure(ResultStructure* results)
{
    if (results != m_pResultHolder)
    {
        m_pResultHolder = results;
        m_bParentSizeKnown = false;
    }
    m_strSource = results ? results->GetSearchPaths() : WString();
    if (results && results->GetResult() > m_nIndexesMax)
        ReportAssertion(u"m_pResultHolder->GetResult() <= m_nIndexesMax", kShellDisplaySource, 37);
}

// Takes in results added at the end of the attached structure. Rows already shown keep their
// order, and a count that is equal or smaller changes nothing.
void CDataDisplay4Shell::ResultGrew()
{
    if (!m_pResultHolder)
        return;
    const uint32_t count = m_pResultHolder->GetResult();
    if (count <= GetRowCount())
        return;
    if (count > GetCapacity())
    {
        // Room ahead, so that rows coming one batch at a time do not copy
        // the order each time.
        uint32_t more = std::max(count - GetCapacity(), GetCapacity() / 2);
        // With a capacity of 1000 and 1010 results, more is max(10, 500) = 500, so the next 490
        // results need no new room.
        AppendIndexOrder(more);
    }
    // Raised last, when each new row already has a slot holding its own position.
    SetRowCount(count);
}

// Also false when no structure is attached. IsParent and SumOfAllSizes use the structure without a
// check, so this test has to come before them.
bool CDataDisplay4Shell::InRange(uint32_t position) const
{
    return m_pResultHolder && position < m_pResultHolder->GetResult();
}

// Index id 0xFF marks the parent row. The test takes a data position, unlike IsParentRow of the
// base, which takes a shown row.
bool CDataDisplay4Shell::IsParent(uint32_t position) const
{
    return m_pResultHolder->GetIndexId(position) == 0xFF;
}

// Takes a data position, as GetItemIndex returns it, and not a shown row. A position out of range
// or an unknown column gives an empty text.
WString CDataDisplay4Shell::GetCellText(uint32_t position, int32_t columnId)
{
    if (!InRange(position))
        return WString();
    const bool parent = IsParent(position);
    switch (columnId)
    {
    case COLUMN_NUMBER:
        // The number is the data position itself, so it stays with its item through sorts and
        // filters.
        return UIntToStr(position);
    case COLUMN_PATH:
    case COLUMN_PATH_FILE_NAME:
    case COLUMN_PATH_FILE_NAME_EXT:
    {
        if (parent)
            return kParentName;
        const WString path = GetItemPath(position);
        if (columnId == COLUMN_PATH_FILE_NAME_EXT)
            return path;
        const WString folder = GetPathFolder(path);
        if (columnId == COLUMN_PATH)
            return folder;
        WString joined = folder;
        // A folder that already ends in a slash, such as the root, must not get a second one.
        if (joined.empty() || joined.back() != u'/')
            joined += u'/';
        return joined + ExtractFileTitle(GetItemName(position));
    }
    case COLUMN_FILE_NAME:
        return parent ? kParentName : ExtractFileTitle(GetItemName(position));
    case COLUMN_FILE_NAME_EXT:
    case COLUMN_NAME:
        return GetItemName(position);
    case COLUMN_EXT:
        return parent ? WString() : GetFileExtension(GetItemName(position));
    case COLUMN_DATE_MODIFIED:
        return TimeCell(position, TimeKind::LastWrite);
    case COLUMN_DATE_CREATED:
        return TimeCell(position, TimeKind::Creation);
    case COLUMN_DATE_ACCESSED:
        return TimeCell(position, TimeKind::LastAccess);
    case COLUMN_RELEVANCY:
        // Without scores the cell is left blank instead of showing a number that means nothing.
        return m_pResultHolder->HasScores() ? UIntToStr(m_pResultHolder->GetK(position))
                                            : WString();
    case COLUMN_CLASS:
    {
        // Loaded once into a local, so that the pointer tested for null is the one called, even if
        // SetFileClassQuery changes it in between.
        const FileClassQuery query = g_classQuery.load(std::memory_order_acquire);
        if (parent || !query)
            return WString();
        return ExtractFileTitle(query(GetItemPath(position)));
    }
    case COLUMN_SIZE:
        return SizeCell(position, true);
    case COLUMN_SIZE_IN_BYTES:
        return SizeCell(position, false);
    case COLUMN_MD5SUM:
        return GetItemMD5Text(position);
    case COLUMN_CRC32:
        return GetItemCRC32Text(position);
    case COLUMN_INDEX_NAME:
        return GetItemIndexTitle(position);
    case COLUMN_TYPE:
        return TypeCell(position, true);
    case COLUMN_ATTRIBUTES:
        return AttributesCell(position);
    case COLUMN_GROUP:
    {
        // Group 0 stands for a result that belongs to no duplicate group and is shown as blank.
        const uint32_t group = parent ? 0 : m_pResultHolder->GetDuplicateGroup(position);
        return group == 0 ? WString() : UIntToStr(group);
    }
    default:
        return WString();
    }
}

// Here the row is a shown row and the column a position in the header, so both are mapped, to a
// data position and to a column id, before they are used.
int CDataDisplay4Shell::GetCellAlignment(uint32_t row, int32_t columnPosition)
{
    const uint32_t position = GetItemIndex(row);
    if (!InRange(position))
        return 0;
    return IsRightAligned(GetColumnAt(columnPosition).m_nId) ? int(ColumnInfo::kAlignRight) : 0;
}

// The structure's block cache goes along with the column cache. It is cleared before it is
// enabled, so that the work starts without blocks read earlier.
void CDataDisplay4Shell::AllocColumnCache()
{
    CDataDisplay4Base::AllocColumnCache();
    if (m_pResultHolder)
    {
        m_pResultHolder->ClearBlockCache();
        m_pResultHolder->EnableBlockCache();
    }
}

void CDataDisplay4Shell::FreeColumnCache()
{
    CDataDisplay4Base::FreeColumnCache();
    if (m_pResultHolder)
        m_pResultHolder->ClearBlockCache();
}

// Keeps the first row in the list: a removal of the block [0, 5) becomes [1, 5).
void CDataDisplay4Shell::AdjustRemovalStart(uint32_t& row)
{
    if (row == 0)
        row = 1;
}

// The parent row answers "..", which is no usable disk path; code that reads the disk for that row
// takes ParentFolderPath instead.
WString CDataDisplay4Shell::GetItemPath(uint32_t position)
{
    if (!InRange(position))
        return WString();
    if (IsParent(position))
        return kParentName;
    WString path;
    m_pResultHolder->GetResourcePath(path, position);
    return path;
}

WString CDataDisplay4Shell::GetItemName(uint32_t position)
{
    if (!InRange(position))
        return WString();
    if (IsParent(position))
        return kParentName;
    const WChar* name = m_pResultHolder->GetResourceName(position);
    return name ? WString(name) : WString();
}

void CDataDisplay4Shell::SetItemName(uint32_t position, const WString& name)
{
    if (InRange(position) && !IsParent(position))
        m_pResultHolder->SetResourceName(position, name);
}

// Takes only the file name out of the path; the folder part is not passed on to the structure.
void CDataDisplay4Shell::SetItemPath(uint32_t position, const WString& path)
{
    SetItemName(position, ExtractFileName(path));
}

WString CDataDisplay4Shell::GetItemIndexTitle(uint32_t position)
{
    if (!InRange(position))
        return WString();
    if (IsParent(position))
        return kParentName;
    WString name;
    m_pResultHolder->GetIndexName(name, position);
    return ExtractFileTitle(name);
}

WString CDataDisplay4Shell::GetItemMD5Text(uint32_t position)
{
    WString text;
    if (InRange(position) && !IsParent(position))
        m_pResultHolder->GetMD5Text(text, position);
    return text;
}

WString CDataDisplay4Shell::GetItemCRC32Text(uint32_t position)
{
    WString text;
    if (InRange(position) && !IsParent(position))
        m_pResultHolder->GetCRC32Text(text, position);
    return text;
}

// Sums over all results, whatever filter is active, and keeps the total so that painting the
// parent row does not walk the results again. SetItemSize and attaching another structure make it
// stale. A structure must be attached.
uint64_t CDataDisplay4Shell::SumOfAllSizes()
{
    if (!m_bParentSizeKnown)
    {
        // A result without a stored size (all ones) adds nothing: summing it
        // would wrap the total around.
        uint64_t sum = 0;
        const uint32_t count = m_pResultHolder->GetResult();
        for (uint32_t p = 0; p < count; ++p)
        {
            const uint64_t size = m_pResultHolder->GetSize(p);
            if (size != kNoSize)
                sum += size;
        }
        m_nParentSize = sum;
        m_bParentSizeKnown = true;
    }
    return m_nParentSize;
}

// May return kNoSize for a result without a stored size, so callers must test for it before they
// show or add the value. Out of range gives 0.
uint64_t CDataDisplay4Shell::GetItemSize(uint32_t position)
{
    if (!InRange(position))
        return 0;
    return IsParent(position) ? SumOfAllSizes() : m_pResultHolder->GetSize(position);
}

void CDataDisplay4Shell::SetItemSize(uint32_t position, uint64_t size)
{
    // The parent row has no size of its own to store: its sum follows the
    // rows, and is worked out again after any of them changes.
    if (!InRange(position))
        return;
    // Cleared before the parent test, so a call for the parent row stores nothing but still makes
    // the next read work out the sum anew.
    m_bParentSizeKnown = false;
    if (!IsParent(position))
        m_pResultHolder->SetSize(position, size);
}

// Tells a stored size from a missing one by its return value; size is zeroed first, so it is
// defined for the parent row and out of range too.
bool CDataDisplay4Shell::GetItemSizeSet(uint32_t position, uint64_t& size)
{
    size = 0;
    return InRange(position) && !IsParent(position) && m_pResultHolder->GetSizeSet(position, size);
}

// Returns 0 for the parent row and for a position out of range. Creation and LastWrite are named;
// any other kind reads the access time.
uint64_t CDataDisplay4Shell::GetItemTime(uint32_t position, TimeKind kind)
{
    if (!InRange(position) || IsParent(position))
        return 0;
    switch (kind)
    {
    case TimeKind::Creation:
        return FileTimeToU64(m_pResultHolder->GetCreationTime(position));
    case TimeKind::LastWrite:
        return FileTimeToU64(m_pResultHolder->GetLastWriteTime(position));
    default:
        return FileTimeToU64(m_pResultHolder->GetLastAccessTime(position));
    }
}

void CDataDisplay4Shell::SetItemTime(uint32_t position, TimeKind kind, uint64_t time)
{
    if (!InRange(position) || IsParent(position))
        return;
    const FILETIME ft = U64ToFileTime(time);
    switch (kind)
    {
    case TimeKind::Creation:
        m_pResultHolder->SetCreationTime(position, ft);
        break;
    case TimeKind::LastWrite:
        m_pResultHolder->SetLastWriteTime(position, ft);
        break;
    default:
        m_pResultHolder->SetLastAccessTime(position, ft);
        break;
    }
}

uint64_t CDataDisplay4Shell::GetItemCreationTime(uint32_t position)
{
    return GetItemTime(position, TimeKind::Creation);
}
uint64_t CDataDisplay4Shell::GetItemLastWriteTime(uint32_t position)
{
    return GetItemTime(position, TimeKind::LastWrite);
}
uint64_t CDataDisplay4Shell::GetItemLastAccessTime(uint32_t position)
{
    return GetItemTime(position, TimeKind::LastAccess);
}
void CDataDisplay4Shell::SetItemCreationTime(uint32_t position, uint64_t time)
{
    SetItemTime(position, TimeKind::Creation, time);
}
void CDataDisplay4Shell::SetItemLastWriteTime(uint32_t position, uint64_t time)
{
    SetItemTime(position, TimeKind::LastWrite, time);
}
void CDataDisplay4Shell::SetItemLastAccessTime(uint32_t position, uint64_t time)
{
    SetItemTime(position, TimeKind::LastAccess, time);
}

namespace
{
// Reads the date format at each call, so a format set meanwhile shows in the next text.
WString ShownTimeText(uint64_t time)
{
    return StoredTimeText(time, GetResultDateFormat());
}
} // namespace

WString CDataDisplay4Shell::GetItemCreationTimeText(uint32_t position)
{
    return ShownTimeText(GetItemCreationTime(position));
}
WString CDataDisplay4Shell::GetItemLastWriteTimeText(uint32_t position)
{
    return ShownTimeText(GetItemLastWriteTime(position));
}
WString CDataDisplay4Shell::GetItemLastAccessTimeText(uint32_t position)
{
    return ShownTimeText(GetItemLastAccessTime(position));
}

uint32_t CDataDisplay4Shell::GetItemAttributes(uint32_t position)
{
    if (!InRange(position) || IsParent(position))
        return 0;
    return m_pResultHolder->GetAttributes(position);
}

void CDataDisplay4Shell::SetItemAttributes(uint32_t position, uint32_t attributes)
{
    if (InRange(position) && !IsParent(position))
        m_pResultHolder->SetAttributes(position, attributes);
}

WString CDataDisplay4Shell::GetItemAttributesText(uint32_t position)
{
    if (!InRange(position) || IsParent(position))
        return WString();
    return FormatFileAttributes(m_pResultHolder->GetAttributes(position));
}

// The folder the rows were searched in, without trailing separators: "/data//" gives "/data". For
// "/" the loop strips everything, and the test below puts the one slash back. A structure must be
// attached.
WString CDataDisplay4Shell::ParentFolderPath() const
{
    WString folder = m_pResultHolder->GetSearchPaths();
    while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\'))
        folder.pop_back();
    // The root keeps its one separator.
    if (folder.empty() && !m_pResultHolder->GetSearchPaths().empty() &&
        m_pResultHolder->GetSearchPaths().front() == u'/')
        folder = u"/";
    return folder;
}

// Shows the stored time if it gives a text, else asks the disk, for the parent row about the
// searched folder. The position must already be in range, since IsParent does not check it.
WString CDataDisplay4Shell::TimeCell(uint32_t position, TimeKind kind)
{
    WString text = ShownTimeText(GetItemTime(position, kind));
    if (!text.empty())
        return text;
    const WString path = IsParent(position) ? ParentFolderPath() : GetItemPath(position);
    WIN32_FIND_DATAW data;
    if (path.empty() || !GetFindData(path, data))
        return WString();
    return FormatLocalTime(FindDataTime(data, int(kind)), kFixedDateFormat);
}

// The disk is asked only when no size is stored; if that fails too, the cell stays blank rather
// than showing 0.
WString CDataDisplay4Shell::SizeCell(uint32_t position, bool inKilobytes)
{
    uint64_t size = GetItemSize(position);
    if (size == kNoSize)
    {
        WIN32_FIND_DATAW data;
        if (!GetFindData(GetItemPath(position), data))
            return WString();
        size = FindDataSize(data);
    }
    return SizeText(size, inKilobytes);
}

// The order of the tests decides the type: stream, then link, then folder, then the extension. A
// link that also carries the folder attribute is thus shown as "Link".
WString CDataDisplay4Shell::TypeCell(uint32_t position, bool readDisk)
{
    // Sort keys come from the stored attributes alone: no parent row, no
    // disk.
    if (readDisk && IsParent(position))
        return u"File Folder";
    uint32_t attributes = m_pResultHolder->GetAttributes(position);
    // Attributes of 0 are taken as not stored. If the disk cannot answer either, they stay 0 and
    // the name alone decides the type.
    if (attributes == 0 && readDisk)
    {
        WIN32_FIND_DATAW data;
        if (GetFindData(GetItemPath(position), data))
            attributes = data.dwFileAttributes;
    }
    if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
        return u"Stream";
    // A symbolic link: what Linux calls it, not the Windows name of the
    // attribute that marks it in the records.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return u"Link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return u"File Folder";
    const WString name = GetItemName(position);
    const size_t dot = name.rfind(u'.');
    // The dot must have something after it: "a.txt" is looked up as "TXT", while "notes." and
    // "notes" fall through to the plain file texts.
    if (dot != WString::npos && dot + 1 < name.size())
    {
        WString extension = name.substr(dot + 1);
        MakeUpper(extension);
        return GetFileTypeText(extension, attributes);
    }
    return (attributes & FILE_ATTRIBUTE_SYSTEM) ? u"System File" : u"File";
}

WString CDataDisplay4Shell::AttributesCell(uint32_t position)
{
    if (!IsParent(position))
        return GetItemAttributesText(position);
    // The parent row shows the attributes of the folder the rows are in.
    WIN32_FIND_DATAW data;
    const WString folder = ParentFolderPath();
    if (folder.empty() || !GetFindData(folder, data))
        return WString();
    return FormatFileAttributes(data.dwFileAttributes);
}

// The blocks hold shown rows, which are mapped to data positions here. The parent row counts as
// one folder with the bytes of all results. Returns the bytes of the three kinds together; sums is
// reset even when there is nothing to add.
uint64_t CDataDisplay4Shell::SumSelection(const std::vector<RowBlock>& blocks, SelectionSums& sums)
{
    sums = SelectionSums();
    if (!m_pResultHolder)
        return 0;
    const uint32_t* rows = IsFilterActive() ? GetFilteredIndexes() : GetIndexOrder();
    const uint32_t shown = GetItemCount();
    // The arrays are detached while a sort runs, so a null order is an expected case and gives
    // zero sums.
    if (!rows || shown == 0)
        return 0;
    const uint32_t results = m_pResultHolder->GetResult();
    for (const RowBlock& block : blocks)
    {
        // The test keeps an empty or reversed block from wrapping the unsigned difference around.
        // A block [2, 5) adds 3.
        if (block.second > block.first)
            sums.rows += block.second - block.first;
        for (uint32_t row = block.first; row < block.second && row < shown; ++row)
        {
            const uint32_t position = rows[row];
            // The order may hold positions the structure does not have; those must not reach
            // IsParent or GetSize, which expect valid ones.
            if (position >= results)
                continue;
            if (IsParent(position))
            {
                ++sums.folders;
                sums.folderBytes += SumOfAllSizes();
                continue;
            }
            const uint32_t attributes = m_pResultHolder->GetAttributes(position);
            const uint64_t size = m_pResultHolder->GetSize(position);
            // Tested before the folder attribute, as in TypeCell, so that an item is counted under
            // the kind it is shown as.
            if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
            {
                ++sums.streams;
                sums.streamBytes += size;
            }
            else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                ++sums.folders;
                sums.folderBytes += size;
            }
            else
            {
                ++sums.files;
                sums.fileBytes += size;
            }
        }
    }
    return sums.fileBytes + sums.folderBytes + sums.streamBytes;
}

// Reorders the data positions at rows in place; count stays as it is. For each column it builds
// keys where keys[i] belongs to rows[i], then has a sort move both together. For rows {7, 3, 5}
// sorted by size, the keys are the sizes of 7, 3 and 5, and prior is {0, 1, 2}.
void CDataDisplay4Shell::SortRange(uint32_t& count, uint32_t*& rows)
{
    ResultStructure* results = m_pResultHolder;
    if (!results || !rows || count < 2)
        return;
    const bool asc = m_bSortAscending != 0;
    const size_t n = count;
    // The place of each entry before the sort, handed to the sorts that break ties.
    std::vector<uint32_t> prior(n);
    std::iota(prior.begin(), prior.end(), 0u);
    // read turns a data position into its key. Without tieBreak the sort gets no prior places, so
    // nothing here settles the order of equal keys.
    auto sortNumbers64 = [&](auto read, bool tieBreak)
    {
        std::vector<uint64_t> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = read(rows[i]);
        if (tieBreak)
            (asc ? CoSortUInt64PtrAsc : CoSortUInt64PtrDesc)(keys.data(), prior.data(), rows, n);
        else
            (asc ? CoSortUInt64Asc : CoSortUInt64Desc)(keys.data(), rows, n);
    };
    auto sortNumbers32 = [&](auto read)
    {
        std::vector<uint32_t> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = read(rows[i]);
        (asc ? CoSortUInt32Asc : CoSortUInt32Desc)(keys.data(), prior.data(), rows, n);
    };
    // The keys are bare pointers, so the texts behind them must stay alive and unmoved until the
    // sort returns.
    auto sortTexts = [&](std::vector<const WChar*>& keys)
    { (asc ? CoSortStringsAsc : CoSortStringsDesc)(keys.data(), prior.data(), rows, n); };

    const int32_t column = m_nSortColumn;
    switch (column)
    {
    // The positions are their own keys, so no key array is needed.
    case COLUMN_NUMBER:
        (asc ? CoSortRowsAsc : CoSortRowsDesc)(rows, prior.data(), n);
        break;
    case COLUMN_PATH:
    case COLUMN_PATH_FILE_NAME:
    case COLUMN_PATH_FILE_NAME_EXT:
    {
        // Each row's run of names from the root down, ended by a null; the
        // Path column leaves out the row's own name.
        const bool withName = column != COLUMN_PATH;
        // Used for nothing but the assertion report below.
        const uint32_t line = withName ? 350 : 270;
        std::vector<const WChar*> runs;
        // An estimate of names per row that saves reallocations; longer paths simply make the
        // vector grow.
        runs.reserve(n * (withName ? 10 : 4));
        std::vector<uint32_t> keys(n);
        std::vector<const WChar*> names;
        for (size_t i = 0; i < n; ++i)
        {
            // The key is an offset into runs and not a pointer, because runs may still be
            // reallocated while later rows are added.
            keys[i] = uint32_t(runs.size());
            names.clear();
            // The row's own name comes first and the topmost folder last, so the loop below walks
            // backwards. Names {a.so, lib, usr} become the run usr, lib, a.so, null, and for the
            // Path column usr, lib, null; the next row then starts at offset 4 or 3.
            results->GetPathNames(rows[i], names);
            const size_t stop = withName ? 0 : 1;
            for (size_t k = names.size(); k > stop; --k)
            {
                // A null ends a run, so a null name in the middle would cut the path short for the
                // sort.
                if (!names[k - 1])
                    ReportAssertion(u"vecTmp.back() != 0", kShellDisplaySource, line);
                runs.push_back(names[k - 1]);
            }
            runs.push_back(nullptr);
        }
        (asc ? CoSortPathsAsc : CoSortPathsDesc)(keys.data(), prior.data(), rows, n, runs.data());
        break;
    }
    case COLUMN_FILE_NAME:
    case COLUMN_FILE_NAME_EXT:
    case COLUMN_NAME:
    {
        std::vector<const WChar*> keys(n);
        // The keys point at the structure's own names, and the three name columns share them: the
        // extension takes part even where it is not shown.
        for (size_t i = 0; i < n; ++i)
            keys[i] = results->GetResourceName(rows[i]);
        sortTexts(keys);
        break;
    }
    case COLUMN_EXT:
    {
        // Sized once and not resized afterwards, so the c_str pointers in keys stay valid.
        std::vector<WString> extensions(n);
        std::vector<const WChar*> keys(n);
        for (size_t i = 0; i < n; ++i)
        {
            const WChar* name = results->GetResourceName(rows[i]);
            const WString text = name ? WString(name) : WString();
            const size_t dot = text.rfind(u'.');
            // A name without a dot keeps an empty extension, and so does one that ends in its dot.
            if (dot != WString::npos)
                extensions[i] = text.substr(dot + 1);
            keys[i] = extensions[i].c_str();
        }
        sortTexts(keys);
        break;
    }
    case COLUMN_DATE_MODIFIED:
        // The one date column sorted without the tie-break.
        sortNumbers64([&](uint32_t p) { return FileTimeToU64(results->GetLastWriteTime(p)); },
                      false);
        break;
    case COLUMN_DATE_CREATED:
        sortNumbers64([&](uint32_t p) { return FileTimeToU64(results->GetCreationTime(p)); }, true);
        break;
    case COLUMN_DATE_ACCESSED:
        sortNumbers64([&](uint32_t p) { return FileTimeToU64(results->GetLastAccessTime(p)); },
                      true);
        break;
    case COLUMN_RELEVANCY:
        sortNumbers32([&](uint32_t p) { return results->GetK(p); });
        break;
    case COLUMN_SIZE:
    case COLUMN_SIZE_IN_BYTES:
        // Compares the stored sizes and does not ask the disk, so a result without a stored size
        // has the largest key and comes last in ascending order.
        sortNumbers64([&](uint32_t p) { return results->GetSize(p); }, true);
        break;
    case COLUMN_MD5SUM:
    {
        std::vector<DigestKey> keys(n);
        uint8_t digest[16];
        for (size_t i = 0; i < n; ++i)
        {
            results->GetMD5(digest, rows[i]);
            // The 16 digest bytes become four 32-bit words, bytes 0 to 3 in w[0] and bytes 12 to
            // 15 in w[3].
            for (int w = 0; w < 4; ++w)
                keys[i].w[w] = LoadLE32(digest + 4 * w);
        }
        (asc ? CoSortDigestsAsc : CoSortDigestsDesc)(keys.data(), prior.data(), rows, n);
        break;
    }
    case COLUMN_CRC32:
        sortNumbers32([&](uint32_t p) { return results->GetCRC32(p); });
        break;
    case COLUMN_INDEX_NAME:
    case COLUMN_TYPE:
    {
        // Must live until sortTexts is done, as the keys point into it. Many rows share few texts
        // here, so each is stored once.
        InternedTexts interned;
        std::vector<const WChar*> keys(n);
        WString text;
        for (size_t i = 0; i < n; ++i)
        {
            // The index name is compared in full, not as the title the cell shows. TypeCell is
            // called with false so that a sort over many rows does not read the disk for each.
            if (column == COLUMN_INDEX_NAME)
                results->GetIndexName(text, rows[i]);
            else
                text = TypeCell(rows[i], false);
            keys[i] = interned.Intern(text);
        }
        sortTexts(keys);
        break;
    }
    case COLUMN_ATTRIBUTES:
        sortNumbers32([&](uint32_t p) { return results->GetAttributes(p); });
        break;
    case COLUMN_GROUP:
        // Results in no group have the key 0 and so come first in ascending order.
        sortNumbers32([&](uint32_t p) { return results->GetDuplicateGroup(p); });
        break;
    default:
        break; // Class and unknown columns keep the rows as they are
    }
}
