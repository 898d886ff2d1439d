// The application profile: "[name]" sections of "entry=value" lines that the
// window framework keeps in the settings file after its end line "[]=".
// Resizable dialogs keep their placements here, the main window its bar and
// pane layout; section names may nest with "\" ("Settings\NormalLayout").
// Names compare without regard to case; sections and entries keep the order
// in which they were first met, and sections nobody asks for are written back
// as they were read.
//
// The settings file's reader hands the text after the end line to LoadText
// and its writer puts SaveText after the end line, so the profile is saved
// with the settings. FlushProfile writes a change made between two such
// saves at once, rewriting only what follows the end line.
//
// Values are text; numbers are decimal; binary values are two upper-case hex
// digits per byte. Every call is safe from any thread.
#pragma once

#include "platform/WinTypes.h"

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

class CProfileStore
{
public:
    // Lines longer than this are dropped when read.
    static constexpr size_t kMaxLineLength = size_t(1) << 20;
    // FlushProfile leaves a larger settings file alone.
    static constexpr uint64_t kMaxSettingsFileSize = uint64_t(64) << 20;

    // Replaces every section with those of the text. Lines outside a
    // section, lines without "=", over-long lines and repeated sections or
    // entries (the first counts) are dropped, with one log line per kind.
    void LoadText(WStringView text);
    // Every section in order, each line ending with CR LF.
    WString SaveText() const;
    void Clear();

    // The value, or the default when the entry is missing.
    WString GetProfileString(const WChar* section, const WChar* entry,
                             const WChar* defaultValue = u"") const;
    // A null value removes the entry, a null entry the whole section. False
    // for a name or value that cannot be written as one line (a line break,
    // an entry with "=" or starting with "[" or ";").
    bool WriteProfileString(const WChar* section, const WChar* entry, const WChar* value);
    // The leading decimal number of the value (a sign allowed), or the
    // default when the entry is missing or does not start with a number.
    UINT GetProfileInt(const WChar* section, const WChar* entry, int defaultValue) const;
    bool WriteProfileInt(const WChar* section, const WChar* entry, int value);
    // False (data emptied) when the entry is missing or is not an even
    // number of hex digits; the latter is logged.
    bool GetProfileBinary(const WChar* section, const WChar* entry, std::vector<BYTE>& data) const;
    bool WriteProfileBinary(const WChar* section, const WChar* entry, const BYTE* data, UINT bytes);

    // The settings file the profile lives in.
    void SetFilePath(const WString& settingsFilePath);
    WString GetFilePath() const;

    // Rewrites what follows the settings file's end line with SaveText,
    // through a temporary file renamed over it; the part before stays byte
    // for byte. A file without an end line gets one at its end. Without a
    // settings file nothing is written (a file holding only the profile would
    // make the next start reset every setting); false then, and on failure.
    bool FlushProfile() const;
    bool FlushProfile(const WString& settingsFilePath) const;

private:
    struct Section
    {
        WString name;
        std::vector<std::pair<WString, WString>> entries;
        std::unordered_map<WString, size_t> index; // folded entry name -> position
    };

    const WString* FindValue(const WChar* section, const WChar* entry) const;
    Section* FindSection(const WChar* section);
    Section& AddSection(const WString& name);
    void RemoveSection(const WChar* section);
    static void RemoveEntry(Section& s, const WChar* entry);
    static void SetEntry(Section& s, const WString& entry, const WString& value);
    void ReindexSections();

    mutable std::mutex m_lock;
    std::vector<Section> m_sections;
    std::unordered_map<WString, size_t> m_sectionIndex; // folded name -> position
    WString m_strFilePath;
};

// The process's profile.
CProfileStore& GetProfileStore();
