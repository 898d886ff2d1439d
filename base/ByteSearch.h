// Byte scans that run over whole blocks of text: finding a string of bytes
// and finding line breaks. On x86-64 they look at 16 bytes at a time (SSE2
// is always there); elsewhere they fall back to the C library's scans.
#pragma once

#include <cstddef>

// The first place where needle occurs in haystack, or null (haystack itself
// for an empty needle). Candidates are the places where the needle's first
// and last bytes both match; only those are compared whole.
const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m);
