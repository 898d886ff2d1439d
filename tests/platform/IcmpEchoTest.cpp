/*
 * Checks the ICMP echo code in two layers. The checksum, the request layout and the reply check
 * are tested as plain functions on byte arrays, with replies that differ from a good one in a
 * chosen field. SendEcho is then run inside private networks, over ping and raw sockets, against
 * hosts that answer, hosts that stay silent and a thread that forges replies. Code run in such a
 * network reports through a string, and the test compares that string afterwards.
 */
#include "platform/IcmpEcho.h"
#include "tests/support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

// With the checksum in place the words add up to 0xFFFF, whose complement is 0.
uint16_t SumWithChecksum(const uint8_t* bytes, size_t size)
{
    // The checksum of a message that carries its checksum is 0.
    return InternetChecksum(bytes, size);
}

// An echo reply as a socket receives it: with a 20-byte IPv4 header from
// `source` when ipHeader, else the ICMP message alone.
std::vector<uint8_t> Reply(bool ipHeader, uint32_t source, uint16_t id, uint16_t seq,
                           uint8_t type = 0, uint8_t code = 0)
{
    std::vector<uint8_t> bytes;
    if (ipHeader)
    {
        // 0x45 is version 4 with a header of five 32-bit words, 20 bytes. The total length of 64
        // is that header, 8 bytes of ICMP header and 36 of payload; protocol 1 is ICMP.
        bytes = {0x45, 0, 0, 64, 0, 0, 0x40, 0, 64, 1, 0, 0};
        // The source goes in high byte first, at offsets 12 to 15.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(source >> shift));
        bytes.insert(bytes.end(), {127, 0, 0, 1});
    }
    // Identifier and sequence go low byte first, as BuildEchoRequest writes them: 0x4321 becomes
    // 21 43. The checksum stays zero, and such replies are still expected to be taken, so the
    // reply check does not depend on it.
    bytes.insert(bytes.end(), {type, code, 0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(seq),
                               uint8_t(seq >> 8)});
    bytes.insert(bytes.end(), 36, 'E');
    return bytes;
}
} // namespace

TEST(IcmpEcho, ChecksumFollowsRfc1071)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        uint16_t checksum;
    };
    // In the first case the words add up to 0x2DDF0; the carry 2 folds back in to give 0xDDF2, and
    // the complement is 0x220D. In the third, 0xFFFF + 1 is 0x10000, which folds to 1 and gives
    // 0xFFFE. No bytes at all leave the sum 0, so the result is 0xFFFF.
    const Case cases[] = {
        // RFC 1071's own example: the sum is 0xDDF2.
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},
        // An odd last byte is the high byte of a word.
        {{0x00, 0x01, 0xF2}, uint16_t(~(0x0001 + 0xF200))},
        // Carries fold back in.
        {{0xFF, 0xFF, 0x00, 0x01}, 0xFFFE},
        {{}, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetChecksum(c.bytes.data(), c.bytes.size()), c.checksum);
}

TEST(IcmpEcho, RequestLayout)
{
    uint8_t packet[kEchoRequestSize];
    BuildEchoRequest(packet, 0x1234, 0xBEEF, 0x01020304);
    // Type 8 is an echo request. Bytes 2 and 3 are only placeholders for the checksum, which is
    // why the comparison takes the first 2 bytes and then 8 from offset 4.
    const uint8_t head[12] = {8, 0, 0, 0, 0x34, 0x12, 0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(packet, head, 2), 0);
    EXPECT_EQ(std::memcmp(packet + 4, head + 4, 8), 0);
    for (size_t i = 12; i < kEchoRequestSize; ++i)
        EXPECT_EQ(packet[i], 'E') << i;
    EXPECT_EQ(SumWithChecksum(packet, sizeof(packet)), 0);
    // The checksum is that of the message with the field zero.
    uint8_t zeroed[kEchoRequestSize];
    std::memcpy(zeroed, packet, sizeof(zeroed));
    zeroed[2] = zeroed[3] = 0;
    const uint16_t checksum = InternetChecksum(zeroed, sizeof(zeroed));
    // The checksum is stored high byte first, unlike the identifier and the sequence.
    EXPECT_EQ(packet[2], checksum >> 8);
    EXPECT_EQ(packet[3], checksum & 0xFF);
}

