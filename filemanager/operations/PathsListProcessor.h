// Turns what a file operation is given (a panel's selected rows, or plain
// paths dropped or pasted) into path lists by kind, removes a move's
// selected folders once their contents went, and makes the short path
// captions of the progress windows.
//
// A selection is resolved into SelectionItems on the user-interface thread,
// at the moment the user gives the command: the job then works on those
// paths, never on rows, so a panel sorted or refreshed while the job runs
// cannot change what it copies or deletes.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "jobs/core/SearcherMain.h"

#include <vector>

class CDataDisplay4Shell;
class IStopEnum;

// One chosen row: its path as the model gives it and its attributes. The
// parent row stands for the panel's current location (attributes of that
// location, from the disk).
struct SelectionItem
{
    WString path;
    DWORD attributes = 0;
    bool parentRow = false;
};
using SelectionItems = std::vector<SelectionItem>;

// The panel's current location: the model's listed folder without trailing
// separators ("/" stays); empty without a result.
WString GetModelLocation(CDataDisplay4Shell& model);

// The attributes of the item at a shown row: the model's, or the disk's when
// the listing holds none (made without times and sizes); for the parent row
// those of the location.
DWORD GetRowAttributes(CDataDisplay4Shell& model, uint32_t row);

// The rows of the blocks, last block first and rows ascending within a
// block. Rows beyond the model's row count are left out.
SelectionItems ResolveSelection(const SelectedBlocks& blocks, CDataDisplay4Shell& model);

// Sorts resolved rows by kind. Addresses have '\' turned into '/'; a folder
// gets a trailing '/' and goes into `byRoot` under its drive (addresses:
// scheme and host); a stream item ("file/stream" in the model) goes to
// streams as "file:stream"; the parent row goes to folders unchanged (or to
// files when the location is not a folder). The lists are appended to.
void CollectSelectionPaths(const SelectionItems& items, std::vector<WString>& folders,
                           std::vector<WString>& files, std::vector<WString>& streams,
                           std::vector<WString>& network, std::vector<WString>& ftpFiles,
                           FoldersByRoot& byRoot);

// Plain local paths by kind (from the disk); addresses are reported and
// skipped.
void SplitPathsByKind(const std::vector<WString>& paths, std::vector<WString>& folders,
                      std::vector<WString>& files, std::vector<WString>& streams,
                      FoldersByRoot& byRoot);

// The last step of a move: each selected folder's empty subfolders, then the
// folder itself when it is empty. A folder a move left holding files (skipped,
// filtered out, or after a stop) stays without a question; other failures
// ask Abort/Retry/Ignore, and Abort ends the walk. False when stopped.
bool DeleteSelectedFolders(const SelectionItems& items, HWND parent, IStopEnum* stop);

// Captions: the name (cut to 27 characters and "..." past 30) and either
// " (" + path + ")" for paths of at most 30 characters or " ..." + the
// path's last 27 characters. Lengths count UTF-16 units; a cut never splits
// a surrogate pair (it moves one unit further out).
WString MakePathCaption(const WString& path);
WString MakeFolderCaption(const WString& path);
