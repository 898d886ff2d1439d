/*
 * Reads LIST text line by line and converts the resulting entries to find records. ParseFtpListing
 * cuts the text into lines, and ParseFtpListLine picks the DOS or the Unix reader by the first
 * character. Both readers split off just the leading columns as tokens and take the name from the
 * untouched rest of the line, so blanks inside a name survive. Names are not judged while parsing:
 * callers pass them through IsSafeFtpName before they use FtpEntryToFindData. Nothing here keeps
 * state between calls.
 */
#include "sources/ftp/FtpListing.h"

#include "platform/FileTimes.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

struct Token
{
    std::string_view text;
    size_t end; // offset just past the token in the line
};

// Stops after the given number of tokens and leaves the rest of the line unsplit. The end offsets
// let NameAfter find where the name starts in the original line.
std::vector<Token> Tokens(std::string_view line, size_t most)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size() && tokens.size() < most)
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back({line.substr(start, i - start), i});
    }
    return tokens;
}

bool ParseNumber(std::string_view text, uint64_t& value)
{
    // The largest 64-bit value has 20 digits. Signs and blanks fail in the loop below, and value
    // is written only on success.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, since the product could wrap. With v at 1844674407370955161 a
        // next digit of 5 still fits (the 64-bit maximum), while 6 is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// The range is checked on the 64-bit value before it is narrowed; otherwise 4294967297 would turn
// into 1 and pass as a day.
bool ParseSmall(std::string_view text, unsigned lo, unsigned hi, unsigned& value)
{
    uint64_t v = 0;
    if (!ParseNumber(text, v) || v < lo || v > hi)
        return false;
    value = unsigned(v);
    return true;
}

int MonthIndex(std::string_view text)
{
    if (text.size() != 3)
        return -1;
    char lower[3];
    for (size_t i = 0; i < 3; ++i)
        lower[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + 32 : text[i]);
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(lower, kMonths[m], 3) == 0)
            return m;
    return -1;
}

// "HH:MM" into hour and minute.
bool ParseClock(std::string_view text, unsigned& hour, unsigned& minute)
{
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && ParseSmall(text.substr(0, colon), 0, 23, hour) &&
           ParseSmall(text.substr(colon + 1), 0, 59, minute);
}

uint64_t MakeTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute)
{
    SYSTEMTIME st;
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    uint64_t ft = 0;
    // A date the conversion refuses gives 0, the mark for an unknown time, and the entry itself is
    // kept.
    return SystemTimeToFileTime(st, ft) ? ft : 0;
}

// The name: the rest of the line after the token before it, less the one
// blank that separates them.
std::string_view NameAfter(std::string_view line, const Token& before)
{
    size_t start = before.end;
    if (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    // Servers that line names up put more blanks in.
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    return line.substr(std::min(start, line.size()));
}

bool ParseUnix(std::string_view line, FtpListEntry& entry, uint64_t now)
{
    const char kind = line[0];
    // The first character of the mode column tells the kind of entry. Lines such as "total 8" drop
    // out here.
    if (line.size() < 10 || std::strchr("-dlbcps", kind) == nullptr)
        return false;
    // Nine tokens are the eight columns of the full form (mode, links, owner, group, size, month,
    // day, time or year) and the first word of the name.
    const std::vector<Token> tokens = Tokens(line, 9);
    // The month: after at least the mode, the links and one owner field and
    // the size; the owner and group fields vary between servers.
    for (size_t m = 3; m + 2 < tokens.size(); ++m)
    {
        // A month name counts only with a number before it and a day after it. In "-rw-r--r-- 1
        // user mar 512 Mar 3 12:30 a.txt" the group "mar" is passed over because "user" is no
        // number; the later "Mar" follows 512 and is taken.
        const int month = MonthIndex(tokens[m].text);
        uint64_t size = 0;
        unsigned day = 0;
        if (month < 0 || !ParseNumber(tokens[m - 1].text, size) ||
            !ParseSmall(tokens[m + 1].text, 1, 31, day))
            continue;
        const std::string_view when = tokens[m + 2].text;
        unsigned year = 0, hour = 0, minute = 0;
        uint64_t time = 0;
        // The year form is tried first; a clock such as "12:30" fails it because of the colon.
        if (ParseSmall(when, 1601, 30827, year))
            time = MakeTime(year, unsigned(month) + 1, day, 0, 0);
        else if (ParseClock(when, hour, minute))
        {
            // Without a year: the latest such date that is not well past now.
            SYSTEMTIME today;
            FileTimeToSystemTime(now, today);
            year = today.wYear;
            time = MakeTime(year, unsigned(month) + 1, day, hour, minute);
            constexpr uint64_t kDay = 864000000000ull;
            // With now at 3 March 2024, "Dec 31 09:05" would lie months ahead in 2024 and so
            // becomes 2023. The day of slack (in 100 ns units) keeps a file from a server whose
            // clock or time zone runs ahead from landing a year back.
            if (time > now + kDay && year > 1601)
                time = MakeTime(year - 1, unsigned(month) + 1, day, hour, minute);
        }
        else
            continue;
        std::string_view name = NameAfter(line, tokens[m + 2]);
        entry = FtpListEntry();
        if (kind == 'l')
        {
            // Only links are cut, so "latest -> docs" becomes "latest", while a plain file with an
            // arrow in its name keeps it whole.
            const size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos)
                name = name.substr(0, arrow);
            entry.link = true;
        }
        if (name.empty())
            return false;
        entry.name.assign(name);
        entry.size = size;
        entry.writeTime = time;
        entry.folder = kind == 'd';
        return true;
    }
    return false;
}

