// ICMP echo: one request to an IPv4 address and its reply, the stand-in of
// the system's ICMP library.
//
// The request is sent through a ping socket (SOCK_DGRAM, IPPROTO_ICMP: the
// users of the groups in net.ipv4.ping_group_range may open one) and, where
// the system refuses that, through a raw socket (CAP_NET_RAW). A raw socket
// sees every ICMP packet that reaches the host: other programs' echoes, late
// replies to earlier requests, on loopback even the request itself. So the
// socket is read until the time-out, and only an echo reply from the target
// address that carries this request's identifier and sequence counts.
//
// The request is 44 bytes: type 8, code 0, the Internet checksum (RFC 1071),
// the identifier (low 16 bits of the process id), the sequence (a
// process-wide counter), the tick count at sending and 32 bytes of 'E';
// numbers after the checksum little-endian. A ping socket's identifier is the
// one the system gives the socket: it rewrites the field.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

constexpr size_t kEchoRequestSize = 44;
// How long a request waits for its reply.
constexpr std::chrono::milliseconds kEchoTimeout{3};

// The Internet checksum of the bytes: the ones' complement of their ones'
// complement sum in 16-bit big-endian words (an odd last byte is the high
// byte of a word). Stored big-endian, it makes the sum of the whole message
// 0xFFFF.
uint16_t InternetChecksum(const uint8_t* bytes, size_t size);

void BuildEchoRequest(uint8_t (&packet)[kEchoRequestSize], uint16_t identifier, uint16_t sequence,
                      uint32_t tick);

// The reply a request waits for. Addresses are IPv4 in host byte order; the
// identifier and sequence are the request's fields read little-endian.
struct EchoExpected
{
    uint32_t address = 0;
    uint16_t identifier = 0;
    uint16_t sequence = 0;
};

// Whether the bytes a socket received are the awaited reply: `from` is the
// sender the socket reported; with `withIpHeader` (raw sockets) the bytes
// start with the IPv4 header, whose length and source are checked against
// what was received. Every length is checked before it is read.
bool IsEchoReplyFor(const uint8_t* data, size_t size, bool withIpHeader, uint32_t from,
                    const EchoExpected& expected);

enum class EchoResult
{
    Answered,
    Silent,   // no awaited reply within the time-out, or the request failed
    NoSocket, // neither a ping socket nor a raw socket may be opened here
};

// Whether this process may open either kind of echo socket now.
bool CanOpenEchoSocket();

// One echo request to the address (host byte order) and its reply.
EchoResult SendEcho(uint32_t address, std::chrono::nanoseconds timeout = kEchoTimeout);
