/*
 * Asks the system for its version information, has it log its description while a collecting
 * publisher is registered, and compares the returned line with the published one. The publisher is
 * a local variable, so it has to be removed by its name before the test returns.
 */
#include "app/core/SystemVersion.h"
#include "base/LogManager.h"
#include "platform/SystemName.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
class CollectingPublisher final : public ILogPublisher
{
public:
    void Publish(const WString& line, int level) override { lines.emplace_back(line, level); }
    std::vector<std::pair<WString, int>> lines;
};
} // namespace

TEST(SystemVersion, TheLogNamesTheKernelAndEveryNewerSystemFeatureIsOn)
{
    const SystemVersionInfo& info = GetSystemVersionInfo();
    EXPECT_EQ(info.valid, 0);
    EXPECT_TRUE(IsVistaOrLater(info));

    CollectingPublisher log;
    LogManager::GetInstance().AddPublisher(u"system-version-test", &log);
    const auto lines = info.LogDescription();
    LogManager::GetInstance().RemovePublisher(u"system-version-test");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"System: " + Utf8ToWide(GetSystemName()));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(u"System: Linux ", 0), 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, lines[0]);
    EXPECT_EQ(log.lines[0].second, LOG_INFO);
}
