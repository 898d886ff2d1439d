// The job's file filter: the walk's ResourceFilterI over one set of
// criteria. When the criteria are the default ones every item passes
// without a test, which is the common case of a search without a filter.
#pragma once

#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/walk/CFileFilterInfo.h"

class CFileFilter : public ResourceFilterI
{
public:
    explicit CFileFilter(const CFileFilterInfo& criteria);

    bool Match(const WIN32_FIND_DATAW& item) const override;
    bool IsAcceptAll() const override { return m_bAcceptAll; }
    // The size window alone, inverted in exclude mode.
    bool MatchSize(uint64_t size) const override;
    bool AreFilesExcluded() const override;

    // The test of the other record forms (the NTFS reader's): the size
    // window when asked, the date windows, the rules and the name, inverted
    // in exclude mode.
    bool MatchRecord(bool testSize, uint64_t size, uint64_t creationUtc, uint64_t writeUtc,
                     uint64_t accessUtc, DWORD attributes, bool isFolder,
                     const WString& name) const;
    // The NTFS reader's records: a file or stream by its real size, times,
    // attributes and name; a folder the same without the size.
    bool MatchNtfsFile(const MftFileInfo& info) const override;
    bool MatchNtfsFolder(const MftFileInfo& info) const override;

    const CFileFilterInfo& GetCriteria() const { return m_info; }

private:
    CFileFilterInfo m_default;
    CFileFilterInfo m_info;
    bool m_bAcceptAll;
};
