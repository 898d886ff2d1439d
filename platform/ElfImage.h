// The layout of an ELF program file, as far as a file appended to a program
// needs it: where the program's own image ends (what follows was appended
// after linking), and whether bytes begin a shared library for the machine
// the program runs on.
#pragma once

#include <cstddef>
#include <cstdint>

// The end of the image in the open file of `fileSize` bytes: the furthest
// end of its headers, segments, sections and section table. False when the
// file is no 64-bit little-endian ELF file or its tables lie outside it.
bool GetElfImageEnd(int fd, uint64_t fileSize, uint64_t& end);
// The machine field of the ELF file's header, or 0 when it is none.
uint16_t GetElfMachine(int fd);
// Whether the bytes begin the header of a 64-bit little-endian shared
// library (ET_DYN) for `machine`.
bool IsSharedLibraryHeader(const unsigned char* bytes, size_t size, uint16_t machine);