TEST(IcmpEcho, ReplyCheck)
{
    const uint32_t target = Ip(10, 0, 0, 5);
    EchoExpected expected;
    expected.address = target;
    expected.identifier = 0x4321;
    expected.sequence = 7;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ipHeader;
        // The sender as the socket reports it; the source inside the IP header is part of bytes
        // and may disagree.
        uint32_t from;
        bool taken;
    };
    // The first two cases are good replies in both forms, and the rest depart from them. The
    // request itself, type 8, has to be refused because a raw socket on loopback also sees the
    // requests that go out.
    std::vector<Case> cases = {
        {"raw reply", Reply(true, target, 0x4321, 7), true, target, true},
        {"ping socket reply", Reply(false, target, 0x4321, 7), false, target, true},
        {"from another address", Reply(true, target + 1, 0x4321, 7), true, target + 1, false},
        {"sender and header disagree", Reply(true, target + 1, 0x4321, 7), true, target, false},
        {"another identifier", Reply(true, target, 0x4322, 7), true, target, false},
        {"late reply to the previous request", Reply(false, target, 0x4321, 6), false, target,
         false},
        {"the request itself", Reply(true, target, 0x4321, 7, 8), true, target, false},
        {"another code", Reply(false, target, 0x4321, 7, 0, 1), false, target, false},
        {"unreachable", Reply(true, target, 0x4321, 7, 3, 1), true, target, false},
    };
    // Shorter than the headers.
    std::vector<uint8_t> raw = Reply(true, target, 0x4321, 7);
    // 27 bytes are the 20 of the IP header and 7 of the 8 that the ICMP header needs; the 19 below
    // are one short of the IP header.
    cases.push_back({"ICMP header cut", {raw.begin(), raw.begin() + 27}, true, target, false});
    cases.push_back({"IP header cut", {raw.begin(), raw.begin() + 19}, true, target, false});
    cases.push_back({"empty", {}, false, target, false});
    std::vector<uint8_t> ping = Reply(false, target, 0x4321, 7);
    cases.push_back({"seven bytes", {ping.begin(), ping.begin() + 7}, false, target, false});
    // The ICMP header alone is enough, so the payload takes no part in the match.
    cases.push_back({"eight bytes", {ping.begin(), ping.begin() + 8}, false, target, true});
    // IP header lengths that are not possible here.
    std::vector<uint8_t> bad = raw;
    bad[0] = 0x4F; // 60 bytes of header in 64 received: no room for ICMP
    cases.push_back({"header length past the ICMP header", bad, true, target, false});
    bad = {raw.begin(), raw.begin() + 40};
    bad[0] = 0x4F; // 60 bytes of header, 40 received
    cases.push_back({"header length past the bytes", bad, true, target, false});
    bad = raw;
    bad[0] = 0x44; // 16 bytes
    cases.push_back({"header length below the minimum", bad, true, target, false});
    bad = raw;
    // Only the version changes, to 6; the header length still reads as 20 bytes.
    bad[0] = 0x65;
    cases.push_back({"not IPv4", bad, true, target, false});
    // With options the ICMP message starts later.
    std::vector<uint8_t> options = raw;
    // Six words make a header of 24 bytes. The four bytes put in at offset 20 are three
    // no-operation options and an end of list, so the ICMP message moves from 20 to 24. The total
    // length field still says 64 for what are now 68 bytes, and the reply is expected to be taken
    // all the same.
    options[0] = 0x46;
    options.insert(options.begin() + 20, {1, 1, 1, 0});
    cases.push_back({"header with options", options, true, target, true});

    for (const Case& c : cases)
        EXPECT_EQ(IsEchoReplyFor(c.bytes.data(), c.bytes.size(), c.ipHeader, c.from, expected),
                  c.taken)
            << c.what;
    // A null pointer must be refused even when the size claims 64 bytes.
    EXPECT_FALSE(IsEchoReplyFor(nullptr, 64, true, target, expected));
}

