// The file filter a walk asks for every listed item.
//
// Enumerators and spiders hold it as a borrowed pointer (null: every item
// passes). The job's implementation is CFileFilter. The NTFS reader asks
// with its own records: by default they are judged as a listing item.
#pragma once

#include "base/Types.h"

struct MftFileInfo;

class ResourceFilterI
{
public:
    virtual ~ResourceFilterI() = default;
    // Whether a directory-listing item is selected.
    virtual bool Match(const WIN32_FIND_DATAW& item) const = 0;
    // True when the criteria select everything, so callers may skip the test.
    virtual bool IsAcceptAll() const = 0;
    virtual bool MatchSize(uint64_t size) const = 0;
    virtual bool AreFilesExcluded() const = 0;
    // A file or alternate stream, and a folder, as the NTFS reader knows them.
    virtual bool MatchNtfsFile(const MftFileInfo& info) const;
    virtual bool MatchNtfsFolder(const MftFileInfo& info) const;
};
