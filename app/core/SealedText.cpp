/*
 * Writes a text to the settings file as encrypted letters and reads it back. SealText turns the
 * text into bytes, seals them and encodes the blob; UnsealText runs the steps backwards. Both take
 * the key folder from a per-thread variable that CSealKeyFolderScope sets, and they are linked by
 * SealedValueRead, which UnsealText fills and SealText consults.
 */
#include "app/core/SealedText.h"

#include "app/core/SettingsFile.h"
#include "base/FilePaths.h"
#include "platform/ProtectData.h"
#include "platform/SecretText.h"
#include "platform/Utf8.h"

#include <string.h>

namespace
{
// One per thread: a load on one thread and a save on another each use
// their own file's folder.
thread_local WString t_keyFolder;

std::string KeyName(WStringView key)
{
    return WideToUtf8(key);
}

void WipeBytes(std::string& bytes)
{
    // Unlike a plain memset before a clear, explicit_bzero is not optimised away.
    if (!bytes.empty())
        ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}
} // namespace

CSealKeyFolderScope::CSealKeyFolderScope(const WString& settingsFilePath)
    : m_strPrevious(t_keyFolder)
{
    t_keyFolder = GetPathFolder(settingsFilePath);
    if (t_keyFolder == settingsFilePath)
        t_keyFolder = u".";
}

CSealKeyFolderScope::~CSealKeyFolderScope()
{
    // Putting the previous folder back lets scopes nest.
    t_keyFolder = m_strPrevious;
}

WString BlobToLetters(std::string_view blob)
{
    WString letters;
    letters.reserve(blob.size() * 2);
    for (const char c : blob)
    {
        // Byte 0x4B becomes L (A plus 11), then E (A plus 4); LettersToBlob gets it back as 11 +
        // 16 * 4 = 75.
        letters.push_back(WChar(u'A' + (uint8_t(c) & 0x0F)));
        letters.push_back(WChar(u'A' + (uint8_t(c) >> 4)));
    }
    return letters;
}

bool LettersToBlob(WStringView letters, std::string& blob)
{
    blob.clear();
    if (letters.size() % 2)
        return false;
    blob.reserve(letters.size() / 2);
    for (size_t i = 0; i < letters.size(); i += 2)
        blob.push_back(char(uint8_t((letters[i] - u'A') + 16 * (letters[i + 1] - u'A'))));
    return true;
}

bool SealText(CSettingsFileWriter& file, WStringView key, const WString& text,
              const SealedValueRead& read)
{
    if (!read.m_strLetters.empty() && read.m_strText == text)
    {
        file.Write(key, read.m_strLetters);
        return true;
    }
    std::string plain;
    // The full size is reserved up front because a reallocation would leave unwiped copies of the
    // plain text behind.
    plain.reserve(text.size() * 2 + 2);
    for (const WChar c : text)
    {
        plain.push_back(char(c & 0xFF));
        plain.push_back(char(c >> 8));
    }
    plain.append(2, '\0');
    std::string blob;
    const bool sealed = ProtectData(t_keyFolder, KeyName(key), plain, blob);
    WipeBytes(plain);
    if (!sealed)
        return false;
    file.Write(key, BlobToLetters(blob));
    return true;
}

bool UnsealText(WStringView key, const WString& letters, WString& text, SealedValueRead& read)
{
    // The letters are recorded even if unsealing fails, so SealText can write them back unchanged
    // while the text is still empty.
    read.m_strLetters = letters;
    WipeSecret(read.m_strText);
    std::string blob, plain;
    if (!LettersToBlob(letters, blob) || !UnprotectData(t_keyFolder, KeyName(key), blob, plain))
        return false;
    WString unsealed;
    for (size_t i = 0; i + 1 < plain.size(); i += 2)
    {
        const WChar c = WChar(uint8_t(plain[i]) | (uint8_t(plain[i + 1]) << 8));
        if (c == 0)
            break;
        unsealed.push_back(c);
    }
    WipeBytes(plain);
    WipeSecret(text);
    text = unsealed;
    read.m_strText = std::move(unsealed);
    return true;
}
