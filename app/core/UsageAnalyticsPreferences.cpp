/*
 * Keeps the usage values in a text map that it refers to but does not own, so the map must outlive
 * the object. Lookups and stores go through StoredKey, which makes the case of ASCII letters in a
 * key irrelevant. Numbers pass through SetString and GetString as decimal text, and GetInt parses
 * them back.
 */
#include "app/core/UsageAnalyticsPreferences.h"

#include "platform/Utf8.h"

#include <charconv>
#include <string>

UsageAnalyticsAppPreferences::UsageAnalyticsAppPreferences()
    : m_values(CProgramOptions::GetInstance().m_mapUsageAnalytics)
{
}

WString UsageAnalyticsAppPreferences::StoredKey(const WString& key)
{
    WString stored = u"USAGEANALYTICS_" + key;
    for (char16_t& c : stored)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return stored;
}

void UsageAnalyticsAppPreferences::SetInt(const WString& key, uint32_t number)
{
    SetString(key, Utf8ToWide(std::to_string(number)));
}

void UsageAnalyticsAppPreferences::SetString(const WString& key, const WString& text)
{
    m_values[StoredKey(key)] = text;
}

WString UsageAnalyticsAppPreferences::GetString(const WString& key)
{
    return GetString(key, WString());
}

WString UsageAnalyticsAppPreferences::GetString(const WString& key, const WString& defaultText)
{
    const auto it = m_values.find(StoredKey(key));
    return it == m_values.end() ? defaultText : it->second;
}

int32_t UsageAnalyticsAppPreferences::GetInt(const WString& key, int32_t defaultNumber)
{
    const std::string text =
        WideToUtf8(GetString(key, Utf8ToWide(std::to_string(uint32_t(defaultNumber)))));
    // Read like "%d": leading blanks, a sign, the digits, whatever follows
    // ignored. The unsigned default text of a negative number reads back
    // as the same number.
    size_t at = text.find_first_not_of(" \t\r\n\v\f");
    if (at == std::string::npos)
        return -1;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no '+' and, for an unsigned type, no
    // '-'. A second sign, as in "+-5", therefore yields -1.
    if (text[at] == '+' || text[at] == '-')
    {
        negative = text[at] == '-';
        ++at;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (end == text.data() + at || error == std::errc::invalid_argument)
        return -1;
    if (error == std::errc::result_out_of_range)
        value = UINT64_MAX;
    // Larger numbers are cut to the 32-bit maximum: "5000000000" becomes 4294967295 and answers
    // -1. "-5" is negated in unsigned arithmetic and answers -5.
    const uint32_t low = uint32_t(value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value);
    return int32_t(negative ? uint32_t(0u - low) : low);
}
