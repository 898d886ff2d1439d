// The file filter a walk asks for every listed item.
//
// Enumerators and spiders hold it as a borrowed pointer (null: every item
// passes). The job's implementation is CFileFilter; the NTFS reader adds its
// own record forms when it arrives.
#pragma once

#include "base/Types.h"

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
};
