// The rules of the panels' copy, move and delete commands, without a
// window: which rows take part, the delete question, the typed destination
// (relative names, "..", onto itself), which moves are renames done at once
// and which go to a job, and the in-place move. The panel's handlers gather
// a PanelCommandContext and call RunDeleteCommand or RunCopyMoveCommand;
// questions go through FileOperationSeams.h, jobs start through the
// starters of CopyJob.h and DeleteJob.h.
//
// Everything runs on the user-interface thread.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/FileOperationSeams.h"

#include <cstdint>
#include <functional>

class CDataDisplay4Shell;
class CThreadsManager;

// Destinations as typed.
// Folds "." steps, empty steps and ".." steps of a path, splitting at '/'
// only. A ".." at the root ("/", or the host of an ftp:// or http://
// address) stays at the root and the rest is kept; in a relative path a
// leading ".." that has nothing to climb stays. An empty text stays empty.
void NormalizeTypedPath(WString& path);
// "/" and ftp://, http:// and smb:// addresses are absolute.
bool IsAbsoluteDestination(const WString& path);
// The "Cannot copy the file NAME onto itself." text.
WString MakeOntoItselfMessage(bool copy, DWORD kindAttributes, const WString& name);

struct ResolvedDestination
{
    WString path;
    bool relative = false;
};
// Trims the typed text (white space at both ends, trailing '/'), refuses it
// when it names the item itself (letter case counts) or a network share,
// joins a relative text to the source folder with one '/' and normalises.
// Empty on success, else the message to show.
WString ResolveDestination(const WString& typed, const WString& itemName,
                           const WString& sourceFolder, bool copy, DWORD kindAttributes,
                           ResolvedDestination& out);

// The rows a command works on: the focused row alone when asked or when
// nothing is selected, else the selection.
SelectedBlocks PickBlocks(const SelectedBlocks& selected, int32_t focused, bool focusedOnly);

// What a delete asks. False when nothing is to be deleted (only the parent
// row).
struct DeletePlan
{
    SelectedBlocks blocks;
    uint64_t rows = 0;
    WString header;
    WString body;
    WString name;
    // Header, separator, body, a line feed and the name.
    WString message;
    // A folder that holds anything (or whose content cannot be read) is
    // among the rows: the question's default answer is No.
    bool filledFolder = false;
};
bool PlanDelete(const SelectedBlocks& blocks, CDataDisplay4Shell& model, DeletePlan& plan);

// 0 several items; with a relative destination and exactly one row: 3 a
// stream, 2 a folder, 1 anything else.
int32_t GetSourceKind(bool relative, const SelectedBlocks& blocks, CDataDisplay4Shell& model);
// The copier's layout for a source kind (0, 1, 2, 1).
int32_t LayoutOfSourceKind(int32_t kind);
// Whether archives holding a start path are opened: not when the location
// holds ':' more than once.
bool GetOpenContainersFlag(const WString& location);

// Renames without replacing anything; answers 0 or the error number.
using RenameFunction = std::function<int(const WString& from, const WString& to)>;
int RenameNoReplace(const WString& from, const WString& to);

// F6: rows moved at once by a rename into the existing local folder, and
// the runs of rows left to the job (another file system, an existing name,
// streams, addresses, the parent row; every row when the destination is
// not an existing local folder or a file mask is set). A failed rename asks
// Abort/Retry/Ignore; Abort stops the walk.
struct MoveSplit
{
    SelectedBlocks jobBlocks;
    uint32_t renamed = 0;
    // Rows whose rename failed and was not retried (the box said why).
    uint32_t failed = 0;
    bool stopped = false;
};
MoveSplit SplitMoveRows(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                        const WString& destination, bool maskActive, HWND parent,
                        const RenameFunction& rename = RenameNoReplace);

// What a handler knows about its panel.
struct PanelCommandContext
{
    CDataDisplay4Shell* model = nullptr;
    SelectedBlocks selected;
    int32_t focused = -1;
    // The other panel's location; empty when it shows none.
    WString opposite;
    HWND parent = nullptr;
    // The window that owns the job (the other panel's view).
    HWND owner = nullptr;
    // Around the in-place rename (the panel's folder watcher).
    std::function<void()> suspendWatcher;
    std::function<void()> resumeWatcher;
    RenameFunction rename = RenameNoReplace;
    // The registry that runs the jobs; null for the process-wide one.
    CThreadsManager* jobs = nullptr;
    // How many times the panel's rows were listed anew so far (null: they
    // never are). When that changes while a question is open, the command
    // finds the rows it asked about again by what they held and leaves out
    // those that are gone.
    std::function<uint64_t()> listings;
};

struct PanelCommandResult
{
    static constexpr uint64_t kNoJob = ~uint64_t(0);
    uint64_t jobId = kNoJob;
    bool clearSelection = false;
    // The focused row was renamed to this path (in-place move).
    bool renamedFocused = false;
    WString newPath;
    // Items a rename in place left where they were because it failed.
    uint32_t failed = 0;
};

PanelCommandResult RunDeleteCommand(const PanelCommandContext& context, bool focusedOnly);
PanelCommandResult RunCopyMoveCommand(const PanelCommandContext& context, bool copy, bool inPlace);
