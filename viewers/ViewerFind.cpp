#include "viewers/ViewerFind.h"

#include "base/Strings.h"
#include "platform/CommandIds.h"

#include <algorithm>

WString MakeBookmarksFullText(const CBookmarks& bookmarks)
{
    WString text = u"Can't add more bookmarks. ";
    if (bookmarks.GetCount() >= bookmarks.GetMaximum())
        text += u"Max number is " + UIntToStr(bookmarks.GetMaximum()) + u".";
    return text;
}

WString GetBookmarkFolder(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == WString::npos ? path : path.substr(0, slash);
}

CViewerFind::CViewerFind()
{
    ResetFindState();
}

void CViewerFind::ResetFindState()
{
    m_lastFind = FindReplaceRequest();
    m_lastFind.selectMatch = true;
    m_lastFind.startOffset = 0;
}

bool CViewerFind::FindText(IViewerContent& content, IReachStartPrompt* prompt, const WString& text,
                           bool matchCase, bool wholeWord, bool searchUp, bool searchHidden,
                           uint32_t patternKind)
{
    const int64_t caret = content.GetCaretOffset();
    if (caret != m_caretAfterFind)
        ResetFindState();
    FindReplaceRequest request(text, u"", matchCase, wholeWord, searchUp, searchHidden, patternKind,
                               true, caret);
    bool found = false;
    uint64_t matchLength = 0;
    if (content.IsSearchable())
    {
        found = content.Find(request, matchLength);
        // The second attempt goes round from the end the search ran into:
        // the start going down, the end going up. A caret already at that
        // end has nothing left to wrap over.
        if (!found)
        {
            const int64_t wrapFrom = searchUp ? int64_t(content.GetLength()) : 0;
            if (caret != wrapFrom)
            {
                request = FindReplaceRequest(text, u"", matchCase, wholeWord, searchUp,
                                             searchHidden, patternKind, true, wrapFrom);
                found = content.Find(request, matchLength);
            }
        }
    }
    if (!found)
    {
        ResetFindState();
        m_caretAfterFind = -1;
        return false;
    }
    const int64_t match = request.startOffset;
    if (!request.IsSameSearch(m_lastFind))
    {
        m_lastFind = request;
        m_lastFind.startOffset = match;
        m_movedFromStart = false;
        m_startViewport = content.GetFirstVisibleOffset();
    }
    else
    {
        const int64_t first = m_lastFind.startOffset;
        const int64_t now = content.GetFirstVisibleOffset();
        if (match == first && m_movedFromStart)
        {
            if (m_showReachStartMessage)
            {
                bool alwaysShow = m_showReachStartMessage;
                if (prompt && prompt->ShowReachStartPoint(alwaysShow))
                    m_showReachStartMessage = alwaysShow;
                m_startViewport = now;
                m_movedFromStart = false;
            }
        }
        else if (now != m_startViewport)
            m_movedFromStart = true;
    }
    m_caretAfterFind = content.GetCaretOffset();
    return true;
}

bool CViewerFind::ReplaceText(IViewerContent& content, const WString& findText,
                              const WString& replaceText, bool matchCase, bool wholeWord,
                              bool searchUp, bool searchHidden, uint32_t patternKind, bool all)
{
    if (!content.IsSearchable())
        return false;
    FindReplaceRequest request(findText, replaceText, matchCase, wholeWord, searchUp, searchHidden,
                               patternKind, true, -1);
    return content.Replace(request, all);
}

