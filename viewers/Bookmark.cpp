/*
 * Keeps a bookmark's path without a long-path prefix and compares paths as exact strings, so a
 * path or folder passed in must be plain too.
 */
#include "viewers/Bookmark.h"

#include "base/FilePaths.h"

void Bookmark::SetPath(const WString& path)
{
    m_path = path;
    StripLongPathPrefix(m_path);
}

bool Bookmark::IsOfFile(const WString& path) const
{
    return m_path == path;
}

bool Bookmark::IsInFolder(const WString& folder) const
{
    return GetPathFolder(m_path) == folder;
}

bool Bookmark::operator==(const Bookmark& other) const
{
    return m_offset == other.m_offset && m_enabled == other.m_enabled && m_path == other.m_path;
}