// Echoes over a real loopback, in a private network, through each kind of
// socket.
class IcmpEchoNetwork : public ::testing::TestWithParam<bool>
{
protected:
    // A skip in SetUp also keeps the test body from running, so the tests need not ask again
    // whether a private network can be made.
    void SetUp() override
    {
        const std::string reason = PrivateNetwork::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        m_options.pingSockets = GetParam();
    }

    PrivateNetwork::Options m_options;
};

// The parameter is true for ping sockets and false for raw ones, and the names show up at the end
// of each test's name.
INSTANTIATE_TEST_SUITE_P(Sockets, IcmpEchoNetwork, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ping" : "Raw"; });

TEST_P(IcmpEchoNetwork, LoopbackHostsAnswer)
{
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        m_options,
        []
        {
            std::string text;
            for (uint32_t address : {Ip(127, 0, 0, 1), Ip(127, 0, 0, 9), Ip(127, 0, 0, 1)})
                text += SendEcho(address) == EchoResult::Answered ? 'A' : '-';
            return text;
        },
        seen));
    EXPECT_EQ(seen, "AAA");
}

TEST_P(IcmpEchoNetwork, SilentHostsGiveNoAnswer)
{
    // The result must be Silent and nothing else: a missing socket would give "-" and fail the
    // test.
    m_options.echoAnswers = false;
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        m_options,
        [] { return std::string(SendEcho(Ip(127, 0, 0, 1)) == EchoResult::Silent ? "S" : "-"); },
        seen));
    EXPECT_EQ(seen, "S");
}

