// The one case folding of the library: per UTF-16 code unit, from Unicode's
// simple case mappings, so folding never changes a string's length.
#include "base/Strings.h"

#include "base/UnicodeLibrary.h"
#include "base/UnicodeTables.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct Collators
{
    UCollator* exact = nullptr;
    UCollator* noCase = nullptr;
};

std::mutex g_collatorLock;
// Opened the first time a comparison needs them, for the language last
// chosen: choosing one loads nothing.
std::atomic<Collators*> g_collators{nullptr};
// The language chosen, by name or, when lcid is not 0, by a Windows
// language id that ICU names once the collators open (guarded by the lock).
struct CollationChoice
{
    std::string language = "en";
    uint32_t lcid = 0;
};
CollationChoice g_choice;
// Whether the chosen language orders ASCII names as kPlainNoCaseRank does:
// English, in any of its regions.
std::atomic<bool> g_plainRanksHold{true};

bool IsEnglish(const std::string& language)
{
    if (language == "en")
        return true;
    // "en_US", "en_029": a region and nothing more (en_US_POSIX, for one,
    // orders ASCII by code points).
    if (language.size() < 5 || language.compare(0, 3, "en_") != 0)
        return false;
    const std::string region = language.substr(3);
    const auto all = [&](char low, char high)
    {
        return std::all_of(region.begin(), region.end(),
                           [&](char c) { return c >= low && c <= high; });
    };
    return (region.size() == 2 && all('A', 'Z')) || (region.size() == 3 && all('0', '9'));
}

// Without ICU both collators stay null and names compare by code units
// (folded for the case-blind order): a stable order, if not a linguistic one.
Collators* OpenCollators(const char* language)
{
    auto c = std::make_unique<Collators>();
    const IcuApi* icu = LoadIcuApi();
    if (!icu)
        return c.release();
    UErrorCode status = U_ZERO_ERROR;
    c->exact = icu->ucol_open(language, &status);
    if (U_FAILURE(status))
    {
        status = U_ZERO_ERROR;
        c->exact = icu->ucol_open("", &status);
    }
    status = U_ZERO_ERROR;
    c->noCase = icu->ucol_clone(c->exact, &status);
    icu->ucol_setStrength(c->noCase, UCOL_SECONDARY);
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
        std::string language = g_choice.language;
        if (g_choice.lcid != 0)
        {
            char name[ULOC_FULLNAME_CAPACITY] = {};
            UErrorCode status = U_ZERO_ERROR;
            const IcuApi* icu = LoadIcuApi();
            const int32_t length =
                icu ? icu->uloc_getLocaleForLCID(g_choice.lcid, name, sizeof(name) - 1, &status)
                    : 0;
            language = U_SUCCESS(status) && length > 0 ? name : "en";
        }
        c = OpenCollators(language.c_str());
        g_collators.store(c, std::memory_order_release);
    }
    return *c;
}

// Collators handed out earlier stay valid: they are never closed. Called
// under the lock.
void RetireCollators()
{
    static auto* retired = new std::vector<Collators*>();
    if (Collators* old = g_collators.load(std::memory_order_acquire))
        retired->push_back(old);
    g_collators.store(nullptr, std::memory_order_release);
}

bool IsPlainText(const WChar* text)
{
    for (; *text; ++text)
        if (*text >= 128 || kPlainNoCaseRank[*text] == 0)
            return false;
    return true;
}

