/*
 * Keeps sections of named text values in memory and stores them at the end of a settings file,
 * behind a line that starts with "[]". LoadText rebuilds the store from text, and FlushProfile
 * swaps the file's old tail for what SaveText returns. Sections and entries stand in sequences,
 * each with an index from lower-cased name to position that must change along with it. One
 * non-recursive mutex guards the store: the find, add, set and remove helpers rely on their caller
 * holding it, while the operations that use them lock it themselves.
 */
#include "base/ProfileStore.h"

#include "base/AnsiCodePage.h"
#include "base/ErrorTexts.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <cerrno>

namespace
{
// Makes the key for the indexes. The name itself is stored in its own spelling, so lookups ignore
// case but SaveText writes the name as first given.
WString Fold(WStringView name)
{
    WString folded(name);
    MakeLower(folded);
    return folded;
}

WStringView TrimView(WStringView s)
{
    while (!s.empty() && IsScanSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsScanSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool HasLineBreak(WStringView s)
{
    // The length is explicit because the set ends in a NUL, where a view built from the bare
    // literal would stop.
    return s.find_first_of(WStringView(u"\r\n\0", 3)) != WStringView::npos;
}

// A name that reads back as itself from a "[name]" line.
bool IsWritableSection(const WChar* section)
{
    if (!section || !*section)
        return false;
    const WStringView name(section);
    return !HasLineBreak(name) && TrimView(name) == name;
}

// An entry that reads back as itself from an "entry=value" line.
bool IsWritableEntry(const WChar* entry)
{
    if (!entry || !*entry)
        return false;
    const WStringView name(entry);
    // With '=' in the name LoadText would split too early: "a=b" holding "c" would come back as
    // "a" holding "b=c". A leading '[' could make the line a heading, as "[x" holding "1]" would.
    return !HasLineBreak(name) && TrimView(name) == name && name.find(u'=') == WStringView::npos &&
           name.front() != u'[' && name.front() != u';';
}

void LogDropped(size_t count, const char16_t* what)
{
    if (count)
        LogLine(u"Profile: " + UInt64ToStr(count) + u" " + what + u" ignored", LOG_ERROR);
}

// Where the text after the settings file's end line begins, in bytes: past
// the line feed of the first line whose trimmed text starts with "[]". found
// is false when there is no such line; terminated is false when the line the
// answer follows (the end line, or else the file's last line) has no line
// feed. unit is 2 for UTF-16LE (after its mark), else 1.
struct TailStart
{
    size_t offset = 0;
    bool found = false;
    bool terminated = true;
};

// Walks the bytes line by line without decoding the file. With unit 1, "a=1\n[]=\nold" has a first
// line of 4 bytes and an end line of 4 more, so offset is 8 and "old" is the tail. Later end lines
// belong to the tail.
TailStart FindTail(const std::string& bytes, size_t start, size_t unit)
{
    const auto at = [&](size_t i) -> WChar
    {
        return unit == 2 ? WChar(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))
                         : WChar(uint8_t(bytes[i]));
    };
    TailStart answer;
    size_t lineStart = start;
    while (lineStart + unit <= bytes.size())
    {
        size_t i = lineStart;
        while (i + unit <= bytes.size() && IsScanSpace(at(i)) && at(i) != u'\n')
            i += unit;
        const bool endLine = i + 2 * unit <= bytes.size() && at(i) == u'[' && at(i + unit) == u']';
        size_t next = i;
        while (next + unit <= bytes.size() && at(next) != u'\n')
            next += unit;
        answer.terminated = next + unit <= bytes.size();
        answer.offset = answer.terminated ? next + unit : bytes.size();
        if (endLine)
        {
            answer.found = true;
            return answer;
        }
        lineStart = answer.offset;
    }
    // Without an end line the whole file is kept. An empty file leaves terminated true, as there
    // is no line to close.
    answer.offset = bytes.size();
    return answer;
}

// The mark at the front of bytes picks the encoding, so that appended text matches the text kept
// before it: after FF FE, '[' goes out as 5B 00.
std::string EncodeLike(const std::string& bytes, WStringView text)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
    {
        std::string out;
        out.reserve(text.size() * 2);
        for (const WChar c : text)
        {
            out.push_back(char(c & 0xFF));
            out.push_back(char(c >> 8));
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return WideToUtf8(text);
    return WideToAnsi(text);
}

bool ReadAll(int fd, uint64_t size, std::string& bytes)
{
    bytes.resize(size_t(size));
    const int64_t n = ReadAt(fd, bytes.data(), bytes.size(), 0);
    if (n < 0)
        return false;
    bytes.resize(size_t(n));
    return true;
}
} // namespace

// Replaces the whole store under the lock. When a name repeats, the first one wins: a later entry
// is counted and skipped, and so is a later section, with the entries under it.
void CProfileStore::LoadText(WStringView text)
{
    std::lock_guard<std::mutex> lk(m_lock);
    m_sections.clear();
    m_sectionIndex.clear();
    size_t tooLong = 0, outside = 0, noEquals = 0, repeatedSections = 0, repeatedEntries = 0;
    Section* current = nullptr;
    bool skipping = false; // inside a repeated section
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find(u'\n', pos);
        if (end == WStringView::npos)
            end = text.size();
        WStringView line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > kMaxLineLength)
        {
            ++tooLong;
            continue;
        }
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        const WStringView trimmed = TrimView(line);
        if (trimmed.empty() || trimmed.front() == u';')
            continue;
        if (trimmed.size() > 2 && trimmed.front() == u'[' && trimmed.back() == u']')
        {
            const WString name(trimmed.substr(1, trimmed.size() - 2));
            skipping = m_sectionIndex.count(Fold(name)) != 0;
            if (skipping)
            {
                ++repeatedSections;
                current = nullptr;
            }
            else
                current = &AddSection(name);
            continue;
        }
        // Tested before the null check on current, so entries of a repeated section are not
        // counted as lying outside any section.
        if (skipping)
            continue;
        if (!current)
        {
            ++outside;
            continue;
        }
        const size_t equals = line.find(u'=');
        if (equals == WStringView::npos)
        {
            ++noEquals;
            continue;
        }
        // Only the name is trimmed. The value keeps its spaces, so "a = b" gives entry "a" with
        // value " b".
        const WString entry(TrimView(line.substr(0, equals)));
        const WString folded = Fold(entry);
        if (entry.empty() || current->index.count(folded))
        {
            ++repeatedEntries;
            continue;
        }
        // The index is filled first, while the size is still the position the new pair will get.
        current->index.emplace(folded, current->entries.size());
        current->entries.emplace_back(entry, WString(line.substr(equals + 1)));
    }
    LogDropped(tooLong, u"over-long lines");
    LogDropped(outside, u"lines outside any section");
    LogDropped(noEquals, u"lines without \"=\"");
    LogDropped(repeatedSections, u"repeated sections");
    LogDropped(repeatedEntries, u"repeated or empty entries");
}

