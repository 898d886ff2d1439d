/*
 * Builds an id-sorted copy of the compiled-in text table on first use and answers lookups from it
 * by binary search. The current language is one process-wide atomic that each text lookup reads,
 * so a change affects only later lookups, and texts already copied out keep their language.
 */
#include "base/StringResources.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
// u"" before each text makes the UTF-8 literals of the resource file UTF-16.
const StringResourceEntry kStrings[] = {
#define VARKEL_STRING(id, key, english, russian) {id, u"" key, u"" english, u"" russian},
#include "base/StringResources.def"
#undef VARKEL_STRING
};

std::atomic<uint32_t> g_language{kLangEnglish};

// The table sorted by id once, so that lines may be added anywhere.
const std::vector<StringResourceEntry>& SortedStrings()
{
    static const std::vector<StringResourceEntry> sorted = []
    {
        std::vector<StringResourceEntry> v(std::begin(kStrings), std::end(kStrings));
        // Stable, so entries that share an id keep their order in the resource list and the binary
        // search finds the one listed first.
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.id < b.id; });
        return v;
    }();
    return sorted;
}
} // namespace

void SetStringResourceLanguage(uint32_t primaryLanguage)
{
    // Relaxed order is enough because no other data is published together with this value.
    g_language.store(primaryLanguage == kLangRussian ? kLangRussian : kLangEnglish,
                     std::memory_order_relaxed);
}

uint32_t GetStringResourceLanguage()
{
    return g_language.load(std::memory_order_relaxed);
}

bool LoadStringResource(uint32_t id, WString& text)
{
    text.clear();
    const auto& strings = SortedStrings();
    const auto it = std::lower_bound(strings.begin(), strings.end(), id,
                                     [](const auto& e, uint32_t v) { return e.id < v; });
    if (it == strings.end() || it->id != id)
        return false;
    // An entry whose Russian text is empty falls back to its English one.
    const bool russian = GetStringResourceLanguage() == kLangRussian && it->russian[0] != 0;
    text = russian ? it->russian : it->english;
    return true;
}

WString LoadStringResource(uint32_t id)
{
    WString text;
    LoadStringResource(id, text);
    return text;
}

const StringResourceEntry* GetStringResources(size_t& count)
{
    const auto& strings = SortedStrings();
    count = strings.size();
    return strings.data();
}
