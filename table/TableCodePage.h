// The code pages of table text.
//
// A table read from an 8-bit file keeps each byte as the character the ANSI
// code page gives it, whatever the file's real code page; the list shows a
// cell in the table's code page by turning the text back into those bytes
// and reading them again in that page (RecodeText). Both steps are
// lossless: a byte the page leaves undefined reads as a character of its own
// (U+0080..U+009F where the page leaves them free, else U+F700 + the byte)
// and writes back as that byte, and so does the NUL byte (U+F700, as a cell
// ends at a 0), so a file read and written unchanged keeps every byte. UTF-8 is read and written with the lossless form
// of the file names (bytes that are not UTF-8 become U+DC80 + the byte and
// back). Every function here may run on any thread.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t kCodePageUtf16 = 1200;
constexpr uint32_t kCodePageUtf16Be = 1201;
constexpr uint32_t kCodePageUtf8 = 65001;

// Whether a table may be in the page: the UTF pages, and the pages a
// converter serves.
bool IsTableCodePageSupported(uint32_t codePage);
// 1200, 1201, 12000, 12001: the pages a table file is written in as UTF-16
// (1201 big-endian, the others little-endian).
bool IsTableUtf16Family(uint32_t codePage);

// The lossless characters of one 8-bit page.
struct LosslessPage
{
    uint32_t codePage = 0;
    WChar toWide[256] = {};
    // Per character: 0 when the page lacks it, else its byte + 1.
    const uint16_t* fromWide = nullptr;
    // The bytes whose character is U+F700 + the byte.
    bool privateByte[256] = {};

    unsigned char Encode(WChar c, unsigned char missing) const
    {
        if (const uint16_t b = fromWide[c])
            return static_cast<unsigned char>(b - 1);
        if (c >= 0xF700 && c <= 0xF7FF && privateByte[c - 0xF700])
            return static_cast<unsigned char>(c - 0xF700);
        return missing;
    }
};

// The page's characters, built once and kept; null for a page that is not
// an 8-bit page the converters know.
const LosslessPage* GetLosslessPage(uint32_t codePage);
// The process's ANSI code page.
const LosslessPage& GetAnsiLosslessPage();

// Appends the characters of the bytes read in the page (lossless for 8-bit
// pages and UTF-8; undefined sequences of other pages as U+FFFD). 1200 reads
// the bytes as UTF-16LE, 1201 as UTF-16BE.
void AppendDecoded(std::string_view bytes, uint32_t codePage, WString& out);
// Appends the text as bytes of the page; a character the page lacks is
// written as `missing`. 1201 gives UTF-16BE, the other UTF-16 pages
// UTF-16LE.
void AppendEncoded(WStringView text, uint32_t codePage, std::string& out, char missing = '#');

// The text shown for a cell in the code page: 0 and the UTF-16 pages show
// the text itself; any other page reads the text's ANSI bytes in that page.
WString RecodeText(WStringView text, uint32_t codePage);
void RecodeText(WStringView text, uint32_t codePage, WString& out);
// The reverse of RecodeText: text shown in the code page back to the stored
// characters (its bytes in that page read in the ANSI page).
WString UnrecodeText(WStringView text, uint32_t codePage);