uint32_t CViewerFind::BookmarkAllMatches(IViewerContent& content, IViewerHost& host,
                                         CBookmarks& bookmarks, const WString& text, bool matchCase,
                                         bool wholeWord, bool searchUp, bool searchHidden,
                                         uint32_t patternKind)
{
    if (!content.IsSearchable() || text.empty())
        return 0;
    const uint64_t length = content.GetLength();
    // Only plain text matches as many characters as it has; a pattern or a
    // hex sequence may match fewer.
    if (patternKind == FIND_PLAIN_TEXT && length < text.size())
        return 0;
    FindReplaceRequest request(text, u"", matchCase, wholeWord, searchUp, searchHidden, patternKind,
                               false, -1);
    Bookmark bookmark;
    bookmark.SetPath(content.GetFilePath());
    uint32_t added = 0;
    for (;;)
    {
        uint64_t matchLength = 0;
        const int64_t from = request.startOffset;
        if (!content.Find(request, matchLength))
            break;
        // A searcher that did not move on would loop for ever.
        if (from >= 0 && (searchUp ? request.startOffset > from : request.startOffset < from))
            break;
        bookmark.m_offset = uint64_t(request.startOffset);
        if (!bookmarks.Add(bookmark, true))
        {
            host.ShowWarning(MakeBookmarksFullText(bookmarks));
            break;
        }
        ++added;
        content.MarkOffset(bookmark.m_offset);
        // Step by what matched: a pattern's matches are not as long as its
        // text, and stepping by the text skipped or repeated them.
        const uint64_t step = std::max<uint64_t>(matchLength, 1);
        if (searchUp)
        {
            if (uint64_t(request.startOffset) < step)
                break;
            request.startOffset -= int64_t(step);
        }
        else
        {
            const uint64_t next = uint64_t(request.startOffset) + step;
            if (next >= length)
                break;
            request.startOffset = int64_t(next);
        }
    }
    content.FinishMarks();
    content.Refresh();
    return added;
}

bool CViewerFind::ToggleBookmark(IViewerContent& content, IViewerHost& host, CBookmarks& bookmarks)
{
    const bool searchable = content.IsSearchable();
    const int64_t caret = searchable ? std::max<int64_t>(content.GetCaretOffset(), 0) : 0;
    const uint64_t line = searchable ? content.GetCaretLine() : 0;
    const bool marked = searchable && content.LineHasMark(line);
    Bookmark bookmark;
    bookmark.SetPath(content.GetFilePath());
    bookmark.m_offset = uint64_t(caret);
    bool result = true;
    if (!marked)
    {
        if (bookmarks.Add(bookmark, false))
        {
            if (searchable)
            {
                content.MarkOffset(uint64_t(caret));
                content.FinishMarks();
            }
        }
        else
        {
            host.ShowWarning(MakeBookmarksFullText(bookmarks));
            result = false;
        }
    }
    else
    {
        // Every offset the line's marks stood for, however many.
        for (uint64_t offset : content.RemoveLineMarks(line))
        {
            bookmark.m_offset = offset;
            bookmarks.Remove(bookmark);
        }
    }
    if (searchable)
        content.Refresh();
    return result;
}

void CViewerFind::StepBookmark(IViewerContent& content, IViewerHost& host, CBookmarks& bookmarks,
                               BookmarkScope scope, bool forward)
{
    const WString path = content.GetFilePath();
    const WString key = scope == BookmarkScope::SameFolder ? GetBookmarkFolder(path) : path;
    // With no enabled bookmark to step to, the index stays and the current
    // bookmark is still the one to show: a jump from outside the viewer
    // lands here also when every bookmark is disabled.
    if (scope == BookmarkScope::AnyFile)
        forward ? bookmarks.Next() : bookmarks.Previous();
    else
        forward ? bookmarks.StepForward(scope, key) : bookmarks.StepBackward(scope, key);
    Bookmark current;
    if (!bookmarks.GetCurrent(current))
        return;
    if (current.GetPath() == path)
    {
        // The caret measures in int64: an offset past it means the end.
        content.GoToOffset(int64_t(std::min<uint64_t>(current.m_offset, INT64_MAX)));
        return;
    }
    if (scope == BookmarkScope::SameFile || current.GetPath().empty())
        return;
    // The other file's viewer repeats the step and lands on its own place:
    // step back first so that its step comes to this bookmark again.
    if (scope == BookmarkScope::AnyFile)
        forward ? bookmarks.Previous() : bookmarks.Next();
    else
        forward ? bookmarks.StepBackward(scope, key) : bookmarks.StepForward(scope, key);
    const UINT command =
        scope == BookmarkScope::AnyFile
            ? (forward ? ID_EDIT_BOOKMARKS_NEXT_BOOKMARK : ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK)
            : (forward ? ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_FOLDER
                       : ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER);
    host.OpenFileAndSendCommand(current.GetPath(), command);
}
