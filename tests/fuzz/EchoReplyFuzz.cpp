// libFuzzer target for the echo-reply check: the first byte says whether the
// bytes carry an IPv4 header (as raw sockets give them) and which sender the
// socket reports; the rest is what was received. Nothing may read past the
// bytes received.
#include "platform/IcmpEcho.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    EchoExpected expected;
    expected.address = 0x7F000007; // 127.0.0.7
    expected.identifier = 0x4321;
    expected.sequence = 7;
    const bool withIpHeader = data[0] & 1;
    const uint32_t from = data[0] & 2 ? expected.address : expected.address + 1;
    // A copy of exactly the bytes received, so that a read past them is seen.
    const std::vector<uint8_t> received(data + 1, data + size);
    IsEchoReplyFor(received.data(), received.size(), withIpHeader, from, expected);
    return 0;
}
