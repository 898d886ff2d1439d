// Excel workbooks made in memory for the tests, fuzz seeds and benchmarks of
// the workbook reader: BIFF records, whole workbook streams (a globals
// substream, then one substream per sheet) and compound files holding them
// as "Workbook" (BIFF8) or "Book" (BIFF5). A record holds what the reader
// looks at; the rest of its fixed part is zeros.
#pragma once

#include "tests/support/CompoundFile.h"
#include "tests/support/OfficeDocs.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace xls
{
inline std::string U16(uint16_t v)
{
    std::string s(2, '\0');
    cfb::PutU16(s, 0, v);
    return s;
}
inline std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    cfb::PutU32(s, 0, v);
    return s;
}
inline std::string F64(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(uint32_t(bits)) + U32(uint32_t(bits >> 32));
}

inline std::string Record(uint16_t type, const std::string& body)
{
    return U16(type) + U16(uint16_t(body.size())) + body;
}
// The header of a record whose length field says more than follows.
inline std::string Header(uint16_t type, uint16_t length)
{
    return U16(type) + U16(length);
}

constexpr uint16_t kGlobals = 0x0005;
constexpr uint16_t kSheet = 0x0010;

// BIFF8 BOF: version, substream type, build, year, history, lowest version.
inline std::string Bof8(uint16_t substream)
{
    return Record(0x0809,
                  U16(0x0600) + U16(substream) + U16(0x0DBB) + U16(0x07CC) + U32(0) + U32(6));
}
// BIFF5 BOF: version, substream type, build, year.
inline std::string Bof5(uint16_t substream)
{
    return Record(0x0809, U16(0x0500) + U16(substream) + U16(0x0DBB) + U16(0x07CC));
}
inline std::string Eof()
{
    return Record(0x000A, "");
}

inline std::string CellHead(uint16_t row, uint16_t column, uint16_t xf)
{
    return U16(row) + U16(column) + U16(xf);
}
inline std::string Number(uint16_t row, uint16_t column, uint16_t xf, double value)
{
    return Record(0x0203, CellHead(row, column, xf) + F64(value));
}
// The RK form of an integer (bit 1) and of a double's high half (bit 1
// clear); bit 0 asks for a division by 100.
inline uint32_t RkInt(int32_t value, bool hundredths = false)
{
    return uint32_t(value) << 2 | 2 | (hundredths ? 1 : 0);
}
inline uint32_t RkDouble(double value, bool hundredths = false)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (uint32_t(bits >> 32) & ~3u) | (hundredths ? 1 : 0);
}
inline std::string Rk(uint16_t row, uint16_t column, uint16_t xf, uint32_t rk)
{
    return Record(0x027E, CellHead(row, column, xf) + U32(rk));
}
// (XF, RK) pairs from the first column on; the last column is written as
// given (by default the one the pairs reach).
inline std::string MulRk(uint16_t row, uint16_t first,
                         const std::vector<std::pair<uint16_t, uint32_t>>& cells, int last = -1)
{
    std::string body = U16(row) + U16(first);
    for (const auto& c : cells)
        body += U16(c.first) + U32(c.second);
    return Record(0x00BD, body + U16(uint16_t(last >= 0 ? last : first + cells.size() - 1)));
}
inline std::string MulBlank(uint16_t row, uint16_t first, uint16_t last)
{
    std::string body = U16(row) + U16(first);
    for (uint32_t c = first; c <= last && body.size() < 8000; ++c)
        body += U16(15);
    return Record(0x00BE, body + U16(last));
}
inline std::string Blank(uint16_t row, uint16_t column)
{
    return Record(0x0201, CellHead(row, column, 15));
}
// Row, column, three attribute bytes and the value.
inline std::string Integer(uint16_t row, uint16_t column, uint16_t value)
{
    return Record(0x0202, U16(row) + U16(column) + std::string(3, '\0') + U16(value));
}

