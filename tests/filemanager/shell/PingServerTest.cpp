/*
 * Checks how a host is judged reachable: four echoes are sent, at least three must be answered,
 * and the verdict is kept for five minutes under the name, whatever its case. Apart from the
 * loopback test, which uses real sockets, the tests hand the server a clock, a socket check, an
 * echo sender and mostly a resolver of their own. FakeNetwork counts lookups and records echoes,
 * so a test can tell a kept verdict from a fresh one. The hooks point back into the fake, so it is
 * declared before the server and outlives it.
 */
#include "filemanager/shell/PingServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kLoopback = 0x7F000001;

// A ping server whose clock, resolver and echoes the test drives.
struct FakeNetwork
{
    // Milliseconds. It stands still until a test moves it, so expiry can be tested to the
    // millisecond.
    uint64_t now = 1000;
    int resolves = 0;
    std::vector<uint32_t> probedAddresses;
    // Answers of the next echoes, in order; silent once used up.
    std::vector<bool> answers;
    // Runs on across rounds of echoes: a second round of four starts at answers[4].
    size_t nextAnswer = 0;
    bool socketAllowed = true;

    // The lambdas capture this, so the struct must stay where it is for as long as a server uses
    // them.
    CPingServer::Seams Seams()
    {
        CPingServer::Seams seams;
        seams.clock = [this] { return now; };
        seams.resolver = [this](const std::string& host, uint32_t& address) {
            // Counted before the name is checked, so failed lookups show up too.
            ++resolves;
            if (host != "fileserver")
                return false;
            address = 0x0A000005;
            return true;
        };
        seams.socketCheck = [this] { return socketAllowed; };
        seams.prober = [this](uint32_t address, std::chrono::milliseconds timeout) {
            // Checked for each echo sent through the fake, in whichever test it runs.
            EXPECT_EQ(timeout, std::chrono::milliseconds(500));
            probedAddresses.push_back(address);
            const bool answer = nextAnswer < answers.size() && answers[nextAnswer];
            ++nextAnswer;
            return answer ? EchoResult::Answered : EchoResult::Silent;
        };
        return seams;
    }
};
} // namespace

TEST(PingServer, LoopbackAnswersWhereEchoSocketsOpen)
{
    if (!CanOpenEchoSocket())
        GTEST_SKIP() << "neither a ping socket (net.ipv4.ping_group_range) nor a raw socket "
                        "may be opened here";
    CPingServer server;
    EXPECT_TRUE(server.IsHostReachable(u"127.0.0.1"));
}

TEST(PingServer, EchoesNeededForReachable)
{
    struct Case
    {
        std::vector<bool> answers;
        bool reachable;
    };
    // Three answers of four are enough, and it does not matter which one is missing. With no
    // answers listed, the four echoes stay silent.
    const Case cases[] = {
        {{true, true, false, false}, false},
        {{false, true, false, true}, false},
        {{true, false, true, true}, true},
        {{true, true, true, false}, true},
        {{true, true, true, true}, true},
        {{}, false},
    };
    for (const Case& c : cases)
    {
        FakeNetwork net;
        net.answers = c.answers;
        CPingServer server(net.Seams());
        EXPECT_EQ(server.IsHostReachable(u"fileserver"), c.reachable);
        // All four are sent even when the outcome is settled earlier, as after two silent ones.
        EXPECT_EQ(net.probedAddresses.size(), 4u);
        for (uint32_t address : net.probedAddresses)
            EXPECT_EQ(address, 0x0A000005u);
    }
}

TEST(PingServer, CaseOfTheNameSharesOneVerdictForFiveMinutes)
{
    FakeNetwork net;
    net.answers = {true, true, true, true};
    CPingServer server(net.Seams());
    EXPECT_TRUE(server.IsHostReachable(u"FileServer"));
    net.now += 299999;
    EXPECT_TRUE(server.IsHostReachable(u"fileserver"));
    // The verdict is now exactly 300000 ms old and still holds; the next test goes one millisecond
    // further.
    net.now += 1;
    EXPECT_TRUE(server.IsHostReachable(u"FILESERVER"));
    EXPECT_EQ(net.probedAddresses.size(), 4u);
    EXPECT_EQ(net.resolves, 1);
}