// In a network where no host answers, a raw sender answers each request
// itself: only its reply from the target with the request's identifier and
// sequence may count.
TEST_P(IcmpEchoNetwork, CraftedRepliesCountOnlyWhenTheyMatch)
{
    m_options.echoAnswers = false;
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        m_options,
        []
        {
            struct Case
            {
                char name;
                uint32_t source;
                // Added to the identifier of the request that was received; seqDelta does the same
                // for the sequence.
                uint16_t idDelta;
                uint16_t seqDelta;
                bool expected;
            };
            const uint32_t target = Ip(127, 0, 0, 7);
            const Case cases[] = {
                {'t', target, 0, 0, true},            // the target's reply
                {'a', Ip(127, 0, 0, 8), 0, 0, false}, // another address
                {'i', target, 1, 0, false},           // another identifier
                {'s', target, 0, 1, false},           // another sequence
            };
            // Shared with the sender thread: the loop below sets current before each echo, the
            // thread counts in sent the replies that left, and done ends the thread.
            std::atomic<int> current{0};
            std::atomic<int> sent{0};
            std::atomic<bool> done{false};
            // Opened before the first echo, so a request that goes out before the thread is
            // running waits in this socket.
            const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0)
                return std::string("no raw sender");
            std::thread sender(
                [&]
                {
                    uint8_t packet[1024];
                    while (!done)
                    {
                        // The wait is cut into 20 ms pieces so that the thread soon notices done.
                        pollfd pfd{fd, POLLIN, 0};
                        if (::poll(&pfd, 1, 20) <= 0)
                            continue;
                        const ssize_t n = ::recv(fd, packet, sizeof(packet), 0);
                        // 28 bytes are an IP header without options and an ICMP header. Asking for
                        // type 8 also passes over the forged replies, which this socket receives
                        // as well.
                        if (n < 28 || packet[20] != 8)
                            continue;
                        uint32_t to = 0, from = 0;
                        // The destination is at offset 16 and the source at 12, both in network
                        // order. The source stays that way because it goes straight into s_addr
                        // below.
                        std::memcpy(&to, packet + 16, 4);
                        std::memcpy(&from, packet + 12, 4);
                        if (ntohl(to) != target)
                            continue;
                        const Case& c = cases[current];
                        // Starting from a copy of the request returns its payload unchanged; type
                        // 0 then makes it an echo reply.
                        std::vector<uint8_t> reply(packet + 20, packet + n);
                        reply[0] = 0;
                        // The field must be zero while the checksum is computed.
                        reply[2] = reply[3] = 0;
                        // The sum is cut back to 16 bits, so 0xFFFF plus 1 becomes 0 and still
                        // differs from the request.
                        const uint16_t id = uint16_t(reply[4] | reply[5] << 8) + c.idDelta;
                        const uint16_t seq = uint16_t(reply[6] | reply[7] << 8) + c.seqDelta;
                        reply[4] = uint8_t(id);
                        reply[5] = uint8_t(id >> 8);
                        reply[6] = uint8_t(seq);
                        reply[7] = uint8_t(seq >> 8);
                        // Computed after the last change. With a wrong checksum the kernel could
                        // drop the reply before a ping socket saw it, and a refusal would prove
                        // nothing about the match.
                        const uint16_t sum = InternetChecksum(reply.data(), reply.size());
                        reply[2] = uint8_t(sum >> 8);
                        reply[3] = uint8_t(sum);
                        // The forged source is a loopback address: bound to it,
                        // the raw socket sends from it.
                        const int out = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
                        sockaddr_in self{};
                        self.sin_family = AF_INET;
                        self.sin_addr.s_addr = htonl(c.source);
                        sockaddr_in back{};
                        back.sin_family = AF_INET;
                        back.sin_addr.s_addr = from;
                        if (out >= 0 &&
                            ::bind(out, reinterpret_cast<sockaddr*>(&self), sizeof(self)) == 0 &&
                            ::sendto(out, reply.data(), reply.size(), 0,
                                     reinterpret_cast<sockaddr*>(&back), sizeof(back)) > 0)
                            ++sent;
                        if (out >= 0)
                            ::close(out);
                    }
                });
            std::string text;
            for (size_t i = 0; i < std::size(cases); ++i)
            {
                current = int(i);
                // Taken before the echo, so that a later count shows whether a forged reply left
                // during this case.
                const int before = sent;
                // A reply that counts ends the wait at once; the others are
                // waited out, long enough for the sender to have answered.
                const auto timeout =
                    cases[i].expected ? std::chrono::seconds(10) : std::chrono::milliseconds(300);
                const bool answered = SendEcho(target, timeout) == EchoResult::Answered;
                text += cases[i].name;
                text += answered ? 'A' : '-';
                // A reply that counts may be taken before its sender has
                // counted it; one that does not was waited out.
                text += answered || sent > before ? ' ' : '?';
            }
            // The thread uses fd and locals of this function by reference, so it has to be joined
            // before the socket is closed and the function returns.
            done = true;
            sender.join();
            ::close(fd);
            return text;
        },
        seen));
    // Each case gives its name, A or -, and a space. A question mark in place of the space would
    // mean that no reply was forged, so that the silence showed nothing.
    EXPECT_EQ(seen, "tA a- i- s- ");
}

TEST(IcmpEchoNoSocket, WithoutEitherSocketNothingIsSent)
{
    const std::string reason = PrivateNetwork::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::string seen;
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group.
    ASSERT_TRUE(PrivateNetwork::Run(
        PrivateNetwork::Options(),
        []
        {
            // An ordinary user outside the ping group, without CAP_NET_RAW.
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                return std::string("could not drop root");
            // NoSocket must be told apart from Silent, which would mean that a request went out
            // and no answer came.
            return std::string(SendEcho(Ip(127, 0, 0, 1)) == EchoResult::NoSocket ? "N" : "-");
        },
        seen));
    EXPECT_EQ(seen, "N");
}