// A BIFF8 string: 16-bit length, option byte, characters (8-bit when
// every one fits, else UTF-16).
inline std::string Str8(const std::u16string& text)
{
    bool narrow = true;
    for (char16_t c : text)
        narrow = narrow && c < 0x100;
    std::string chars;
    for (char16_t c : text)
        chars += narrow ? std::string(1, char(c)) : office::Utf16(std::u16string(1, c));
    return U16(uint16_t(text.size())) + std::string(1, narrow ? '\0' : '\1') + chars;
}
inline std::string Label8(uint16_t row, uint16_t column, uint16_t xf, const std::u16string& text)
{
    return Record(0x0204, CellHead(row, column, xf) + Str8(text));
}
// A BIFF5 label: 16-bit length and 8-bit characters.
inline std::string Label5(uint16_t row, uint16_t column, uint16_t xf, const std::string& bytes)
{
    return Record(0x0204, CellHead(row, column, xf) + U16(uint16_t(bytes.size())) + bytes);
}
inline std::string LabelSst(uint16_t row, uint16_t column, uint16_t xf, uint32_t index)
{
    return Record(0x00FD, CellHead(row, column, xf) + U32(index));
}
// The body of a shared-string table (total and unique counts, strings).
inline std::string SstBody(const std::vector<std::u16string>& strings)
{
    std::string body = U32(uint32_t(strings.size())) + U32(uint32_t(strings.size()));
    for (const auto& s : strings)
        body += Str8(s);
    return body;
}
inline std::string Sst(const std::vector<std::u16string>& strings)
{
    return Record(0x00FC, SstBody(strings));
}
inline std::string Continue(const std::string& body)
{
    return Record(0x003C, body);
}

// A formula's cached result (8 bytes at offset 6).
inline std::string ResultNumber(double value)
{
    return F64(value);
}
inline std::string ResultSpecial(uint8_t kind, uint8_t value = 0)
{
    std::string r(8, '\0');
    r[0] = char(kind);
    r[2] = char(value);
    r[6] = r[7] = char(0xFF);
    return r;
}
inline std::string ResultString()
{
    return ResultSpecial(0);
}
inline std::string ResultBool(bool value)
{
    return ResultSpecial(1, value ? 1 : 0);
}
inline std::string ResultError()
{
    return ResultSpecial(2, 0x07);
}
// Result, options, chain field and a formula of one token (1=1).
inline std::string Formula(uint16_t row, uint16_t column, uint16_t xf, const std::string& result)
{
    return Record(0x0006, CellHead(row, column, xf) + result + U16(0) + U32(0) + U16(1) + "\x0b");
}
inline std::string StringRecord(const std::u16string& text)
{
    return Record(0x0207, Str8(text));
}

// BIFF8 XF: font, number format, then 16 bytes of attributes.
inline std::string Xf(uint16_t format)
{
    return Record(0x00E0, U16(0) + U16(format) + std::string(16, '\0'));
}
inline std::string Format(uint16_t index, const std::u16string& code)
{
    return Record(0x041E, U16(index) + Str8(code));
}
inline std::string Date1904(uint16_t flag)
{
    return Record(0x0022, U16(flag));
}

// A BIFF8 workbook stream: the globals (after their BOF), then each sheet
// between its BOF and EOF.
inline std::string Workbook(const std::string& globals, const std::vector<std::string>& sheets)
{
    std::string s = Bof8(kGlobals) + globals + Eof();
    for (const auto& sheet : sheets)
        s += Bof8(kSheet) + sheet + Eof();
    return s;
}
inline std::string Workbook5(const std::string& globals, const std::vector<std::string>& sheets)
{
    std::string s = Bof5(kGlobals) + globals + Eof();
    for (const auto& sheet : sheets)
        s += Bof5(kSheet) + sheet + Eof();
    return s;
}

// Globals with 16 XF records of format 0 followed by one XF per format
// given: cells of XF 16 + i show format i of the list.
inline std::string Xfs(const std::vector<uint16_t>& formats)
{
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += Xf(0);
    for (uint16_t f : formats)
        s += Xf(f);
    return s;
}

// A compound file with the workbook stream under that name (and a summary
// stream before it, as the office programs write).
inline CompoundFile XlsCompound(const std::string& stream, const std::string& name = "Workbook")
{
    CompoundFileWriter writer;
    writer.Add("\x05SummaryInformation", std::string(200, '\0'));
    writer.Add(name, stream);
    return writer.Build();
}
inline std::string XlsFile(const std::string& stream, const std::string& name = "Workbook")
{
    return XlsCompound(stream, name).bytes;
}
} // namespace xls
