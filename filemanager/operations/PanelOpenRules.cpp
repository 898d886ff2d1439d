/*
 * Reads selected rows of the list model into paths and decides, from plain values, what the open,
 * view, edit and console commands should start. Rows pass through ReadRow, which gives the parent
 * row, streams and ordinary items one form. The caller splits the selection and resolves the
 * program setting first, then hands both to DecideViewEdit. The deciding functions touch neither
 * model nor disk and only return a description of the action, so starting it is left to the
 * caller.
 */
#include "filemanager/operations/PanelOpenRules.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/DetachedProcess.h"
#include "platform/Utf8.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A row's command path and whether it is a folder.
struct RowItem
{
    WString path;
    bool folder = false;
};

// The row must be below the model's item count, which the callers check first. The location is
// passed in so that a loop over many rows works it out once.
RowItem ReadRow(CDataDisplay4Shell& model, uint32_t row, const WString& location)
{
    RowItem item;
    const DWORD attributes = GetRowAttributes(model, row);
    if (model.IsParentRow(row))
    {
        // An empty location gives an empty path here, and the callers drop such a row.
        item.path = location;
        item.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return item;
    }
    item.path = model.GetItemPath(model.GetItemIndex(row));
    if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        // Listed as "file/stream"; opened as "file:stream".
        const size_t slash = item.path.rfind(u'/');
        // Only the last slash changes: "/a/b.txt/note" becomes "/a/b.txt:note". A slash at
        // position 0 is left alone, as no file name would stand before the colon.
        if (slash != WString::npos && slash > 0)
            item.path[slash] = u':';
        // Leaves before the folder test, so a stream counts as a file even if its directory bit is
        // set.
        return item;
    }
    item.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return item;
}

