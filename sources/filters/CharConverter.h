// Character conversion for the document readers.
//
// Documents give the readers Unicode characters, or 8-bit bytes that a
// source character set turns into Unicode; the readers hand text on in one
// 8-bit target set, Windows-1251. CharConverter::Convert gives the narrow
// text of one character: a tab or line feed for the two special codes 28
// (end of a table cell) and 30 (end of a row), the target byte when the
// target set has the character, else a replacement from the built-in table
// (SubstMap), else "?".
//
// CharSet is a byte -> Unicode table with, once built, the reverse map;
// MapUnicodeI is a fixed table of that kind and UToCP1251 the Windows-1251
// one. The source set starts as Windows-1251 and is replaced by a charset
// file (CharSet::Load) when an RTF document names its code page.
#pragma once

#include "base/Types.h"
#include "sources/filters/SubstMap.h"

#include <array>
#include <memory>
#include <string_view>

class MapUnicodeI
{
public:
    MapUnicodeI() { m_table.fill(0); }
    virtual ~MapUnicodeI() = default;
    virtual void Init() = 0;
    const std::array<uint16_t, 256>& GetTable() const { return m_table; }

protected:
    std::array<uint16_t, 256> m_table;
};

// The published Windows-1251 mapping, except that 0x88 and 0x98 map to 0
// (no character).
class UToCP1251 : public MapUnicodeI
{
public:
    void Init() override;
};

class CharSet
{
public:
    CharSet() { m_table.fill(0); }
    virtual ~CharSet() = default;
    CharSet(const CharSet&) = delete;
    CharSet& operator=(const CharSet&) = delete;

    void SetTable(const std::array<uint16_t, 256>& table) { m_table = table; }
    const std::array<uint16_t, 256>& GetTable() const { return m_table; }
    uint16_t operator[](BYTE b) const { return m_table[b]; }

    // Builds the reverse map (code -> byte; the lowest byte of a code wins,
    // and only byte 0 maps to code 0).
    void BuildReverse();
    // The byte of the code's low 16 bits, or -1 when the set lacks it.
    int Reverse(uint32_t code) const
    {
        const auto& page = m_reverse[(code >> 8) & 0xFF];
        return page ? (*page)[code & 0xFF] : -1;
    }

    // The file buffer used while a charset file is read (borrowed).
    void SetFileBuffer(BYTE* buffer, size_t size)
    {
        m_pFileBuffer = buffer;
        m_nFileBuffer = size;
    }
    // Reads the charset file of that name into the table: entries 0-31 are
    // set to themselves first, entries the file does not list keep their
    // values. Null (with a note on standard error) when the file is missing
    // or invalid; an invalid file keeps the entries read before the bad line.
    CharSet* Load(const WString& name);

private:
    std::array<uint16_t, 256> m_table;
    std::array<std::unique_ptr<std::array<int16_t, 256>>, 256> m_reverse;
    BYTE* m_pFileBuffer = nullptr;
    size_t m_nFileBuffer = 0;
};

class CharConverter
{
public:
    CharConverter() = default;
    virtual ~CharConverter() = default;
    CharConverter(const CharConverter&) = delete;
    CharConverter& operator=(const CharConverter&) = delete;

    // The work buffer is the file buffer of charset files (borrowed).
    void Init(BYTE* workBuffer, size_t size);

    std::string_view Convert(uint32_t code) const
    {
        if (const char* special = m_special.Find(code))
            return special;
        const int b = m_target.Reverse(code);
        if (b >= 0)
            return std::string_view(&m_bytes[size_t(b)], 1);
        if (const char* replacement = m_replacements.Find(code))
            return replacement;
        return m_unknown;
    }

    CharSet& GetSource() { return m_source; }
    const CharSet& GetTarget() const { return m_target; }

private:
    SubstMap m_replacements;
    SubstMap m_special;
    CharSet m_target;
    CharSet m_source;
    std::string_view m_unknown = "?";
    // Every byte value, so that a converted byte is a view like the texts.
    std::array<char, 256> m_bytes{};
};
