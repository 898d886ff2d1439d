/*
 * Carries out the panels' delete, copy, move and in-place rename in a fixed order: pick the rows,
 * ask, resolve the typed destination, then rename at once or start a job. RunDeleteCommand and
 * RunCopyMoveCommand drive this, and the functions before them each settle one rule and keep no
 * state. A question can let the panel list its folder anew, which makes row numbers stale. Both
 * commands therefore take the listing count and a CRowsMemo before asking, and go through
 * RowsAfterQuestion before they use the rows. A jobId left at kNoJob need not mean failure: the
 * command may have been cancelled or finished by renames alone.
 */
#include "filemanager/operations/PanelCommands.h"

#include "app/core/AppStringTable.h"
#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "filemanager/lists/RowsMemo.h"
#include "filemanager/operations/CopyDialogRules.h"
#include "filemanager/operations/CopyJob.h"
#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Compares position by position through ToLowerChar; the length test comes first so that text[i]
// stays in range.
bool StartsWithNoCase(const WString& text, WStringView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToLowerChar(text[i]) != ToLowerChar(prefix[i]))
            return false;
    return true;
}

// The length of an address's scheme and "//" ("ftp://" gives 6); 0 for
// anything else.
size_t SchemeLength(const WString& path)
{
    for (const WStringView scheme : {WStringView(u"ftp://"), WStringView(u"http://"),
                                     WStringView(u"smb://")})
        if (StartsWithNoCase(path, scheme))
            return scheme.size();
    return 0;
}

WString GetString(uint32_t id, const WChar* key)
{
    return CAppStringTable::GetInstance().GetString(id, key);
}

DWORD RowAttributes(CDataDisplay4Shell& model, uint32_t row)
{
    return GetRowAttributes(model, row);
}

// Whether a row is a folder with something in it. Addresses and folders
// that cannot be read count as filled: their content is not known.
bool IsFilledFolder(CDataDisplay4Shell& model, uint32_t row)
{
    const DWORD attributes = RowAttributes(model, row);
    // A folder behind a reparse point and a stream item count as not filled even with the
    // directory bit set, so they do not move the delete question's default to No.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_STREAM_ITEM)))
        return false;
    const WString path = model.GetItemPath(model.GetItemIndex(row));
    // The address tests stand first, so FolderIsEmpty is not asked about a server or a share.
    return IsUrlPath(path) || IsSmbPath(path) || !FolderIsEmpty(NativePath(path));
}

uint64_t Listings(const PanelCommandContext& context)
{
    // Without a counter this is a constant 0, so the counts before and after a question are equal
    // and the rows are used as asked.
    return context.listings ? context.listings() : 0;
}

// The rows a command asked about (remembered in the memo when the listing
// count was `before`), found again when the panel listed its folder anew
// while a question was open.
SelectedBlocks RowsAfterQuestion(const PanelCommandContext& context, const CRowsMemo& memo,
                                 const SelectedBlocks& asked, uint64_t before)
{
    // An equal count means the row numbers still hold. Otherwise the memo searches the model as it
    // is now, and the answer can be empty, which callers must check before they start anything.
    if (Listings(context) == before)
        return asked;
    SelectedBlocks blocks;
    int32_t focused = -1;
    memo.Find(*context.model, blocks, focused);
    return blocks;
}

WString JoinPath(const WString& folder, const WString& name)
{
    // No separator is added to an empty folder: "/" + name would turn a relative name into one at
    // the root.
    if (folder.empty())
        return name;
    WString joined = folder;
    if (joined.back() != u'/')
        joined += u'/';
    return joined + name;
}

// Asks about a failed rename; true for Retry. Abort sets `stopped`.
bool AskRenameFailure(int code, const WString& path, const WString& target, HWND parent,
                      bool& stopped)
{
    const int answer = AskApiErrorAction(u"MoveFile", code, path, parent,
                                         MB_ABORTRETRYIGNORE | MB_ICONERROR, target);
    // Abort and Ignore both answer false and differ only in `stopped`. Ignore leaves the flag as
    // it was, so the caller has to start it at false.
    if (answer == IDABORT)
        stopped = true;
    return answer == IDRETRY;
}

