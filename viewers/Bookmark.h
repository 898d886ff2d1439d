// One bookmark: a place (an offset as the viewer measured it) in a file.
// Disabled bookmarks stay in the bookmark list but no jump lands on them.
// Paths are compared exactly, as Linux names are: a path that differs only
// in letter case is another file.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class Bookmark
{
public:
    // Enabled, empty path, offset 0.
    Bookmark() = default;
    Bookmark(const Bookmark&) = default;
    Bookmark& operator=(const Bookmark&) = default;
    virtual ~Bookmark() = default;

    // Keeps the path in its plain form (without a long-path prefix).
    void SetPath(const WString& path);
    const WString& GetPath() const { return m_path; }

    bool IsOfFile(const WString& path) const;
    // Whether the file lies directly in the folder.
    bool IsInFolder(const WString& folder) const;

    // Same path, offset and enabled flag.
    bool operator==(const Bookmark& other) const;

    uint64_t m_offset = 0;
    bool m_enabled = true;

private:
    WString m_path;
};