WString CProfileStore::SaveText() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    WString text;
    for (const Section& s : m_sections)
    {
        text += u'[';
        text += s.name;
        text += u"]\r\n";
        for (const auto& [entry, value] : s.entries)
        {
            text += entry;
            text += u'=';
            text += value;
            text += u"\r\n";
        }
    }
    return text;
}

void CProfileStore::Clear()
{
    std::lock_guard<std::mutex> lk(m_lock);
    m_sections.clear();
    m_sectionIndex.clear();
}

// The pointer leads into the store, so callers hold m_lock until they have copied the value. Null
// means a missing section or entry, or a null name; an empty stored value still gives a pointer.
const WString* CProfileStore::FindValue(const WChar* section, const WChar* entry) const
{
    if (!section || !entry)
        return nullptr;
    const auto s = m_sectionIndex.find(Fold(section));
    if (s == m_sectionIndex.end())
        return nullptr;
    const Section& found = m_sections[s->second];
    const auto e = found.index.find(Fold(entry));
    return e == found.index.end() ? nullptr : &found.entries[e->second].second;
}

CProfileStore::Section* CProfileStore::FindSection(const WChar* section)
{
    const auto s = m_sectionIndex.find(Fold(section));
    return s == m_sectionIndex.end() ? nullptr : &m_sections[s->second];
}

