/*
 * Keeps a list of bookmarks and an index to the current one, and moves that index around the list
 * as a ring. Stepping in either direction goes through one routine, which skips disabled bookmarks
 * and those outside the requested file or folder. Removals share a routine that also keeps the
 * index inside the shrinking list. An index past the end, as in an empty list, means there is no
 * current bookmark.
 */
#include "viewers/Bookmarks.h"

#include "base/FilePaths.h"

#include <cstddef>

bool CBookmarks::GetCurrent(Bookmark& out) const
{
    if (m_current >= m_bookmarks.size())
        return false;
    out = m_bookmarks[m_current];
    return true;
}

bool CBookmarks::Next()
{
    return StepForward(BookmarkScope::AnyFile, WString());
}

bool CBookmarks::Previous()
{
    return StepBackward(BookmarkScope::AnyFile, WString());
}

bool CBookmarks::StepForward(BookmarkScope scope, const WString& key)
{
    return Step(scope, key, true);
}

bool CBookmarks::StepBackward(BookmarkScope scope, const WString& key)
{
    return Step(scope, key, false);
}

bool CBookmarks::Qualifies(const Bookmark& bookmark, BookmarkScope scope, const WString& key) const
{
    if (!bookmark.m_enabled)
        return false;
    switch (scope)
    {
    case BookmarkScope::AnyFile:
        return true;
    case BookmarkScope::SameFolder:
        return bookmark.IsInFolder(key);
    case BookmarkScope::SameFile:
        return bookmark.IsOfFile(key);
    }
    return false;
}

// Moves before testing, so the starting bookmark is tried last and is found again if it is the
// only match. With three bookmarks, forward from 2 wraps to 0 and backward from 0 wraps to 2. When
// nothing qualifies, the full circle leaves a valid index where it began.
bool CBookmarks::Step(BookmarkScope scope, const WString& key, bool forward)
{
    const uint32_t count = GetCount();
    for (uint32_t tries = 0; tries < count; ++tries)
    {
        if (forward)
            m_current = m_current + 1 >= count ? 0 : m_current + 1;
        else
            m_current = m_current == 0 || m_current > count ? count - 1 : m_current - 1;
        if (Qualifies(m_bookmarks[m_current], scope, key))
            return true;
    }
    return false;
}

bool CBookmarks::Add(const Bookmark& bookmark, bool allowDuplicates)
{
    if (m_bookmarks.size() >= m_maximum)
        return false;
    // IndexOf answers GetCount() for "not found", so a smaller result means an equal bookmark
    // exists.
    if (!allowDuplicates && IndexOf(bookmark) < GetCount())
        return false;
    m_bookmarks.push_back(bookmark);
    return true;
}

uint32_t CBookmarks::IndexOf(const Bookmark& bookmark) const
{
    for (uint32_t i = 0; i < GetCount(); ++i)
        if (m_bookmarks[i] == bookmark)
            return i;
    return GetCount();
}

template <class Match> bool CBookmarks::RemoveWhere(Match match)
{
    bool removed = false;
    for (size_t i = 0; i < m_bookmarks.size();)
    {
        if (!match(m_bookmarks[i]))
        {
            ++i;
            continue;
        }
        // Erasing shifts the next bookmark into position i, so i must not advance here.
        m_bookmarks.erase(m_bookmarks.begin() + std::ptrdiff_t(i));
        removed = true;
        // One erase shortens the list by one, so one step back is enough: with three bookmarks and
        // index 2, the size drops to 2 and the index to 1.
        if (m_current >= m_bookmarks.size() && m_current != 0)
            --m_current;
    }
    return removed;
}

bool CBookmarks::Remove(const Bookmark& bookmark)
{
    return RemoveWhere([&](const Bookmark& b) { return b == bookmark; });
}

bool CBookmarks::RemoveFileBookmarks(const WString& path)
{
    return RemoveWhere([&](const Bookmark& b) { return b.IsOfFile(path); });
}

bool CBookmarks::HasFileBookmarks(const WString& path) const
{
    for (const auto& b : m_bookmarks)
        if (b.IsOfFile(path))
            return true;
    return false;
}

bool CBookmarks::HasFolderBookmarks(const WString& folder) const
{
    for (const auto& b : m_bookmarks)
        if (b.IsInFolder(folder))
            return true;
    return false;
}

void CBookmarks::Clear()
{
    m_bookmarks.clear();
    m_current = 0;
}

void CBookmarks::DisableAll()
{
    for (auto& b : m_bookmarks)
        b.m_enabled = false;
}

bool CBookmarks::EnableCurrent()
{
    if (m_current >= m_bookmarks.size())
        return false;
    m_bookmarks[m_current].m_enabled = true;
    return true;
}

CBookmarks& GetBookmarks()
{
    static CBookmarks bookmarks;
    return bookmarks;
}
