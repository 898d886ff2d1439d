/*
 * Keeps the texts by key in one map and their comments in another, both guarded by one mutex.
 * Until a translation is loaded, lookups return the resource or default text and record it, which
 * is how SaveToFile comes to have lines to write. After LoadFromFile the stored text wins, and
 * only keys missing from the map are still filled in. SetProgramLocale puts the locale keys into
 * the same map, where GetLangId and GetSubLangId read them back as numbers.
 */
#include "app/core/AppStringTable.h"

#include "base/AnsiCodePage.h"
#include "base/StdioFileEx.h"
#include "base/StringResources.h"
#include "base/Strings.h"
#include "kestrin/index/IndexFiles.h"

const WChar kLocaleLocaleKey[] = u"LOCALE_LOCALE";
const WChar kLocaleLangKey[] = u"LOCALE_LANG";
const WChar kLocaleSubLangKey[] = u"LOCALE_SUBLANG";

namespace
{
// A value on one line. Backslashes are not escaped: the format never had
// that, so a text holding "\n" itself loads back with a line feed.
void AppendEscaped(WString& out, const WString& text)
{
    for (WChar c : text)
    {
        switch (c)
        {
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            out += c;
        }
    }
}

void Unescape(WString& value)
{
    ReplaceAll(value, u"\\n", u"\n");
    ReplaceAll(value, u"\\r", u"\r");
    ReplaceAll(value, u"\\t", u"\t");
}

// LoadFromFile fills its new map with these before reading, so a file without locale keys still
// yields language 9 and sub-language 1, while one that has them overwrites these.
void StoreDefaults(std::map<WString, WString>& texts)
{
    texts[kLocaleLangKey] = u"9";
    texts[kLocaleSubLangKey] = u"1";
    texts[kLocaleLocaleKey] = u"English_United States.1252";
}
} // namespace

CAppStringTable& CAppStringTable::GetInstance()
{
    static CAppStringTable table;
    return table;
}

CAppStringTable::CAppStringTable()
{
    ResetToDefaults();
}

// The caller must hold m_lock. The mutex is not recursive, so calling the public ResetToDefaults
// from under the lock would deadlock.
void CAppStringTable::ResetLocked()
{
    m_mapTexts.clear();
    m_mapComments.clear();
    StoreDefaults(m_mapTexts);
    m_bLoaded = false;
}

void CAppStringTable::ResetToDefaults()
{
    std::lock_guard lock(m_lock);
    ResetLocked();
}

WString CAppStringTable::GetString(uint32_t id, const WString& key)
{
    std::lock_guard lock(m_lock);
    // Without a loaded file the recorded text is not consulted: the resource is asked afresh on
    // every call and replaces the entry. A text put in by SetStoredString is therefore returned
    // here only after a load has set the flag.
    if (m_bLoaded)
    {
        const auto it = m_mapTexts.find(key);
        if (it != m_mapTexts.end())
            return it->second;
    }
    WString text = LoadStringResource(id);
    // With a file loaded, a key it lacks gets here once; the recorded text then answers later
    // calls, even those that bring another id.
    m_mapTexts[key] = text;
    return text;
}

WString CAppStringTable::GetStringDef(const WString& key, const WString& defaultText)
{
    std::lock_guard lock(m_lock);
    if (m_bLoaded)
    {
        const auto it = m_mapTexts.find(key);
        if (it != m_mapTexts.end())
            return it->second;
    }
    m_mapTexts[key] = defaultText;
    return defaultText;
}

WString CAppStringTable::GetStoredString(const WString& key)
{
    std::lock_guard lock(m_lock);
    // The lookup itself inserts a missing key. With a file loaded, that empty entry is then what
    // GetString and GetStringDef return for the key.
    return m_mapTexts[key];
}

void CAppStringTable::SetStoredString(const WString& key, const WString& text)
{
    std::lock_guard lock(m_lock);
    m_mapTexts[key] = text;
}

bool CAppStringTable::IsLoaded() const
{
    std::lock_guard lock(m_lock);
    return m_bLoaded;
}

uint32_t CAppStringTable::GetLangId() const
{
    std::lock_guard lock(m_lock);
    const auto it = m_mapTexts.find(kLocaleLangKey);
    return StrToUInt(it == m_mapTexts.end() ? WString() : it->second);
}

uint32_t CAppStringTable::GetSubLangId() const
{
    std::lock_guard lock(m_lock);
    const auto it = m_mapTexts.find(kLocaleSubLangKey);
    return StrToUInt(it == m_mapTexts.end() ? WString() : it->second);
}

WString CAppStringTable::GetComment(const WString& key) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_mapComments.find(key);
    return it == m_mapComments.end() ? WString() : it->second;
}

std::map<WString, WString> CAppStringTable::GetTexts() const
{
    std::lock_guard lock(m_lock);
    return m_mapTexts;
}

