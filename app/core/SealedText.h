// The mail login in the settings file: sealed for the current user
// (platform/ProtectData.h) and written as a line of letters, two per byte of
// the sealed blob ("A" + low four bits, then "A" + high four bits).
//
// The sealed text is the UTF-16LE units of the text and one zero unit; the
// key name is the associated data. The key comes from the folder of the
// settings file being loaded or saved, which LoadIniFile and SaveIniFile
// name for the duration of the call with a CSealKeyFolderScope.
//
// Sealing uses a fresh nonce each time, so the letters of an unchanged value
// would change at every save; a value that is still what it was when loaded
// is therefore written back with the letters it was read from
// (SealedValueRead), and load -> save -> load -> save stays byte-identical.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

class CSettingsFileWriter;

// What one sealed key held when the settings were loaded.
struct SealedValueRead
{
    WString m_strLetters; // the letters in the file (empty: none read)
    WString m_strText;    // the text they gave (empty when they gave none)
    bool operator==(const SealedValueRead&) const = default;
};

// Names the key folder (the folder of the settings file) for seals and
// unseals made on this thread while the scope lives.
class CSealKeyFolderScope
{
public:
    explicit CSealKeyFolderScope(const WString& settingsFilePath);
    ~CSealKeyFolderScope();
    CSealKeyFolderScope(const CSealKeyFolderScope&) = delete;
    CSealKeyFolderScope& operator=(const CSealKeyFolderScope&) = delete;

private:
    WString m_strPrevious;
};

WString BlobToLetters(std::string_view blob);
// Each pair (c1, c2) gives (c1 - 'A') + 16 * (c2 - 'A') modulo 256, whatever
// the letters; false for an odd count.
bool LettersToBlob(WStringView letters, std::string& blob);

// Seals the text and writes "key=letters" (with the key's comment); when
// sealing fails nothing is written. An unchanged value (see above) is
// written with the letters it was read from.
bool SealText(CSettingsFileWriter& file, WStringView key, const WString& text,
              const SealedValueRead& read);
// Turns the letters back into the text; on any failure the text keeps its
// value. Records what was read for the next SealText.
bool UnsealText(WStringView key, const WString& letters, WString& text, SealedValueRead& read);
