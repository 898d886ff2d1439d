// The viewer's walk through the entries of the folder (or archive folder)
// that holds its file: the listing, the current entry in it, and the steps
// to the next and previous entry, one level up and a refresh.
//
// Entries are kept as a list and matched whole and case-sensitively: on
// Linux "*" is a name character and "A.txt" and "a.txt" are two files, so
// neither a joined string nor a folded search can tell entries apart. The
// listing is sorted by name as the file panel sorts it (the order the file
// system reads entries in means nothing to a user).
//
// The class only decides; opening the file, asking about unsaved edits and
// clearing the view's path are the view's.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

class ViewerFolderItems
{
public:
    // Rebuilds the listing of `folder` when it is another folder than the
    // one listed (or nothing is listed yet, or `force`) and finds `name` in
    // it, the first entry when `name` is empty. A folder inside an archive
    // file is listed from the archive. Answers whether the entry was found;
    // when not, there is no current entry.
    bool Update(const WString& folder, const WString& name, bool force);

    // The next or previous entry's path, made current; false (and nothing
    // changed) at the ends or without a current entry.
    bool Next(WString& path);
    bool Previous(WString& path);
    bool CanNext() const;
    bool CanPrevious() const;

    // One level up from `path`: from a folder, the listing of its parent's
    // parent with the parent current; from a file, the listing of the
    // folder above its own with the first entry current. The path to open
    // goes to `open`; false when the listing does not hold it.
    bool UpOneLevel(const WString& path, WString& open);

    // Empties the listing, so the next update rebuilds it.
    void Clear();

    // The listed folder, with its trailing separator.
    const WString& GetFolder() const { return m_folder; }
    const WString& GetName() const { return m_name; }
    WString GetCurrentPath() const { return m_folder + m_name; }
    const std::vector<WString>& GetItems() const { return m_items; }
    // The current entry's index; -1 when there is none.
    ptrdiff_t GetIndex() const { return m_index; }

private:
    void Locate(const WString& name);

    std::vector<WString> m_items;
    WString m_folder;
    WString m_name;
    ptrdiff_t m_index = -1;
    bool m_listed = false;
};

// True when the entry the file was opened with differs from the file's
// entry now (size, times, attributes); false when they are equal or the file
// is gone, in which case a refresh has nothing to read.
bool ViewerEntryChanged(const WIN32_FIND_DATAW& opened, const WString& path);

// Sorts names as the file panel sorts them: by name without case, names
// that differ only in case in a fixed order.
void SortViewerItems(std::vector<WString>& names);