// A rename that is not possible in place but that a copy job can do.
bool GoesToJob(int code)
{
    // EXDEV means the target lies on another file system, where a rename cannot move data; the
    // other two mean the target name is taken. Any other code is put to the user through
    // AskRenameFailure.
    return code == EXDEV || code == EEXIST || code == ENOTEMPTY;
}
} // namespace

void NormalizeTypedPath(WString& path)
{
    if (path.empty())
        return;
    WString root;
    WString rest = path;
    if (const size_t scheme = SchemeLength(path); scheme > 0)
    {
        // The host is the root of an address.
        const size_t slash = path.find(u'/', scheme);
        root = path.substr(0, slash == WString::npos ? path.size() : slash);
        rest = slash == WString::npos ? WString() : path.substr(slash);
    }
    else if (path[0] == u'/')
        root = u"/";
    std::vector<WString> parts;
    size_t start = 0;
    // The last step ends at rest.size(), which puts `start` one past it and ends the loop. An
    // empty rest or a trailing '/' gives one more empty part, which is skipped.
    while (start <= rest.size())
    {
        size_t end = rest.find(u'/', start);
        if (end == WString::npos)
            end = rest.size();
        WString part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == u".")
            continue;
        if (part == u"..")
        {
            // A kept ".." must not be popped by the next one: in "../.." that would turn two
            // climbs into none.
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);
            // At the root a ".." stays there.
            continue;
        }
        parts.push_back(std::move(part));
    }
    WString result = root;
    for (const WString& part : parts)
    {
        if (!result.empty() && result.back() != u'/')
            result += u'/';
        result += part;
    }
    path = result;
}

bool IsAbsoluteDestination(const WString& path)
{
    return (!path.empty() && path[0] == u'/') || SchemeLength(path) > 0;
}

WString MakeOntoItselfMessage(bool copy, DWORD kindAttributes, const WString& name)
{
    WString text = copy ? u"Cannot copy the " : u"Cannot move the ";
    // The stream bit is tested before the folder bit, so an item that has both is called a stream.
    if (kindAttributes & FILE_ATTRIBUTE_STREAM_ITEM)
        text += u"stream ";
    else if (kindAttributes & FILE_ATTRIBUTE_DIRECTORY)
        text += u"folder ";
    else
        text += u"file ";
    return text + name + u" onto itself.";
}

WString ResolveDestination(const WString& typed, const WString& itemName,
                           const WString& sourceFolder, bool copy, DWORD kindAttributes,
                           ResolvedDestination& out)
{
    WString text = typed;
    Trim(text);
    // The root itself keeps its separator.
    while (text.size() > 1 && text.back() == u'/')
        text.pop_back();
    // When the caller has no item name, as for a copy to the other panel, this test catches just
    // an empty or blank answer. `out` is still untouched at this point.
    if (text == itemName)
        return MakeOntoItselfMessage(copy, kindAttributes, itemName);
    out.relative = !IsAbsoluteDestination(text);
    // A relative answer hangs off the source folder: "../x" typed for "/home/u" is joined to
    // "/home/u/../x" and then folded to "/home/x".
    out.path = out.relative ? JoinPath(sourceFolder, text) : text;
    NormalizeTypedPath(out.path);
    // Nothing is left when the source folder is empty and the text folds away, as "a/.." does.
    if (out.path.empty())
        return MakeOntoItselfMessage(copy, kindAttributes, itemName);
    return WString();
}

