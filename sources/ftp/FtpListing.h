// Our reader of FTP folder listings (the text of LIST), in the two forms
// servers write: the Unix form of "ls -l" and the DOS form.
//
//   drwxr-xr-x   2 user group     4096 Mar  3 12:30 docs
//   -rw-r--r--   1 user group   123456 Dec 31  2023 report.pdf
//   lrwxrwxrwx   1 user group        7 Jan  1 00:00 latest -> docs
//   03-03-24  12:30PM       <DIR>          docs
//   12-31-23  09:05AM               123456 report.pdf
//
// Lines it cannot read ("total 8", banners, broken lines) are skipped, as
// are names a server has no business sending: empty, "." and "..", or
// holding '/', '\', CR, LF or NUL, or too long for a find record. A size
// must be a plain decimal that fits 64 bits (a negative size or one of 2^64
// or more skips the line).
#pragma once

#include "base/Types.h"

#include <string>
#include <string_view>
#include <vector>

struct FtpListEntry
{
    std::string name; // the bytes the server sent
    uint64_t size = 0;
    uint64_t writeTime = 0; // file time (UTC), 0 when not known
    bool folder = false;
    bool link = false;
};

// Appends the entries of a listing; at most maxEntries in all. `now` (a
// file time) places dates written without a year. Names are kept as the
// server wrote them; the caller decides which it takes (IsSafeFtpName).
void ParseFtpListing(std::string_view text, std::vector<FtpListEntry>& entries, size_t maxEntries,
                     uint64_t now);
// One line; false when it is not an entry.
bool ParseFtpListLine(std::string_view line, FtpListEntry& entry, uint64_t now);

// A name an enumerator may take from a listing (see above).
bool IsSafeFtpName(std::string_view name);

// The entry as a find record (name converted from UTF-8 losslessly; a link
// has the reparse-point attribute and is never a folder).
void FtpEntryToFindData(const FtpListEntry& entry, WIN32_FIND_DATAW& data);
