// The bookmarks file: the program's bookmark list (GetBookmarks) kept in
// "Bookmarks.ini" in the settings folder, read once on first use (during
// start-up) and written when the main window goes.
//
// The file is UTF-16LE text with the mark FF FE, one line per bookmark in
// list order: the path, "=", the offset in decimal, CR LF. The enabled flag
// and the current index are not kept. A file without the mark is read in the
// ANSI code page. A missing, unreadable or unwritable file costs nothing but
// the bookmarks: no message is shown.
#pragma once

#include "platform/WinTypes.h"

class CBookmarksManager
{
public:
    // The longest path a line may give; longer lines are no bookmarks (no
    // file of such a name can be opened).
    static constexpr size_t kMaxPathLength = 32767;

    // Bound to "<settings folder>/Bookmarks.ini".
    CBookmarksManager();
    virtual ~CBookmarksManager() = default;

    // Appends the file's bookmarks to the list, enabled, until it holds its
    // maximum; false when the file cannot be read.
    bool Load(const WString& path);
    // Replaces the file with the list; false (the old file kept) on failure.
    bool Save(const WString& path);

    const WString& GetPath() const { return m_strPath; }

private:
    WString m_strPath;
};

// The one manager; built on first use, which loads its file into the list.
CBookmarksManager& GetBookmarksManager();
