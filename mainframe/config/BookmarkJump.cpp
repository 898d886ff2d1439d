/*
 * Picks the bookmark to open, offsets the viewer's own step in the list and converts the stored
 * offset; a failed pick leaves the caller's bookmark untouched.
 */
#include "mainframe/config/BookmarkJump.h"

#include <limits>

bool GetBookmarkToShow(const CBookmarks& list, Bookmark& out)
{
    Bookmark current;
    if (!list.GetCurrent(current) || current.GetPath().empty())
        return false;
    out = current;
    return true;
}

void PrepareViewerStep(CBookmarks& list, bool forward)
{
    if (forward)
        list.Previous();
    else
        list.Next();
}

int64_t BookmarkCaretOffset(const Bookmark& bookmark)
{
    // Offsets from 2^63 up would turn negative in the cast, so they become 2^63 - 1.
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
    return int64_t(bookmark.m_offset > kMax ? kMax : bookmark.m_offset);
}
