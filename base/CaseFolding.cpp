// The one case folding of the library: per UTF-16 code unit, from Unicode's
// simple case mappings, so folding never changes a string's length.
#include "base/Strings.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct CaseTables
{
    WChar lower[65536];
    WChar upper[65536];

    CaseTables()
    {
        for (uint32_t c = 0; c < 65536; ++c)
            lower[c] = upper[c] = static_cast<WChar>(c);
        // Only the few thousand characters that case mapping changes are
        // asked for their mappings: asking all 65,536 costs more than a
        // short program's whole run.
        UErrorCode status = U_ZERO_ERROR;
        const USet* changing = u_getBinaryPropertySet(UCHAR_CHANGES_WHEN_CASEMAPPED, &status);
        if (U_FAILURE(status) || !changing)
        {
            for (uint32_t c = 0; c < 65536; ++c)
                Map(c);
            return;
        }
        const int32_t ranges = uset_getRangeCount(changing);
        for (int32_t r = 0; r < ranges; ++r)
        {
            UChar32 first = 0, last = 0;
            if (uset_getItem(changing, r, &first, &last, nullptr, 0, &status) != 0)
                continue;
            for (UChar32 c = first; c <= last && c < 65536; ++c)
                Map(uint32_t(c));
        }
    }

    void Map(uint32_t c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            return;
        const UChar32 l = u_tolower(static_cast<UChar32>(c));
        const UChar32 u = u_toupper(static_cast<UChar32>(c));
        lower[c] = static_cast<WChar>(l <= 0xFFFF ? l : c);
        upper[c] = static_cast<WChar>(u <= 0xFFFF ? u : c);
    }
};

const CaseTables& Case()
{
    static const CaseTables* tables = new CaseTables();
    return *tables;
}

struct Collators
{
    UCollator* exact = nullptr;
    UCollator* noCase = nullptr;
};

std::mutex g_collatorLock;
std::atomic<Collators*> g_collators{nullptr};

Collators* OpenCollators(const char* language)
{
    auto c = std::make_unique<Collators>();
    UErrorCode status = U_ZERO_ERROR;
    c->exact = ucol_open(language, &status);
    if (U_FAILURE(status))
    {
        status = U_ZERO_ERROR;
        c->exact = ucol_open("", &status);
    }
    status = U_ZERO_ERROR;
    c->noCase = ucol_clone(c->exact, &status);
    ucol_setStrength(c->noCase, UCOL_SECONDARY);
    return c.release();
}

const Collators& GetCollators()
{
    Collators* c = g_collators.load(std::memory_order_acquire);
    if (c)
        return *c;
    std::lock_guard<std::mutex> guard(g_collatorLock);
    c = g_collators.load(std::memory_order_acquire);
    if (!c)
    {
        c = OpenCollators("en");
        g_collators.store(c, std::memory_order_release);
    }
    return *c;
}

int Sign(UCollationResult r)
{
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}
} // namespace

WChar ToLowerChar(WChar c)
{
    return Case().lower[c];
}
WChar ToUpperChar(WChar c)
{
    return Case().upper[c];
}

void MakeLowerBuffer(WChar* p, size_t len)
{
    const WChar* lower = Case().lower;
    size_t i = 0;
    // Runs of ASCII, the bulk of most texts, fold without the table in a
    // loop the compiler turns into vector code.
    constexpr size_t kRun = 32;
    while (len - i >= kRun)
    {
        WChar any = 0;
        for (size_t k = 0; k < kRun; ++k)
            any |= p[i + k];
        if (any < 0x80)
        {
            for (size_t k = 0; k < kRun; ++k)
            {
                const WChar c = p[i + k];
                p[i + k] = WChar(c + (WChar(c - u'A') < 26 ? 32 : 0));
            }
        }
        else
        {
            for (size_t k = 0; k < kRun; ++k)
                p[i + k] = lower[p[i + k]];
        }
        i += kRun;
    }
    for (; i < len; ++i)
        p[i] = lower[p[i]];
}

void MakeLower(WString& s)
{
    MakeLowerBuffer(s.data(), s.size());
}

void MakeUpper(WString& s)
{
    const WChar* upper = Case().upper;
    for (auto& c : s)
        c = upper[c];
}

void SetCollationLanguage(const char* language)
{
    std::lock_guard<std::mutex> guard(g_collatorLock);
    // Collators handed out earlier stay valid: they are never closed.
    static auto* retired = new std::vector<Collators*>();
    if (Collators* old = g_collators.load(std::memory_order_acquire))
        retired->push_back(old);
    g_collators.store(OpenCollators(language), std::memory_order_release);
}

int CompareCollate(const WString& a, const WString& b)
{
    return Sign(ucol_strcoll(GetCollators().exact, a.data(), static_cast<int32_t>(a.size()),
                             b.data(), static_cast<int32_t>(b.size())));
}

int CompareNoCase(const WString& a, const WString& b)
{
    return Sign(ucol_strcoll(GetCollators().noCase, a.data(), static_cast<int32_t>(a.size()),
                             b.data(), static_cast<int32_t>(b.size())));
}

void SetCollationLcid(uint32_t lcid)
{
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(lcid, name, sizeof(name) - 1, &status);
    SetCollationLanguage(U_SUCCESS(status) && length > 0 ? name : "en");
}

int CompareNoCasePtr(const WChar* a, const WChar* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    // Sorted rows share their texts: one text is equal to itself.
    if (a == b)
        return 0;
    return Sign(ucol_strcoll(GetCollators().noCase, a, -1, b, -1));
}

size_t AppendNoCaseSortKey(const WChar* text, std::vector<uint8_t>& keys)
{
    const size_t start = keys.size();
    const UCollator* collator = GetCollators().noCase;
    size_t room = 64;
    for (;;)
    {
        keys.resize(start + room);
        const int32_t need =
            ucol_getSortKey(collator, text, -1, keys.data() + start, static_cast<int32_t>(room));
        if (need <= 0)
        {
            keys.resize(start + 1);
            keys[start] = 0;
            return start;
        }
        if (size_t(need) <= room)
        {
            keys.resize(start + size_t(need));
            return start;
        }
        room = size_t(need);
    }
}
