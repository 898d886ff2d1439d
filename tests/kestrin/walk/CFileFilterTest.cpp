/*
 * Checks the file filter through one table of criteria and through its other entry points: size
 * alone, records, NTFS entries, dates and equality. Helpers build find data from UTC times and
 * date bounds from local ones, so the window cases depend on the zone that LocalZone sets. Each
 * table row starts from default criteria, changes what it is about, prepares the mask and then
 * expects the same verdict from the criteria and from a filter built from them.
 */
#include "kestrin/walk/CFileFilter.h"

#include "kestrin/core/MftFileInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Runs the tests in a zone east of UTC (UTC+9, no daylight saving).
class LocalZone
{
public:
    // TZ belongs to the whole process, so the old value is kept for the destructor.
    LocalZone()
    {
        // The value is copied into a string because the pointer getenv returns may not survive the
        // setenv below.
        if (const char* old = std::getenv("TZ"))
            m_saved = old, m_had = true;
        // The sign in a POSIX TZ value counts west of UTC, so -9 means nine hours ahead.
        setenv("TZ", "JST-9", 1);
        tzset();
    }
    ~LocalZone()
    {
        // m_had tells a variable that was unset from one that was set to an empty text, and only
        // the first is removed again.
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_saved;
    bool m_had = false;
};

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi)
{
    SYSTEMTIME st;
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    return st;
}

// Reads the fields as UTC. EXPECT is used because ASSERT cannot return from a function that has a
// result.
uint64_t Utc(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0)
{
    uint64_t ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime(Time(y, mo, d, h, mi), ft));
    return ft;
}

// Reads the fields as local time. Under UTC+9 a file written at 23:30 UTC on 31 December therefore
// lies after a bound of 31 December 23:59.
FilterDate Local(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0)
{
    return FilterDate::FromSystemTime(Time(y, mo, d, h, mi));
}

// All three times get the same value, so a window case is decided by which window its criteria set
// and not by a difference between the times.
WIN32_FIND_DATAW Item(const char16_t* name, uint64_t size, DWORD attributes, uint64_t written)
{
    WIN32_FIND_DATAW fd;
    fd.dwFileAttributes = attributes;
    SetFindDataSize(fd, size);
    fd.ftLastWriteTime = U64ToFileTime(written);
    fd.ftCreationTime = U64ToFileTime(written);
    fd.ftLastAccessTime = U64ToFileTime(written);
    // At most MAX_PATH - 1 characters are copied, so the last element of cFileName is never
    // written here.
    WString(name).copy(fd.cFileName, MAX_PATH - 1);
    return fd;
}
} // namespace

