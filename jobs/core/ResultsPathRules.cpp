/*
 * Decides from a path's text and from file system tests how a results document opens it, whether
 * it is a results file, and whether going up lists the parent. Trailing slashes are trimmed before
 * folders are compared, so a difference in them alone is no change.
 */
#include "jobs/core/ResultsPathRules.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/FolderText.h"

namespace
{
WString WithoutTrailingSlashes(WString path)
{
    if (!path.empty())
        TrimTrailingSlashes(path);
    return path;
}
} // namespace

OpenPathKind ClassifyOpenPath(const WString& path)
{
    if (path.empty())
        return OpenPathKind::None;
    if (IsPathInsideFile(path))
        return OpenPathKind::InsideFile;
    if (PathFileExistsLong(path))
        return OpenPathKind::Existing;
    if (IsSmbPath(path))
        return OpenPathKind::NetworkShare;
    if (IsNetworkPath(path))
        return OpenPathKind::NetworkPath;
    if (IsUrlPath(path))
        return OpenPathKind::Url;
    // Tested last, so an existing file with a ';' in its name opens as itself.
    if (path.find(u';') != WString::npos)
        return OpenPathKind::PathList;
    return OpenPathKind::None;
}

bool IsResultsFilePath(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    // A dot before the last slash belongs to a folder: in "/a.rslt/b" the dot is at 2 and the
    // slash at 7, so the file has no extension.
    if (dot == WString::npos || (slash != WString::npos && dot < slash))
        return false;
    static constexpr WChar kExtension[] = u".rslt";
    if (path.size() - dot != 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
    {
        WChar c = path[dot + i];
        if (c >= u'A' && c <= u'Z')
            c = WChar(c - u'A' + u'a');
        if (c != kExtension[i])
            return false;
    }
    return true;
}

WString GetListingTop(const WString& path)
{
    if (!path.empty() && path.front() == u'/' && !IsNetworkPathName(path))
        return u"/";
    return WithoutTrailingSlashes(GetDriveOfPath(path));
}

// Going from "/data/x" to "/data" with the title "/data/x" lists the parent, as the top is "/".
// Two empty paths count as unchanged and list nothing.
bool ShouldListParent(const WString& title, const WString& oldPath, const WString& newPath)
{
    // Paths here are case-sensitive: "/Data" and "/data" are two folders.
    const WString top = GetListingTop(WithoutTrailingSlashes(newPath));
    // Titles show addresses without their passwords.
    return StripUrlPassword(WithoutTrailingSlashes(title)) != StripUrlPassword(top) &&
           WithoutTrailingSlashes(oldPath) != WithoutTrailingSlashes(newPath);
}
