#include "base/FolderText.h"

#include "base/FilePaths.h"
#include "base/FtpUrl.h"
#include "base/PathNames.h"
#include "base/Strings.h"

#include <vector>

namespace
{
constexpr WChar kSlash = u'/';

bool OnlySeparators(const WString& text)
{
    return !text.empty() && text.find_first_not_of(kSlash) == WString::npos;
}

// Trim, except that a text of white space alone becomes empty rather than
// staying as it is.
void TrimList(WString& list)
{
    Trim(list);
    if (list.find_first_not_of(u"\n\t\r\f\v ") == WString::npos)
        list.clear();
}

} // namespace

std::vector<WString> SplitList(const WString& list)
{
    std::vector<WString> pieces;
    size_t start = 0;
    std::vector<size_t> ends = FindListSeparators(list);
    ends.push_back(list.size());
    for (size_t end : ends)
    {
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void TrimTrailingSlashes(WString& text)
{
    if (OnlySeparators(text))
        text.assign(1, kSlash);
    else
        RemoveTrailingSeparators(text);
}

void TrimLeadingSlashes(WString& text)
{
    if (OnlySeparators(text))
        text.assign(1, kSlash);
    else
        TrimLeadingSeparators(text);
}

void RemoveLongPathPrefix(WString& text)
{
    StripLongPathPrefix(text);
}

WString MakeDisplayPath(const WString& text)
{
    WString display = text;
    RemoveLongPathPrefix(display);
    TrimTrailingSlashes(display);
    return display;
}

void SetTrailingSlash(WString& text)
{
    AddTrailingSeparator(text);
}

void PrepareFolderPath(WString& text)
{
    RemoveLongPathPrefix(text);
    if (text.size() >= 3 && text.back() == u':')
        return;
    if (!text.empty())
        AddTrailingSeparator(text);
}

void NormalizeFolderList(WString& list)
{
    TrimList(list);
    std::vector<WString> kept;
    for (WString piece : SplitList(list))
    {
        PrepareFolderPath(piece);
        if (!piece.empty())
            kept.push_back(piece);
    }
    list = JoinWithSemicolons(kept);
}

void FolderListToNames(WString& list)
{
    TrimList(list);
    std::vector<WString> names;
    for (WString piece : SplitList(list))
    {
        PrepareFolderPath(piece);
        TrimTrailingSlashes(piece);
        const WString name = piece == u"/" ? piece : ExtractFileName(piece);
        if (!name.empty())
            names.push_back(name);
    }
    list = JoinWithSemicolons(names);
}

bool GetDriveLetterOfRoot(WString, char&)
{
    return false;
}
