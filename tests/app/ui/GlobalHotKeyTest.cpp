#include "app/ui/GlobalHotKey.h"

#include "tests/support/LogCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Without an X11 display there is nothing to grab: off, and the log says why.
TEST(HotKeyStateOffscreen, NoDisplayLeavesTheHotKeyOffWithOneLogLine)
{
    LogCollector log;
    EXPECT_FALSE(CGlobalHotKey::GetInstance().SetShortcut(u"Win + F"));
    EXPECT_FALSE(CGlobalHotKey::GetInstance().IsOn());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Hot key Super+F is off: no X11 display");
    CGlobalHotKey::GetInstance().Release();
}

} // namespace
