// The background walk over the range start-up queues: it walks each queued
// range and clears it, runs at the lowest priority, stops when destroyed,
// and never sends anything.
#include "sources/network/NetResorces.h"
#include "tests/support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fstream>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sstream>
#include <thread>

namespace
{
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

// Waits, with a deadline, until nothing is queued.
bool WaitUntilCleared(const CNetResorces& walk)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        uint32_t first = 1, end = 1;
        walk.GetQueuedRange(first, end);
        if (first == 0 && end == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The nice values of this process's threads.
std::vector<int> ThreadNiceValues()
{
    std::vector<int> values;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return values;
    while (const dirent* task = ::readdir(tasks))
    {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // Fields after the command: state is field 3, nice field 19.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i)
            if (i == 19)
                values.push_back(std::stoi(field));
    }
    ::closedir(tasks);
    return values;
}
} // namespace

TEST(NetResorces, WalksEachQueuedRangeAtTheLowestPriority)
{
    CNetResorces walk;
    EXPECT_FALSE(walk.HasThread());
    walk.QueueRange(Ip(10, 1, 2, 0), Ip(10, 1, 3, 0));
    EXPECT_TRUE(walk.HasThread());
    ASSERT_TRUE(WaitUntilCleared(walk));
    const std::vector<int> nice = ThreadNiceValues();
    EXPECT_NE(std::find(nice.begin(), nice.end(), 19), nice.end());

    // A second range goes to the same thread; the last /24 of all ends at
    // the end of the address space.
    walk.QueueRange(Ip(255, 255, 255, 0), 0);
    EXPECT_TRUE(WaitUntilCleared(walk));
}

TEST(NetResorces, DestroyingStopsTheWalk)
{
    {
        CNetResorces never; // no thread: nothing to wait for
    }
    auto walk = std::make_unique<CNetResorces>();
    walk->QueueRange(1, 0); // all of the address space: minutes of visits
    walk.reset();           // returns once the thread has stopped
}

// Watches loopback in a private network while a range is walked.
TEST(NetResorces, TheWalkSendsNothing)
{
    const std::string reason = PrivateNetwork::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        PrivateNetwork::Options(),
        []
        {
            const int capture = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
            if (capture < 0)
                return std::string("no capture socket");
            sockaddr_ll where{};
            where.sll_family = AF_PACKET;
            where.sll_protocol = htons(ETH_P_ALL);
            where.sll_ifindex = int(::if_nametoindex("lo"));
            if (::bind(capture, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0)
                return std::string("capture not bound");
            auto packets = [capture]
            {
                int count = 0;
                char frame[2048];
                while (::recv(capture, frame, sizeof(frame), MSG_DONTWAIT) >= 0)
                    ++count;
                return count;
            };
            std::string text;
            {
                CNetResorces walk;
                walk.QueueRange(Ip(127, 0, 0, 0), Ip(127, 0, 2, 0));
                text += WaitUntilCleared(walk) ? "walked " : "not walked ";
            }
            text += "sent " + std::to_string(packets());
            // The capture does see what is sent.
            const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(9);
            to.sin_addr.s_addr = htonl(Ip(127, 0, 0, 1));
            ::sendto(udp, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            ::close(udp);
            text += packets() > 0 ? ", seen" : ", capture blind";
            ::close(capture);
            return text;
        },
        seen));
    EXPECT_EQ(seen, "walked sent 0, seen");
}
