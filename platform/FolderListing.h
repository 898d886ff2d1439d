// Listing folders with getdents64, and the find data of their entries.
//
// FolderReader walks the entries of an open folder in the order the file
// system keeps them, "." and ".." left out; it reads 32 KiB of entries per
// call and holds no more. ListFolder collects the names of a whole folder.
// Entry find data is read relative to the open folder and never follows a
// link, so a walk built on it never leaves through a symlink.
#pragma once

#include "platform/FileStatus.h"
#include "platform/PathRef.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry
{
    std::string name;
    uint64_t inode = 0;
    uint8_t type = 0; // DT_* as the file system reports it; DT_UNKNOWN is common

    // False only when the listing itself says the entry is not a folder, so
    // a status call can be spared.
    bool MayBeFolder() const;
};

class FolderReader
{
public:
    // Borrows the descriptor, which must be a folder opened for reading.
    explicit FolderReader(int folderFd);
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False at the end or on a read error (Error() tells which).
    bool Next(FolderEntry& entry);
    int Error() const { return m_error; }

private:
    bool Fill();

    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    int m_error = 0;
    bool m_end = false;
};

// All entries of a folder (names only); false with errno when it cannot be
// opened or read.
bool ListFolder(const PathRef& folder, std::vector<FolderEntry>& entries, bool followLink = true);

// True only when the folder was read and holds no entry (a folder that
// cannot be opened or read is not known to be empty). Reads no further than
// the first entry.
bool FolderIsEmpty(const PathRef& folder);

// All entries of an open folder, read again from its start. `name` is what
// the folder was opened as, for the fault seam.
bool ReadFolderEntries(int folderFd, std::vector<FolderEntry>& entries, std::string_view name = {});

// The names a completion offers: the entries of the folder `path` whose
// names begin with `prefix` (folders alone when asked; a link is never
// followed, so a link to a folder is none), sorted, at most `max`;
// `complete` is false when more were left out. Only the folder itself is
// opened. It reads the disk: call it off the window's thread.
struct NameListing
{
    std::vector<std::string> names;
    bool complete = true;
};
NameListing ListNamesStartingWith(const std::string& path, std::string_view prefix,
                                  bool foldersOnly, size_t max);

// The status and find data of one entry of an open folder.
bool GetEntryStatus(int folderFd, const std::string& name, FileStatus& status);
bool GetEntryFindData(int folderFd, const std::string& name, WIN32_FIND_DATAW& data);
