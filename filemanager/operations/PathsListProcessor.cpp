/*
 * Gathers selected rows or plain paths into lists by kind for file operations, and cleans up the
 * folders a move has emptied. For a panel command, ResolveSelection copies rows into items first;
 * CollectSelectionPaths then sorts those items, and DeleteSelectedFolders can use the same items
 * after the move. The kind comes mostly from the attributes, which GetRowAttributes takes from the
 * model and, where that has none, from the disk. Folders are also grouped by root, in the same
 * form as in the folder list. The caption helpers stand apart and work on text alone.
 */
#include "filemanager/operations/PathsListProcessor.h"

#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/PathNames.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <unistd.h>

namespace
{
// The folder key of an address: its scheme and host.
WString AddressRoot(const WString& address)
{
    // User, password, port and path are split off but not used, so addresses that differ only in
    // these share one key.
    WString scheme, user, password, host, port, path;
    bool active = false;
    // Addresses that cannot be split all fall under the empty key.
    if (!SplitUrl(address, scheme, user, password, host, port, path, active))
        return WString();
    return scheme + host;
}

void AddSeparator(WString& path)
{
    if (path.empty() || path.back() != u'/')
        path += u'/';
}

bool IsHighSurrogate(WChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The first n units, one more when the nth would cut a pair.
WString Head(const WString& text, size_t n)
{
    // When the last kept unit is a high surrogate, its other half sits at index n, so one more
    // unit is taken. The n > 0 test protects the index n - 1.
    if (n < text.size() && n > 0 && IsHighSurrogate(text[n - 1]))
        ++n;
    return text.substr(0, n);
}

// The last n units, one more when the cut would leave a lone low surrogate.
WString Tail(const WString& text, size_t n)
{
    if (n >= text.size())
        return text;
    // The early return above keeps this subtraction from wrapping around.
    size_t start = text.size() - n;
    if (start > 0 && IsLowSurrogate(text[start]))
        --start;
    return text.substr(start);
}

// The 27 kept units and "..." make 30, so a shortened name is normally no longer than the longest
// uncut one.
constexpr size_t kCaptionLimit = 30;
constexpr size_t kCaptionCut = 27;

// "/data/notes.txt" has 15 units and gives "notes.txt (/data/notes.txt)". For a path of 40 units
// the name is followed by " ..." and the last 27 units, which usually repeat the end of the name.
WString Caption(const WString& path)
{
    WString name = ExtractFileName(path);
    if (name.size() > kCaptionLimit)
        name = Head(name, kCaptionCut) + u"...";
    if (path.size() <= kCaptionLimit)
        return name + u" (" + path + u")";
    return name + u" ..." + Tail(path, kCaptionCut);
}
} // namespace

WString GetModelLocation(CDataDisplay4Shell& model)
{
    ResultStructure* result = model.GetResultStructure();
    if (!result)
        return WString();
    WString location = result->GetSearchPaths();
    // The size test keeps the root "/" from being stripped to nothing.
    if (location.size() > 1)
        RemoveTrailingSeparators(location);
    return location;
}

DWORD GetRowAttributes(CDataDisplay4Shell& model, uint32_t row)
{
    WIN32_FIND_DATAW data{};
    if (row == 0 && model.m_nHeadRows > 0)
    {
        const WString location = GetModelLocation(model);
        // A location that is empty or cannot be read gives 0, and without the directory bit the
        // parent row then counts as a file.
        return !location.empty() && GetFindData(location, data) ? data.dwFileAttributes : 0;
    }
    const uint32_t position = model.GetItemIndex(row);
    const DWORD attributes = model.GetItemAttributes(position);
    // Zero means the listing holds no attributes. Any other value is used without asking the disk,
    // so it can be older than the disk's state.
    if (attributes != 0)
        return attributes;
    const WString path = model.GetItemPath(position);
    // Addresses are not looked up on the disk and keep 0, which sorts them as files.
    return !IsUrlPath(path) && GetFindData(path, data) ? data.dwFileAttributes : 0;
}

SelectionItems ResolveSelection(const SelectedBlocks& blocks, CDataDisplay4Shell& model)
{
    SelectionItems items;
    const uint32_t count = model.GetItemCount();
    const WString location = GetModelLocation(model);
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        for (uint32_t row = block->nIndexBegin; row < block->nIndexEnd && row < count; ++row)
        {
            SelectionItem item;
            item.parentRow = row == 0 && model.m_nHeadRows > 0;
            // Each row in range gives one item, even with an empty path. An empty parent location
            // is dropped later, in CollectSelectionPaths.
            item.path = item.parentRow ? location : model.GetItemPath(model.GetItemIndex(row));
            item.attributes = GetRowAttributes(model, row);
            items.push_back(std::move(item));
        }
    return items;
}

// The order of the tests decides the list: parent row, address, stream, folder, then network or
// plain file. Each item lands in one list at most, and a folder also in its root group.
void CollectSelectionPaths(const SelectionItems& items, std::vector<WString>& folders,
                           std::vector<WString>& files, std::vector<WString>& streams,
                           std::vector<WString>& network, std::vector<WString>& ftpFiles,
                           FoldersByRoot& byRoot)
{
    for (const SelectionItem& item : items)
    {
        WString path = item.path;
        if (item.parentRow)
        {
            // The parent row is handled before the address test, so its path gets neither a
            // trailing slash nor changed backslashes, even on a server.
            if (path.empty())
                continue;
            if (item.attributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                folders.push_back(path);
                byRoot[GetDriveOfPath(path)].push_back(path);
            }
            else
                files.push_back(path);
            continue;
        }
        if (IsFtpPath(path) || IsHttpPath(path))
        {
            // Done for addresses only, because in a local name a backslash is an ordinary
            // character.
            for (WChar& c : path)
                if (c == u'\\')
                    c = u'/';
            if (item.attributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                AddSeparator(path);
                folders.push_back(path);
                byRoot[AddressRoot(path)].push_back(path);
            }
            else
                ftpFiles.push_back(path);
            continue;
        }
        if (item.attributes & FILE_ATTRIBUTE_STREAM_ITEM)
        {
            // Listed as "file/stream"; the file system's form is "file:stream".
            const size_t slash = path.rfind(u'/');
            if (slash != WString::npos && slash > 0)
                path[slash] = u':';
            streams.push_back(path);
        }
        else if ((item.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !(item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsFolder(path))
        {
            // Reached only by a real folder that still exists. A link to a folder, or a folder
            // gone since the listing, falls through to the network or file list, so it is not
            // entered as a folder.
            AddSeparator(path);
            folders.push_back(path);
            byRoot[GetDriveOfPath(path)].push_back(path);
        }
        else if (IsSmbPath(path) && !(item.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 IsSmbShareAddress(WideToUtf8(path)))
            files.push_back(path);
        else if (IsSmbPath(path) || IsNetworkPath(path))
            network.push_back(path);
        else
            files.push_back(path);
    }
}

void SplitPathsByKind(const std::vector<WString>& paths, std::vector<WString>& folders,
                      std::vector<WString>& files, std::vector<WString>& streams,
                      FoldersByRoot& byRoot)
{
    for (const WString& original : paths)
    {
        if (IsFtpPath(original) || IsHttpPath(original))
        {
            ReportAssertion(u"false", u"PathsListProcessor", __LINE__);
            continue;
        }
        WIN32_FIND_DATAW data{};
        // A path that cannot be read gets 0 and ends up among the files, so it is not lost without
        // notice.
        const DWORD attributes = GetFindData(original, data) ? data.dwFileAttributes : 0;
        WString path = original;
        if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
            streams.push_back(path);
        else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        {
            AddSeparator(path);
            folders.push_back(path);
            byRoot[GetDriveOfPath(path)].push_back(path);
        }
        else
            files.push_back(path);
    }
}

// Meant to run after the contents were moved. Only rmdir is applied to the folder itself, and it
// refuses a folder that still holds anything.
bool DeleteSelectedFolders(const SelectionItems& items, HWND parent, IStopEnum* stop)
{
    for (const SelectionItem& item : items)
    {
        if (stop && stop->IsStopRequested())
            return false;
        // The current location, links, addresses and SMB folders are passed over and left in
        // place.
        if (item.parentRow || !(item.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || IsUrlPath(item.path) ||
            IsSmbPath(item.path))
            continue;
        WString folder = item.path;
        if (folder.size() > 1)
            RemoveTrailingSeparators(folder);
        // Subfolders that still hold what the move left stay, silently.
        RemoveSubfolders(folder, false, parent, nullptr, stop);
        const std::string native = NativePath(folder);
        // Repeats only on Retry; every other outcome leaves the loop or the function.
        for (;;)
        {
            if (::rmdir(native.c_str()) == 0)
                break;
            // Saved at once, since later calls may overwrite errno.
            const int code = errno;
            // Left non-empty on purpose (skipped, filtered out, stopped), or
            // already gone or replaced by something that is not a folder.
            if (code == ENOTEMPTY || code == EEXIST || code == ENOENT || code == ENOTDIR)
                break;
            const int answer = AskApiErrorAction(u"RemoveDirectory", code, folder, parent,
                                                 MB_ABORTRETRYIGNORE | MB_ICONERROR);
            if (answer == IDRETRY)
                continue;
            if (answer == IDABORT)
                return false;
            // Ignore leaves this folder and goes on with the next item, and the result can still
            // be true.
            break;
        }
    }
    return true;
}

WString MakePathCaption(const WString& path)
{
    if (path.empty())
        return WString();
    return Caption(path);
}

// Describes the folder that holds the path, not the path itself.
WString MakeFolderCaption(const WString& path)
{
    if (path.empty())
        return WString();
    return Caption(GetPathFolder(path));
}
