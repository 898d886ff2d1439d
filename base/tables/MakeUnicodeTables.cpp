// Writes the case and word-class tables of the Basic Multilingual Plane and
// the bytes of windows-1252 (UnicodeTables.h) from the ICU the program is
// built against, so that folding case, splitting words and reading the
// default 8-bit page never load ICU at run time.
//
//   varkel_unicode_tables OUTPUT.cpp
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool IsSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// A mapping that leaves the plane keeps the character itself, so folding
// never changes a string's length.
uint16_t Within(UChar32 mapped, uint32_t c)
{
    return static_cast<uint16_t>(mapped <= 0xFFFF ? mapped : UChar32(c));
}

void WriteUnits(FILE* out, const char* name, const std::vector<uint16_t>& units)
{
    std::fprintf(out, "alignas(64) const WChar %s[65536] = {\n", name);
    for (size_t i = 0; i < units.size(); ++i)
        std::fprintf(out, "0x%X,%s", units[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
}

void WriteBits(FILE* out, const char* name, const std::vector<uint64_t>& words)
{
    std::fprintf(out, "alignas(64) const uint64_t %s[1024] = {\n", name);
    for (size_t i = 0; i < words.size(); ++i)
        std::fprintf(out, "0x%llXull,%s", static_cast<unsigned long long>(words[i]),
                     i % 8 == 7 ? "\n" : "");
    std::fprintf(out, "};\n");
}
// The bytes of windows-1252 as the code-page tables read a single-byte page
// through ICU (AnsiCodePage.cpp): undefined bytes and ICU's substitution
// character become U+FFFD.
bool Windows1252(std::vector<uint16_t>& toWide)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    if (U_FAILURE(status) || !conv || ucnv_getMaxCharSize(conv) != 1)
        return false;
    toWide.assign(256, 0xFFFD);
    for (unsigned b = 0; b < 256; ++b)
    {
        const char in = static_cast<char>(b);
        UChar out[4] = {};
        status = U_ZERO_ERROR;
        ucnv_reset(conv);
        const int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &status);
        uint16_t w = (U_SUCCESS(status) && n == 1) ? out[0] : 0xFFFD;
        if (w == 0x1A && b != 0x1A)
            w = 0xFFFD;
        toWide[b] = w;
    }
    ucnv_close(conv);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::vector<uint16_t> lower(65536), upper(65536);
    std::vector<uint64_t> alnum(1024), digit(1024);
    for (uint32_t c = 0; c < 65536; ++c)
    {
        lower[c] = upper[c] = static_cast<uint16_t>(c);
        // Lone surrogates (undecodable bytes of file names) map to themselves
        // and are never word characters.
        if (IsSurrogate(c))
            continue;
        const auto cp = static_cast<UChar32>(c);
        lower[c] = Within(u_tolower(cp), c);
        upper[c] = Within(u_toupper(cp), c);
        const uint64_t bit = uint64_t(1) << (c % 64);
        if (u_isdigit(cp))
            digit[c / 64] |= bit;
        if (u_isalpha(cp) || u_isdigit(cp))
            alnum[c / 64] |= bit;
    }
    std::vector<uint16_t> windows1252;
    if (!Windows1252(windows1252))
    {
        std::fprintf(stderr, "ICU has no windows-1252 converter\n");
        return 1;
    }
    const std::string path = argv[1];
    const std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "w");
    if (!out)
    {
        std::perror(temp.c_str());
        return 1;
    }
    std::fprintf(out, "// Made by varkel_unicode_tables from ICU %s: do not edit.\n",
                 U_ICU_VERSION);
    std::fprintf(out, "#include \"base/UnicodeTables.h\"\n\n");
    WriteUnits(out, "kUnicodeLower", lower);
    WriteUnits(out, "kUnicodeUpper", upper);
    WriteBits(out, "kUnicodeAlnumBits", alnum);
    WriteBits(out, "kUnicodeDigitBits", digit);
    std::fprintf(out, "const WChar kWindows1252ToWide[256] = {\n");
    for (size_t i = 0; i < windows1252.size(); ++i)
        std::fprintf(out, "0x%X,%s", windows1252[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