namespace
{
// What the rows copy, as the destination dialog names it: the parent row
// stands for the folder shown.
WString DescribeRows(CDataDisplay4Shell& model, const SelectedBlocks& blocks)
{
    size_t count = 0;
    WString name;
    for (const SelectedBlock& block : blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd; ++row)
        {
            // Rows at or past the item count are left out, so a block reaching beyond the list
            // reads no missing item. `name` ends as the last counted row's name, which for one row
            // is its own.
            if (row >= model.GetItemCount())
                break;
            ++count;
            name = model.IsParentRow(row)
                       ? ExtractFileName(GetModelLocation(model))
                       : ExtractFileName(model.GetItemPath(model.GetItemIndex(row)));
        }
    return DescribeCopiedItems(count, name);
}
} // namespace

SelectedBlocks PickBlocks(const SelectedBlocks& selected, int32_t focused, bool focusedOnly)
{
    if (!focusedOnly && !selected.empty())
        return selected;
    if (focused < 0)
        return {};
    // Blocks are half-open: row 4 alone is {4, 5}. With no selection and a negative focus the list
    // is empty, and PlanDelete then reports nothing to delete.
    return {SelectedBlock{uint32_t(focused), uint32_t(focused) + 1}};
}

bool PlanDelete(const SelectedBlocks& blocks, CDataDisplay4Shell& model, DeletePlan& plan)
{
    // Starts from an empty plan, so nothing from an earlier use remains. On a false return the
    // texts are not filled in.
    plan = DeletePlan();
    plan.blocks = blocks;
    // The parent row is never deleted; it can only be the first row of the
    // first block.
    if (!plan.blocks.empty() && plan.blocks[0].nIndexBegin == 0 && model.m_nHeadRows > 0)
    {
        // A block {0, 3} becomes {1, 3}. The parent row alone, {0, 1}, would become the empty {1,
        // 1} and is erased, so that later code reading blocks[0] finds a real row.
        plan.blocks[0].nIndexBegin = 1;
        if (plan.blocks[0].nIndexEnd <= 1)
            plan.blocks.erase(plan.blocks.begin());
    }
    for (const SelectedBlock& block : plan.blocks)
        plan.rows += block.nIndexEnd - block.nIndexBegin;
    if (plan.rows == 0)
        return false;
    // One filled folder is enough to change the default button, so no further folder is read once
    // it is found.
    for (const SelectedBlock& block : plan.blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && !plan.filledFolder; ++row)
            plan.filledFolder = IsFilledFolder(model, row);
    if (plan.rows == 1)
    {
        const uint32_t position = model.GetItemIndex(plan.blocks[0].nIndexBegin);
        const DWORD attributes = RowAttributes(model, plan.blocks[0].nIndexBegin);
        plan.name = ExtractFileName(model.GetItemPath(position));
        if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
        {
            plan.body = GetString(322, u"IDS_DELETE_STREAM");
            plan.header = GetString(1018, u"IDS_MESSAGEBOX_HEADER_DELETE_STREAM");
        }
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            plan.body = GetString(321, u"IDS_DELETE_FOLDER");
            plan.header = GetString(1017, u"IDS_MESSAGEBOX_HEADER_DELETE_FOLDER");
        }
        else
        {
            plan.body = GetString(319, u"IDS_DELETE_FILE");
            plan.header = GetString(1016, u"IDS_MESSAGEBOX_HEADER_DELETE_FILE");
        }
    }
    else
    {
        plan.body = GetString(320, u"IDS_DELETE_ITEMS");
        // The count takes the place of "###" in the text; `name` stays empty for several rows.
        ReplaceAll(plan.body, u"###", UInt64ToStr(plan.rows));
        plan.header = GetString(1019, u"IDS_MESSAGEBOX_HEADER_DELETE_ITEMS");
    }
    plan.message = plan.header + GetString(1015, u"IDS_MESSAGEBOX_HEADER_SEPARATOR") + plan.body +
                   u"\n" + plan.name;
    return true;
}

int32_t GetSourceKind(bool relative, const SelectedBlocks& blocks, CDataDisplay4Shell& model)
{
    // Several rows always mirror: a kind of one item would send them all
    // onto one name.
    if (!relative || blocks.size() != 1 || blocks[0].nIndexEnd - blocks[0].nIndexBegin != 1)
        return 0;
    const DWORD attributes = RowAttributes(model, blocks[0].nIndexBegin);
    // Streams are tested first, and a folder behind a reparse point gets 1 like a file, not 2.
    if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
        return 3;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 2;
    return 1;
}

