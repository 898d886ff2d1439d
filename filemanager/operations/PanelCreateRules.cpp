/*
 * Builds the paths for renamed and newly made items from a location and a name, and does the work
 * on disk. Creating a file goes in steps: GetNewFileMode picks the mode, MakeNewFilePaths builds
 * the path, and NewFileExists and CreateEmptyLocalFile must get that path with the same mode,
 * because a stream is written "file:stream". Unusable names give false or an empty text; the
 * functions that change the disk return 0 or an error number. Streams are handled through their
 * file and name, other items through their path.
 */
#include "filemanager/operations/PanelCreateRules.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/SmbClient.h"
#include "platform/XattrStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace
{
bool IsDotName(const WString& name)
{
    // An answer ending in '/' leaves an empty name, which would stand for the folder itself.
    return name.empty() || name == u"." || name == u"..";
}

// The location joined with a name by one "/" (the root has its own).
WString Join(const WString& location, const WString& name)
{
    if (!location.empty() && location.back() == u'/')
        return location + name;
    return location + u"/" + name;
}
} // namespace

// Only the part after the answer's last '/' counts, so the item stays in its folder: for
// "/a/b.txt" the answer "x/c.txt" gives "/a/c.txt". An empty result means there is no usable name.
WString MakeRenameTarget(const WString& path, const WString& answer)
{
    const size_t lastSlash = answer.rfind(u'/');
    const WString name = lastSlash == WString::npos ? answer : answer.substr(lastSlash + 1);
    if (IsDotName(name))
        return WString();
    const size_t folderEnd = path.rfind(u'/');
    if (folderEnd == WString::npos)
        return name;
    return path.substr(0, folderEnd + 1) + name;
}

WString TrimLocation(const WString& location)
{
    WString trimmed = location;
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.pop_back();
    // A stream list is shown as "file:"; a real item of that name wins.
    if (trimmed.size() > 1 && trimmed.back() == u':' && !IsUrlPath(trimmed) &&
        !PathExists(trimmed))
    {
        // "/a/f.txt:" becomes "/a/f.txt" when that is an existing file; otherwise the ':' is kept.
        const WString file = trimmed.substr(0, trimmed.size() - 1);
        if (PathFileExistsLong(file) && !IsFolder(file))
            return file;
    }
    return trimmed;
}

NewFileMode GetNewFileMode(const WString& location)
{
    if (IsFtpPath(location))
        return NewFileMode::Ftp;
    const WString trimmed = TrimLocation(location);
    // An existing location that is not a folder is a file showing its streams, so a new item there
    // is a stream.
    if (!trimmed.empty() && PathFileExistsLong(trimmed) && !IsFolder(trimmed))
        return NewFileMode::Stream;
    return NewFileMode::Plain;
}

bool MakeNewFilePaths(const WString& location, const WString& name, NewFileMode mode,
                      NewItemPaths& out)
{
    const WString base = TrimLocation(location);
    if (base.empty() || name.empty())
        return false;
    if (mode == NewFileMode::Stream)
    {
        // Later steps split the path at its last ':', so a name holding one would be cut wrongly:
        // "f:a:b" gives "f:a" and "b".
        if (name.find_first_of(u"/:") != WString::npos)
            return false;
        out.full = base + u":" + name;
        // Rows name a stream with '/', the form RenamePanelItem splits, while the path to create
        // uses ':'.
        out.selectAfter = base + u"/" + name;
        return true;
    }
    out.full = Join(base, name);
    // With steps in the name the first one is selected: "sub/n.txt" in "/a" selects "/a/sub", the
    // row visible there.
    const size_t firstSlash = name.find(u'/');
    out.selectAfter = Join(base, name.substr(0, firstSlash));
    return true;
}

bool MakeNewFolderPaths(const WString& location, const WString& name, NewItemPaths& out)
{
    const WString base = TrimLocation(location);
    if (base.empty() || name.empty())
        return false;
    WString steps = name;
    // A backslash is an ordinary character in a local name, so it separates levels for ftp only.
    if (IsFtpPath(base))
        std::replace(steps.begin(), steps.end(), u'\\', u'/');
    out.full = Join(base, steps);
    out.selectAfter = Join(base, steps.substr(0, steps.find(u'/')));
    return true;
}

