/*
 * Answers the walk's filter questions by passing them to one private copy of the criteria, whose
 * mask is compiled once in the constructor. Criteria equal to the default ones are recognised
 * there too, and item and record tests then return true at once.
 */
#include "kestrin/walk/CFileFilter.h"

#include "kestrin/core/MftFileInfo.h"

CFileFilter::CFileFilter(const CFileFilterInfo& criteria)
{
    m_info.CopyFrom(criteria);
    m_info.PrepareMask();
    // The include switch takes part in the comparison, so exclude mode never gets this shortcut.
    m_bAcceptAll = m_info.IsEqual(m_default);
}

bool CFileFilter::Match(const WIN32_FIND_DATAW& item) const
{
    return m_bAcceptAll || m_info.Match(item);
}

bool CFileFilter::MatchSize(uint64_t size) const
{
    const bool ok = m_info.MatchSizeWindow(size);
    return m_info.IsIncludeMode() ? ok : !ok;
}

bool CFileFilter::AreFilesExcluded() const
{
    return m_info.m_flags[CFileFilterInfo::ExcludeFiles] != 0;
}

bool CFileFilter::MatchRecord(bool testSize, uint64_t size, uint64_t creationUtc, uint64_t writeUtc,
                              uint64_t accessUtc, DWORD attributes, bool isFolder,
                              const WString& name) const
{
    if (m_bAcceptAll)
        return true;
    // A size test that is not asked for counts as passed before the inversion, so in exclude mode
    // a folder is judged by its dates, rules and name alone.
    const bool ok =
        (!testSize || m_info.MatchSizeWindow(size)) &&
        m_info.MatchTimesAndRules(creationUtc, writeUtc, accessUtc, attributes, isFolder, name);
    return m_info.IsIncludeMode() ? ok : !ok;
}

bool CFileFilter::MatchNtfsFile(const MftFileInfo& info) const
{
    return MatchRecord(true, info.realSize, info.creation, info.modification, info.lastAccess,
                       info.attributes, false, info.name);
}

bool CFileFilter::MatchNtfsFolder(const MftFileInfo& info) const
{
    return MatchRecord(false, 0, info.creation, info.modification, info.lastAccess, info.attributes,
                       true, info.name);
}
