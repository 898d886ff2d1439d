// CFtpFileFindExt: one FTP listing, read whole, walked entry by entry.
//
// FindFile lists a path and makes the first entry current; FindNextFile
// makes the next one current (false when there is none). A path that ends
// in '/' or in the mask "*" lists that folder; any other path looks up the
// one item it names: a file's listing is its own entry (renamed to the
// path's last part when the server wrote the whole path), a folder's entry
// is taken from its parent's listing. Entries whose names IsSafeFtpName refuses
// never become current.
#pragma once

#include "base/Types.h"
#include "sources/ftp/FtpListing.h"

#include <vector>

class FtpConnection;
class IStopEnum;

class CFtpFileFindExt
{
public:
    explicit CFtpFileFindExt(FtpConnection* connection) : m_pConnection(connection) {}

    // The server path as an address holds it ("pub/dir/*", "pub/f.txt").
    bool FindFile(const WString& path, IStopEnum* stop);
    bool FindNextFile();

    // False when no entry is current, else whether its attributes share a
    // bit with the mask.
    bool MatchesMask(DWORD mask) const;
    // A folder entry named "." or ".." (never current here: such names are
    // refused).
    bool IsDots() const;
    bool IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    // Empty when no entry is current.
    WString GetFileName() const;
    uint64_t GetLength() const;
    // The current entry's record (a zeroed one when none is current).
    const WIN32_FIND_DATAW& GetFindData() const { return m_current; }
    // The listing was cut at the entry or byte cap.
    bool WasTruncated() const { return m_bTruncated; }

private:
    bool Fetch();
    // The entry of the one item a path names, out of the path's listing.
    std::vector<FtpListEntry> TakeItem(std::string target, IStopEnum* stop);

    FtpConnection* m_pConnection;
    std::vector<FtpListEntry> m_entries;
    size_t m_nNext = 0;
    bool m_bHasCurrent = false;
    bool m_bTruncated = false;
    WIN32_FIND_DATAW m_current;
};
