// LZNT1, the compression of NTFS compressed files (Windows compression
// format 2): the data is cut into chunks of 4096 bytes, each stored raw or as
// literals and back-references, behind a 16-bit little-endian header (size of
// the chunk less three in the low 12 bits, bit 15 set when compressed).
#pragma once

#include <cstddef>
#include <cstdint>

// Decompresses into out (at most outSize bytes; output beyond that is cut
// off). False when the input is damaged: a chunk that runs past the input, a
// back-reference before the start of its chunk, or a chunk that would produce
// more than 4096 bytes. `produced` receives the bytes written either way.
bool Lznt1Decompress(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                     size_t& produced);
