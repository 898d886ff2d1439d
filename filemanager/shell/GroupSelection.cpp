/*
 * Searches a file model for rows by mask, filter, streams or name and answers row numbers,
 * changing no selection itself. A shown row is not an item position: each lookup goes through
 * GetItemIndex before the model is asked about the item. The mask and filter searches share
 * NameText, so both judge the same name text.
 */
#include "filemanager/shell/GroupSelection.h"

#include "base/FileQueries.h"

#include <algorithm>

namespace
{
WString NameText(CDataDisplay4Shell& model, uint32_t row)
{
    return model.GetCellText(model.GetItemIndex(row), CDataDisplay4Shell::COLUMN_NAME);
}

// The item count is checked before the index is looked up, so an empty model answers false.
bool IsParentRow(CDataDisplay4Shell& model, uint32_t row)
{
    return row == 0 && model.GetItemCount() > 0 &&
           model.GetItemName(model.GetItemIndex(0)) == u"..";
}

// The mask is prepared once here, and the filter then serves a whole walk over the rows.
CFileFilterInfo MaskFilter(const WString& mask)
{
    CFileFilterInfo filter;
    filter.m_strMask = mask;
    filter.PrepareMask();
    return filter;
}
} // namespace

std::vector<uint32_t> FindRowsByMask(CDataDisplay4Shell& model, const WString& mask)
{
    const CFileFilterInfo filter = MaskFilter(mask);
    std::vector<uint32_t> rows;
    const uint32_t count = model.GetItemCount();
    for (uint32_t row = 1; row < count; ++row)
        if (filter.MatchName(NameText(model, row)))
            rows.push_back(row);
    return rows;
}

std::vector<uint32_t> MatchRowsByMask(CDataDisplay4Shell& model, const std::vector<uint32_t>& rows,
                                      const WString& mask)
{
    const CFileFilterInfo filter = MaskFilter(mask);
    const uint32_t count = model.GetItemCount();
    std::vector<uint32_t> matching;
    // Row numbers past the end of the model are dropped; the others keep the order they were given
    // in.
    for (const uint32_t row : rows)
        if (row < count && filter.MatchName(NameText(model, row)))
            matching.push_back(row);
    return matching;
}

WIN32_FIND_DATAW RowFindData(CDataDisplay4Shell& model, uint32_t row)
{
    const uint32_t position = model.GetItemIndex(row);
    WIN32_FIND_DATAW data;
    data.dwFileAttributes = model.GetItemAttributes(position);
    data.ftCreationTime = U64ToFileTime(model.GetItemCreationTime(position));
    data.ftLastAccessTime = U64ToFileTime(model.GetItemLastAccessTime(position));
    data.ftLastWriteTime = U64ToFileTime(model.GetItemLastWriteTime(position));
    const uint64_t size = model.GetItemSize(position);
    // A size of 5 GiB (0x140000000) becomes high 1 and low 0x40000000.
    data.nFileSizeHigh = DWORD(size >> 32);
    data.nFileSizeLow = DWORD(size);
    const WString name = NameText(model, row);
    // One character of the buffer is kept back for the closing zero.
    const size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
    std::copy_n(name.data(), n, data.cFileName);
    data.cFileName[n] = 0;
    return data;
}

std::vector<uint32_t> FindRowsByFilter(CDataDisplay4Shell& model, const CFileFilterInfo& filter)
{
    std::vector<uint32_t> rows;
    const uint32_t count = model.GetItemCount();
    for (uint32_t row = 1; row < count; ++row)
        if (filter.Match(RowFindData(model, row)))
            rows.push_back(row);
    return rows;
}

std::vector<uint32_t> FindRowsWithStreams(CDataDisplay4Shell& model)
{
    std::vector<uint32_t> rows;
    const uint32_t count = model.GetItemCount();
    const uint32_t first = IsParentRow(model, 0) ? 1 : 0;
    // With 20001 rows and a parent entry, first is 1 and end 10001, so rows 1 to 10000 are tested.
    // With the parent entry alone, end equals first and nothing is. The inner min keeps the
    // unsigned subtraction from wrapping.
    const uint32_t end = first + std::min(kMaxStreamRowsTested, count - std::min(count, first));
    for (uint32_t row = first; row < end; ++row)
        if (HasAlternateStreams(model.GetItemPath(model.GetItemIndex(row))))
            rows.push_back(row);
    return rows;
}

std::optional<uint32_t> FindRowByName(CDataDisplay4Shell& model, const WString& name)
{
    const uint32_t count = model.GetItemCount();
    // Starts at row 0, unlike the mask and filter searches, so the parent entry can be found by
    // its name text too.
    for (uint32_t row = 0; row < count; ++row)
        if (NameText(model, row) == name)
            return row;
    return std::nullopt;
}
