// The program's bookmark list: every bookmark of every file, in the order
// they were added, with a current index that the jump commands move. One
// list serves the whole process (GetBookmarks); the bookmarks file loads and
// saves it, the viewers and the main window's bookmark commands work on it.
// It is used from the user interface thread only.
//
// Jumps are cyclic and skip disabled bookmarks and those outside the scope:
//   CBookmarks& list = GetBookmarks();
//   if (list.StepForward(BookmarkScope::SameFile, path) && list.GetCurrent(b)) ...
#pragma once

#include "viewers/Bookmark.h"

#include <cstdint>
#include <vector>

enum class BookmarkScope : uint32_t
{
    AnyFile = 0,    // every enabled bookmark
    SameFolder = 1, // enabled, and its file lies directly in the folder given
    SameFile = 2,   // enabled, and of the file given
};

class CBookmarks
{
public:
    static constexpr uint32_t kMaximum = 1000;

    CBookmarks() = default;
    virtual ~CBookmarks() = default;

    // Copies the current bookmark; false (out untouched) for an empty list.
    bool GetCurrent(Bookmark& out) const;
    bool Next();
    bool Previous();
    // Moves the current index to the next (previous) qualifying bookmark,
    // going round the end; false, with the index where it was, when none
    // qualifies. `key` is the folder or the file the scope names.
    bool StepForward(BookmarkScope scope, const WString& key);
    bool StepBackward(BookmarkScope scope, const WString& key);

    // Appends a copy; refused when the list is full, or without duplicates
    // when an equal bookmark is present.
    bool Add(const Bookmark& bookmark, bool allowDuplicates);
    // The first equal bookmark, or the list's size.
    uint32_t IndexOf(const Bookmark& bookmark) const;
    // Remove every equal bookmark (every bookmark of the file); true when
    // one went. The current index stays inside the list.
    bool Remove(const Bookmark& bookmark);
    bool RemoveFileBookmarks(const WString& path);
    // Whether a bookmark, enabled or not, is of the file (lies in the folder).
    bool HasFileBookmarks(const WString& path) const;
    bool HasFolderBookmarks(const WString& folder) const;
    void Clear();
    void DisableAll();
    // Enables the current bookmark; false when there is none.
    bool EnableCurrent();

    uint32_t GetCurrentIndex() const { return m_current; }
    uint32_t GetCount() const { return uint32_t(m_bookmarks.size()); }
    const Bookmark& GetAt(uint32_t index) const { return m_bookmarks[index]; }
    uint32_t GetMaximum() const { return m_maximum; }

private:
    bool Qualifies(const Bookmark& bookmark, BookmarkScope scope, const WString& key) const;
    bool Step(BookmarkScope scope, const WString& key, bool forward);
    // Removes the entries that match, keeping the current index inside.
    template <class Match> bool RemoveWhere(Match match);

    uint32_t m_current = 0;
    std::vector<Bookmark> m_bookmarks;
    uint32_t m_maximum = kMaximum;
};

// The one bookmark list of the process, made on first use.
CBookmarks& GetBookmarks();