// "MM-DD-YY" or "MM-DD-YYYY".
bool ParseDosDate(std::string_view text, unsigned& year, unsigned& month, unsigned& day)
{
    // The length is tested first because the fixed offsets below rely on it.
    if (text.size() != 8 && text.size() != 10)
        return false;
    if (text[2] != '-' || text[5] != '-')
        return false;
    if (!ParseSmall(text.substr(0, 2), 1, 12, month) || !ParseSmall(text.substr(3, 2), 1, 31, day))
        return false;
    if (text.size() == 10)
        return ParseSmall(text.substr(6), 1601, 30827, year);
    if (!ParseSmall(text.substr(6), 0, 99, year))
        return false;
    // Two-digit years below 70 fall in this century: 24 gives 2024, 69 gives 2069, 70 gives 1970
    // and 99 gives 1999.
    year += year < 70 ? 2000 : 1900;
    return true;
}

bool ParseDos(std::string_view line, FtpListEntry& entry)
{
    const std::vector<Token> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return false;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!ParseDosDate(tokens[0].text, year, month, day))
        return false;
    std::string_view clock = tokens[1].text;
    bool pm = false, am = false;
    // "12:30PM" loses its suffix and leaves "12:30"; for a 24-hour "14:05" the last two characters
    // are "05", so the clock stays whole.
    if (clock.size() > 2)
    {
        std::string suffix(clock.substr(clock.size() - 2));
        for (char& c : suffix)
            c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        pm = suffix == "PM";
        am = suffix == "AM";
        if (pm || am)
            clock = clock.substr(0, clock.size() - 2);
    }
    if (!ParseClock(clock, hour, minute))
        return false;
    // With a suffix only the hours 1 to 12 make sense, so "13:00PM" drops the line.
    if ((am || pm) && (hour < 1 || hour > 12))
        return false;
    // "01:15PM" becomes 13:15 and "12:30PM" stays 12:30; below, "12:05AM" becomes 00:05.
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    entry = FtpListEntry();
    if (tokens[2].text == "<DIR>")
        entry.folder = true;
    else
    {
        std::string digits;
        // Grouping commas are dropped, so "123,456" reads as 123456. A token of commas alone
        // leaves no digits, and ParseNumber refuses it.
        for (char c : tokens[2].text)
            if (c != ',')
                digits += c;
        if (!ParseNumber(digits, entry.size))
            return false;
    }
    const std::string_view name = NameAfter(line, tokens[2]);
    if (name.empty())
        return false;
    entry.name.assign(name);
    entry.writeTime = MakeTime(year, month, day, hour, minute);
    return true;
}
} // namespace

bool ParseFtpListLine(std::string_view line, FtpListEntry& entry, uint64_t now)
{
    if (line.empty())
        return false;
    // A DOS line opens with its date, a Unix line with a letter or '-', so the first character
    // settles the form and the other reader is not tried.
    if (line[0] >= '0' && line[0] <= '9')
        return ParseDos(line, entry);
    return ParseUnix(line, entry, now);
}

void ParseFtpListing(std::string_view text, std::vector<FtpListEntry>& entries, size_t maxEntries,
                     uint64_t now)
{
    size_t start = 0;
    FtpListEntry entry;
    while (start < text.size() && entries.size() < maxEntries)
    {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        // The last line may come without a line break; it is still read, and the loop ends after
        // it.
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The entry is reused after being moved from, which works because both readers assign a
        // fresh FtpListEntry before they fill it.
        if (ParseFtpListLine(line, entry, now))
            entries.push_back(std::move(entry));
        if (last)
            break;
        start = end + 1;
    }
}

bool IsSafeFtpName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length of 5 is given because the set contains a NUL, at which a plain literal would end.
    if (name.find_first_of(std::string_view("/\\\r\n\0", 5)) != std::string_view::npos)
        return false;
    // The find record holds at most MAX_PATH - 1 UTF-16 units; a name in
    // UTF-8 never has fewer bytes than units.
    return name.size() < 4 * MAX_PATH && Utf8ToWide(name).size() < MAX_PATH;
}

void FtpEntryToFindData(const FtpListEntry& entry, WIN32_FIND_DATAW& data)
{
    data = WIN32_FIND_DATAW();
    // The link test comes first, so a link never gets the directory attribute and code that
    // descends into folders does not follow it.
    if (entry.link)
        data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    else if (entry.folder)
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    // The 64-bit size is split in two halves: 5368709120 bytes give a high part of 1 and a low
    // part of 1073741824.
    data.nFileSizeHigh = DWORD(entry.size >> 32);
    data.nFileSizeLow = DWORD(entry.size);
    const uint64_t t = entry.writeTime;
    data.ftLastWriteTime.dwLowDateTime = DWORD(t);
    data.ftLastWriteTime.dwHighDateTime = DWORD(t >> 32);
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = data.ftLastWriteTime;
    const WString name = Utf8ToWide(entry.name);
    // The bound is kept here too, as this function does not test the name itself; one unit stays
    // free for the closing NUL.
    const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy(name.begin(), name.begin() + ptrdiff_t(n), data.cFileName);
    data.cFileName[n] = 0;
}
