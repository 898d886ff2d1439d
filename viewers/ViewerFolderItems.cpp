/*
 * Keeps the sorted item names of one folder, on disk or inside an archive, with a cursor for
 * stepping from file to file. Update lists the folder and places the cursor by name; Next and
 * Previous then move it and hand out the new path. The list is reused until the folder changes or
 * a new listing is forced, so files that come or go meanwhile are not noticed. ViewerEntryChanged
 * stands apart and compares one file with the record taken earlier.
 */
#include "viewers/ViewerFolderItems.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "sources/archives/ArchiveOperations.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace
{

// Gives a folder one spelling, so that Update sees "/a" and "/a/" as the same folder and does not
// list it twice.
WString WithSeparator(WString folder)
{
    RemoveTrailingSeparators(folder);
    // The root loses its only separator above; it is still the root.
    if (folder.empty())
        return u"/";
    AddTrailingSeparator(folder);
    return folder;
}

void SplitArchiveList(const WString& list, std::vector<WString>& items)
{
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(u'*', start);
        if (end == WString::npos)
            end = list.size();
        // Empty pieces are skipped: "a**b*" gives "a" and "b".
        if (end > start)
            items.emplace_back(list, start, end - start);
        start = end + 1;
    }
}

void ListItems(const WString& folder, std::vector<WString>& items)
{
    // Emptied first, so a listing that fails leaves no items of the previous folder.
    items.clear();
    WString archive;
    WString bare = folder;
    RemoveTrailingSeparators(bare);
    // The archive's path is taken as the front part of this one, and what follows it is the folder
    // inside. The size check keeps substr from throwing on a longer archive path.
    if (!bare.empty() && TryOpenArchiveOfPath(bare, archive) == 0 && !archive.empty() &&
        archive.size() <= bare.size())
    {
        // With its separator, so the folder's items come without a leading
        // one and the folder itself is not an item of its own.
        WString prefix = bare.substr(archive.size());
        TrimLeadingSeparators(prefix);
        if (!prefix.empty())
            AddTrailingSeparator(prefix);
        WString list;
        if (ListArchiveItems(archive, list, prefix))
            SplitArchiveList(list, items);
    }
    else
    {
        std::vector<FolderEntry> entries;
        if (ListFolder(NativePath(folder), entries))
        {
            items.reserve(entries.size());
            for (const auto& e : entries)
                items.push_back(Utf8ToWide(e.name));
        }
    }
    SortViewerItems(items);
}

} // namespace

void SortViewerItems(std::vector<WString>& names)
{
    // One collation key per name: comparing keys is far cheaper than
    // collating pairs, which a folder of 100,000 files would feel.
    std::vector<uint8_t> keys;
    // Offsets and not pointers, because the key buffer may move as it grows.
    std::vector<size_t> starts(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        starts[i] = AppendNoCaseSortKey(names[i].c_str(), keys);
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = std::strcmp(reinterpret_cast<const char*>(keys.data() + starts[a]),
                                  reinterpret_cast<const char*>(keys.data() + starts[b]));
        if (c != 0)
            return c < 0;
        // Names that differ but share a key, such as by case alone, still get a fixed order.
        return names[a] < names[b];
    });
    std::vector<WString> sorted;
    sorted.reserve(names.size());
    // Names may be moved out only now, as the comparison above still reads them.
    for (size_t i : order)
        sorted.push_back(std::move(names[i]));
    names.swap(sorted);
}

bool ViewerFolderItems::Update(const WString& folder, const WString& name, bool force)
{
    const WString listed = WithSeparator(folder);
    // The m_listed flag tells an empty folder from one not yet listed, so an empty one is not read
    // again each time.
    if (force || !m_listed || listed != m_folder)
    {
        m_folder = listed;
        ListItems(m_folder, m_items);
        m_listed = true;
    }
    // Runs for a reused list too. A name that is not found gives false but leaves the list in
    // place.
    Locate(name);
    return m_index >= 0;
}

void ViewerFolderItems::Locate(const WString& name)
{
    m_index = -1;
    if (name.empty())
    {
        if (!m_items.empty())
            m_index = 0;
    }
    else
    {
        const auto it = std::find(m_items.begin(), m_items.end(), name);
        if (it != m_items.end())
            m_index = it - m_items.begin();
    }
    m_name = m_index >= 0 ? m_items[static_cast<size_t>(m_index)] : WString();
}

bool ViewerFolderItems::CanNext() const
{
    // The sign test must come first: -1 cast to size_t plus 1 wraps to 0 and would pass for any
    // filled list.
    return m_index >= 0 && static_cast<size_t>(m_index) + 1 < m_items.size();
}

bool ViewerFolderItems::CanPrevious() const
{
    return m_index > 0;
}

bool ViewerFolderItems::Next(WString& path)
{
    // At the end of the list the caller's path is left untouched.
    if (!CanNext())
        return false;
    ++m_index;
    m_name = m_items[static_cast<size_t>(m_index)];
    path = GetCurrentPath();
    return true;
}

bool ViewerFolderItems::Previous(WString& path)
{
    if (!CanPrevious())
        return false;
    --m_index;
    m_name = m_items[static_cast<size_t>(m_index)];
    path = GetCurrentPath();
    return true;
}

bool ViewerFolderItems::UpOneLevel(const WString& path, WString& open)
{
    WString bare = path;
    RemoveTrailingSeparators(bare);
    WString folder = bare;
    WString name;
    // From the folder "/a/b/c" this lists "/a" and looks for "b". From the file "/a/b/c.txt" it
    // lists "/a" with no name, which picks the first item. A path that is neither is listed
    // itself.
    if (IsFolder(bare))
    {
        const WString parent = GetPathFolder(bare);
        name = ExtractFileName(parent);
        folder = GetPathFolder(parent);
    }
    else if (PathExists(bare))
    {
        folder = GetPathFolder(GetPathFolder(bare));
    }
    // If this fails, open is not written, but the list already belongs to the new folder.
    if (!Update(folder, name, true))
        return false;
    open = GetCurrentPath();
    return true;
}

void ViewerFolderItems::Clear()
{
    m_items.clear();
    // The folder name is kept, so this flag is what makes the next Update list again.
    m_listed = false;
    m_index = -1;
    m_name.clear();
}

bool ViewerEntryChanged(const WIN32_FIND_DATAW& opened, const WString& path)
{
    WIN32_FIND_DATAW now;
    // A file that can no longer be looked up counts as unchanged.
    if (!GetFindData(path, now))
        return false;
    auto same = [](const FILETIME& a, const FILETIME& b) {
        return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
    };
    // The last access time is left out, so merely reading the file does not count as a change.
    return opened.dwFileAttributes != now.dwFileAttributes ||
           opened.nFileSizeHigh != now.nFileSizeHigh || opened.nFileSizeLow != now.nFileSizeLow ||
           !same(opened.ftLastWriteTime, now.ftLastWriteTime) ||
           !same(opened.ftCreationTime, now.ftCreationTime);
}