bool CAppStringTable::SaveToFile(const WString& path)
{
    // The text starts with the byte-order mark and is built in memory, so the lock is released
    // before any file work begins.
    WString content(1, WChar(0xFEFF));
    {
        std::lock_guard lock(m_lock);
        auto write = [&](const WString& key, const WString& text)
        {
            const auto comment = m_mapComments.find(key);
            // A comment holds its own "#" signs and inner line feeds, so it goes out as it was
            // loaded, with one line end to close it.
            if (comment != m_mapComments.end() && !comment->second.empty())
                content += comment->second + u"\r\n";
            content += key;
            content += u'=';
            AppendEscaped(content, text);
            content += u"\r\n";
        };
        // Map order would scatter the locale keys among the others, so they are written first in
        // this order, with an empty value when absent. The loop over the map then skips them, so
        // none appears twice.
        const WString header[] = {kLocaleLocaleKey, kLocaleLangKey, kLocaleSubLangKey};
        for (const WString& key : header)
        {
            const auto it = m_mapTexts.find(key);
            write(key, it == m_mapTexts.end() ? WString() : it->second);
        }
        for (const auto& [key, text] : m_mapTexts)
            if (key != header[0] && key != header[1] && key != header[2])
                write(key, text);
    }
    // Written beside the target and renamed over it when complete, so that
    // a save that fails half-way keeps the translation there was.
    IndexOutFile out;
    return out.Create(path) && out.WriteUtf16(content.data(), content.size()) && out.Commit();
}

bool CAppStringTable::LoadFromFile(const WString& path)
{
    CStdioFileEx file;
    if (!file.Open(path, CStdioFile::modeRead | CStdioFile::typeText))
        return false;

    // Read into new maps and swap them in, so that a thread asking while the
    // file loads sees the old table or the new one, never a part of it.
    std::map<WString, WString> texts;
    std::map<WString, WString> comments;
    StoreDefaults(texts);
    WString pending;
    WString line;
    while (file.ReadString(line))
    {
        TrimBlanks(line);
        // Blank lines and "#" lines gather in pending until a key line takes them. Those after the
        // last key have no owner and are dropped.
        if (line.empty() || line[0] == u'#')
        {
            if (!pending.empty())
                pending += u'\n';
            pending += line;
            continue;
        }
        WString key;
        WString value;
        // Leading equals signs are skipped, and the next one ends the key: "=KEY=a=b" gives the
        // key "KEY" and the value "a=b". A line without a separator becomes a key with an empty
        // value.
        const size_t start = line.find_first_not_of(u'=');
        if (start != WString::npos)
        {
            const size_t equals = line.find(u'=', start);
            key = line.substr(start, equals == WString::npos ? WString::npos : equals - start);
            if (equals != WString::npos)
                value = line.substr(equals + 1);
        }
        TrimBlanks(key);
        TrimBlanks(value);
        // Loaded keys are stored in upper case, but lookups compare exactly, so a key asked for
        // with lower-case letters does not find its loaded text.
        MakeUpper(key);
        // When a key occurs twice, the first non-empty comment stays while the last value wins.
        WString& comment = comments[key];
        if (comment.empty())
            comment = pending;
        pending.clear();
        // Done after trimming, so an escaped tab or line feed at either end of a value is not
        // trimmed away.
        Unescape(value);
        texts[key] = std::move(value);
    }
    file.Close();

    // Locked only for the swap, not while the file is read. The lock is declared after the local
    // maps, so it is released before they free the old contents.
    std::lock_guard lock(m_lock);
    m_mapTexts.swap(texts);
    m_mapComments.swap(comments);
    m_bLoaded = true;
    return true;
}

bool SetProgramLocale(uint32_t lcid, const WString& localeName)
{
    // The low ten bits hold the language and the next six the sub-language: 0x0419 gives 25 and 1.
    const uint32_t language = lcid & 0x3FF;
    const uint32_t subLanguage = (lcid >> 10) & 0x3F;
    CAppStringTable& table = CAppStringTable::GetInstance();
    table.SetStoredString(kLocaleLocaleKey, localeName);
    table.SetStoredString(kLocaleLangKey, UIntToStr(language));
    table.SetStoredString(kLocaleSubLangKey, UIntToStr(subLanguage));
    SetStringResourceLanguage(language);
    // Names sort as the interface's language sorts them.
    SetCollationLcid(lcid);
    return SetAnsiCodePage(language == kLangRussian ? 1251 : 1252);
}

WString GetAppString(uint32_t id, const WString& key)
{
    return CAppStringTable::GetInstance().GetString(id, key);
}

WString GetAppStringDef(const WString& key, const WString& defaultText)
{
    return CAppStringTable::GetInstance().GetStringDef(key, defaultText);
}
