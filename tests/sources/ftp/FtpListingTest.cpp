// The listing reader: both forms, dates with and without a year, links,
// sizes at the edges of 64 bits, and the lines and names it must refuse.
#include "sources/ftp/FtpListing.h"

#include "platform/FileTimes.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
uint64_t Time(unsigned year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0)
{
    SYSTEMTIME st;
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    uint64_t ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime(st, ft));
    return ft;
}
} // namespace

TEST(FtpListing, ReadsUnixAndDosLines)
{
    const uint64_t now = Time(2024, 6, 15, 12, 0);
    struct Case
    {
        const char* line;
        const char* name;
        uint64_t size;
        bool folder, link;
        uint64_t time;
    };
    const Case cases[] = {
        {"drwxr-xr-x   2 user group     4096 Mar  3 12:30 docs", "docs", 4096, true, false,
         Time(2024, 3, 3, 12, 30)},
        {"-rw-r--r--   1 user group   123456 Dec 31  2023 report 2023.pdf", "report 2023.pdf",
         123456, false, false, Time(2023, 12, 31)},
        // A date without a year that would lie in the future is last year's.
        {"-rw-r--r-- 1 user group 5 Dec 24 08:00 gift.txt", "gift.txt", 5, false, false,
         Time(2023, 12, 24, 8, 0)},
        // No group column.
        {"-rw-r--r-- 1 ftp 7 Jan 2 2020 a.txt", "a.txt", 7, false, false, Time(2020, 1, 2)},
        {"lrwxrwxrwx 1 u g 7 Jan  1  2024 latest -> docs/x", "latest", 7, false, true,
         Time(2024, 1, 1)},
        {"-rw-r--r-- 1 u g 18446744073709551615 Jan 1 2024 max", "max", UINT64_MAX, false, false,
         Time(2024, 1, 1)},
        {"03-03-24  12:30PM       <DIR>          old docs", "old docs", 0, true, false,
         Time(2024, 3, 3, 12, 30)},
        {"12-31-1999  12:05AM            1,234,567 y2k.bin", "y2k.bin", 1234567, false, false,
         Time(1999, 12, 31, 0, 5)},
        {"01-02-70  09:00             10 seventy.txt", "seventy.txt", 10, false, false,
         Time(1970, 1, 2, 9, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        FtpListEntry e;
        ASSERT_TRUE(ParseFtpListLine(c.line, e, now));
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.folder, c.folder);
        EXPECT_EQ(e.link, c.link);
        EXPECT_EQ(e.writeTime, c.time);
    }
}

TEST(FtpListing, SkipsLinesItCannotRead)
{
    const char* const bad[] = {
        "total 12",
        "",
        "-rw-r--r-- 1 u g -5 Jan 1 2024 negative.txt",
        "-rw-r--r-- 1 u g 18446744073709551616 Jan 1 2024 above64.txt",
        "-rw-r--r-- 1 u g 12 Foo 1 2024 nomonth.txt",
        "-rw-r--r-- 1 u g 12 Jan 32 2024 badday.txt",
        "-rw-r--r-- 1 u g 12 Jan 1 25:00 badclock.txt",
        "-rw-r--r-- 1 u g 12 Jan 1 2024",
        "?rw-r--r-- 1 u g 12 Jan 1 2024 kind.txt",
        "13-01-24  12:00PM  5 month.txt",
        "01-01-24  13:00PM  5 clock.txt",
        "01-01-24  12:00PM  <DIR>",
        "220 welcome to the server",
    };
    for (const char* line : bad)
    {
        FtpListEntry e;
        EXPECT_FALSE(ParseFtpListLine(line, e, Time(2024, 6, 1))) << line;
    }
}

TEST(FtpListing, SplitsLinesAndHonoursTheEntryCap)
{
    const std::string text = "total 3\r\n"
                             "-rw-r--r-- 1 u g 1 Jan 1 2024 a\r\n"
                             "garbage\n"
                             "-rw-r--r-- 1 u g 2 Jan 1 2024 b\n"
                             "-rw-r--r-- 1 u g 3 Jan 1 2024 c"; // no line end at all
    std::vector<FtpListEntry> entries;
    ParseFtpListing(text, entries, 100, Time(2024, 6, 1));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[2].name, "c");
    entries.clear();
    ParseFtpListing(text, entries, 2, Time(2024, 6, 1));
    EXPECT_EQ(entries.size(), 2u);
}

TEST(FtpListing, RefusesNamesThatCouldSteerAPath)
{
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"),
          std::string("../x"), std::string("a\\b"), std::string("a\rDELE x"), std::string("a\nb"),
          std::string("nul\0x", 5), std::string(4096, 'x'), std::string(MAX_PATH, 'y')})
        EXPECT_FALSE(IsSafeFtpName(name)) << name.size();
    for (const char* name : {"a.txt", "...", ".hidden", "with space", "\xd0\x96.txt", "x\xff"})
        EXPECT_TRUE(IsSafeFtpName(name)) << name;
}

TEST(FtpListing, FindRecords)
{
    FtpListEntry e;
    e.name = "\xd0\x96\xff.bin"; // not valid UTF-8 at the end: kept byte for byte
    e.size = 0x123456789ull;
    e.writeTime = 0x0102030405060708ull;
    WIN32_FIND_DATAW data;
    FtpEntryToFindData(e, data);
    EXPECT_EQ(WideToUtf8(data.cFileName), e.name);
    EXPECT_EQ(FindDataSize(data), e.size);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, 0x01020304u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    e.folder = true;
    FtpEntryToFindData(e, data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    e.link = true; // a link to a folder is never a folder
    FtpEntryToFindData(e, data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
}