CProfileStore::Section& CProfileStore::AddSection(const WString& name)
{
    m_sectionIndex.emplace(Fold(name), m_sections.size());
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

// Erasing moves later sections down: with a, b and c at 0, 1 and 2, removing a leaves b at 0 and c
// at 1, so the positions are built anew.
void CProfileStore::ReindexSections()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.emplace(Fold(m_sections[i].name), i);
}

void CProfileStore::RemoveSection(const WChar* section)
{
    const auto s = m_sectionIndex.find(Fold(section));
    if (s == m_sectionIndex.end())
        return;
    m_sections.erase(m_sections.begin() + ptrdiff_t(s->second));
    ReindexSections();
}

void CProfileStore::RemoveEntry(Section& s, const WChar* entry)
{
    const auto e = s.index.find(Fold(entry));
    if (e == s.index.end())
        return;
    s.entries.erase(s.entries.begin() + ptrdiff_t(e->second));
    s.index.clear();
    for (size_t i = 0; i < s.entries.size(); ++i)
        s.index.emplace(Fold(s.entries[i].first), i);
}

void CProfileStore::SetEntry(Section& s, const WString& entry, const WString& value)
{
    const WString folded = Fold(entry);
    const auto e = s.index.find(folded);
    if (e != s.index.end())
    {
        s.entries[e->second].second = value;
        return;
    }
    s.index.emplace(folded, s.entries.size());
    s.entries.emplace_back(entry, value);
}

WString CProfileStore::GetProfileString(const WChar* section, const WChar* entry,
                                        const WChar* defaultValue) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    const WString* value = FindValue(section, entry);
    return value ? *value : WString(defaultValue ? defaultValue : u"");
}

// A null entry removes the section and a null value removes the entry; both succeed even when
// there is nothing to remove. On false the store is unchanged.
bool CProfileStore::WriteProfileString(const WChar* section, const WChar* entry, const WChar* value)
{
    if (!IsWritableSection(section))
        return false;
    std::lock_guard<std::mutex> lk(m_lock);
    if (!entry)
    {
        RemoveSection(section);
        return true;
    }
    if (!IsWritableEntry(entry))
        return false;
    Section* s = FindSection(section);
    if (!value)
    {
        if (s)
            RemoveEntry(*s, entry);
        return true;
    }
    // Checked before AddSection, so a refused value leaves no empty section behind.
    if (HasLineBreak(value))
        return false;
    SetEntry(s ? *s : AddSection(section), entry, value);
    return true;
}

// A missing value arrives as an empty one and so gives the default. Only an optional sign and the
// first digit are checked here, so "abc" and "-" give the default too. A negative result wraps: -1
// comes back as 4294967295.
UINT CProfileStore::GetProfileInt(const WChar* section, const WChar* entry, int defaultValue) const
{
    const WString value = GetProfileString(section, entry, nullptr);
    const WStringView digits = TrimView(value);
    size_t first = 0;
    if (first < digits.size() && (digits[first] == u'-' || digits[first] == u'+'))
        ++first;
    if (first >= digits.size() || digits[first] < u'0' || digits[first] > u'9')
        return UINT(defaultValue);
    return UINT(StrToInt(value));
}

bool CProfileStore::WriteProfileInt(const WChar* section, const WChar* entry, int value)
{
    return WriteProfileString(section, entry, IntToStr(value).c_str());
}