int32_t LayoutOfSourceKind(int32_t kind)
{
    // A stream shares the layout of a single file, and a value outside 1..3 falls back to 0, the
    // layout for several items.
    switch (kind)
    {
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

bool GetOpenContainersFlag(const WString& location)
{
    return location.empty() || std::count(location.begin(), location.end(), u':') <= 1;
}

int RenameNoReplace(const WString& from, const WString& to)
{
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    // The kernel tests for an existing target and renames in one step. A separate test beforehand
    // would leave a gap in which another program could create the target and lose it to the
    // rename.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

MoveSplit SplitMoveRows(const SelectedBlocks& blocks, CDataDisplay4Shell& model,
                        const WString& destination, bool maskActive, HWND parent,
                        const RenameFunction& rename)
{
    MoveSplit split;
    // A share is another file system: its items come from the job.
    const bool renames = !maskActive && !IsUrlPath(destination) && !IsSmbPath(destination) &&
                         IsFolder(destination);
    if (!renames)
    {
        split.jobBlocks = blocks;
        return split;
    }
    // The rows' paths are read before the first rename: a failure asked
    // about lets the folder be listed anew, and the rows after it must still
    // name the items chosen.
    const uint32_t count = model.GetItemCount();
    std::vector<std::pair<WString, bool>> items; // path, whether a rename may move it
    for (const SelectedBlock& block : blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd; ++row)
        {
            if (row >= count || model.IsParentRow(row))
            {
                // The empty entry keeps `items` in step with the rows: the second pass advances
                // `item` once per row, so leaving one out would pair later rows with the wrong
                // paths.
                items.emplace_back(WString(), false);
                continue;
            }
            WString path = model.GetItemPath(model.GetItemIndex(row));
            const bool local = !IsUrlPath(path) && !IsSmbPath(path) &&
                               !(RowAttributes(model, row) & FILE_ATTRIBUTE_STREAM_ITEM);
            items.emplace_back(std::move(path), local);
        }
    // Runs on across blocks, advanced together with `row`, and must not restart for each block.
    size_t item = 0;
    for (const SelectedBlock& block : blocks)
    {
        if (split.stopped)
            break;
        // `open` and `runStart` describe the current run of neighbouring rows left to the job. A
        // row that does not go to the job closes it: in the block {2, 7} with only row 4 renamed,
        // the runs are {2, 4} and {5, 7}. Runs do not cross from one block into the next.
        bool open = false;
        uint32_t runStart = 0;
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && !split.stopped;
             ++row, ++item)
        {
            bool toJob = true;
            if (items[item].second)
            {
                const WString& path = items[item].first;
                {
                    const WString target = JoinPath(destination, ExtractFileName(path));
                    // Loops for Retry only: `continue` repeats this row's rename, and any other
                    // outcome reaches the break.
                    for (;;)
                    {
                        const int code = rename(path, target);
                        if (code == 0)
                        {
                            ++split.renamed;
                            toJob = false;
                        }
                        else if (!GoesToJob(code))
                        {
                            toJob = false;
                            if (AskRenameFailure(code, path, target, parent, split.stopped))
                                continue;
                            // Ignore and Abort both count here. The row stays where it is and is
                            // not handed to the job, since the user has already been told of the
                            // failure.
                            ++split.failed;
                        }
                        break;
                    }
                }
            }
            if (toJob)
            {
                if (!open)
                {
                    open = true;
                    runStart = row;
                }
                continue;
            }
            if (open)
            {
                split.jobBlocks.push_back({runStart, row});
                open = false;
            }
        }
        if (open)
            split.jobBlocks.push_back({runStart, split.stopped ? runStart : block.nIndexEnd});
        if (!split.jobBlocks.empty() && split.jobBlocks.back().nIndexBegin ==
                                            split.jobBlocks.back().nIndexEnd)
            split.jobBlocks.pop_back();
    }
    return split;
}

PanelCommandResult RunDeleteCommand(const PanelCommandContext& context, bool focusedOnly)
{
    PanelCommandResult result;
    if (!context.model)
        return result;
    DeletePlan plan;
    if (!PlanDelete(PickBlocks(context.selected, context.focused, focusedOnly), *context.model,
                    plan))
        return result;
    // Both are taken before the question opens. Taken afterwards they would describe the new
    // listing, while plan.blocks still held row numbers of the old one.
    const uint64_t listed = Listings(context);
    CRowsMemo memo;
    memo.Remember(*context.model, plan.blocks, -1);
    const unsigned type = MB_YESNO | MB_ICONWARNING | (plan.filledFolder ? MB_DEFBUTTON2 : 0);
    if (ShowOperationMessage(plan.message, u"Varkel", type) != IDYES)
        return result;
    const SelectedBlocks blocks = RowsAfterQuestion(context, memo, plan.blocks, listed);
    // Empty when none of the rows asked about is in the new listing.
    if (blocks.empty())
        return result;
    CThreadsManager& jobs = context.jobs ? *context.jobs : CThreadsManager::GetInstance();
    result.jobId = StartDelete(jobs, *context.model, blocks, context.parent);
    result.clearSelection = true;
    return result;
}

// Prepares the dialog's text and the source folder, asks, resolves the answer and then takes one
// of three ways. A copy goes to a job whole, a move to the other panel renames what it can and
// leaves the rest to a job, and an in-place move tries to rename the focused row alone.
PanelCommandResult RunCopyMoveCommand(const PanelCommandContext& context, bool copy, bool inPlace)
{
    PanelCommandResult result;
    CDataDisplay4Shell* model = context.model;
    // An existing focused row is required even when a selection supplies the rows.
    if (!model || context.focused < 0 || uint32_t(context.focused) >= model->GetItemCount())
        return result;
    const WString location = GetModelLocation(*model);
    WString text, itemName, sourceFolder, focusedPath;
    DWORD kind = 0;
    if (!inPlace)
    {
        // A folder is offered here and not a name, so itemName stays empty and a relative answer
        // hangs off the location shown.
        text = context.opposite;
        WIN32_FIND_DATAW data{};
        if (!text.empty() && GetFindData(text, data))
            kind = data.dwFileAttributes;
        sourceFolder = location;
    }
    else
    {
        const uint32_t position = model->GetItemIndex(uint32_t(context.focused));
        itemName = model->GetItemName(position);
        focusedPath = model->GetItemPath(position);
        kind = RowAttributes(*model, uint32_t(context.focused));
        if (model->IsParentRow(uint32_t(context.focused)))
        {
            // ".." stands for the location itself.
            focusedPath = location;
            itemName = ExtractFileName(location);
            kind = RowAttributes(*model, 0);
        }
        // Taken while a stream row's path still has '/' before the stream's name; the next step
        // turns that '/' into ':'.
        sourceFolder = GetPathFolder(focusedPath);
        if ((kind & FILE_ATTRIBUTE_STREAM_ITEM) && !focusedPath.empty())
            focusedPath[focusedPath.rfind(u'/')] = u':';
        text = itemName;
    }
    // In place, the selection is ignored and the focused row alone takes part.
    const SelectedBlocks asked = inPlace ? PickBlocks({}, context.focused, true)
                                         : PickBlocks(context.selected, context.focused, false);
    // This pair serves twice: after the dialog, and for a rename in place again after its failure
    // boxes.
    const uint64_t listed = Listings(context);
    CRowsMemo memo;
    memo.Remember(*model, asked, -1);
    CopyDestination answer;
    answer.items = inPlace ? DescribeCopiedItems(1, itemName) : DescribeRows(*model, asked);
    if (!AskCopyDestination(copy, text, answer))
        return result;
    ResolvedDestination destination;
    const WString refusal =
        ResolveDestination(answer.text, itemName, sourceFolder, copy, kind, destination);
    if (!refusal.empty())
    {
        ShowOperationMessage(refusal, u"Error", MB_OK | MB_ICONERROR);
        return result;
    }
    const SelectedBlocks blocks = RowsAfterQuestion(context, memo, asked, listed);
    if (blocks.empty())
        return result;
    // Worked out from the rows found again, so the attributes are read at a row number valid in
    // the present listing.
    const int32_t sourceKind = GetSourceKind(destination.relative, blocks, *model);
    const bool openContainers = GetOpenContainersFlag(location);
    // One request serves all three ways to a job below; they differ only in the rows they pass.
    CopyJobRequest request;
    request.destination = destination.path;
    request.sourceKind = sourceKind;
    request.security = answer.security;
    request.existing = answer.existing;
    request.filter = answer.filter;
    request.filterActive = answer.filterActive;
    request.openContainers = openContainers;
    request.copy = copy;
    request.owner = context.owner;
    CThreadsManager& jobs = context.jobs ? *context.jobs : CThreadsManager::GetInstance();
    if (copy)
    {
        result.jobId = StartCopy(jobs, request, *model, blocks);
        return result;
    }
    if (!inPlace)
    {
        // A fresh count and memo are needed: the earlier memo describes `asked`, while `blocks`
        // may already carry numbers of a newer listing.
        const uint64_t walked = Listings(context);
        CRowsMemo walkMemo;
        walkMemo.Remember(*model, blocks, -1);
        const MoveSplit split = SplitMoveRows(blocks, *model, destination.path,
                                              answer.filterActive, context.parent, context.rename);
        result.failed = split.failed;
        // The renames' failures were asked about: the job's rows are found
        // again when the folder was listed anew meanwhile.
        const SelectedBlocks jobBlocks =
            RowsAfterQuestion(context, walkMemo.Within(split.jobBlocks), split.jobBlocks, walked);
        if (jobBlocks.empty())
        {
            // Reached when no row is left for a job. Where a job is started, for a copy or a move,
            // the flag stays false.
            result.clearSelection = true;
            return result;
        }
        result.jobId = StartCopy(jobs, request, *model, jobBlocks);
        return result;
    }
    // Shift+F6: the focused item is renamed; another file system or an
    // existing name makes it a move job of that row.
    bool stopped = false;
    int code = 0;
    for (;;)
    {
        // The watcher is held off just for the rename and resumed before a failure box opens, so
        // it runs while the user decides.
        if (context.suspendWatcher)
            context.suspendWatcher();
        // EXDEV is set here without trying a rename: a mask or a share then takes the same way to
        // a job as a move between file systems.
        code = answer.filterActive || IsSmbPath(destination.path) || IsSmbPath(focusedPath)
                   ? EXDEV
                   : context.rename(focusedPath, destination.path);
        if (context.resumeWatcher)
            context.resumeWatcher();
        // AskRenameFailure opens a box, so it has to be the last test, after success and the codes
        // meant for a job are ruled out.
        if (code == 0 || GoesToJob(code) || !AskRenameFailure(code, focusedPath, destination.path,
                                                              context.parent, stopped))
            break;
    }
    // A failure asked about may have let the folder be listed anew: the
    // row is the one that held the item.
    const SelectedBlocks row = RowsAfterQuestion(context, memo, asked, listed);
    // Ends in one of three ways: renamed, given to a job as a single row, or counted as failed.
    // The last also covers a rename meant for a job whose row is gone from the new listing.
    if (code == 0)
    {
        // Reported even when the row is no longer listed; renamedFocused is set only when the row
        // was found and given its new path.
        result.newPath = destination.path;
        if (!row.empty())
        {
            result.renamedFocused = true;
            model->SetItemPath(model->GetItemIndex(row[0].nIndexBegin), destination.path);
        }
    }
    else if (GoesToJob(code) && !stopped && !row.empty())
        result.jobId = StartCopy(jobs, request, *model, row);
    else
        result.failed = 1;
    return result;
}
