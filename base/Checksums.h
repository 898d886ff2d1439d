// Content checksums: CRC-32 (the reflected polynomial 0xEDB88320 of IEEE
// 802.3 and zlib) and MD5 (RFC 1321), both fed block by block, so a file of
// any size is digested in one pass over the blocks a walk reads anyway.
//
// Crc32Update works on the raw register: callers start from 0xFFFFFFFF and
// complement at the end, as the standard does. It processes eight bytes per
// step with eight derived tables; the first of them is the classic
// 256-entry table (entry i = i shifted right eight times, XOR 0xEDB88320
// whenever a 1 bit falls out), so the result is that of the byte-wise loop.
#pragma once

#include <cstddef>
#include <cstdint>

// The 256-entry byte table; built once, on first use, for the whole program.
const uint32_t* GetCrc32Table();
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length);
// The finished CRC-32 of a whole buffer.
uint32_t Crc32(const uint8_t* data, size_t length);

// The MD5 context: state A, B, C, D, the message length in bits (low, high)
// and the partial input block: 88 bytes.
struct MD5Context
{
    uint32_t state[4];
    uint32_t count[2];
    uint8_t buffer[64];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const uint8_t* data, size_t length);
// Pads, writes the digest and leaves the context in an unspecified state.
void MD5Final(uint8_t digest[16], MD5Context& context);
