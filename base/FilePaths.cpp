#include "base/FilePaths.h"

#include "base/FtpUrl.h"
#include "base/Strings.h"
#include "platform/MountTable.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace
{
constexpr WChar kSep = u'/';

bool StartsWithNoCase(const WString& text, const WString& lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    WString head = text.substr(0, lowerPrefix.size());
    MakeLower(head);
    return head == lowerPrefix;
}

std::vector<WString> SplitComponents(const WString& path, size_t from = 0)
{
    std::vector<WString> parts;
    size_t pos = from;
    while (pos < path.size())
    {
        const size_t end = path.find(kSep, pos);
        const size_t stop = end == WString::npos ? path.size() : end;
        if (stop > pos)
            parts.push_back(path.substr(pos, stop - pos));
        pos = stop + 1;
    }
    return parts;
}

// The scheme part ("ftp:", "http:", "smb:") of an address, or 0.
size_t SchemeLength(const WString& path)
{
    for (const WChar* scheme : {u"ftp:", u"http:", u"smb:"})
        if (StartsWithNoCase(path, scheme))
            return std::char_traits<WChar>::length(scheme);
    return 0;
}

const MountEntry* MountOf(const WString& path,
                          std::shared_ptr<const std::vector<MountEntry>>& table)
{
    if (path.empty() || path[0] != kSep)
        return nullptr;
    table = GetCurrentMountTable();
    return FindMountOfPath(*table, WideToUtf8(path));
}
} // namespace

void ToLongPath(WString&) {}

void StripLongPathPrefix(WString&) {}

void RemoveTrailingSeparators(WString& path)
{
    while (!path.empty() && path.back() == kSep)
        path.pop_back();
}

void AddTrailingSeparator(WString& path)
{
    RemoveTrailingSeparators(path);
    path.push_back(kSep);
}

bool AddBackslashIfMissing(WString& path)
{
    if (path.empty() || path.back() == kSep)
        return false;
    path.push_back(kSep);
    return true;
}

void TrimLeadingSeparators(WString& path)
{
    const size_t first = path.find_first_not_of(kSep);
    path.erase(0, first == WString::npos ? path.size() : first);
}

WString GetPathFolder(const WString& path)
{
    const size_t sep = path.rfind(kSep);
    if (sep == 0)
        return WString(1, kSep);
    return sep == WString::npos ? path : path.substr(0, sep);
}

WString GetParentFolderPath(const WString& path)
{
    const size_t last = path.rfind(kSep);
    if (last == WString::npos)
        return path;
    const size_t prev = last == 0 ? 0 : path.rfind(kSep, last - 1);
    if (prev == 0)
        return WString(1, kSep);
    if (prev == WString::npos)
        return path;
    return path.substr(0, prev);
}

WString GetDriveOfPath(const WString& path)
{
    std::shared_ptr<const std::vector<MountEntry>> table;
    if (path.empty() || path[0] != kSep)
        return WString();
    const MountEntry* mount = MountOf(path, table);
    return mount ? Utf8ToWide(mount->mountPoint) : WString(u"/");
}

WString GetDriveName(const WString& path)
{
    return GetDriveOfPath(path);
}

bool IsDriveRootPath(const WString& path)
{
    const WString drive = GetDriveName(path);
    if (drive.empty())
        return false;
    WString bare = path;
    RemoveTrailingSeparators(bare);
    if (bare.empty())
        bare = u"/";
    return bare == drive;
}

WString GetVolumeRelativePath(const WString& path)
{
    WString rest;
    if (!path.empty() && path[0] == kSep)
    {
        const WString drive = GetDriveOfPath(path);
        rest = drive == u"/" ? path : path.substr(std::min(drive.size(), path.size()));
    }
    else
    {
        const auto parts = SplitComponents(path);
        for (size_t i = 1; i < parts.size(); ++i)
            rest += u"/" + parts[i];
    }
    if (rest.find_first_not_of(kSep) == WString::npos)
        return WString();
    if (rest[0] != kSep)
        rest.insert(rest.begin(), kSep);
    return rest;
}

WString GetComponentAfter(const WString& name, const WString& path)
{
    const auto parts = SplitComponents(path);
    if (parts.size() >= 2 && CompareNoCase(parts[0], name) == 0)
        return parts[1];
    return WString();
}

