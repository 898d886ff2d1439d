/*
 * Checks the conversions between Unix time, FILETIME ticks of 100 ns counted from 1601, SYSTEMTIME
 * and local time, against fixed values and by converting there and back.
 */
#include "platform/FileTimes.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FileTimes, UnixEpochAndBack)
{
    timespec ts{0, 0};
    EXPECT_EQ(TimespecToFileTime(ts), 116444736000000000ull);
    ts = {1700000000, 123456789};
    const uint64_t ft = TimespecToFileTime(ts);
    const timespec back = FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, 123456700); // 100 ns resolution
    // One second before the first FILETIME instant would need a negative count, so the result is
    // held at 0.
    EXPECT_EQ(TimespecToFileTime({-kFileTimeEpochShift - 1, 0}), 0u);
}

TEST(FileTimes, SystemTimeRoundTripAndValidation)
{
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(116444736000000000ull, st));
    EXPECT_EQ(st.wYear, 1970);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 4);

    // The third field is the day of the week. 29 February 2024 was a Thursday, 4, so the 0 given
    // here must not make the conversion fail.
    SYSTEMTIME leap{2024, 2, 0, 29, 23, 59, 58, 250};
    uint64_t ft = 0;
    ASSERT_TRUE(SystemTimeToFileTime(leap, ft));
    SYSTEMTIME out;
    ASSERT_TRUE(FileTimeToSystemTime(ft, out));
    EXPECT_EQ(out.wYear, 2024);
    EXPECT_EQ(out.wMonth, 2);
    EXPECT_EQ(out.wDay, 29);
    EXPECT_EQ(out.wSecond, 58);
    EXPECT_EQ(out.wMilliseconds, 250);

    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(bad, ft));
    bad = {1600, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(bad, ft));
}

TEST(FileTimes, LocalShiftFollowsTimeZone)
{
    const char* old = getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
    const uint64_t utc = 133000000000000000ull; // 2022
    const uint64_t local = FileTimeToLocalFileTime(utc);
    EXPECT_EQ(local - utc, 3ull * 3600 * 10000000);
    EXPECT_EQ(LocalFileTimeToFileTime(local), utc);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
