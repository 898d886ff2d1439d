// The rows the change-attributes dialog works on and what its OK writes,
// without a window: the nine attribute boxes combined over the rows into
// set, clear or mixed, the value each item gets, and the writing of the
// attributes and times to disk and back into the panel's rows.
//
// On Linux only read-only (the write bits) and the modified and accessed
// times can be set; the other boxes show the rows' state. Stream rows,
// items inside archives and ftp:// and smb:// rows are left out.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"

#include <cstdint>
#include <vector>

class CDataDisplay4Shell;

// Read only, archive, hidden, system, compressed, encrypted, not indexed,
// sparse, temporary.
constexpr DWORD kChangeAttributesMask = 0x6B27;

struct AttributeRow
{
    uint32_t row = 0;
    WString path;
    // The parent row: the panel's current folder, read from the disk.
    bool parentRow = false;
    DWORD attributes = 0;
    uint64_t lastWrite = 0;
    uint64_t creation = 0;
    uint64_t lastAccess = 0;
};

// The rows of the blocks that can be changed, in block order.
std::vector<AttributeRow> CollectAttributeRows(const SelectedBlocks& blocks,
                                               CDataDisplay4Shell& model);

// The boxes over the rows: a bit in `set` is set on the first row; a later
// row that differs moves it to `mixed`.
struct AttributeBoxes
{
    DWORD set = 0;
    DWORD mixed = 0;
    // The first non-zero time of each kind among the rows.
    uint64_t lastWrite = 0;
    uint64_t creation = 0;
    uint64_t lastAccess = 0;
};
AttributeBoxes CombineAttributeRows(const std::vector<AttributeRow>& rows);

// Include subdirectories is offered for exactly one folder row.
bool CanIncludeSubfolders(const std::vector<AttributeRow>& rows);

// The value an item gets: the ticked boxes, and for a box still mixed the
// item's own bit (a box left alone must not change what differs).
DWORD MakeAttributeValue(DWORD itemAttributes, DWORD ticked, DWORD mixed);

struct AttributeChange
{
    DWORD ticked = 0;
    DWORD mixed = 0;
    // Zero: the time stays.
    uint64_t lastWrite = 0;
    uint64_t lastAccess = 0;
    bool includeSubfolders = false;
};
// Writes the change to every row (Abort leaves the rest untouched) and
// gives each written row what the disk then says. False when stopped.
bool ApplyAttributeChange(const std::vector<AttributeRow>& rows, const AttributeChange& change,
                          CDataDisplay4Shell& model, HWND parent);