TEST(CFileFilter, CriteriaTable)
{
    // Must be alive before any local bound is made and until the last match is done.
    LocalZone zone;
    const uint64_t newYearsEveLate = Utc(2023, 12, 31, 23, 30); // 1 January 08:30 local
    using Setup = void (*)(CFileFilterInfo&);
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        Setup setup;
        WIN32_FIND_DATAW item;
        bool accepted;
    };
    const DWORD file = FILE_ATTRIBUTE_ARCHIVE;
    const DWORD dir = FILE_ATTRIBUTE_DIRECTORY;
    const uint64_t t = Utc(2024, 6, 1, 12);
    // With m_nInclude at 0 the whole verdict is inverted, not just the mask: a hidden file fails
    // ExcludeHidden and so passes, while a plain file meets the criteria and so fails. The size of
    // 1 << 33 has only zeros in its low 32 bits, so a comparison cut to 32 bits would see a
    // minimum of 0 and wrongly accept the file one byte below it.
    const Case cases[] = {
        {"defaults accept a file", [](CFileFilterInfo&) {}, Item(u"a.txt", 5, file, t), true},
        {"defaults accept a folder", [](CFileFilterInfo&) {}, Item(u"d", 0, dir, t), true},
        {"mask matches", [](CFileFilterInfo& f) { f.m_strMask = u"*.txt"; },
         Item(u"a.txt", 5, file, t), true},
        {"mask rejects", [](CFileFilterInfo& f) { f.m_strMask = u"*.txt"; },
         Item(u"a.doc", 5, file, t), false},
        {"one of two masks", [](CFileFilterInfo& f) { f.m_strMask = u"*.txt;*.DOC"; },
         Item(u"A.doc", 5, file, t), true},
        {"a regular-expression mask", [](CFileFilterInfo& f) { f.m_strMask = u"/@^r.*[0-9]$"; },
         Item(u"report7", 5, file, t), true},
        {"a regular-expression mask rejects",
         [](CFileFilterInfo& f) { f.m_strMask = u"/@^r.*[0-9]$"; }, Item(u"report", 5, file, t),
         false},
        {"exclude mode inverts the mask",
         [](CFileFilterInfo& f) { f.m_strMask = u"*.txt", f.m_nInclude = 0; },
         Item(u"a.doc", 5, file, t), true},
        {"exclude mode rejects the mask",
         [](CFileFilterInfo& f) { f.m_strMask = u"*.txt", f.m_nInclude = 0; },
         Item(u"a.txt", 5, file, t), false},
        {"max size is inclusive", [](CFileFilterInfo& f) { f.m_nMaxSize = 100; },
         Item(u"a", 100, file, t), true},
        {"one byte over", [](CFileFilterInfo& f) { f.m_nMaxSize = 100; }, Item(u"a", 101, file, t),
         false},
        {"min size", [](CFileFilterInfo& f) { f.m_nMinSize = 1ull << 33; },
         Item(u"a", (1ull << 33) - 1, file, t), false},
        {"64-bit size", [](CFileFilterInfo& f) { f.m_nMinSize = 1ull << 33; },
         Item(u"a", 1ull << 33, file, t), true},
        {"write window ends 31 Dec local: 23:30 UTC is 1 Jan local",
         [](CFileFilterInfo& f) { f.m_lastWrite.m_to = Local(2023, 12, 31, 23, 59); },
         Item(u"a", 1, file, newYearsEveLate), false},
        {"write window from 1 Jan local",
         [](CFileFilterInfo& f) { f.m_lastWrite.m_from = Local(2024, 1, 1); },
         Item(u"a", 1, file, newYearsEveLate), true},
        {"creation window", [](CFileFilterInfo& f) { f.m_creation.m_from = Local(2025, 1, 1); },
         Item(u"a", 1, file, t), false},
        {"access window", [](CFileFilterInfo& f) { f.m_lastAccess.m_to = Local(2024, 5, 1); },
         Item(u"a", 1, file, t), false},
        {"an invalid bound never rejects",
         [](CFileFilterInfo& f) { f.m_lastWrite.m_to = FilterDate(); }, Item(u"a", 1, file, t),
         true},
        {"read-only excluded",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeReadOnly] = 1; },
         Item(u"a", 1, file | FILE_ATTRIBUTE_READONLY, t), false},
        {"read-only kept", [](CFileFilterInfo&) {},
         Item(u"a", 1, file | FILE_ATTRIBUTE_READONLY, t), true},
        {"hidden excluded",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeHidden] = 1; },
         Item(u".a", 1, FILE_ATTRIBUTE_HIDDEN, t), false},
        {"hidden excluded in exclude mode passes",
         [](CFileFilterInfo& f)
         { f.m_flags[CFileFilterInfo::ExcludeHidden] = 1, f.m_nInclude = 0; },
         Item(u".a", 1, FILE_ATTRIBUTE_HIDDEN, t), true},
        {"and every other file fails",
         [](CFileFilterInfo& f)
         { f.m_flags[CFileFilterInfo::ExcludeHidden] = 1, f.m_nInclude = 0; },
         Item(u"a", 1, file, t), false},
        {"compressed excluded",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeCompressed] = 1; },
         Item(u"a", 1, FILE_ATTRIBUTE_COMPRESSED, t), false},
        {"files excluded", [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeFiles] = 1; },
         Item(u"a", 1, file, t), false},
        {"files excluded keeps folders",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeFiles] = 1; },
         Item(u"d", 0, dir, t), true},
        {"folders excluded",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExcludeFolders] = 1; },
         Item(u"d", 0, dir, t), false},
        {"folders excluded in exclude mode: every folder matches",
         [](CFileFilterInfo& f)
         { f.m_flags[CFileFilterInfo::ExcludeFolders] = 1, f.m_nInclude = 0; },
         Item(u"d", 0, dir, t), true},
        {"the extra flag is not read",
         [](CFileFilterInfo& f) { f.m_flags[CFileFilterInfo::ExtraFlag] = 1; },
         Item(u"a", 1, file, t), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFileFilterInfo info;
        c.setup(info);
        // Comes after setup, which assigns the mask text directly.
        info.PrepareMask();
        EXPECT_EQ(info.Match(c.item), c.accepted);
        CFileFilter filter(info);
        EXPECT_EQ(filter.Match(c.item), c.accepted);
    }
}