int MakeNewFolderChain(const WString& location, const WString& full)
{
    const std::string base = NativePath(TrimLocation(location));
    const std::string target = NativePath(full);
    // The walk starts at base.size(), so the target must begin with the location and go on beyond
    // it.
    if (base.empty() || target.size() <= base.size() || target.compare(0, base.size(), base) != 0)
        return EINVAL;
    // A share's folders are made through the SMB client.
    const bool smb = IsSmbPath(location);
    const auto statusOf = [smb](const std::string& level, bool& folder)
    {
        if (smb)
        {
            SmbEntry item;
            if (!GetSmbItem(level, item))
                return false;
            folder = item.kind == SmbEntryKind::Folder;
            return true;
        }
        FileStatus status;
        if (!GetFileStatus(level, status, true))
            return false;
        folder = status.IsFolder();
        return true;
    };
    const auto make = [smb](const std::string& level)
    { return smb ? MakeSmbFolder(level) : MakeFolder(level); };
    const auto remove = [smb](const std::string& level)
    { return smb ? RemoveSmbFolder(level) : RemoveFolder(level); };
    std::vector<std::string> made;
    int error = 0;
    // Goes down one level per round: for "/a" and "/a/b/c" it handles "/a/b", then "/a/b/c".
    for (size_t at = base.size(); at != std::string::npos && !error;)
    {
        const size_t next = target.find('/', at + 1);
        const std::string level = target.substr(0, next);
        at = next;
        if (level.empty() || level.back() == '/')
            continue; // "a//b"
        bool folder = false;
        // A folder already there is not noted in `made`, so the undo leaves it alone.
        if (statusOf(level, folder))
        {
            if (!folder)
                error = ENOTDIR;
            continue;
        }
        if (make(level))
        {
            made.push_back(level);
            continue;
        }
        // EIO replaces an errno of 0, which would read as success.
        error = errno ? errno : EIO;
        // Made by someone else meanwhile: theirs, and usable.
        if (error == EEXIST && statusOf(level, folder) && folder)
            error = 0;
    }
    // Goes from the deepest level up, because a folder must be empty to be removed.
    if (error)
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            remove(*it); // fails, and stays, when someone put something in it meanwhile
    return error;
}

void UpdateNameHistory(std::vector<WString>& history, const WString& name)
{
    const auto found = std::find(history.begin(), history.end(), name);
    // A known name trades places with the front: using c in a, b, c gives c, b, a. A new name
    // pushes the last one out once the limit is passed.
    if (found != history.end())
        std::swap(*found, history.front());
    else
        history.insert(history.begin(), name);
    if (history.size() > kMaxNameHistory)
        history.resize(kMaxNameHistory);
}

namespace
{
// "file/stream" or "file:stream" split at the last separator.
bool SplitStreamRow(const std::string& path, char separator, std::string& file,
                    std::string& stream)
{
    const size_t at = path.rfind(separator);
    // Both parts must be non-empty: ":s" and "f:" are refused and leave the outputs untouched.
    if (at == std::string::npos || at == 0 || at + 1 >= path.size())
        return false;
    file = path.substr(0, at);
    stream = path.substr(at + 1);
    return true;
}
} // namespace

int RenamePanelItem(const WString& path, DWORD attributes, const WString& newPath)
{
    const std::string from = NativePath(path);
    const std::string to = NativePath(newPath);
    if (!(attributes & FILE_ATTRIBUTE_STREAM_ITEM))
        return RenameInFolder(AT_FDCWD, from, to, false) ? 0 : errno;

    std::string file, oldName, newFile, newName;
    // A stream can change its name but not its file, so both paths must split to the same file.
    if (!SplitStreamRow(from, '/', file, oldName) || !SplitStreamRow(to, '/', newFile, newName) ||
        newFile != file || newName.find(':') != std::string::npos)
        return EINVAL;
    uint64_t size = 0;
    // Refused before anything is written; this also covers a stream renamed to its own name.
    if (GetStreamSize(file, newName, size))
        return EEXIST;
    // The whole stream is held in memory between reading and writing. If the final removal fails,
    // both streams remain and the error is returned.
    std::string data;
    if (!ReadStream(file, oldName, data))
        return errno;
    if (!WriteStream(file, newName, data))
        return errno;
    // The old stream goes only once the new one holds its bytes.
    if (!RemoveStream(file, oldName))
        return errno;
    return 0;
}

int CreateEmptyLocalFile(const WString& full, NewFileMode mode)
{
    if (mode == NewFileMode::Stream)
    {
        std::string file, stream;
        if (!SplitStreamRow(NativePath(full), ':', file, stream))
            return EINVAL;
        return WriteStream(file, stream, std::string()) ? 0 : errno;
    }
    // Cleared so that a failure that sets no errno is reported as EIO and not as some older error.
    errno = 0;
    // CREATE_ALWAYS empties an existing file, so a caller that wants to keep one has to ask
    // NewFileExists first.
    const HANDLE handle =
        CreateFileLongPath(full, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return errno ? errno : EIO;
    if (::close(handle) != 0)
        return errno ? errno : EIO;
    return 0;
}

bool NewFileExists(const WString& full, NewFileMode mode)
{
    if (mode != NewFileMode::Stream)
        return PathExists(full);
    std::string file, stream;
    uint64_t size = 0;
    // The size itself is not used; being able to read it shows that the stream exists. A path that
    // does not split counts as absent.
    return SplitStreamRow(NativePath(full), ':', file, stream) && GetStreamSize(file, stream, size);
}
