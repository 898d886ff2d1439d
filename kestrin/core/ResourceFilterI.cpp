/*
 * Turns an NTFS record into a directory-listing item, so that both default NTFS checks end in the
 * same Match as ordinary listings.
 */
#include "kestrin/core/ResourceFilterI.h"

#include "kestrin/core/MftFileInfo.h"

#include <algorithm>

namespace
{
WIN32_FIND_DATAW FindDataOf(const MftFileInfo& info, bool folder)
{
    WIN32_FIND_DATAW data;
    data.dwFileAttributes = info.attributes | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    data.ftCreationTime = U64ToFileTime(info.creation);
    data.ftLastWriteTime = U64ToFileTime(info.modification);
    data.ftLastAccessTime = U64ToFileTime(info.lastAccess);
    if (!folder)
        SetFindDataSize(data, info.realSize);
    // At most MAX_PATH - 1 characters are taken, so a 300-character name is matched by its first
    // 259.
    const size_t n = std::min(info.name.size(), MAX_PATH - 1);
    std::copy_n(info.name.data(), n, data.cFileName);
    return data;
}
} // namespace

bool ResourceFilterI::MatchNtfsFile(const MftFileInfo& info) const
{
    return Match(FindDataOf(info, false));
}

bool ResourceFilterI::MatchNtfsFolder(const MftFileInfo& info) const
{
    return Match(FindDataOf(info, true));
}
