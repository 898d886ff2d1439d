/*
 * Sends one ICMP echo request over IPv4 and waits for the matching reply until a deadline.
 * SendEcho opens a ping or raw socket, builds and sends the packet, then alternates non-blocking
 * reads with ppoll and hands what arrives to IsEchoReplyFor. Each call has its own socket; the
 * state shared between calls is an atomic sequence counter, which wraps after 65535. Identifier
 * and sequence are written and compared low byte first, so both sides must keep that order.
 */
#include "platform/IcmpEcho.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kIcmpHeaderSize = 8;
constexpr size_t kMinIpHeaderSize = 20;
constexpr size_t kReceiveBufferSize = 1024;
// Packets read after the time-out before giving up: what had arrived by then
// is still looked at, a flood does not keep the request waiting.
constexpr int kReadsAfterTimeout = 64;

std::atomic<uint16_t> g_sequence{0};

uint16_t ReadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Milliseconds since boot, time asleep included, cut to 32 bits: it wraps after about 49.7 days.
uint32_t TickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A ping socket where the system allows it, else a raw one; -1 with neither.
int OpenEchoSocket(bool& ping)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // The caller needs to know the kind: a raw socket delivers the IP header too, and a ping
    // socket replaces the identifier.
    ping = fd >= 0;
    if (fd < 0)
    {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0)
        {
            // Only echo replies reach this socket; the rest is not read.
            icmp_filter filter{};
            // A set bit drops that type, so 0xFFFFFFFE drops types 1 to 31 and lets 0 through. The
            // type is tested again on each packet, so the result does not depend on the filter
            // being set.
            filter.data = ~(1u << kEchoReply);
            ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof(filter));
        }
    }
    return fd;
}
} // namespace

// The complement of the ones' complement sum of 16-bit words, high byte first; an odd last byte
// counts as the high half of a word.
uint16_t InternetChecksum(const uint8_t* bytes, size_t size)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2)
        sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (i < size)
        sum += uint32_t(bytes[i] << 8);
    // One fold can carry again: 0x1FFFF becomes 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t (&packet)[kEchoRequestSize], uint16_t identifier, uint16_t sequence,
                      uint32_t tick)
{
    packet[0] = kEchoRequest;
    packet[1] = 0;
    // The checksum field has to be zero while the sum over the packet is taken.
    packet[2] = packet[3] = 0;
    WriteLE16(packet + 4, identifier);
    WriteLE16(packet + 6, sequence);
    WriteLE16(packet + 8, uint16_t(tick));
    WriteLE16(packet + 10, uint16_t(tick >> 16));
    std::memset(packet + 12, 'E', kEchoRequestSize - 12);
    const uint16_t checksum = InternetChecksum(packet, kEchoRequestSize);
    packet[2] = uint8_t(checksum >> 8);
    packet[3] = uint8_t(checksum);
}

bool IsEchoReplyFor(const uint8_t* data, size_t size, bool withIpHeader, uint32_t from,
                    const EchoExpected& expected)
{
    if (!data || from != expected.address)
        return false;
    size_t header = 0;
    if (withIpHeader)
    {
        if (size < kMinIpHeaderSize || (data[0] >> 4) != 4)
            return false;
        // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and options can raise
        // it to 60.
        header = size_t(data[0] & 0x0F) * 4;
        if (header < kMinIpHeaderSize || header > size)
            return false;
        const uint32_t source = uint32_t(data[12]) << 24 | uint32_t(data[13]) << 16 |
                                uint32_t(data[14]) << 8 | data[15];
        if (source != expected.address)
            return false;
    }
    // The header is no longer than the packet at this point, so the subtraction cannot wrap.
    if (size - header < kIcmpHeaderSize)
        return false;
    const uint8_t* icmp = data + header;
    return icmp[0] == kEchoReply && icmp[1] == 0 && ReadLE16(icmp + 4) == expected.identifier &&
           ReadLE16(icmp + 6) == expected.sequence;
}

bool CanOpenEchoSocket()
{
    bool ping = false;
    Socket socket(OpenEchoSocket(ping));
    return socket.Get() >= 0;
}

EchoResult SendEcho(uint32_t address, std::chrono::nanoseconds timeout)
{
    bool ping = false;
    Socket socket(OpenEchoSocket(ping));
    const int fd = socket.Get();
    if (fd < 0)
        return EchoResult::NoSocket;

    EchoExpected expected;
    expected.address = address;
    // The low 16 bits of the process id: 70000 becomes 4464. Processes can share a value, which is
    // why address and sequence must match as well.
    expected.identifier = uint16_t(::getpid());
    expected.sequence = g_sequence.fetch_add(1, std::memory_order_relaxed);
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request, expected.identifier, expected.sequence, TickCount());

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (::sendto(fd, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof(target)) != ssize_t(sizeof(request)))
        return EchoResult::Silent;
    if (ping)
    {
        // The system put the socket's own identifier into the request.
        sockaddr_in self{};
        socklen_t length = sizeof(self);
        // Asked after the send, because an unbound ping socket gets its identifier then. It comes
        // back in the port field in packet byte order, so the raw bytes are read just as those of
        // a reply are.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) != 0)
            return EchoResult::Silent;
        uint8_t id[2];
        std::memcpy(id, &self.sin_port, sizeof(id));
        expected.identifier = ReadLE16(id);
    }

    uint8_t reply[kReceiveBufferSize];
    int readsAfterTimeout = 0;
    for (;;)
    {
        sockaddr_in sender{};
        socklen_t length = sizeof(sender);
        // Reading comes before waiting, so even a zero time-out gets one look at the socket.
        const ssize_t n = ::recvfrom(fd, reply, sizeof(reply), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&sender), &length);
        const auto now = std::chrono::steady_clock::now();
        if (n >= 0)
        {
            if (length >= sizeof(sender) && sender.sin_family == AF_INET &&
                IsEchoReplyFor(reply, size_t(n), !ping, ntohl(sender.sin_addr.s_addr), expected))
                return EchoResult::Answered;
            // Packets that do not match are skipped freely before the deadline; after it, the 65th
            // ends the request.
            if (now >= deadline && ++readsAfterTimeout > kReadsAfterTimeout)
                return EchoResult::Silent;
            continue;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || now >= deadline)
            return EchoResult::Silent;
        // Positive here, as the deadline has not passed; 1.5 seconds splits into 1 s and 500000000
        // ns.
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        timespec wait{};
        wait.tv_sec = time_t(left.count() / 1000000000);
        wait.tv_nsec = long(left.count() % 1000000000);
        pollfd pfd{fd, POLLIN, 0};
        // A time-out or a signal is no verdict: the loop reads once more and decides by the clock.
        if (::ppoll(&pfd, 1, &wait, nullptr) < 0 && errno != EINTR)
            return EchoResult::Silent;
    }
}