bool IsFtpPath(const WString& path)
{
    return StartsWithNoCase(path, u"ftp:");
}

bool IsHttpPath(const WString& path)
{
    return StartsWithNoCase(path, u"http:");
}

bool IsUrlPath(const WString& path)
{
    // A local path settles it at its first character, as in IsSmbPath.
    if (!path.empty() && path[0] == kSep)
        return false;
    return IsFtpPath(path) || IsHttpPath(path);
}

bool IsSmbPath(const WString& path)
{
    // A local path settles it at its first character: a walk asks this for
    // every file it hands to another thread.
    if (!path.empty() && path[0] == kSep)
        return false;
    return StartsWithNoCase(path, u"smb://");
}

namespace
{
// The login an address text holds as UrlAuthority reads it: the text from
// the authority's start to its '@', empty when it has none.
WString LoginText(const WString& text)
{
    UrlAuthority authority;
    if (!FindUrlAuthority(text, 0, authority) || authority.at == WString::npos)
        return {};
    return text.substr(authority.begin, authority.at - authority.begin);
}

// A rewritten address must hold the login its text was read with: joining
// parts (a "//" becomes "/") can move where credentials end, and the
// password stripper reads the text as it was written. Where it would, the
// text is kept as written.
bool KeepsLogin(const WString& written, const WString& rewritten)
{
    return LoginText(written) == LoginText(rewritten);
}

// "scheme:" and the parts after it, as UrlAuthority reads them: the
// separators after the scheme become "//", the authority stays whole (a '/'
// in a password does not part it) and each further part ends with '/'.
WString NormalizeUrl(const WString& text, const WString& scheme)
{
    WString name = text.substr(0, text.find(u':') + 1);
    MakeLower(name);
    if (name != scheme)
        return text;
    UrlAuthority authority;
    if (!FindUrlAuthority(text, 0, authority) || authority.scheme != 0)
        return text.size() == scheme.size() ? scheme + u"//" : text;
    WString out =
        scheme + u"//" + text.substr(authority.begin, authority.hostEnd - authority.begin) + u"/";
    if (authority.hostEnd >= text.size())
        return out;
    // Typed with backslashes after the scheme, the path has them too.
    const bool backslashes =
        WStringView(text).substr(0, authority.begin).find(u'\\') != WStringView::npos;
    WString rest = text.substr(authority.hostEnd + 1);
    if (backslashes)
        std::replace(rest.begin(), rest.end(), u'\\', kSep);
    for (const WString& part : SplitComponents(rest))
        out += part + u"/";
    return KeepsLogin(text, out) ? out : text;
}
} // namespace

WString NormalizeFtpUrl(const WString& text)
{
    return NormalizeUrl(text, u"ftp:");
}

WString NormalizeHttpUrl(const WString& text)
{
    return NormalizeUrl(text, u"http:");
}

void CanonicalizePath(WString& path)
{
    if (path.empty())
        return;
    WString root;
    size_t from = 0;
    bool rooted = true;
    UrlAuthority authority;
    if (const size_t scheme = SchemeLength(path);
        scheme && FindUrlAuthority(path, 0, authority) && authority.scheme == 0)
    {
        root = path.substr(0, scheme) + u"//" +
               path.substr(authority.begin, authority.hostEnd - authority.begin);
        from = authority.hostEnd;
    }
    else if (scheme && scheme == path.size())
    {
        // "ftp:" alone; "ftp:host", with no separator, is no address (SplitUrl
        // refuses it) and stays a name.
        root = path.substr(0, scheme) + u"//";
        from = scheme;
    }
    else if (path.size() > 1 && path[0] == kSep && path[1] == kSep &&
             FindUrlAuthority(path, 0, authority) && authority.at != WString::npos)
    {
        // "//user:password@host/share" stays an address, which the password
        // stripper knows, not a local path that would keep the password.
        root = u"//" + path.substr(authority.begin, authority.hostEnd - authority.begin);
        from = authority.hostEnd;
    }
    else if (path[0] == kSep)
        root = u"/";
    else
        rooted = false;

    std::vector<WString> kept;
    for (auto& part : SplitComponents(path, from))
    {
        if (part == u".")
            continue;
        if (part == u"..")
        {
            // Never above the root, nor above a relative path's first part.
            if (kept.size() < (rooted ? 1u : 2u))
                break;
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }

    WString out = root;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0 || (rooted && out.back() != kSep))
            out.push_back(kSep);
        out += kept[i];
    }
    if (!root.empty() && root != u"/" && !KeepsLogin(path, out))
        return;
    // "./ftp:x" names a local file; without its "./" it would be an address.
    if (!rooted && SchemeLength(out) != 0)
        return;
    path = std::move(out);
}