// Two hex digits make one byte: "1AFF" gives 1 << 4 | 10 = 0x1A, then 0xFF. An odd count or any
// other character fails and leaves data empty, while an empty stored value succeeds with no bytes.
bool CProfileStore::GetProfileBinary(const WChar* section, const WChar* entry,
                                     std::vector<BYTE>& data) const
{
    data.clear();
    WString value;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        const WString* found = FindValue(section, entry);
        if (!found)
            return false;
        value = *found;
    }
    const WStringView hex = TrimView(value);
    bool ok = hex.size() % 2 == 0;
    for (size_t i = 0; ok && i < hex.size(); i += 2)
    {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        ok = high >= 0 && low >= 0;
        if (ok)
            data.push_back(BYTE(high << 4 | low));
    }
    if (!ok)
    {
        data.clear();
        LogLine(u"Profile: [" + WString(section) + u"] " + entry + u" is not binary", LOG_ERROR);
    }
    return ok;
}

bool CProfileStore::WriteProfileBinary(const WChar* section, const WChar* entry, const BYTE* data,
                                       UINT bytes)
{
    // Each byte becomes one character before ToHexString rewrites the text in place. Null data
    // gives an empty string, not a null value, so the entry is not deleted.
    WString hex = data ? WString(data, data + bytes) : WString();
    ToHexString(hex);
    return WriteProfileString(section, entry, hex.c_str());
}

void CProfileStore::SetFilePath(const WString& settingsFilePath)
{
    std::lock_guard<std::mutex> lk(m_lock);
    m_strFilePath = settingsFilePath;
}

WString CProfileStore::GetFilePath() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_strFilePath;
}

bool CProfileStore::FlushProfile() const
{
    const WString path = GetFilePath();
    return !path.empty() && FlushProfile(path);
}

// Works only on a settings file that already exists. Must be called without m_lock held, since
// SaveText takes it.
bool CProfileStore::FlushProfile(const WString& settingsFilePath) const
{
    const std::string native = NativePath(settingsFilePath);
    const size_t slash = native.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    FileHandle folder(OpenFolder(PathRef(folderPath)));
    FileHandle in;
    if (folder.IsValid() && !name.empty())
        in.Reset(OpenFileForRead(PathRef(folder.Get(), name)));
    if (!in.IsValid())
    {
        // No settings file yet: the profile waits for the first save.
        if (errno != ENOENT)
            LogLine(u"FlushProfile: cannot open " + settingsFilePath, LOG_ERROR);
        return false;
    }
    FileStatus status;
    std::string bytes;
    // The size limit comes first because ReadAll allocates the full size before reading.
    if (!GetOpenFileStatus(in.Get(), status) || status.size > kMaxSettingsFileSize ||
        !ReadAll(in.Get(), status.size, bytes))
    {
        LogLine(u"FlushProfile: cannot read " + settingsFilePath, LOG_ERROR);
        return false;
    }
    in.Reset();

    const bool utf16 = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    if (utf16 && bytes.size() % 2 != 0)
    {
        LogLine(u"FlushProfile: " + settingsFilePath + u" is not whole UTF-16 text", LOG_ERROR);
        return false;
    }
    const TailStart tail = FindTail(bytes, utf16 ? 2 : 0, utf16 ? 2 : 1);
    // The old profile is cut off before EncodeLike runs, which still finds the mark at the front.
    // A missing end line is added as "[]=", so the next flush finds it and replaces the profile
    // where it would otherwise append a second one.
    bytes.resize(tail.offset);
    WString appended = tail.terminated ? u"" : u"\r\n";
    if (!tail.found)
        appended += u"[]=\r\n";
    bytes += EncodeLike(bytes, appended + SaveText());
    // The settings are the user's alone, whatever rights an older file had.
    if (!ReplaceFileInFolder(folder.Get(), name, status.mode & 0700, bytes))
    {
        LogLine(u"FlushProfile: cannot write " + settingsFilePath + u": " +
                    GetSystemErrorText(errno),
                LOG_ERROR);
        return false;
    }
    return true;
}

CProfileStore& GetProfileStore()
{
    // Built on the first call; the language makes that thread-safe.
    static CProfileStore store;
    return store;
}
