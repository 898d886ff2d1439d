#include "base/FileQueries.h"

#include "base/ByteStream.h"
#include "base/FilePaths.h"
#include "base/Strings.h"
#include "base/SystemProbes.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/SmbClient.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace
{
// Addresses and network paths never reach the file system.
// The name an item is listed under: its last component; "." for the root.
std::string LastComponent(const std::string& native)
{
    // Trailing separators are skipped first: for "/a/b/" end is 3 and start is 2, so one character
    // from index 3 is taken, "b".
    size_t end = native.find_last_not_of('/');
    if (end == std::string::npos)
        return ".";
    const size_t start = native.rfind('/', end);
    return native.substr(start == std::string::npos ? 0 : start + 1,
                         start == std::string::npos ? end + 1 : end - start);
}

// "file:stream" when no item of the full name exists and the file (not a
// link) has that stream. errno stays as the lookup of the full name left it.
bool ResolveStream(const std::string& native, std::string& file, std::string& stream,
                   FileStatus& fileStatus, uint64_t& streamSize)
{
    // The full name is tried first, so a file really named "a:b" wins over stream "b" of file "a".
    FileStatus st;
    if (GetFileStatus(native, st))
        return false;
    const int error = errno;
    // The order matters: the split fills file and stream, which the lookups after it use. On
    // success fileStatus describes the file, and only streamSize belongs to the stream. On failure
    // the output parameters may already be partly filled.
    const bool found = SplitStreamPath(native, file, stream) && GetFileStatus(file, fileStatus) &&
                       !fileStatus.IsLink() && GetStreamSize(file, stream, streamSize);
    errno = error;
    return found;
}

// An item of an SMB share, asked of its server.
bool GetSmbFindData(const WString& path, WIN32_FIND_DATAW& data)
{
    SmbEntry item;
    if (!GetSmbItem(WideToUtf8(path), item))
        return false;
    FillSmbFindData(item, data);
    return true;
}

} // namespace

std::string NativePath(const WString& path)
{
    return WideToUtf8(path);
}

// A link counts as existing even when its target is gone, because the lookup here does not follow
// it.
bool PathFileExistsLong(const WString& path)
{
    WIN32_FIND_DATAW smb;
    if (IsSmbPath(path))
        return GetSmbFindData(path, smb);
    if (!IsLocalPath(path))
        return false;
    const std::string native = NativePath(path);
    FileStatus st;
    if (GetFileStatus(native, st))
        return true;
    std::string file, stream;
    uint64_t size = 0;
    return ResolveStream(native, file, stream, st, size);
}

