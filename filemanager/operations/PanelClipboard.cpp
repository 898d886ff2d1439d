/*
 * Translates between a panel's rows and the path lists that the clipboard and drag and drop carry.
 * Going out, selected rows become file system paths, either joined as text or collected one by one
 * under a row limit. Coming in, a URI block is cut into lines, and each line is decoded to a local
 * path or left out. PathsToDropInto then narrows such a list for one destination, and
 * StartDropCopy hands a list to a copy job. The functions here keep no state between calls.
 */
#include "filemanager/operations/PanelClipboard.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "filemanager/operations/CopyJob.h"
#include "base/LogManager.h"
#include "filemanager/operations/PanelCommands.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/Utf8.h"

namespace
{
// A row's path as the file system names it: a stream row is listed as
// "file/stream" and is "file:stream" on disk.
WString RowFileSystemPath(CDataDisplay4Shell& model, uint32_t row)
{
    const uint32_t position = model.GetItemIndex(row);
    WString path = model.GetItemPath(position);
    if (model.GetItemAttributes(position) & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        const size_t slash = path.rfind(u'/');
        // Only the last slash changes: "/a/b.txt/s" becomes "/a/b.txt:s". A slash at position 0 is
        // the root and stays.
        if (slash != WString::npos && slash > 0)
            path[slash] = u':';
    }
    return path;
}

// Folds only text, so prefix must be given in lower case.
bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The local path of one URI line; false for anything that names no local
// file by an absolute path.
bool UriToLocalPath(std::string_view uri, WString& path)
{
    if (!StartsWithNoCaseAscii(uri, "file://"))
        return false;
    std::string_view rest = uri.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCaseAscii(host, "localhost")))
        return false;
    rest = rest.substr(slash);
    std::string bytes;
    bytes.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i)
    {
        const char c = rest[i];
        if (c == '%')
        {
            // Both digits must lie inside the text, so a "%4" at the end refuses the whole URI
            // instead of yielding a broken name. "%41" gives 4 × 16 + 1 = 65, the letter A.
            const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
            if (low < 0)
                return false;
            bytes += char(high * 16 + low);
            i += 2;
        }
        else if (c == '?' || c == '#')
            break; // a query or fragment names no part of the file
        else
            bytes += c;
    }
    // A NUL cannot stand in a name; a path made of it would name another file.
    if (bytes.find('\0') != std::string::npos)
        return false;
    path = Utf8ToWide(bytes);
    return true;
}

// Calls visit for each line, without its LF or CR LF, until visit returns false. A last line
// without a line end is still visited; a line end at the very end adds no empty line.
template <typename Visit>
void ForEachLine(std::string_view block, Visit visit)
{
    size_t start = 0;
    while (start < block.size())
    {
        size_t end = block.find('\n', start);
        if (end == std::string_view::npos)
            end = block.size();
        std::string_view line = block.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line))
            return;
        start = end + 1;
    }
}

std::vector<WString> ParseUriLines(std::string_view block, bool skipFirst)
{
    std::vector<WString> paths;
    bool first = skipFirst;
    ForEachLine(block,
                [&](std::string_view line)
                {
                    if (first)
                    {
                        first = false;
                        return true;
                    }
                    WString path;
                    if (!line.empty() && line.front() != '#' && UriToLocalPath(line, path))
                        paths.push_back(std::move(path));
                    return true;
                });
    return paths;
}
} // namespace

void GetSelectionPathsText(const SelectedBlocks& blocks, CDataDisplay4Shell* model,
                           WString& text, size_t limit)
{
    text.clear();
    if (!model || blocks.empty())
        return;
    WString joined;
    if (blocks.front().nIndexBegin == 0 && model->hasResults() && model->IsParentRow(0))
        joined = u";" + GetModelLocation(*model);
    else
    {
        const uint32_t count = model->GetItemCount();
        size_t taken = 0;
        for (const SelectedBlock& block : blocks)
        {
            for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && row < count && taken < limit;
                 ++row, ++taken)
                joined += u";" + (model->IsParentRow(row) ? GetModelLocation(*model)
                                                          : RowFileSystemPath(*model, row));
            if (taken >= limit)
                break;
        }
    }
    // The blocks are expected to name at least one listed row, with limit above 0; otherwise
    // nothing was joined and text stays empty.
    VARKEL_ASSERT(joined.size() > 0);
    if (!joined.empty())
        text = joined.substr(1);
}

bool CollectDropFilePaths(const SelectedBlocks& selected, int32_t focused,
                          CDataDisplay4Shell* model, std::vector<WString>& paths)
{
    const SelectedBlocks blocks = PickBlocks(selected, focused, false);
    // The limit is tested on the rows as selected, before the list's length is applied and before
    // paths is touched: 1000 rows pass, 1001 fail. Found paths are appended, so what the caller
    // left in paths stays.
    uint64_t rows = 0;
    for (const SelectedBlock& block : blocks)
        rows += block.nIndexEnd - block.nIndexBegin;
    if (rows > kMaxDropFileRows)
        return false;
    if (!model)
        return true;
    if (rows == 1 && model->IsParentRow(blocks.front().nIndexBegin))
        return true;
    const uint32_t count = model->GetItemCount();
    for (const SelectedBlock& block : blocks)
        for (uint32_t row = block.nIndexBegin; row < block.nIndexEnd && row < count; ++row)
            if (!model->IsParentRow(row))
                paths.push_back(RowFileSystemPath(*model, row));
    return true;
}

std::vector<WString> ParseUriList(std::string_view block)
{
    return ParseUriLines(block, false);
}

std::vector<WString> ParseGnomeCopiedFiles(std::string_view block)
{
    const size_t end = block.find('\n');
    // Without a line end, end is npos and the whole block is the action, so a bare "copy" is
    // accepted and yields no paths.
    std::string_view action = block.substr(0, end);
    if (!action.empty() && action.back() == '\r')
        action.remove_suffix(1);
    if (action != "copy" && action != "cut")
        return {};
    return ParseUriLines(block, true);
}

std::string MakeGnomeCopiedFiles(std::string_view uriList)
{
    // An LF goes in front of each URI, so the text does not close with a line end. The URIs are
    // passed on as they stand, without being decoded or checked.
    std::string out = "copy";
    ForEachLine(uriList,
                [&](std::string_view line)
                {
                    if (!line.empty() && line.front() != '#')
                    {
                        out += '\n';
                        out += line;
                    }
                    return true;
                });
    return out;
}

std::vector<WString> PathsToDropInto(const WString& location, const std::vector<WString>& paths)
{
    WString folder = location;
    NormalizeTypedPath(folder);
    // The comparison below needs the folder without its closing slash; the root "/" is left whole.
    if (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    if (folder.empty() || IsPathInsideFile(folder))
        return {};
    std::vector<WString> taken;
    // A path directly in the folder is already there and is left out: for "/a", "/a/x" is dropped
    // and "/a/b/y" is kept.
    for (const WString& path : paths)
        if (GetPathFolder(path) != folder)
            taken.push_back(path);
    return taken;
}

// Starts the job with the paths as given; leaving out those already in the folder is up to
// PathsToDropInto, which is not called here.
uint64_t StartDropCopy(CThreadsManager& jobs, const WString& location,
                       const std::vector<WString>& paths, HWND owner)
{
    CopyJobRequest request;
    request.destination = location;
    NormalizeTypedPath(request.destination);
    request.security = 1;
    request.existing = 0;
    request.filter.m_strMask = u"*";
    request.openContainers = false;
    request.copy = true;
    request.owner = owner;
    request.plainPaths = paths;
    return StartCopyPaths(jobs, request);
}
