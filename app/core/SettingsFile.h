// The settings file "Varkel.ini": where it lives, how its lines are read and
// looked up, and how a whole file is written.
//
// Lines are "KEY=value"; "#" lines and blank lines are comments that belong
// to the next key; the end line "[]=" closes the program's part. What
// follows the end line belongs to the tail (the window framework's profile
// sections): a load hands it to the tail hook and a save writes what the
// hook gives after the end line, so the profile survives every save.
//
//   CSettingsFileReader reader;
//   if (reader.Load(path, comments))
//       autostart = reader.FindValue(u"AUTOSTART", false) == u"TRUE";
//
//   CSettingsFileWriter writer(comments);
//   writer.Write(u"AUTOSTART", u"TRUE");
//   saved = writer.Save(path);
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// The name of the settings file in its folder.
inline constexpr WChar kSettingsFileName[] = u"Varkel.ini";
// The key of the end line.
inline constexpr WChar kSettingsEndKey[] = u"[]";
// The largest settings file read: real ones stay far below it, and a file
// past it is refused before anything of it is read.
inline constexpr uint64_t kMaxSettingsFileBytes = uint64_t(16) << 20;

// The settings folder + "/Varkel.ini". When the settings folder cannot be
// made, the error box for "CreateDirectory" is shown (when the system gave
// a reason) and the program's folder is used.
WString GetSettingsFilePath();
// The same for a settings folder already chosen.
WString GetSettingsFilePathIn(const WString& settingsFolder, const WString& programDir);

// The order of keys in a loaded file: without regard to case, comparing the
// lower-case forms character by character, so "_" sorts before letters.
int CompareSettingsKeys(WStringView a, WStringView b);

// Upper-case key -> the comment lines above its first occurrence (joined
// with CR LF, without the last line end).
using SettingsComments = std::map<WString, WString>;

// What follows the end line.
class ISettingsFileTail
{
public:
    // The text after the end line of a loaded file, lines joined with CR LF
    // (empty for a file without an end line).
    virtual void LoadTail(WStringView text) = 0;
    // The text to write after the end line; every line ends with CR LF.
    virtual WString SaveTail() = 0;

protected:
    ~ISettingsFileTail() = default;
};

// The hook loads and saves use; null puts back the default, the process's
// profile store. The hook must outlive its use.
void SetSettingsFileTail(ISettingsFileTail* tail);
ISettingsFileTail& GetSettingsFileTail();

class CSettingsFileReader
{
public:
    // Reads every entry up to the end line, sorts them by key (equal keys
    // keep their file order) and puts the cursor at the start; comments go
    // to `comments` (a key's first non-empty comment stays). The text after
    // the end line goes to the tail hook. False when the file cannot be
    // opened, or may not be read (no regular file, not the user's own,
    // writable by others, larger than kMaxSettingsFileBytes): nothing read,
    // the hook not called, and but for a missing file one log line.
    bool Load(const WString& path, SettingsComments& comments);
    // The same over the lines of a text (the tail is not handed on).
    void LoadLines(const std::vector<WString>& lines, SettingsComments& comments,
                   WString* tail = nullptr);

    // The value of the next entry with the key at or after the cursor
    // (from start: anywhere; the first of equal keys); empty when none. A
    // found entry moves the cursor after itself.
    WString FindValue(WStringView key, bool fromStart);
    // The same for the next key that begins with the prefix.
    bool FindNextByPrefix(WStringView prefix, WString& key, WString& value, bool fromStart);

    size_t GetCount() const { return m_entries.size(); }
    void Clear();

private:
    // Takes one line of the program's part (comments gather in pending);
    // false for the end line.
    bool AddLine(WString line, WString& pending, SettingsComments& comments);
    // Sorts the entries taken and puts the cursor at the start.
    void Sort();
    // Equal when `key` is a prefix of the entry's key and `prefix` is set.
    int64_t Find(WStringView key, bool prefix, bool fromStart);

    std::vector<std::pair<WString, WString>> m_entries;
    int64_t m_nK = -1; // the last found entry
    size_t m_nN = 0;   // the read cursor: after the last found entry
};

// Collects the lines of a file and writes them in one go.
class CSettingsFileWriter
{
public:
    explicit CSettingsFileWriter(const SettingsComments& comments) : m_comments(comments) {}

    // "KEY=value" and a line end, the key's comment before its first line.
    // NUL characters are left out, and so is the password of every address
    // in the value (StripUrlPassword).
    void Write(WStringView key, WStringView value);
    // The key's comment alone, before its first use (or again each time), for
    // families whose lines carry keys of their own.
    void WriteComment(WStringView key, bool again = false);
    // "KEY=value" and a line end without a comment, the value as Write
    // takes it.
    void WriteLine(WStringView key, WStringView value);
    const WString& GetText() const { return m_text; }

    // Adds the end line and the tail hook's text and writes the file as
    // UTF-16LE with FF FE through a temporary file renamed over the old
    // one; the file is readable by its owner alone (0600). Call it once.
    // False on any failure, with the old file left as it was.
    bool Save(const WString& path);

private:
    const SettingsComments& m_comments;
    std::set<WString> m_written; // keys whose comment went out
    WString m_text;
};