TEST(CFileFilter, AcceptAllAndEquality)
{
    CFileFilterInfo defaults;
    CFileFilter all(defaults);
    EXPECT_TRUE(all.IsAcceptAll());
    WIN32_FIND_DATAW odd = Item(u"x", 1, 0, ~0ull); // a time no date holds
    EXPECT_TRUE(all.Match(odd));
    EXPECT_TRUE(all.MatchRecord(true, 5, ~0ull, ~0ull, ~0ull, 0, false, u"x"));

    CFileFilterInfo a, b;
    EXPECT_TRUE(a.IsEqual(b));
    b.m_lastAccess.m_to = Local(2020, 1, 1);
    EXPECT_FALSE(a.IsEqual(b)) << "only the last-access window's end differs";
    a.CopyFrom(b);
    EXPECT_TRUE(a.IsEqual(b));
    // Matching ignores this flag, as the table shows, but equality still counts it.
    b.m_flags[CFileFilterInfo::ExtraFlag] = 1;
    EXPECT_FALSE(a.IsEqual(b));

    CFileFilterInfo sized;
    sized.m_nMaxSize = 10;
    sized.m_flags[CFileFilterInfo::ExcludeFiles] = 1;
    CFileFilter f(sized);
    EXPECT_TRUE(f.GetCriteria().IsEqual(sized));
    EXPECT_FALSE(f.IsAcceptAll());
    // Only the size is judged here: 10 passes although the same criteria exclude files.
    EXPECT_TRUE(f.MatchSize(10));
    EXPECT_FALSE(f.MatchSize(11));
    EXPECT_TRUE(f.AreFilesExcluded());
    sized.m_nInclude = 0;
    EXPECT_FALSE(f.GetCriteria().IsEqual(sized)) << "the filter keeps its own copy";
    // In exclude mode 11, which is over the limit of 10, passes the size test.
    EXPECT_TRUE(CFileFilter(sized).MatchSize(11));
    EXPECT_FALSE(f.MatchRecord(false, 99, 0, 0, 0, 0, false, u"x")) << "files excluded";
    EXPECT_TRUE(f.MatchRecord(true, 5, 0, 0, 0, FILE_ATTRIBUTE_DIRECTORY, true, u"x"));
}

// The NTFS reader's records: a file by its real size, a folder without a
// size; the generic filter interface judges them as listing items.
TEST(CFileFilter, NtfsRecords)
{
    CFileFilterInfo info;
    info.m_nMaxSize = 100;
    info.m_strMask = u"*.txt";
    info.PrepareMask();
    const CFileFilter filter(info);
    MftFileInfo file;
    file.name = u"a.txt";
    file.realSize = 100;
    file.allocatedSize = 4096; // not the size that counts
    EXPECT_TRUE(filter.MatchNtfsFile(file));
    file.realSize = 101;
    EXPECT_FALSE(filter.MatchNtfsFile(file));
    MftFileInfo folder;
    // The name fits the mask and the size is far over 100, so acceptance shows that only the size
    // is ignored for folders; the name "docs" below is still rejected.
    folder.name = u"big.txt";
    folder.realSize = 5000;
    folder.attributes = 0x10000000;
    EXPECT_TRUE(filter.MatchNtfsFolder(folder)) << "no size window for folders";
    folder.name = u"docs";
    EXPECT_FALSE(filter.MatchNtfsFolder(folder));
    const ResourceFilterI& generic = filter;
    file.realSize = 5;
    // The qualified name bypasses virtual dispatch, so the base class's own version runs, and it
    // must reach the same verdicts on size.
    EXPECT_TRUE(generic.ResourceFilterI::MatchNtfsFile(file));
    file.realSize = 500;
    EXPECT_FALSE(generic.ResourceFilterI::MatchNtfsFile(file));

    info.m_flags[CFileFilterInfo::ExcludeFolders] = 1;
    info.m_strMask = u"*";
    EXPECT_FALSE(CFileFilter(info).MatchNtfsFolder(folder)) << "the criteria want files only";
    info.m_nInclude = 0;
    EXPECT_TRUE(CFileFilter(info).MatchNtfsFolder(folder)) << "exclude mode inverts";
}

TEST(CFileFilter, Dates)
{
    EXPECT_TRUE(Local(100, 1, 1).m_bValid);
    // Times count 100-nanosecond steps from 1601, so earlier years are valid but negative.
    EXPECT_LT(Local(100, 1, 1).m_nTime, 0);
    EXPECT_EQ(Local(1601, 1, 1).m_nTime, 0);
    // From 1601 to 1970 there are 134774 days, or 11644473600 seconds, times 10000000 steps a
    // second.
    EXPECT_EQ(Local(1970, 1, 1).m_nTime, 116444736000000000LL);
    EXPECT_TRUE(Local(2024, 2, 29).m_bValid);
    EXPECT_FALSE(Local(2023, 2, 29).m_bValid);
    EXPECT_FALSE(Local(2023, 13, 1).m_bValid);
    // One year below the year 100 accepted above.
    EXPECT_FALSE(Local(99, 1, 1).m_bValid);
}
