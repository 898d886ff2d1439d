#include "mainframe/config/BookmarksManager.h"

#include "base/FtpUrl.h"
#include "base/StdioFileEx.h"
#include "base/Strings.h"
#include "mainframe/config/MirrorFileRedef.h"
#include "platform/ProgramDir.h"
#include "viewers/Bookmarks.h"

#include <algorithm>

namespace
{
// A line long enough for the longest path, its offset and the line end in
// UTF-16; the bytes of a longer one are dropped as they are read.
constexpr size_t kMaxLineBytes = (CBookmarksManager::kMaxPathLength + 32) * sizeof(WChar);

bool IsDecimal(const WString& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](WChar c) { return c >= u'0' && c <= u'9'; });
}

// Splits a line into its path and offset text. The offset follows the last
// "=" when that is a decimal number, as every line the writer makes ends,
// so a path holding "=" loads whole; other lines are cut at their first "=".
void SplitLine(const WString& line, WString& path, WString& offset)
{
    const size_t last = line.rfind(u'=');
    if (last != WString::npos)
    {
        offset = line.substr(last + 1);
        Trim(offset);
        const size_t start = line.find_first_not_of(u'=');
        if (IsDecimal(offset) && start < last)
        {
            path = line.substr(start, last - start);
            Trim(path);
            return;
        }
    }
    size_t pos = 0;
    path = GetNextToken(line, pos, u"=");
    offset = GetNextToken(line, pos, u"=");
    Trim(path);
    Trim(offset);
}
} // namespace

CBookmarksManager::CBookmarksManager() : m_strPath(GetSettingsFolder() + u"/Bookmarks.ini") {}

bool CBookmarksManager::Load(const WString& path)
{
    CStdioFileEx file;
    if (!file.Open(path, CStdioFile::modeRead | CStdioFile::typeText))
        return false;
    file.SetMaxLineLength(kMaxLineBytes);
    CBookmarks& list = GetBookmarks();
    WString line, bookmarkPath, offset;
    while (list.GetCount() < list.GetMaximum() && file.ReadString(line))
    {
        // Blank lines (Trim leaves an all-blank text as it is) and lines
        // longer than any path name no file.
        Trim(line);
        if (line.find_first_not_of(u" \t\f\v") == WString::npos || file.WasLineCut())
            continue;
        SplitLine(line, bookmarkPath, offset);
        if (bookmarkPath.size() > kMaxPathLength)
            continue;
        Bookmark bookmark;
        bookmark.SetPath(bookmarkPath);
        bookmark.m_offset = StrToUInt64(offset);
        list.Add(bookmark, true);
    }
    return true;
}

bool CBookmarksManager::Save(const WString& path)
{
    CMirrorFileRedef file;
    file.SetPrivate(true);
    if (!file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText |
                             CStdioFileEx::modeWriteUnicode))
        return false;
    const CBookmarks list = GetBookmarks();
    WString line;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const Bookmark& bookmark = list.GetAt(i);
        line = StripUrlPassword(bookmark.GetPath()) + u'=' + UInt64ToStr(bookmark.m_offset) +
               u"\r\n";
        if (!file.WriteString(line.c_str()))
            break;
    }
    return file.Close();
}

CBookmarksManager& GetBookmarksManager()
{
    static CBookmarksManager manager = []
    {
        CBookmarksManager built;
        built.Load(built.GetPath());
        return built;
    }();
    return manager;
}
