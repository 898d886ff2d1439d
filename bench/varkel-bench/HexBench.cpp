// varkel-bench hexdump FILE [--row N]
//
// The hex editor's rows of FILE, without a window, as text: the address at
// the editor's number of digits, a blank, each byte as two upper-case digits
// and a blank, then the characters ("." for none), one row a line. The rows
// are the editor's own: its byte window and row cache, a page of rows at a
// time. Compare with `xxd FILE` and `hexdump -C FILE` (bench/scripts/
// hexdump_vs_xxd.sh).
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "viewers/hexview/HexViewCore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A client as tall as a page of rows and as wide as `row` bytes: characters
// one pixel square, no margin but the checker's.
class PagedHex : public HexViewCore
{
public:
    PagedHex(uint32_t row, int rowsPerPage) : m_rowsPerPage(rowsPerPage)
    {
        SetDisplayFlags(0);
        SetFontMetrics(1, 1);
        m_row = row;
    }
    void Fit()
    {
        // The margin (21) and the address (digits and a blank) besides four
        // columns a byte.
        m_width = 21 + int(GetAddressDigits()) + 1 + 4 * int(m_row);
        ApplyViewSettings();
    }

protected:
    void GetClientSize(int& width, int& height) const override
    {
        width = m_width;
        height = m_rowsPerPage;
    }

private:
    uint32_t m_row = 16;
    int m_rowsPerPage;
    int m_width = 0;
};

// UTF-8 of every UTF-16 unit that is not a surrogate, looked up rather
// than worked out (the characters of random bytes would make every branch a
// guess): the bytes in memory order in the low three bytes, the length in
// the top one.
const std::vector<uint32_t>& Utf8Units()
{
    static const std::vector<uint32_t> table = []
    {
        std::vector<uint32_t> units(0x10000);
        for (uint32_t c = 0; c < 0x10000; ++c)
        {
            uint8_t b[3] = {};
            uint32_t length = 1;
            if (c < 0x80)
                b[0] = uint8_t(c);
            else if (c < 0x800)
            {
                b[0] = uint8_t(0xC0 | (c >> 6));
                b[1] = uint8_t(0x80 | (c & 0x3F));
                length = 2;
            }
            else
            {
                b[0] = uint8_t(0xE0 | (c >> 12));
                b[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
                b[2] = uint8_t(0x80 | (c & 0x3F));
                length = 3;
            }
            std::memcpy(&units[c], b, 3);
            units[c] |= length << 24;
        }
        return units;
    }();
    return table;
}

// Writes one row as UTF-8 at out (with four bytes to spare); answers the
// end.
char* WriteRow(char* out, const HexRowEntry& row, const uint32_t* units)
{
    for (WChar c : row.address)
        *out++ = char(c);
    *out++ = ' ';
    // Digits and blanks only.
    const WChar* hex = row.hex.data();
    for (size_t i = 0, n = row.hex.size(); i < n; ++i)
        out[i] = char(hex[i]);
    out += row.hex.size();
    for (WChar c : row.ascii)
    {
        const uint32_t unit = units[c];
        std::memcpy(out, &unit, sizeof unit);
        out += unit >> 24;
    }
    *out++ = '\n';
    return out;
}
} // namespace

int RunHexdump(const std::vector<std::string>& args)
{
    std::string path;
    uint32_t row = 16;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--row" && i + 1 < args.size())
            row = uint32_t(std::max(1, std::atoi(args[++i].c_str())));
        else
            path = args[i];
    }
    if (path.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench hexdump FILE [--row N]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRowsPerPage = 1024;
    PagedHex hex(row, kRowsPerPage);
    if (!hex.Open(Utf8ToWide(path), true, HexViewCore::kNone, HexViewCore::kNone, 0, 0))
    {
        std::fprintf(stderr, "varkel-bench: cannot open %s\n", path.c_str());
        return 1;
    }
    hex.Fit();
    if (hex.GetBytesPerRow() != row)
    {
        std::fprintf(stderr, "varkel-bench: rows of %u bytes, not %u\n", hex.GetBytesPerRow(), row);
        return 1;
    }
    const uint64_t size = hex.GetSize();
    const uint32_t* units = Utf8Units().data();
    const uint64_t page = uint64_t(kRowsPerPage) * row;
    // The most a row takes: address, blank, three a byte, three bytes of
    // UTF-8 a character, line feed.
    std::vector<char> out(size_t(kRowsPerPage) * (6 * size_t(row) + 24));
    // The editor keeps its last page full: a top near the end is moved back,
    // and the rows before `next` that page holds again were printed already.
    uint64_t next = 0;
    for (uint64_t top = 0; top < size; top += page)
    {
        hex.SetTop(top);
        const int rows = hex.PreparePaint();
        char* end = out.data();
        for (int r = 0; r < rows; ++r)
        {
            const HexRowEntry& entry = hex.GetRowEntry(r);
            // The row after the last byte holds only the end: nothing to print
            // (an empty file has no row).
            if (entry.row * row >= size)
                break;
            if (entry.row < next)
                continue;
            end = WriteRow(end, entry, units);
            next = entry.row + 1;
        }
        std::fwrite(out.data(), 1, size_t(end - out.data()), stdout);
    }
    std::fflush(stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "hexdump: %.3f s, %.1f MB/s\n", seconds,
                 seconds > 0 ? double(size) / 1048576.0 / seconds : 0.0);
    return 0;
}
