/*
 * Ties code page numbers to charset names and files, for both the generator and the reader.
 * CodePageCharsetName is the shared key: GetCharsetFileSpecs uses it to name the files to
 * generate, and the RTF reader uses it to find the one a document asks for. WriteCharsetFile
 * produces lines that CharSet::Load accepts. The folder setting is the only shared mutable state,
 * and a mutex guards it.
 */
#include "sources/filters/CharsetFiles.h"

#include "base/AnsiCodePage.h"
#include "base/CodePages.h"
#include "base/FileQueries.h"
#include "platform/ProgramDir.h"
#include "platform/StdioFile.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace
{
struct NamedPage
{
    int32_t codePage;
    const char16_t* name;
};

const NamedPage kNamedPages[] = {
    {10000, u"mac-roman"},    {10001, u"mac-japanese"},  {10002, u"mac-tchinese"},
    {10003, u"mac-korean"},   {10004, u"mac-arabic"},    {10005, u"mac-hebrew"},
    {10006, u"mac-greek1"},   {10007, u"mac-cyrillic"},  {10008, u"mac-schinese"},
    {10010, u"mac-romania"},  {10017, u"mac-ukraine"},   {10021, u"mac-thai"},
    {10029, u"mac-centeuro"}, {10079, u"mac-iselandic"}, {10081, u"mac-turkish"},
    {10082, u"mac-croatia"},  {20866, u"koi8-r"},        {28591, u"8859-1"},
    {28592, u"8859-2"},       {28593, u"8859-3"},        {28594, u"8859-4"},
    {28595, u"8859-5"},       {28596, u"8859-6"},        {28597, u"8859-7"},
    {28598, u"8859-8"},       {28599, u"8859-9"},        {28605, u"8859-15"},
    {65001, u"utf-8"},
};

std::mutex g_folderLock;
WString g_folder;
} // namespace

// For example, 1251 gives "cp1251" and 28595 gives "8859-5". There is no lower bound, so 0 gives
// "cp0"; a name alone does not mean that a file exists, which FindCharsetFile checks. The named
// table is reached only for numbers above 9999.
WString CodePageCharsetName(int32_t codePage)
{
    if (codePage == 1200 || codePage == 1201)
        return WString();
    if (codePage <= 9999)
    {
        const std::string digits = std::to_string(codePage);
        return u"cp" + WString(digits.begin(), digits.end());
    }
    for (const NamedPage& page : kNamedPages)
        if (page.codePage == codePage)
            return page.name;
    return WString();
}

WString GetCharsetsFolder()
{
    std::lock_guard lock(g_folderLock);
    // Returns a copy made under the lock, so a later SetCharsetsFolder cannot change the string a
    // caller holds.
    return g_folder.empty() ? GetProgramDir() + u"/charsets" : g_folder;
}

void SetCharsetsFolder(const WString& folder)
{
    std::lock_guard lock(g_folderLock);
    g_folder = folder;
}

WString CharsetFilePath(const WString& name)
{
    return GetCharsetsFolder() + u"/" + name + u".txt";
}

bool FindCharsetFile(const WString& name)
{
    if (name == u"utf-8")
        return true;
    return !name.empty() && PathFileExistsLong(CharsetFilePath(name));
}

std::vector<CharsetFileSpec> GetCharsetFileSpecs()
{
    std::vector<CharsetFileSpec> specs;
    std::array<WChar, 256> table;
    const CodePages pages;
    for (const Descr4CP& entry : pages.GetEntries())
    {
        const WString name = CodePageCharsetName(int32_t(entry.m_nCodePage));
        // These are the same page tests as in WriteCharsetFile, so a page listed here is not
        // refused there as unsupported; the table itself is not used.
        if (name.empty() || !IsCodePageSupported(entry.m_nCodePage) ||
            !GetSingleBytePageTable(entry.m_nCodePage, table))
            continue;
        bool known = false;
        for (const CharsetFileSpec& s : specs)
            known = known || s.name == name;
        // When several pages share a name, the first one listed supplies the file.
        if (!known)
            specs.push_back({name, entry.m_nCodePage});
    }
    return specs;
}

bool WriteCharsetFile(uint32_t codePage, const std::string& path)
{
    std::array<WChar, 256> table;
    if (!IsCodePageSupported(codePage) || !GetSingleBytePageTable(codePage, table))
        return false;
    std::string text = "# Code page " + std::to_string(codePage) +
                       ": byte, Unicode value (0xFFFE where the page has no character)\n";
    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned code = table[b];
        // The reader refuses codes above 0xFEFE other than 0xFFFE.
        if (code == 0xFFFD || code > 0xFEFE)
            code = 0xFFFE;
        char line[32];
        // Byte 0xC0 of page 1251 becomes "0xC0", a tab and "0x0410"; with the line feed and final
        // zero that takes 13 of the 32 characters.
        const int n = std::snprintf(line, sizeof line, "0x%02X\t0x%04X\n", b, code);
        text.append(line, size_t(n));
    }
    StdioFileHandle file;
    if (!file.Open(path, StdioFileHandle::Access::Write, true, true))
        return false;
    const bool ok = file.WriteAt(0, text.data(), text.size());
    // Close stands first so that the file is closed even after a failed write.
    return file.Close() && ok;
}
