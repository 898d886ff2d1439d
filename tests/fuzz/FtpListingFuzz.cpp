// libFuzzer target for the FTP listing reader: the bytes are a listing as a
// server sent it. Every entry read is judged and turned into a find record,
// as the enumerators do; nothing may read past the text or loop.
#include "sources/ftp/FtpListing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the bytes received, so that a read past them is seen.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FtpListEntry> entries;
    // 2024-06-15 as a file time: dates without a year are placed by it.
    ParseFtpListing(text, entries, 10000, 133628832000000000ull);
    WIN32_FIND_DATAW record;
    for (const FtpListEntry& e : entries)
        if (IsSafeFtpName(e.name))
            FtpEntryToFindData(e, record);
    return 0;
}
