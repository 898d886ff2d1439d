// XlsParse: the text of one Excel workbook stream ("Workbook" of BIFF8,
// "Book" of BIFF5), read record by record into a SheetXls that writes each
// sheet's cells to the text sink at the sheet's end.
//
// Cells give their text as Excel shows it in the simplest way: strings
// (inline or from the shared string table) converted to Windows-1251 (an
// 8-bit string read in the workbook's code page: its CODEPAGE record, 1252
// without one),
// numbers as "%.15g", numbers whose cell format is one of the built-in date
// and time formats as a date (unless the workbook redefines that format),
// a formula's cached number, Boolean ("0"/"1"), "ERROR" or string result.
//
// Every field is read only where its record's body holds it, and every
// string only inside its record or the gathered string table: a damaged or
// hostile stream gives less text, never a read outside those buffers, and
// the reader allocates in proportion to what the stream holds.
//
// One XlsParse reads one workbook stream and belongs to one extraction.
#pragma once

#include "base/Types.h"

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class CharConverter;
class DocInputI;
class SheetXls;

// Formats a broken-down UTC time with the date patterns' directives ("%H",
// "%M", "%S", "%d", "%m", "%y", "%Y", "%b", "%l", "%p", "%%"); any other
// directive gives nothing. Writes at most kMaxDateText characters and a 0
// into buffer (room for kMaxDateText + 1 bytes); returns the length, or 0
// when there is no time or the whole text would be longer.
constexpr size_t kMaxDateText = 126;
size_t FormatDate(char* buffer, const char* pattern, const struct tm* time);

class XlsParse
{
public:
    // The longest record body read; longer records are not read and the
    // bytes that follow their header are taken as records.
    static constexpr uint32_t kMaxRecordBody = 17999;
    // Days from the epoch of the 1900 and of the 1904 date system to
    // 1970-01-01.
    static constexpr double kShift1900 = 25569.0;
    static constexpr double kShift1904 = 24107.0;
    static constexpr int kDateKinds = 13;

    // Record types.
    enum : uint16_t
    {
        kNumber = 0x0203,
        kFormula = 0x0006,
        kEof = 0x000A,
        kDate1904 = 0x0022,
        kFilePass = 0x002F,
        kContinue = 0x003C,
        kXf = 0x00E0,
        kWriteProt = 0x0086,
        kMulRk = 0x00BD,
        kMulBlank = 0x00BE,
        kSst = 0x00FC,
        kLabelSst = 0x00FD,
        kBlank = 0x0201,
        kInteger = 0x0202,
        kLabel = 0x0204,
        kString = 0x0207,
        kRk = 0x027E,
        kFormat = 0x041E,
        kBof = 0x0809,
        kCodePage = 0x0042,
    };

    // The converter turns the strings' characters into the target set.
    XlsParse(CharConverter& converter, SheetXls& sheet);
    virtual ~XlsParse() = default;
    XlsParse(const XlsParse&) = delete;
    XlsParse& operator=(const XlsParse&) = delete;

    // Reads the workbook stream from its start; false when it holds no
    // usable BOF record.
    bool ParseWorkbook(DocInputI& entry);
    // Acts on one record; body holds length bytes.
    void ProcessRecord(uint16_t type, const BYTE* body, uint32_t length);

    // Reads the string at pos of data (size bytes), appends its text to out
    // and returns the position behind it (behind its rich-text runs and
    // extended data, at most size); pos itself when no string starts there.
    size_t ReadString(const BYTE* data, size_t size, size_t pos, std::string& out) const;
    // Splits the gathered shared-string data into the table. The reader
    // splits it when a shared string is first asked for after the data
    // changed: the table is then the one the records before have built,
    // and a stream that interleaves its continuations with other records
    // never makes it split the same data again and again.
    void ParseSst();

    // The text of a number in a cell of that XF index.
    std::string_view FormatNumber(double value, uint16_t xf);
    // The IEEE double at p (8 bytes).
    std::string_view FormatDouble(const BYTE* p, uint16_t xf);
    // The RK value at p (4 bytes).
    std::string_view FormatRk(const BYTE* p, uint16_t xf);
    static double RkValue(uint32_t rk);

    // The date kind (1-13) of a number-format index, 0 for a plain number.
    static int DateKind(uint16_t formatIndex);
    static const char* DatePattern(int kind);

    // The shared-string table (once split): whether there is one, its
    // count and a string of it.
    bool HasSst() const { return m_bSst; }
    uint32_t GetSstCount() const { return m_nSstCount; }
    std::string_view GetSstString(uint32_t index) const;

    // The code page 8-bit strings are read in: a single-byte page, or 1200
    // (Unicode), whose 8-bit strings are the low bytes of their characters.
    // False (the page stays) for any other page.
    bool SetCodePage(uint16_t codePage);

private:
    void SetCell(const BYTE* body, std::string_view text);
    void FreeSst();

    CharConverter& m_converter;
    SheetXls& m_sheet;
    // The character of each byte of an 8-bit string.
    std::array<uint16_t, 256> m_codePage{};

    // The shared strings, end to end, and where each ends; strings from
    // m_sstEnds.size() to the count are empty.
    bool m_bSst = false;
    uint32_t m_nSstCount = 0;
    std::string m_sstText;
    std::vector<size_t> m_sstEnds;
    // The shared-string record's body and its continuations; dirty when
    // they have changed since the table was split.
    std::vector<BYTE> m_sstData;
    bool m_bSstDirty = false;

    // The number format of each XF record, in order.
    std::vector<uint16_t> m_xf;
    uint16_t m_nPrevType = 0;
    // The cell of a string formula whose STRING record is due.
    bool m_bPending = false;
    uint16_t m_nPendingRow = 0;
    uint16_t m_nPendingColumn = 0;

    double m_dDateShift = kShift1900;
    std::array<bool, kDateKinds> m_redefined{};
    char m_numberText[128] = {};
    // One record body and a 0 behind it.
    std::vector<BYTE> m_record;
    std::string m_strText;
};
