// What the panel's open, view, edit and external-program commands decide,
// without a window: how a selection splits into folders and files, which
// paths a program gets, what F3 and F4 do with a selection, how the console
// is started for an item, when an ".eml" item can open in the e-mail window
// and the external command an item is added as.
//
// Programs always get each path as one argument of their own: a blank, a
// quote or "$(...)" in a name stays part of that name, and no shell ever
// sees it.
#pragma once

#include "app/core/ExternalCommand.h"
#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDataDisplay4Shell;

// A selected path with the shown row it came from.
struct SelectedPathRow
{
    WString path;
    int32_t row = -1;

    bool operator==(const SelectedPathRow&) const = default;
};

// The path of a shown row as the commands use it: the current location for
// the parent row, "file:stream" for a stream item, the model's path
// otherwise; empty for a row past the list or without a result.
WString GetRowCommandPath(CDataDisplay4Shell& model, int32_t row);

// Splits the rows of the blocks (last block first, rows ascending within a
// block) into folders and files, each with its row. The parent row stands
// for the current location (a folder, or a file when it is not one); a
// stream item is a file. Nothing without a result.
void SplitSelectionWithRows(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                            std::vector<SelectedPathRow>& folders,
                            std::vector<SelectedPathRow>& files);

// The same without rows, except that a selection whose first block starts
// at the parent row is the current location alone.
void SplitSelection(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                    std::vector<WString>& folders, std::vector<WString>& files);

// The first `count` non-empty paths of the blocks in row order (the parent
// row gives the current location, stream items "file:stream").
std::vector<WString> GetSelectedPathsArgs(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                                          size_t count);

// The paths in double quotes, joined by single blanks: the file text an
// external command's macros are filled from.
WString JoinQuotedPaths(const std::vector<WString>& paths);

// The program a setting names, as it will be started: a name without '/' is
// looked up in $PATH, a path must be absolute; either way it must be an
// executable regular file. Empty when it is not one (a folder, a FIFO, a
// file without the execute bit, a missing file, an empty setting).
WString ResolveProgramSetting(const WString& setting);

// F3 and F4.
enum class ViewEditAction
{
    None,
    // The built-in viewer or editor on `path`.
    Viewer,
    Editor,
    // One folder-size job for `folders`.
    FolderSizes,
    // `program` once for each of `files`.
    StartPrograms,
    // The change-attributes command on the selection.
    Attributes,
    // The table window on each of `files` (F3 on CSV and tab-separated
    // files).
    Tables,
};

struct ViewEditDecision
{
    ViewEditAction action = ViewEditAction::None;
    WString path;
    std::vector<SelectedPathRow> folders;
    WString program;
    std::vector<WString> files;
};

// At most this many files go to the editor program at once.
constexpr size_t kMaxProgramStarts = 10;

struct ViewEditInput
{
    bool edit = false;
    std::vector<SelectedPathRow> folders;
    std::vector<SelectedPathRow> files;
    // The current location and whether it is its drive's mount point.
    WString location;
    bool locationIsDriveRoot = false;
    // The editor program as ResolveProgramSetting answers it.
    WString program;
    // The focused item's command path (the viewer and editor fall back to
    // it).
    WString focusedPath;
};

// F3 on files that are all tables (IsTableFileName) opens them in the table
// window, ahead of the editor program.
ViewEditDecision DecideViewEdit(const ViewEditInput& input);

// Whether the name ends ".csv" or ".tsv", in any letter case.
bool IsTableFileName(const WString& path);

// The Console command for an item: the folder the console starts in and
// what starts there.
struct ConsoleStart
{
    WString program;
    std::vector<WString> args;
    WString folder;
    // Non-empty when nothing can start: the log line that says why.
    WString problem;
};

struct ConsoleInput
{
    WString path;
    bool pathIsFolder = false;
    // The item is a program (PathIsExe).
    bool pathIsProgram = false;
    // CONSOLE_PROGRAM_PATH, resolved, and whether it is a login shell.
    WString console;
    bool consoleIsShell = false;
    // The terminal program; empty when none is installed.
    WString terminal;
};

// The folder is the item's own when it is a folder, else its parent. A
// program item runs in the terminal ("-e PROGRAM", the terminal closes with
// it); a shell, which has no window of its own once detached, runs in the
// terminal ("-e SHELL"); any other console program starts as it is.
ConsoleStart PlanConsoleStart(const ConsoleInput& input);

// Whether the e-mail window can open the item: not the parent row, not a
// folder, and a name ending in ".eml" in any letter case.
bool IsEmailOpenable(const WString& path, bool parentRow, bool folder);

// The external command an item becomes: its title, the item as command, no
// arguments, the item itself (a folder) or its parent as start folder, and
// no shell switches.
ExternalCommand MakeExternalCommandForItem(const WString& path, bool folder);
