// Byte scans that run over whole blocks of text: finding a string of bytes
// and finding line breaks. On x86-64 they look at 16 bytes at a time (SSE2
// is always there); elsewhere they fall back to the C library's scans.
#pragma once

#include <cstddef>
#include <string>

// The first place where needle occurs in haystack, or null (haystack itself
// for an empty needle). Candidates are the places where the needle's first
// and last bytes both match; only those are compared whole.
const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m);

// Finds a string in a text as it reads once folded byte by byte through a
// table (a code page's lower-casing), without writing the folded text: the
// needle is given folded. Candidates are the places whose first and last
// bytes fold to the needle's; only those are folded and compared whole.
// Where the CPU has AVX2 it looks at 32 places at a time.
class FoldedByteSearch
{
public:
    // False (and Find unusable) when the needle is empty or its first or
    // last byte is the fold of more than two bytes.
    bool Prepare(const char* needle, size_t m, const unsigned char* fold);
    // The first place where the folded haystack holds the needle, or null.
    // widest false keeps to 16 places at a time (the scan of CPUs without
    // AVX2).
    const char* Find(const char* haystack, size_t n, bool widest = true) const;

    const std::string& Needle() const { return m_needle; }
    const unsigned char* Fold() const { return m_fold; }
    // The bytes that fold to the needle's first and last bytes (the same
    // byte twice when only one does).
    unsigned char First(int k) const { return m_first[k]; }
    unsigned char Last(int k) const { return m_last[k]; }

private:
    std::string m_needle;
    const unsigned char* m_fold = nullptr;
    unsigned char m_first[2] = {};
    unsigned char m_last[2] = {};
};