// The tail must be given in lower case, because only the letters of the text are folded, and only
// A to Z.
bool EndsWithNoCase(const WString& text, const WString& tail)
{
    // Without this test the index below would wrap around for a text shorter than the tail.
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
    {
        WChar c = text[text.size() - tail.size() + i];
        if (c >= u'A' && c <= u'Z')
            c = WChar(c - u'A' + u'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to an executable regular file passes. The S_ISREG
    // test is needed because folders usually have the execute bit too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}
} // namespace

WString GetRowCommandPath(CDataDisplay4Shell& model, int32_t row)
{
    if (!model.GetResultStructure() || row < 0 || uint32_t(row) >= model.GetItemCount())
        return WString();
    return ReadRow(model, uint32_t(row), GetModelLocation(model)).path;
}

void SplitSelectionWithRows(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                            std::vector<SelectedPathRow>& folders,
                            std::vector<SelectedPathRow>& files)
{
    if (!model.GetResultStructure())
        return;
    const uint32_t count = model.GetItemCount();
    const WString location = GetModelLocation(model);
    // The end index is exclusive. Blocks 1-3 and 5-7 give the rows 5, 6, 1, 2.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        for (uint32_t row = block->nIndexBegin; row < block->nIndexEnd && row < count; ++row)
        {
            RowItem item = ReadRow(model, row, location);
            if (item.path.empty())
                continue;
            (item.folder ? folders : files).push_back({std::move(item.path), int32_t(row)});
        }
}

void SplitSelection(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                    std::vector<WString>& folders, std::vector<WString>& files)
{
    if (!model.GetResultStructure() || blocks.empty())
        return;
    // Only the first block is looked at. With a parent row, selecting rows 0 to 4 gives one path,
    // the location, and the other rows are ignored.
    if (blocks.front().nIndexBegin == 0 && model.m_nHeadRows > 0 && model.GetItemCount() > 0)
    {
        RowItem item = ReadRow(model, 0, GetModelLocation(model));
        if (!item.path.empty())
            (item.folder ? folders : files).push_back(std::move(item.path));
        return;
    }
    std::vector<SelectedPathRow> folderRows, fileRows;
    SplitSelectionWithRows(blocks, model, folderRows, fileRows);
    for (SelectedPathRow& entry : folderRows)
        folders.push_back(std::move(entry.path));
    for (SelectedPathRow& entry : fileRows)
        files.push_back(std::move(entry.path));
}

std::vector<WString> GetSelectedPathsArgs(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                                          size_t count)
{
    std::vector<WString> paths;
    if (!model.GetResultStructure())
        return paths;
    const uint32_t rows = model.GetItemCount();
    const WString location = GetModelLocation(model);
    for (const SelectedBlock& block : blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && row < rows; ++row)
        {
            // Tested before the row is read, so a count of 0 gives an empty list. Unlike the
            // splitting functions, this one takes the blocks first to last.
            if (paths.size() >= count)
                return paths;
            WString path = ReadRow(model, row, location).path;
            if (!path.empty())
                paths.push_back(std::move(path));
        }
    return paths;
}

WString JoinQuotedPaths(const std::vector<WString>& paths)
{
    WString text;
    for (const WString& path : paths)
    {
        if (!text.empty())
            text += u' ';
        text += u'"' + path + u'"';
    }
    return text;
}

WString ResolveProgramSetting(const WString& setting)
{
    if (setting.empty())
        return WString();
    const std::string native = NativePath(setting);
    // A bare name such as "vim" goes to the $PATH lookup, while "bin/vim" holds a slash and is
    // refused below as a relative path.
    if (native.find('/') == std::string::npos)
        return Utf8ToWide(ResolveProgram(native));
    if (native.front() != '/' || !IsExecutableFile(native))
        return WString();
    return setting;
}

ViewEditDecision DecideViewEdit(const ViewEditInput& input)
{
    ViewEditDecision decision;
    const auto openBuiltIn = [&](const WString& path)
    {
        decision.action = input.edit ? ViewEditAction::Editor : ViewEditAction::Viewer;
        decision.path = path;
    };
    // The folder list has the last block first, so row 0 leads it only when no later block added a
    // folder.
    const bool driveRootRow = !input.folders.empty() && input.folders.front().row == 0 &&
                              input.locationIsDriveRoot;
    if (!input.edit && driveRootRow)
    {
        openBuiltIn(input.location);
        return decision;
    }
    // A single folder in the selection decides the action, and files selected with it are not
    // looked at. F3 measures the folders, F4 changes attributes except on a lone drive root row.
    if (!input.folders.empty())
    {
        if (!input.edit)
        {
            decision.action = ViewEditAction::FolderSizes;
            decision.folders = input.folders;
        }
        else if (input.folders.size() == 1 && driveRootRow)
            openBuiltIn(input.location);
        else
            decision.action = ViewEditAction::Attributes;
        return decision;
    }
    if (input.files.empty())
        return decision;
    // The file list is known to hold something here. On an empty one all_of would be true and
    // choose the table window.
    if (!input.edit && std::all_of(input.files.begin(), input.files.end(),
                                   [](const SelectedPathRow& file)
                                   { return IsTableFileName(file.path); }))
    {
        decision.action = ViewEditAction::Tables;
        // Of 14 tables the first ten in list order are opened, the same limit as for program
        // starts.
        for (size_t i = 0; i < input.files.size() && i < kMaxProgramStarts; ++i)
            decision.files.push_back(input.files[i].path);
        return decision;
    }
    // Without a program the built-in window takes the focused item, not the list of selected
    // files, so several selected files still open one window.
    if (input.program.empty())
    {
        openBuiltIn(input.focusedPath);
        return decision;
    }
    decision.action = ViewEditAction::StartPrograms;
    decision.program = input.program;
    for (size_t i = 0; i < input.files.size() && i < kMaxProgramStarts; ++i)
        decision.files.push_back(input.files[i].path);
    return decision;
}

bool IsTableFileName(const WString& path)
{
    const size_t dot = path.rfind(u'.');
    // The dot and three letters make 4: "a.csv" has size 5 and its dot at 1. The slash test
    // rejects a dot that belongs to a folder name.
    if (dot == WString::npos || path.size() - dot != 4 || path.find(u'/', dot) != WString::npos)
        return false;
    WString extension = path.substr(dot + 1);
    for (WChar& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = WChar(c + 32);
    return extension == u"csv" || extension == u"tsv";
}

ConsoleStart PlanConsoleStart(const ConsoleInput& input)
{
    ConsoleStart start;
    // Set before anything can fail, so the folder is filled in even when a problem is reported.
    start.folder = input.pathIsFolder ? input.path : GetPathFolder(input.path);
    // Fills in either the program with its arguments or the problem, never both. The program is an
    // argument of its own, so blanks in its path need no quoting.
    const auto inTerminal = [&](const WString& program)
    {
        if (input.terminal.empty())
        {
            start.problem = u"Console: no terminal (x-terminal-emulator) to run " + program;
            return;
        }
        start.program = input.terminal;
        start.args = {u"-e", program};
    };
    // A program item is tested first, so it runs in the terminal even when no console program is
    // set.
    if (input.pathIsProgram && !input.pathIsFolder)
        inTerminal(input.path);
    else if (input.console.empty())
        start.problem = u"Console: no console program is set";
    else if (input.consoleIsShell)
        inTerminal(input.console);
    else
        start.program = input.console;
    return start;
}

bool IsEmailOpenable(const WString& path, bool parentRow, bool folder)
{
    // A file named just ".eml" passes, since four characters are enough.
    return !parentRow && !folder && path.size() >= 4 && EndsWithNoCase(path, u".eml");
}

ExternalCommand MakeExternalCommandForItem(const WString& path, bool folder)
{
    ExternalCommand command;
    command.m_strTitle = ExtractFileTitle(path);
    // The path is stored as it is, without quotes around it.
    command.m_strCommand = path;
    command.m_strStartFolder = folder ? path : GetPathFolder(path);
    command.m_bRunThroughShell = 0;
    command.m_bKeepShellWindow = 0;
    command.m_bCloseShellWindow = 0;
    return command;
}