DWORD GetFileAttributesLong(const WString& path)
{
    WIN32_FIND_DATAW smb;
    if (IsSmbPath(path))
        return GetSmbFindData(path, smb) ? smb.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    if (!IsLocalPath(path))
        return INVALID_FILE_ATTRIBUTES;
    const std::string native = NativePath(path);
    FileStatus st;
    if (GetFileStatus(native, st))
        return GetWindowsAttributes(st, LastComponent(native));
    std::string file, stream;
    uint64_t size = 0;
    // A stream has no attributes of its own, so those of its file are given. GetFindData also sets
    // FILE_ATTRIBUTE_STREAM_ITEM; this result does not.
    if (ResolveStream(native, file, stream, st, size))
        return GetWindowsAttributes(st, LastComponent(file));
    return INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const WString& path)
{
    const DWORD attr = GetFileAttributesLong(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it must be ruled out
    // before the bit is tested.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Looks the item up twice, once as the link and once through it. A path that is not a link, or a
// link whose target cannot be reached, gives INVALID_FILE_ATTRIBUTES.
DWORD GetLinkTargetAttributes(const WString& path)
{
    if (!IsLocalPath(path))
        return INVALID_FILE_ATTRIBUTES;
    const std::string native = NativePath(path);
    FileStatus link;
    FileStatus target;
    if (!GetFileStatus(native, link) || !link.IsLink() || !GetFileStatus(native, target, true))
        return INVALID_FILE_ATTRIBUTES;
    return GetWindowsAttributes(target, LastComponent(native));
}

bool IsLinkToFolder(const WString& path)
{
    const DWORD attributes = GetLinkTargetAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Chooses the opening call by the access asked for: none gives a bare reference, reading an
// existing item a read-only open, anything else goes through OpenFileForWrite. The share mode and
// the security argument are ignored. Refusals made here set errno, as callers of a failed open
// expect.
HANDLE CreateFileLongPath(const WString& path, DWORD access, DWORD, const void*, DWORD disposition,
                          DWORD flags)
{
    if (!IsLocalPath(path))
    {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    const std::string native = NativePath(path);
    const bool follow = (flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0;
    const bool folders = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    if ((access & (GENERIC_READ | GENERIC_WRITE)) == 0)
    {
        // No data access: a reference to the item, enough for times and checks.
        if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)
        {
            errno = EINVAL;
            return INVALID_HANDLE_VALUE;
        }
        // OpenItem is not told the disposition, so OPEN_ALWAYS is handled exactly like
        // OPEN_EXISTING here.
        return OpenItem(native, follow);
    }
    if ((access & GENERIC_WRITE) == 0 && disposition == OPEN_EXISTING)
    {
        const int fd = OpenFileForRead(native, follow);
        // A folder is opened only for callers that passed FILE_FLAG_BACKUP_SEMANTICS; the others
        // get the EISDIR failure.
        if (fd < 0 && errno == EISDIR && folders)
            return OpenFolder(native, follow);
        return fd;
    }
    // Read access with a creating disposition also ends up here. The follow and folders flags have
    // no effect from this point on.
    OpenMode mode;
    switch (disposition)
    {
    case CREATE_NEW:
        mode = OpenMode::CreateNew;
        break;
    case CREATE_ALWAYS:
        mode = OpenMode::CreateAlways;
        break;
    case OPEN_EXISTING:
    // Opened like an existing file; the cut to zero length follows once the open has succeeded.
    case TRUNCATE_EXISTING:
        mode = OpenMode::OpenExisting;
        break;
    case OPEN_ALWAYS:
        mode = OpenMode::OpenAlways;
        break;
    default:
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    FileHandle fd(OpenFileForWrite(native, mode));
    if (!fd.IsValid())
        return INVALID_HANDLE_VALUE;
    if (disposition == TRUNCATE_EXISTING && !TruncateFile(fd.Get(), 0))
        return INVALID_HANDLE_VALUE;
    // Release hands the descriptor to the caller, who must close it.
    return fd.Release();
}

// Packs the permissions into a block: 4 bytes of mode, 4 bytes of ACL length, both little-endian,
// then the ACL bytes. An ACL of 20 bytes gives a block of 28. SetFileSecurityLong reads the same
// layout, so the two must change together.
bool GetFileSecurityLong(const WString& path, std::vector<uint8_t>& descriptor)
{
    descriptor.clear();
    if (!IsLocalPath(path))
    {
        errno = ENOENT;
        return false;
    }
    uint32_t permissions = 0;
    std::string acl;
    if (!GetItemPermissions(NativePath(path), permissions, acl))
        return false;
    descriptor.resize(8);
    StoreLE32(descriptor.data(), permissions);
    StoreLE32(descriptor.data() + 4, uint32_t(acl.size()));
    descriptor.insert(descriptor.end(), acl.begin(), acl.end());
    return true;
}

bool SetFileSecurityLong(const WString& path, const std::vector<uint8_t>& descriptor)
{
    if (!IsLocalPath(path))
    {
        errno = ENOENT;
        return false;
    }
    // The size test comes first: it keeps the length read inside the block and the subtraction
    // from wrapping below zero.
    if (descriptor.size() < 8 || LoadLE32(descriptor.data() + 4) != descriptor.size() - 8)
    {
        errno = EINVAL;
        return false;
    }
    const std::string acl(descriptor.begin() + 8, descriptor.end());
    // Only the nine read, write and execute bits are passed on: a stored 04755 is applied as 0755.
    return SetItemPermissions(NativePath(path), LoadLE32(descriptor.data()) & 0777, acl);
}

bool PathExists(const WString& path)
{
    return PathFileExistsLong(path);
}

bool GetFindData(const WString& path, WIN32_FIND_DATAW& data)
{
    if (IsSmbPath(path))
        return GetSmbFindData(path, data);
    if (!IsLocalPath(path))
        return false;
    const std::string native = NativePath(path);
    FileStatus st;
    if (GetFileStatus(native, st))
    {
        FillFindData(st, LastComponent(native), data);
        return true;
    }
    std::string file, stream;
    uint64_t size = 0;
    if (!ResolveStream(native, file, stream, st, size))
        return false;
    // Attributes and times come from the file and the size from the stream. Only these are filled
    // in on this branch.
    data.dwFileAttributes =
        GetWindowsAttributes(st, LastComponent(file)) | FILE_ATTRIBUTE_STREAM_ITEM;
    data.ftCreationTime = U64ToFileTime(st.creationTime);
    data.ftLastAccessTime = U64ToFileTime(st.accessTime);
    data.ftLastWriteTime = U64ToFileTime(st.writeTime);
    SetFindDataSize(data, size);
    return true;
}

// Zero can mean an empty file, a folder, a link or an item that was not found, so it does not
// prove that the file exists.
uint64_t GetFileSize64(const WString& path)
{
    WIN32_FIND_DATAW smb;
    if (IsSmbPath(path))
        return GetSmbFindData(path, smb) ? FindDataSize(smb) : 0;
    if (!IsLocalPath(path))
        return 0;
    const std::string native = NativePath(path);
    FileStatus st;
    if (GetFileStatus(native, st))
        return st.IsRegular() ? st.size : 0;
    std::string file, stream;
    uint64_t size = 0;
    return ResolveStream(native, file, stream, st, size) ? size : 0;
}

// Each name is followed by '*', the last one too: "a" and "b" give "a*b*". An empty folder text
// succeeds with no names.
bool GetFolderItemNames(const WString& folder, WString& names)
{
    names.clear();
    if (folder.empty())
        return true;
    if (!IsLocalPath(folder))
        return false;
    std::vector<FolderEntry> entries;
    if (!ListFolder(NativePath(folder), entries))
        return false;
    for (const auto& e : entries)
    {
        names += Utf8ToWide(e.name);
        names.push_back(u'*');
    }
    return true;
}

// Climbs from the path towards the root until something exists. For "/x/a.zip/dir/f.txt" the first
// two lookups fail and "/x/a.zip" is found. When the path itself is a regular file, that file is
// the answer.
bool FindContainerFile(const WString& path, WString& file)
{
    file.clear();
    if (!IsLocalPath(path))
        return false;
    WString work = path;
    RemoveTrailingSeparators(work);
    while (!work.empty())
    {
        FileStatus st;
        // Links are followed, so a link to an archive serves as a container, and file keeps the
        // link's own path.
        if (GetFileStatus(NativePath(work), st, true))
        {
            // The nearest existing item is a folder or something else that is not a regular file,
            // so nothing above it can be a container.
            if (!st.IsRegular())
                return false;
            file = work;
            return true;
        }
        const WString up = GetPathFolder(work);
        // GetPathFolder returns "/" for "/" and the whole text when there is no separator; without
        // this test the loop would never end.
        if (up.size() >= work.size())
            return false;
        work = up;
    }
    return false;
}

bool IsPathInsideFile(const WString& path)
{
    WString file;
    // The length test rules out the file itself, but a trailing separator counts as inside:
    // "/x/a.zip/" is longer than "/x/a.zip".
    return FindContainerFile(path, file) && !file.empty() && file.size() < path.size();
}

bool HasAlternateStreams(const WString& path)
{
    if (!FindFirstStreamW || !FindNextStreamW || !IsLocalPath(path))
        return false;
    WIN32_FIND_STREAM_DATA data;
    FindStreamHandle handle = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &data, 0);
    if (!handle)
        return false;
    bool named = false;
    do
    {
        // "::$DATA" is the file's main content, which is not an alternate stream. One other name
        // settles the answer.
        if (WString(data.cStreamName) != u"::$DATA")
        {
            named = true;
            break;
        }
    } while (FindNextStreamW(handle, &data));
    FindStreamClose(handle);
    return named;
}

bool IsPathOnDriveOrUrl(const WString& path)
{
    return (!path.empty() && path[0] == u'/') || IsUrlPath(path);
}

WString GetTempFolderPath()
{
    return Utf8ToWide(GetSystemTempFolder());
}

WString GetCurrentFolder()
{
    WString folder = Utf8ToWide(GetWorkingFolder());
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

// Relative paths pass as well. A text with an embedded NUL is refused because system calls stop at
// it and would act on the shorter name before it.
bool IsLocalPath(const WString& path)
{
    return !path.empty() && !IsUrlPath(path) && !IsSmbPath(path) &&
           path.find(u'\0') == WString::npos;
}

WString MakeAbsolutePath(const WString& path, const WString& folder)
{
    if (path.empty() || (path[0] != u'/' && folder.empty()))
        return WString();
    std::string joined = WideToUtf8(path);
    if (joined[0] != '/')
        joined = WideToUtf8(folder) + "/" + joined;
    // Resolves ".." by text alone, without looking at links: "../c/" in "/a/b" becomes "/a/c/",
    // and the loop below drops the last separator but leaves a lone "/".
    joined = std::filesystem::path(joined).lexically_normal().string();
    while (joined.size() > 1 && joined.back() == '/')
        joined.pop_back();
    return Utf8ToWide(joined);
}

// Makes a relative name absolute only when it exists in the current folder. Otherwise the text
// comes back as given, untrimmed, so that network names and addresses are left for later steps to
// judge.
WString AbsoluteLocalPath(const WString& path)
{
    WString trimmed = path;
    Trim(trimmed);
    if (trimmed.empty() || trimmed[0] == u'/' || IsUrlPath(trimmed) || IsSmbPath(trimmed) ||
        IsNetworkPathName(trimmed) || IsIpRangePath(trimmed) ||
        trimmed.find(u"://") != WString::npos)
        return path;
    const WString here = GetCurrentFolder();
    if (here.empty())
        return path;
    WString absolute = MakeAbsolutePath(trimmed, here);
    // "name:" asks for the streams of "name": it is the name that must be
    // there.
    WString probe = absolute;
    if (probe.size() > 1 && probe.back() == u':' && !PathFileExistsLong(probe))
        probe.pop_back();
    if (!PathFileExistsLong(probe))
        return path;
    // The ':' stays in the result even when only the name without it was found, since
    // NormalizeFolderPath interprets it later.
    return absolute;
}

// Changes path only when it returns true. Folders, paths inside a container file, network paths
// and addresses end with '/', while a plain file does not.
bool NormalizeFolderPath(WString& path)
{
    WString work = path;
    Trim(work);
    if (work.empty())
        return false;
    const bool local = !IsUrlPath(work) && !IsSmbPath(work);
    // "path:" asks for the streams of an existing item; an item whose name
    // really ends with ':' wins.
    bool colon = false;
    if (local && work.size() > 2 && work.back() == u':' && !PathFileExistsLong(work))
    {
        work.pop_back();
        colon = true;
    }
    bool folderLike = false;
    WString container;
    // Local items are tested before network names, so an existing folder called "net" is taken as
    // that folder.
    if (local && ((FindContainerFile(work, container) && !container.empty() &&
                   container.size() < work.size()) ||
                  IsFolder(work)))
        folderLike = true;
    else if (local && PathFileExistsLong(work))
        folderLike = false;
    else if (IsNetworkPath(work))
        folderLike = true;
    else if (IsFtpPath(work))
    {
        work = NormalizeFtpUrl(work);
        folderLike = true;
    }
    else if (IsHttpPath(work))
    {
        work = NormalizeHttpUrl(work);
        folderLike = true;
    }
    else
        return false;
    path = work;
    // The ':' takes the place of the closing '/': a request for the streams of "/a/dir" ends as
    // "/a/dir:".
    if (colon)
        path.push_back(u':');
    else if (folderLike && path.back() != u'/')
        path.push_back(u'/');
    return true;
}

void NormalizeStartFolders(std::vector<WString>& paths, bool keepNested, bool lists,
                           std::vector<WString>* rejected)
{
    if (paths.empty())
        return;
    // Splitting comes first because each part needs its own lookup and normalization.
    if (lists)
        SplitFolderListEntries(paths);
    for (auto& p : paths)
    {
        // Must run before CanonicalizePath, which cannot climb above a relative path's start:
        // "../x" on its own would be reduced to an empty text.
        p = AbsoluteLocalPath(p);
        CanonicalizePath(p);
    }
    std::vector<WString> accepted;
    accepted.reserve(paths.size());
    for (auto& p : paths)
        if (NormalizeFolderPath(p))
            accepted.push_back(std::move(p));
        else if (rejected && !p.empty())
            rejected->push_back(std::move(p));
    // Sorting puts a text before any longer text that begins with it, so a folder is already kept
    // when its contents come up and one pass is enough. The order given by the caller is lost.
    // With keepNested, duplicates remain too.
    std::sort(accepted.begin(), accepted.end());
    if (!keepNested)
    {
        // An entry goes when it equals a kept one or lies inside a kept
        // folder: the kept text plus '/' must be its prefix, so "/a/" keeps
        // "/b/a/" and "/a/foo/" survives a file "/a/f".
        std::vector<WString> kept;
        for (auto& p : accepted)
        {
            bool covered = false;
            for (const auto& k : kept)
            {
                const WString folder = (k.empty() || k.back() == u'/') ? k : k + u"/";
                if (p == k || p.compare(0, folder.size(), folder) == 0)
                {
                    covered = true;
                    break;
                }
            }
            if (!covered)
                kept.push_back(std::move(p));
        }
        accepted = std::move(kept);
    }
    paths = std::move(accepted);
}
