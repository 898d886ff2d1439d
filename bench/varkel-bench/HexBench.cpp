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

// Appends UTF-8 of the texts of one row.
void AppendRow(std::string& out, const HexRowEntry& row)
{
    for (WChar c : row.address)
        out += char(c);
    out += ' ';
    for (WChar c : row.hex)
        out += char(c);
    for (WChar c : row.ascii)
    {
        if (c < 0x80)
            out += char(c);
        else
            out += WideToUtf8(WStringView(&c, 1));
    }
    out += '\n';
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
    constexpr int kRowsPerPage = 4096;
    PagedHex hex(row, kRowsPerPage);
    if (!hex.Open(Utf8ToWide(path), true, HexViewCore::kNone, HexViewCore::kNone, 0, 0))
    {
        std::fprintf(stderr, "varkel-bench: cannot open %s\n", path.c_str());
        return 1;
    }
    hex.Fit();
    if (hex.GetBytesPerRow() != row)
    {
        std::fprintf(stderr, "varkel-bench: rows of %u bytes, not %u\n", hex.GetBytesPerRow(),
                     row);
        return 1;
    }
    const uint64_t size = hex.GetSize();
    const uint64_t page = uint64_t(kRowsPerPage) * row;
    std::string out;
    out.reserve(size_t(kRowsPerPage) * (4 * row + 24));
    for (uint64_t top = 0; top < size || (size == 0 && top == 0); top += page)
    {
        hex.SetTop(top);
        const int rows = hex.PreparePaint();
        out.clear();
        for (int r = 0; r < rows; ++r)
        {
            const HexRowEntry& entry = hex.GetRowEntry(r);
            // The row after the last byte holds only the end: nothing to print.
            if (entry.row * row >= size && size > 0)
                break;
            AppendRow(out, entry);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (size == 0)
            break;
    }
    std::fflush(stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "hexdump: %.3f s, %.1f MB/s\n", seconds,
                 seconds > 0 ? double(size) / 1048576.0 / seconds : 0.0);
    return 0;
}