TEST(PingServer, StaleVerdictProbesAgainWithTheStoredAddress)
{
    FakeNetwork net;
    net.answers = {true, true, true, true, false, false, false, false};
    CPingServer server(net.Seams());
    EXPECT_TRUE(server.IsHostReachable(u"fileserver"));
    net.now += 300001;
    // The last four answers, all silent, are used here. The address is kept beyond the verdict, so
    // the resolver is not asked again.
    EXPECT_FALSE(server.IsHostReachable(u"fileserver"));
    EXPECT_EQ(net.probedAddresses.size(), 8u);
    EXPECT_EQ(net.probedAddresses.back(), 0x0A000005u);
    EXPECT_EQ(net.resolves, 1);
    // The new verdict is kept in turn.
    net.now += 1000;
    EXPECT_FALSE(server.IsHostReachable(u"fileserver"));
    EXPECT_EQ(net.probedAddresses.size(), 8u);
}

TEST(PingServer, UnresolvedNameIsUnreachableWithoutEchoesAndKept)
{
    FakeNetwork net;
    CPingServer server(net.Seams());
    EXPECT_FALSE(server.IsHostReachable(u"nosuchhost"));
    // The failed lookup is kept under the name regardless of case, so this second spelling causes
    // no new one.
    EXPECT_FALSE(server.IsHostReachable(u"NoSuchHost"));
    EXPECT_TRUE(net.probedAddresses.empty());
    EXPECT_EQ(net.resolves, 1);
    // Five minutes on the name is asked for again.
    net.now += 300001;
    EXPECT_FALSE(server.IsHostReachable(u"nosuchhost"));
    // A failed lookup left no address to reuse, so unlike a stale verdict of a resolved host this
    // one goes back to the resolver.
    EXPECT_EQ(net.resolves, 2);
}

TEST(PingServer, WithoutEchoSocketsEveryHostIsUnreachable)
{
    FakeNetwork net;
    net.socketAllowed = false;
    // All four would be answered, so the refusal below can only come from the socket check.
    net.answers = {true, true, true, true};
    CPingServer server(net.Seams());
    EXPECT_FALSE(server.IsHostReachable(u"fileserver"));
    EXPECT_TRUE(net.probedAddresses.empty());
    // Once sockets may be opened, the next load finds them.
    net.socketAllowed = true;
    EXPECT_TRUE(server.LoadIcmp());
    // The clock has not moved since the refusal, so a true here also shows that LoadIcmp keeps the
    // earlier verdict from being reused.
    EXPECT_TRUE(server.IsHostReachable(u"fileserver"));
}

TEST(PingServer, NumericAddressNeedsNoResolverAndResetEmptiesTheCache)
{
    FakeNetwork net;
    // Two rounds of four: one before the cache is emptied and one after.
    net.answers = {true, true, true, true, true, true, true, true};
    CPingServer::Seams seams = net.Seams();
    seams.resolver = {}; // the system's: a dotted address is never looked up
    CPingServer server(std::move(seams));
    EXPECT_TRUE(server.IsHostReachable(u"127.0.0.1"));
    ASSERT_EQ(net.probedAddresses.size(), 4u);
    EXPECT_EQ(net.probedAddresses[0], kLoopback);
    server.LoadIcmp();
    EXPECT_TRUE(server.IsHostReachable(u"127.0.0.1"));
    EXPECT_EQ(net.probedAddresses.size(), 8u);
}

TEST(PingServer, ConcurrentProbesOfOneHostAgree)
{
    FakeNetwork net;
    std::atomic<int> probes{0};
    CPingServer::Seams seams = net.Seams();
    // Replaces the fake's echo sender, whose vector and counter are not guarded against several
    // threads. The resolver and clock are replaced below for the same use.
    seams.prober = [&probes](uint32_t, std::chrono::milliseconds) {
        probes.fetch_add(1);
        return EchoResult::Answered;
    };
    seams.resolver = [](const std::string&, uint32_t& address) {
        address = 0x0A000005;
        return true;
    };
    std::atomic<uint64_t> clock{5000};
    seams.clock = [&clock] { return clock.load(); };
    CPingServer server(std::move(seams));
    std::vector<std::thread> threads;
    std::atomic<int> reachable{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            if (server.IsHostReachable(i % 2 ? u"Share" : u"share"))
                reachable.fetch_add(1);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(reachable.load(), 4);
    EXPECT_GE(probes.load(), 4);
    // Threads that start before a verdict is stored may each run their own round, so the total can
    // be 4, 8, 12 or 16, but a round is not left half done.
    EXPECT_EQ(probes.load() % 4, 0);
}