void SplitFolderListEntries(std::vector<WString>& paths)
{
    const size_t count = paths.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (paths[i].find(u';') == WString::npos)
            continue;
        const WString entry = paths[i];
        std::vector<size_t> ends = FindListSeparators(entry);
        ends.push_back(entry.size());
        size_t pos = 0;
        bool first = true;
        for (size_t end : ends)
        {
            WString part = entry.substr(pos, end - pos);
            pos = end + 1;
            if (first)
            {
                paths[i] = part;
                first = false;
            }
            else if (!part.empty())
                paths.push_back(part);
        }
    }
}

bool IsNetworkPathName(const WString& path)
{
    if (IsSmbPath(path))
        return true;
    WString lower = path;
    MakeLower(lower);
    for (const WChar* whole :
         {u"network", u"net", u"сеть", u"microsoft windows network", u"microsoft windows network/"})
        if (lower == whole)
            return true;
    for (const WChar* head : {u"network/", u"net/", u"сеть/"})
        if (lower.compare(0, std::char_traits<WChar>::length(head), head) == 0)
            return true;
    return false;
}

bool IsNetworkPath(const WString& path)
{
    if (IsNetworkPathName(path))
        return true;
    std::shared_ptr<const std::vector<MountEntry>> table;
    const MountEntry* mount = MountOf(path, table);
    // Only the type is asked: the drive type would read the device's
    // removable flag from /sys for every path, and a project lists many.
    return mount && IsRemoteMount(*mount);
}

bool IsIpRangePath(const WString& path)
{
    if (path.size() < 6)
        return false;
    const WString head = path.substr(0, 3);
    if (head != u"\\\\[" && head != u"//[")
        return false;
    return path.back() == u']' || (path[path.size() - 2] == u']' && path.back() == u'\\');
}

bool ParseIpRangePath(const WString& path, WString& from, WString& to)
{
    from.clear();
    to.clear();
    if (!IsIpRangePath(path))
        return false;
    const size_t close = path.rfind(u']');
    const WString inner = path.substr(3, close - 3);
    const size_t dash = inner.find(u'-');
    if (dash == WString::npos)
    {
        from = to = inner;
    }
    else
    {
        from = inner.substr(0, dash);
        to = inner.substr(dash + 1);
    }
    Trim(from);
    Trim(to);
    return true;
}

WString FormatFileAttributes(DWORD a)
{
    if (a == 0)
        return WString();
    struct Letter
    {
        DWORD bit;
        WChar letter;
    };
    static const Letter kLetters[] = {
        {FILE_ATTRIBUTE_DIRECTORY, u'D'},
        {FILE_ATTRIBUTE_STREAM_ITEM, u'S'},
        {FILE_ATTRIBUTE_READONLY, u'R'},
        {FILE_ATTRIBUTE_ARCHIVE, u'A'},
        {FILE_ATTRIBUTE_HIDDEN, u'H'},
        {FILE_ATTRIBUTE_SYSTEM, u'S'},
        {FILE_ATTRIBUTE_COMPRESSED, u'C'},
        {FILE_ATTRIBUTE_ENCRYPTED, u'E'},
        {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, u'N'},
        {FILE_ATTRIBUTE_SPARSE_FILE, u'S'},
        {FILE_ATTRIBUTE_TEMPORARY, u'T'},
        {FILE_ATTRIBUTE_DEVICE, u'D'},
        {FILE_ATTRIBUTE_NORMAL, u'N'},
        {FILE_ATTRIBUTE_REPARSE_POINT, u'R'},
        {FILE_ATTRIBUTE_OFFLINE, u'O'},
        {0x10000, u'V'},
    };
    WString out;
    out.push_back((a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_STREAM_ITEM)) ? u'_' : u'F');
    for (const auto& l : kLetters)
        out.push_back((a & l.bit) ? l.letter : u'_');
    return out;
}
