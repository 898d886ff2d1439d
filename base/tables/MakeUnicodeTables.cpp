// Writes the case and word-class tables of the Basic Multilingual Plane,
// the bytes of windows-1252 and the case-blind English order of ASCII names
// (UnicodeTables.h) from the ICU the program is built against, so that
// folding case, splitting words, reading the default 8-bit page and sorting
// a folder of ASCII names never load ICU at run time.
//
//   varkel_unicode_tables OUTPUT.cpp
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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

// The case-blind collator of the program's default language, opened as the
// program opens it (base/CaseFolding.cpp).
UCollator* OpenNoCase(const char* language)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* exact = ucol_open(language, &status);
    if (U_FAILURE(status))
        return nullptr;
    UCollator* noCase = ucol_clone(exact, &status);
    ucol_close(exact);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(noCase, UCOL_SECONDARY);
    return noCase;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Orders texts of ranked ASCII characters as the table does: rank by rank,
// a text before its own extensions.
int ByRanks(const std::u16string& a, const std::u16string& b, const std::vector<uint8_t>& rank)
{
    for (size_t i = 0;; ++i)
    {
        if (i == a.size() || i == b.size())
            return Sign(int(a.size() > i) - int(b.size() > i));
        if (rank[a[i]] != rank[b[i]])
            return rank[a[i]] < rank[b[i]] ? -1 : 1;
    }
}

int ByCollator(const UCollator* c, const std::u16string& a, const std::u16string& b)
{
    const UCollationResult r =
        ucol_strcoll(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Whether the ranks order these texts exactly as each collator does: sorted
// by ranks, every neighbour must compare the same way under the collator,
// which then orders the whole set alike.
bool RanksAgree(std::vector<std::u16string> texts, const std::vector<uint8_t>& rank,
                const std::vector<UCollator*>& collators)
{
    std::sort(texts.begin(), texts.end(),
              [&](const std::u16string& a, const std::u16string& b)
              { return ByRanks(a, b, rank) < 0; });
    for (size_t i = 1; i < texts.size(); ++i)
        for (const UCollator* c : collators)
            if (ByCollator(c, texts[i - 1], texts[i]) != ByRanks(texts[i - 1], texts[i], rank))
                return false;
    return true;
}

// The rank of each ASCII character in the case-blind English order (equal
// for a letter's two cases), 0 for a character that must go through ICU: a
// control character, or any character at all when the order of texts made
// of them is not rank by rank (a contraction, an expansion, a tailoring).
// Checked on every text of up to three ranked characters and on random
// longer ones, against English and two of its regions.
std::vector<uint8_t> PlainRanks()
{
    std::vector<uint8_t> none(128, 0);
    std::vector<UCollator*> collators;
    for (const char* language : {"en", "en_US", "en_GB"})
        if (UCollator* c = OpenNoCase(language))
            collators.push_back(c);
    if (collators.size() != 3)
        return none;
    std::vector<char16_t> chars;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char16_t a, char16_t b)
                     { return ByCollator(collators[0], {a}, {b}) < 0; });
    std::vector<uint8_t> rank(128, 0);
    uint8_t next = 0;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        if (i == 0 || ByCollator(collators[0], {chars[i - 1]}, {chars[i]}) != 0)
            ++next;
        rank[chars[i]] = next;
    }
    std::vector<std::u16string> texts{u""};
    for (size_t length = 1, from = 0; length <= 3; ++length)
    {
        const size_t to = texts.size();
        for (size_t i = from; i < to; ++i)
            for (char16_t c : chars)
                texts.push_back(texts[i] + c);
        from = to;
    }
    std::mt19937 random(1);
    for (int i = 0; i < 200000; ++i)
    {
        std::u16string text(4 + random() % 12, u' ');
        for (char16_t& c : text)
            c = chars[random() % chars.size()];
        texts.push_back(text);
    }
    const bool agree = RanksAgree(std::move(texts), rank, collators);
    for (UCollator* c : collators)
        ucol_close(c);
    if (!agree)
        std::fprintf(stderr,
                     "varkel_unicode_tables: ICU %s does not order ASCII names rank by "
                     "rank; every name goes through ICU\n",
                     U_ICU_VERSION);
    return agree ? rank : none;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        std::printf("usage: %s OUTPUT.cpp\n", argv[0]);
        return 0;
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
    const std::vector<uint8_t> ranks = PlainRanks();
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
    std::fprintf(out, "const uint8_t kPlainNoCaseRank[128] = {\n");
    for (size_t i = 0; i < ranks.size(); ++i)
        std::fprintf(out, "%u,%s", ranks[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
