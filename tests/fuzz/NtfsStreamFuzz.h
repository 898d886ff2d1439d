// The input of the NTFS data stream fuzz target, shared with the tool that
// writes its seeds. All fields little-endian:
//
//   u8  cluster size as a power of two (taken modulo 17: 1 byte to 64 KiB)
//   u8  compression unit (as stored: may exceed what the stream reads)
//   u16 pack flags
//   u32 real size (taken modulo 4 MiB + 1, so a read ends soon)
//   u8  run count n
//   u8  seek count k
//   n x (u64 LCN, u64 length, u64 VCN)
//   k x (i32 offset, u8 origin)
//   the volume's bytes (at most 1 MiB are used)
#pragma once

#include <cstdint>

constexpr uint32_t kStreamFuzzHeader = 10;
constexpr uint32_t kStreamFuzzRun = 24;
constexpr uint32_t kStreamFuzzSeek = 5;
constexpr uint64_t kStreamFuzzMaxSize = uint64_t(4) << 20;
constexpr uint64_t kStreamFuzzMaxVolume = uint64_t(1) << 20;
