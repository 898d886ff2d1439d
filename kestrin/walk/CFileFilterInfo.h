// File-selection criteria: the record that picks the files and folders of a
// search, an index or a copy.
//
// A name mask (MaskProcessor syntax), an inclusive size window, three date
// windows (last write, creation, last access) compared in local time, seven
// attribute exclusions, file and folder exclusions, and an include switch
// that inverts the whole answer (exclude mode). The dialogs and settings edit
// and store such records; the job hands one to the walk through CFileFilter.
#pragma once

#include "base/MaskProcessor.h"
#include "base/Types.h"
#include "platform/FileTimes.h"

#include <mutex>

// A date of a criteria window: local time in 100 ns units since 1601-01-01
// (negative before), with a validity status. An invalid bound never excludes.
struct FilterDate
{
    int64_t m_nTime = 0;
    bool m_bValid = false;

    // Years 100 to 9999, as the date type of the dialogs allows; other
    // fields out of range give an invalid date.
    static FilterDate FromSystemTime(const SYSTEMTIME& st);
    // A local file time.
    static FilterDate FromLocalFileTime(uint64_t local);
    // The calendar fields of a valid date; false for an invalid one or one
    // outside years 100 to 9999.
    bool ToSystemTime(SYSTEMTIME& st) const;

    bool operator==(const FilterDate& other) const
    {
        return m_bValid == other.m_bValid && m_nTime == other.m_nTime;
    }
};

struct FilterDateWindow
{
    FilterDate m_from;
    FilterDate m_to;

    // False when the time lies outside a valid bound.
    bool Contains(const FilterDate& time) const;
    bool operator==(const FilterDateWindow& other) const
    {
        return m_from == other.m_from && m_to == other.m_to;
    }
};

class CFileFilterInfo
{
public:
    // The exclusion flags, in their stored order.
    enum Flag
    {
        ExcludeReadOnly,
        ExcludeArchive,
        ExcludeHidden,
        ExcludeSystem,
        ExcludeCompressed,
        ExcludeEncrypted,
        ExcludeNotIndexed,
        ExcludeFiles,
        ExcludeFolders,
        ExtraFlag, // copied and compared, not read by Match
        FlagCount
    };
    // The attribute bit behind each of the first seven flags.
    static constexpr DWORD kFlagAttributes[7] = {FILE_ATTRIBUTE_READONLY,
                                                 FILE_ATTRIBUTE_ARCHIVE,
                                                 FILE_ATTRIBUTE_HIDDEN,
                                                 FILE_ATTRIBUTE_SYSTEM,
                                                 FILE_ATTRIBUTE_COMPRESSED,
                                                 FILE_ATTRIBUTE_ENCRYPTED,
                                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED};

    CFileFilterInfo();
    virtual ~CFileFilterInfo() = default;
    CFileFilterInfo(const CFileFilterInfo& other) { CopyFrom(other); }
    CFileFilterInfo& operator=(const CFileFilterInfo& other)
    {
        CopyFrom(other);
        return *this;
    }

    void Reset();
    void CopyFrom(const CFileFilterInfo& other);
    bool IsEqual(const CFileFilterInfo& other) const;
    // Compiles the mask; call after changing it, before matching.
    void PrepareMask();
    bool MatchName(const WString& name) const;
    bool Match(const WIN32_FIND_DATAW& item) const;

    // The date windows, the attribute and folder rules and the name of an
    // item in one pass (the size window is the caller's); not inverted.
    bool MatchTimesAndRules(uint64_t creationUtc, uint64_t writeUtc, uint64_t accessUtc,
                            DWORD attributes, bool isFolder, const WString& name) const;

    bool IsIncludeMode() const { return m_nInclude != 0; }
    bool MatchSizeWindow(uint64_t size) const { return m_nMinSize <= size && size <= m_nMaxSize; }

    WString m_strName;
    int32_t m_nInclude = 1;
    WString m_strMask = u"*";
    uint64_t m_nMinSize = 0;
    uint64_t m_nMaxSize = ~0ull;
    FilterDateWindow m_lastWrite;
    FilterDateWindow m_creation;
    FilterDateWindow m_lastAccess;
    int32_t m_flags[FlagCount] = {};

private:
    // The matcher keeps scratch state; one job's threads may share a filter.
    mutable std::mutex m_maskLock;
    mutable MaskProcessor m_mask;
};
