// The string table: every text the user sees is asked for here by a key
// (a resource symbol such as "IDS_STOP_SEARCHER", or a dialog key such as
// "IDD_PROJECT_SETTINGS_DIALOG_BTN_OK") with a string resource id or a
// default text. With a translation file loaded the file's text answers;
// otherwise the resource (or the default) does. Every key asked for is
// recorded with the text returned, so a saved table lists every text met so
// far: a translator edits that file and loads it back.
//
// Translation files are UTF-16 text, one "KEY=value" line per key, the
// locale keys LOCALE_LOCALE, LOCALE_LANG and LOCALE_SUBLANG first, line
// feeds, carriage returns and tabs of a value written as "\n", "\r", "\t",
// and "#" comment lines kept with the key they stand before.
//
// The UI thread and job threads ask it at the same time (a worker compares
// an option with the text of IDS_SMALL): one lock guards both maps.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <map>
#include <mutex>

class CAppStringTable
{
public:
    // The process-wide table, built on first use with the default locale keys.
    static CAppStringTable& GetInstance();

    CAppStringTable();
    virtual ~CAppStringTable() = default;
    CAppStringTable(const CAppStringTable&) = delete;
    CAppStringTable& operator=(const CAppStringTable&) = delete;

    // The loaded translation's text of the key, else the text of string
    // resource id (empty when there is none), which is then recorded.
    WString GetString(uint32_t id, const WString& key);
    // The loaded translation's text of the key, else the default, which is
    // then recorded.
    WString GetStringDef(const WString& key, const WString& defaultText);
    // The text stored under the key; a missing key is recorded empty.
    WString GetStoredString(const WString& key);
    // Stores the text under the key (the locale keys are set so).
    void SetStoredString(const WString& key, const WString& text);

    // Writes the whole table as a translation file. The file is replaced
    // only once it is completely written, so a failed save keeps the old
    // one; false when it could not be written.
    bool SaveToFile(const WString& path);
    // Replaces the table by a translation file and marks it loaded. A file
    // that cannot be opened changes nothing (false).
    bool LoadFromFile(const WString& path);
    // Empties both maps, stores the English locale keys and clears the
    // loaded flag.
    void ResetToDefaults();

    bool IsLoaded() const;
    // LOCALE_LANG and LOCALE_SUBLANG as numbers; 0xFFFFFFFF when the text
    // is not one.
    uint32_t GetLangId() const;
    uint32_t GetSubLangId() const;
    // The comment lines loaded before the key, joined by line feeds.
    WString GetComment(const WString& key) const;
    // Copies of the texts, for display and tests.
    std::map<WString, WString> GetTexts() const;

private:
    void ResetLocked();

    mutable std::mutex m_lock;
    std::map<WString, WString> m_mapTexts;
    std::map<WString, WString> m_mapComments;
    bool m_bLoaded = false;
};

// The table's side of switching the interface language: stores the locale
// name and the language and sub-language of the LCID as the three locale
// keys, chooses the built-in resource language and sets the ANSI code page
// (1251 for Russian, else 1252). The thread locale itself is switched by
// the window's translation pass.
bool SetProgramLocale(uint32_t lcid, const WString& localeName);

// The process-wide table's GetString as a plain function, for the lower
// layers that are handed a lookup (the column titles of the list models).
WString GetAppString(uint32_t id, const WString& key);
// The process-wide table's GetStringDef as a plain function.
WString GetAppStringDef(const WString& key, const WString& defaultText);

// The keys of the locale a translation is meant for.
extern const WChar kLocaleLocaleKey[];
extern const WChar kLocaleLangKey[];
extern const WChar kLocaleSubLangKey[];
