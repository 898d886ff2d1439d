/*
 * Feeds texts and formats to ParseDateTime and tells its three results apart. Unread means that
 * the text does not fit the format or that the format is refused, while Invalid means that the
 * numbers were read but make no acceptable date.
 */
#include "base/DateTimeParse.h"

#include <gtest/gtest.h>

namespace
{
TEST(DateTimeFormat, ReadsTheSettingsDateForm)
{
    const WChar kFormat[] = u"%d/%m/%Y %H:%M:%S";
    struct Case
    {
        // Leading and repeated blanks, single digits and trailing text are accepted.
        const char16_t* text;
        DateTimeScan result;
        WORD year, month, day, hour, minute, second;
    } const cases[] = {
        {u"29/02/2024 23:59:58", DateTimeScan::Valid, 2024, 2, 29, 23, 59, 58},
        {u" 1/1/2000   0:0:0 trailing", DateTimeScan::Valid, 2000, 1, 1, 0, 0, 0},
        {u"29/02/2023 00:00:00", DateTimeScan::Invalid, 0, 0, 0, 0, 0, 0}, // no leap year
        {u"01/13/2020 00:00:00", DateTimeScan::Invalid, 0, 0, 0, 0, 0, 0},
        {u"01/01/0099 00:00:00", DateTimeScan::Invalid, 0, 0, 0, 0, 0, 0},
        {u"01/01/2020 24:00:00", DateTimeScan::Invalid, 0, 0, 0, 0, 0, 0},
        {u"01/01/99999999999999999999 00:00:00", DateTimeScan::Invalid, 0, 0, 0, 0, 0, 0},
        {u"01/01/2020", DateTimeScan::Unread, 0, 0, 0, 0, 0, 0},
        {u"01-01-2020 00:00:00", DateTimeScan::Unread, 0, 0, 0, 0, 0, 0},
        {u"", DateTimeScan::Unread, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        SYSTEMTIME st;
        ASSERT_EQ(ParseDateTime(c.text, kFormat, st), c.result);
        // After Unread the fields go unchecked, as st was never initialised here. After Invalid
        // they must be zero: 01/13/2020 leaves year 0, not 2020.
        if (c.result == DateTimeScan::Unread)
            continue;
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, c.day);
        EXPECT_EQ(st.wHour, c.hour);
        EXPECT_EQ(st.wMinute, c.minute);
        EXPECT_EQ(st.wSecond, c.second);
    }
    SYSTEMTIME st;
    EXPECT_EQ(ParseDateTime(u"1", u"%q", st), DateTimeScan::Unread); // bad format
    // The text supplies all seven numbers, so the refusal comes from the format.
    EXPECT_EQ(ParseDateTime(u"1 2 3 4 5 6 7", u"%d %d %d %d %d %d %d", st), DateTimeScan::Unread);
}
} // namespace