int Sign(UCollationResult r)
{
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// a and b are null-terminated when their lengths are -1.
int CompareUnits(const WChar* a, int32_t la, const WChar* b, int32_t lb, bool fold)
{
    for (int32_t i = 0;; ++i)
    {
        const bool endA = la < 0 ? a[i] == 0 : i >= la;
        const bool endB = lb < 0 ? b[i] == 0 : i >= lb;
        if (endA || endB)
            return endA == endB ? 0 : (endA ? -1 : 1);
        const WChar ca = fold ? kUnicodeLower[a[i]] : a[i];
        const WChar cb = fold ? kUnicodeLower[b[i]] : b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

int Collate(const UCollator* collator, const WChar* a, int32_t la, const WChar* b, int32_t lb,
            bool fold)
{
    if (!collator)
        return CompareUnits(a, la, b, lb, fold);
    return Sign(LoadIcuApi()->ucol_strcoll(collator, a, la, b, lb));
}
// The key of the code-unit order CompareNoCasePtr falls back to: each folded
// unit in three bytes, none of them zero, so keys compare as C strings.
size_t AppendFoldedUnitsKey(const WChar* text, std::vector<uint8_t>& keys)
{
    const size_t start = keys.size();
    for (const WChar* p = text; p && *p; ++p)
    {
        const WChar c = kUnicodeLower[*p];
        keys.push_back(uint8_t(1 + (c >> 14)));
        keys.push_back(uint8_t(1 + ((c >> 7) & 0x7F)));
        keys.push_back(uint8_t(1 + (c & 0x7F)));
    }
    keys.push_back(0);
    return start;
}
} // namespace

WChar ToLowerChar(WChar c)
{
    return kUnicodeLower[c];
}
WChar ToUpperChar(WChar c)
{
    return kUnicodeUpper[c];
}

void MakeLowerBuffer(WChar* p, size_t len)
{
    const WChar* lower = kUnicodeLower;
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
    const WChar* upper = kUnicodeUpper;
    for (auto& c : s)
        c = upper[c];
}

void SetCollationLanguage(const char* language)
{
    std::lock_guard<std::mutex> guard(g_collatorLock);
    RetireCollators();
    g_choice = {language ? language : "", 0};
    g_plainRanksHold.store(IsEnglish(g_choice.language), std::memory_order_release);
}

int CompareCollate(const WString& a, const WString& b)
{
    return Collate(GetCollators().exact, a.data(), static_cast<int32_t>(a.size()), b.data(),
                   static_cast<int32_t>(b.size()), false);
}

int CompareNoCase(const WString& a, const WString& b)
{
    return Collate(GetCollators().noCase, a.data(), static_cast<int32_t>(a.size()), b.data(),
                   static_cast<int32_t>(b.size()), true);
}

void SetCollationLcid(uint32_t lcid)
{
    std::lock_guard<std::mutex> guard(g_collatorLock);
    RetireCollators();
    g_choice = {"en", lcid};
    // Every id of the English language names English of a region; an id ICU
    // does not know gives English too, but is not known to be one here.
    constexpr uint32_t kLangEnglish = 0x09;
    g_plainRanksHold.store(lcid == 0 || (lcid & 0x3FF) == kLangEnglish, std::memory_order_release);
}

int CompareNoCasePtr(const WChar* a, const WChar* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    // Sorted rows share their texts: one text is equal to itself.
    if (a == b)
        return 0;
    return Collate(GetCollators().noCase, a, -1, b, -1, true);
}

size_t AppendNoCaseSortKey(const WChar* text, std::vector<uint8_t>& keys)
{
    const size_t start = keys.size();
    const UCollator* collator = GetCollators().noCase;
    if (!collator)
        return AppendFoldedUnitsKey(text, keys);
    const IcuApi* icu = LoadIcuApi();
    size_t room = 64;
    for (;;)
    {
        keys.resize(start + room);
        const int32_t need = icu->ucol_getSortKey(collator, text, -1, keys.data() + start,
                                                  static_cast<int32_t>(room));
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

void AppendNoCaseSortKeys(const WChar* const* texts, size_t count, std::vector<uint8_t>& keys,
                          size_t* starts)
{
    const bool plain = g_plainRanksHold.load(std::memory_order_acquire) &&
                       std::all_of(texts, texts + count,
                                   [](const WChar* text) { return !text || IsPlainText(text); });
    for (size_t i = 0; i < count; ++i)
    {
        const WChar* text = texts[i];
        if (!text)
            continue;
        if (!plain)
        {
            starts[i] = AppendNoCaseSortKey(text, keys);
            continue;
        }
        starts[i] = keys.size();
        for (; *text; ++text)
            keys.push_back(kPlainNoCaseRank[*text]);
        keys.push_back(0);
    }
}
