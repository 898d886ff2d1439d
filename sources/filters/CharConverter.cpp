/*
 * Builds the tables behind character conversion and reads other source tables from text files.
 * CharConverter::Init has to come first: it gives source and target the same Windows-1251 table
 * and lends both the work buffer, but builds a reverse map for the target alone. CharSet::Load
 * then overwrites entries of the forward table in place. Bytes become Unicode through the source,
 * and Unicode becomes bytes through the target.
 */
#include "sources/filters/CharConverter.h"

#include "base/AnsiCodePage.h"
#include "base/FileQueries.h"
#include "platform/StdioFile.h"
#include "platform/Utf8.h"
#include "sources/filters/CharsetFiles.h"
#include "sources/filters/DocDiagnostics.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The Windows-1251 table, made once from the code-page converter.
const std::array<uint16_t, 256>& Cp1251Table()
{
    static const std::array<uint16_t, 256> table = []
    {
        std::array<uint16_t, 256> t{};
        std::array<WChar, 256> page{};
        const bool ok = GetSingleBytePageTable(1251, page);
        for (unsigned b = 0; b < 256; ++b)
        {
            // Where the converter gives no character, ASCII still maps to itself and 0xC0-0xFF to
            // the Cyrillic letters from 0x410, so 0xFF gives 0x44F. The other entries stay 0,
            // which BuildReverse takes as no character.
            if (ok && page[b] != 0xFFFD)
                t[b] = page[b];
            else if (b < 0x80)
                t[b] = uint16_t(b);
            else if (b >= 0xC0)
                t[b] = uint16_t(0x410 + (b - 0xC0));
        }
        t[0x88] = 0;
        t[0x98] = 0;
        return t;
    }();
    return table;
}

// One line of a charset file: two numbers in C notation at its start (as
// "%i %li" scans them); values too large for a long saturate, which the
// range check then refuses.
bool ScanLine(const std::string& line, long& byte, long& code)
{
    const char* p = line.c_str();
    char* end = nullptr;
    byte = std::strtol(p, &end, 0);
    if (end == p)
        return false;
    p = end;
    code = std::strtol(p, &end, 0);
    return end != p;
}
} // namespace

void UToCP1251::Init()
{
    m_table = Cp1251Table();
}

// Splits each code into a page (high byte) and a slot (low byte) and allocates only the pages in
// use: byte 0xC0 with code 0x0410 goes to page 4, slot 0x10. SetTable and Load do not update this
// map, so it must be built again after them if Reverse is to match.
void CharSet::BuildReverse()
{
    for (auto& page : m_reverse)
        page.reset();
    for (unsigned b = 0; b < 256; ++b)
    {
        const uint16_t code = m_table[b];
        if (code == 0 && b != 0)
            continue;
        auto& page = m_reverse[code >> 8];
        if (!page)
        {
            page = std::make_unique<std::array<int16_t, 256>>();
            page->fill(-1);
        }
        if ((*page)[code & 0xFF] < 0)
            (*page)[code & 0xFF] = int16_t(b);
    }
}

CharSet* CharSet::Load(const WString& name)
{
    const WString path = CharsetFilePath(name);
    StdioFileHandle file;
    if (!PathFileExistsLong(path) ||
        !file.Open(NativePath(path), StdioFileHandle::Access::Read, false, false))
    {
        DocDiagnostic(DocStream::Error, "Cannot load charset " + WideToUtf8(name));
        return nullptr;
    }
    for (unsigned b = 0; b < 32; ++b)
        m_table[b] = uint16_t(b);

    std::vector<BYTE> own;
    BYTE* buffer = m_pFileBuffer;
    size_t capacity = m_nFileBuffer;
    if (!buffer || capacity == 0)
    {
        own.resize(4096);
        buffer = own.data();
        capacity = own.size();
    }
    // Only the start of a line matters; the rest of a long line is skipped.
    constexpr size_t kLineKept = 256;
    std::string line;
    uint64_t offset = 0;
    auto takeLine = [&]() -> bool
    {
        long byte = 0, code = 0;
        const bool scanned = ScanLine(line, byte, code);
        line.clear();
        // A line without two leading numbers, such as a blank one or a "#" heading, is skipped and
        // is no error.
        if (!scanned)
            return true;
        // 0xFFFE marks a byte without a character; it is negative as a signed 16-bit value, which
        // is how the RTF reader tells it apart.
        if (byte < 0 || byte > 255 || code < 0 || (code > 0xFEFE && code != 0xFFFE))
            return false;
        m_table[size_t(byte)] = uint16_t(code);
        return true;
    };
    for (;;)
    {
        const int64_t n = file.ReadAt(offset, buffer, capacity);
        if (n <= 0)
            break;
        offset += uint64_t(n);
        for (int64_t i = 0; i < n; ++i)
        {
            const char c = char(buffer[i]);
            if (c == '\n')
            {
                if (!takeLine())
                {
                    DocDiagnostic(DocStream::Error, "Invalid charset file " + NativePath(path));
                    return nullptr;
                }
                continue;
            }
            if (line.size() < kLineKept)
                line.push_back(c);
        }
    }
    // The last line may lack a line feed, so what is left over is scanned here.
    if (!line.empty() && !takeLine())
    {
        DocDiagnostic(DocStream::Error, "Invalid charset file " + NativePath(path));
        return nullptr;
    }
    return this;
}

void CharConverter::Init(BYTE* workBuffer, size_t size)
{
    for (unsigned b = 0; b < 256; ++b)
        m_bytes[b] = char(b);
    m_target.SetFileBuffer(workBuffer, size);
    m_source.SetFileBuffer(workBuffer, size);
    UToCP1251 cp1251;
    cp1251.Init();
    m_target.SetTable(cp1251.GetTable());
    m_target.BuildReverse();
    m_source.SetTable(cp1251.GetTable());
    m_replacements.Clear();
    m_replacements.AddReplacements();
    m_special.Clear();
    // Convert looks here before the target table, so these two codes never come out as control
    // bytes.
    m_special.Add(28, "\t");
    m_special.Add(30, "\n");
}
