/*
 * Turns the selected panel rows into plain records, condenses those records into the state of the
 * dialog's boxes, and writes the answer back to disk. Collecting comes first, because the other
 * steps work only on its records: combining gives the set and mixed bits, and applying merges
 * these with each item's own attributes. After each write the item is read again, so the panel
 * shows what the disk accepted rather than what was asked for. Records carry row numbers and not
 * model positions, so the panel's order must not change between collecting and applying.
 */
#include "filemanager/operations/ChangeAttributes.h"

#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/model/DataDisplay4Shell.h"

namespace
{
bool IsChangeable(const WString& path, DWORD attributes)
{
    return !path.empty() && !(attributes & FILE_ATTRIBUTE_STREAM_ITEM) && !IsUrlPath(path) &&
           !IsSmbPath(path) && !IsPathInsideFile(path);
}

// The row as the disk has it now; false when it cannot be read.
bool ReadFromDisk(AttributeRow& row)
{
    // The result goes into a local first, so a failed read leaves the row's earlier values intact.
    WIN32_FIND_DATAW data{};
    if (!GetFindData(row.path, data))
        return false;
    row.attributes = data.dwFileAttributes;
    row.lastWrite = FileTimeToU64(data.ftLastWriteTime);
    row.creation = FileTimeToU64(data.ftCreationTime);
    row.lastAccess = FileTimeToU64(data.ftLastAccessTime);
    return true;
}

void StoreRow(const AttributeRow& row, CDataDisplay4Shell& model)
{
    if (row.parentRow)
        return; // the parent row shows no attributes of its own
    const uint32_t position = model.GetItemIndex(row.row);
    model.SetItemAttributes(position, row.attributes);
    model.SetItemLastWriteTime(position, row.lastWrite);
    model.SetItemCreationTime(position, row.creation);
    model.SetItemLastAccessTime(position, row.lastAccess);
}
} // namespace

// A block's end is exclusive, and rows past the current count are dropped, so a block that
// outlived some rows does no harm. Ordinary rows take their values from the model without a disk
// read.
std::vector<AttributeRow> CollectAttributeRows(const SelectedBlocks& blocks,
                                               CDataDisplay4Shell& model)
{
    std::vector<AttributeRow> rows;
    const uint32_t count = model.GetItemCount();
    for (const SelectedBlock& block : blocks)
        for (uint32_t r = block.nIndexBegin; r < block.nIndexEnd && r < count; ++r)
        {
            AttributeRow row;
            row.row = r;
            row.parentRow = r == 0 && model.m_nHeadRows > 0;
            if (row.parentRow)
            {
                // The attributes are not known yet, so the check gets 0 and judges the path alone;
                // the disk read then fills them in.
                row.path = GetModelLocation(model);
                if (!IsChangeable(row.path, 0) || !ReadFromDisk(row))
                    continue;
            }
            else
            {
                const uint32_t position = model.GetItemIndex(r);
                row.path = model.GetItemPath(position);
                row.attributes = model.GetItemAttributes(position);
                if (!IsChangeable(row.path, row.attributes))
                    continue;
                row.lastWrite = model.GetItemLastWriteTime(position);
                row.creation = model.GetItemCreationTime(position);
                row.lastAccess = model.GetItemLastAccessTime(position);
            }
            rows.push_back(std::move(row));
        }
    return rows;
}

AttributeBoxes CombineAttributeRows(const std::vector<AttributeRow>& rows)
{
    AttributeBoxes boxes;
    bool first = true;
    for (const AttributeRow& row : rows)
    {
        const DWORD bits = row.attributes & kChangeAttributesMask;
        if (first)
            boxes.set = bits;
        else
            boxes.mixed |= (boxes.set ^ bits) & ~boxes.mixed;
        // While looping, boxes.set stays the first row's bits, the reference for every later row.
        // Rows 0x21, 0x20 and 0x01 make 0x01 mixed, then 0x20 too; clearing mixed bits after the
        // loop leaves set 0 and mixed 0x21.
        first = false;
        if (!boxes.lastWrite)
            boxes.lastWrite = row.lastWrite;
        if (!boxes.creation)
            boxes.creation = row.creation;
        if (!boxes.lastAccess)
            boxes.lastAccess = row.lastAccess;
    }
    boxes.set &= ~boxes.mixed;
    return boxes;
}

bool CanIncludeSubfolders(const std::vector<AttributeRow>& rows)
{
    return rows.size() == 1 && (rows.front().attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(rows.front().attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// With item 0x21, ticked 0x02 and mixed 0x01 the result is 0x03: 0x02 is ticked, 0x01 is kept from
// the item, and 0x20 is cleared as neither ticked nor mixed.
DWORD MakeAttributeValue(DWORD itemAttributes, DWORD ticked, DWORD mixed)
{
    return ((ticked & ~mixed) | (itemAttributes & mixed)) & kChangeAttributesMask;
}

bool ApplyAttributeChange(const std::vector<AttributeRow>& rows, const AttributeChange& change,
                          CDataDisplay4Shell& model, HWND parent)
{
    const FILETIME lastWrite = U64ToFileTime(change.lastWrite);
    const FILETIME lastAccess = U64ToFileTime(change.lastAccess);
    const FILETIME unchanged{};
    if (change.includeSubfolders)
    {
        VARKEL_ASSERT(rows.size() == 1);
        // Nothing is written for a selection that does not qualify, yet the answer is true, since
        // false means stopped or failed.
        if (!CanIncludeSubfolders(rows))
            return true;
        AttributeRow row = rows.front();
        const bool ok = SetAttributesAndTimes(
            row.path, MakeAttributeValue(row.attributes, change.ticked, change.mixed), lastWrite,
            unchanged, lastAccess, parent);
        if (ReadFromDisk(row))
            StoreRow(row, model);
        return ok;
    }
    for (AttributeRow row : rows)
    {
        int state = kOperationGoOn;
        SetItemAttributesAndTimes(row.path, row.attributes,
                                  MakeAttributeValue(row.attributes, change.ticked, change.mixed),
                                  kChangeAttributesMask, lastWrite, unchanged, lastAccess, state,
                                  true, parent);
        // Read back before the stop is acted on, so the row where the user aborted also shows its
        // real state.
        if (ReadFromDisk(row))
            StoreRow(row, model);
        if (state == kOperationStopped)
            return false;
    }
    return true;
}
