/*
 * Checks that a progress monitor keeps the values of its last reports and relays them to a poster
 * as a message number with two values, while texts are dropped. A recording poster collects the
 * posts, so their order is compared along with their values. The second test covers the shared
 * instance, whose poster is settled by the first call.
 */
#include "jobs/model/MainWndProgMonitor.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
class RecordingPoster : public IMainWndProgressPoster
{
public:
    void PostProgress(uint32_t message, uint64_t first, uint64_t second) override
    {
        m_posts.emplace_back(message, first, second);
    }
    std::vector<std::tuple<uint32_t, uint64_t, uint64_t>> m_posts;
};
} // namespace

TEST(MainWndProgMonitor, EveryReportIsStoredAndPostedWithItsValues)
{
    RecordingPoster poster;
    MainWndProgMonitor monitor(&poster);
    monitor.SetText(WString(u"ignored"));
    monitor.SetText(std::string("ignored"));
    monitor.SetPercent(42);
    EXPECT_TRUE(monitor.Step());
    EXPECT_TRUE(monitor.SetDone(7));
    // Accepted as it is: the monitor checks nothing, it only relays.
    EXPECT_TRUE(monitor.SetRange(10, 15));
    EXPECT_TRUE(monitor.SetDone(99));
    using Post = std::tuple<uint32_t, uint64_t, uint64_t>;
    // Five posts for seven calls, since neither SetText leaves one. Only the range fills both
    // values; the other messages send 0 for what they don't use.
    EXPECT_EQ(
        poster.m_posts,
        (std::vector<Post>{
            {0x7400, 42, 0}, {0x7401, 0, 0}, {0x7402, 7, 0}, {0x7403, 10, 15}, {0x7402, 99, 0}}));
    EXPECT_EQ(monitor.GetLastPercent(), 42);
    EXPECT_EQ(monitor.GetLastDone(), 99u);
    EXPECT_EQ(monitor.GetLastRangeStart(), 10u);
    EXPECT_EQ(monitor.GetLastRangeEnd(), 15u);
    EXPECT_EQ(monitor.GetCurrent(), 0u) << "the counters of the base stay untouched";
    EXPECT_EQ(monitor.GetEnd(), 0u);
}

TEST(MainWndProgMonitor, WithoutPosterStoresAndAnswersTrue)
{
    // This must be the first GetInstance call in the process: an earlier one with a poster would
    // have fixed that poster, and the null check below would fail.
    MainWndProgMonitor& monitor = MainWndProgMonitor::GetInstance(nullptr);
    RecordingPoster late;
    EXPECT_EQ(&MainWndProgMonitor::GetInstance(&late), &monitor);
    EXPECT_EQ(monitor.GetPoster(), nullptr) << "the first call's poster stays";
    monitor.SetPercent(5);
    EXPECT_TRUE(monitor.Step());
    EXPECT_TRUE(monitor.SetDone(1));
    EXPECT_TRUE(monitor.SetRange(0, 0));
    EXPECT_EQ(monitor.GetLastDone(), 1u);
    EXPECT_EQ(monitor.GetLastPercent(), 5);
    EXPECT_TRUE(late.m_posts.empty());
}
