#include "email/MimeText.h"

#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "base/CodePages.h"
#include "base/DesktopHelpers.h"
#include "base/Strings.h"
#include "email/LineBuffer.h"

#include <vector>

namespace
{
int HexDigit(char c)
{
    return HexValue(WChar(uint8_t(c)));
}

std::string DecodeQuotedPrintable(std::string_view in, bool underscoreIsSpace)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const char c = in[i];
        if (c == '=')
        {
            // A soft line break, also in files with bare line feeds.
            if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n')
            {
                i += 2;
                continue;
            }
            if (i + 1 < in.size() && in[i + 1] == '\n')
            {
                ++i;
                continue;
            }
            const int high = i + 1 < in.size() ? HexDigit(in[i + 1]) : -1;
            const int low = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
            if (high >= 0 && low >= 0)
            {
                out.push_back(char(high * 16 + low));
                i += 2;
            }
            continue;
        }
        out.push_back(underscoreIsSpace && c == '_' ? ' ' : c);
    }
    return out;
}
} // namespace

std::string DecodeTransfer(std::string_view bytes, std::string_view encoding,
                           bool underscoreIsSpace)
{
    if (LineBuffer::EqualsNoCase(encoding, "quoted-printable"))
        return DecodeQuotedPrintable(bytes, underscoreIsSpace);
    if (LineBuffer::EqualsNoCase(encoding, "base64"))
        return Base64Decode(bytes);
    return std::string(bytes);
}

uint32_t CodePageForCharset(const CodePages& pages, std::string_view charset, uint32_t fallback)
{
    WString name = AnsiToWide(charset);
    TrimBlanks(name);
    if (name.empty())
        return fallback;
    const uint32_t page = pages.FindByName(name);
    // A page no converter serves would turn every text into nothing.
    return page && IsCodePageSupported(page) ? page : fallback;
}

WString BytesToWide(std::string_view bytes, uint32_t codePage)
{
    if (codePage == GetAnsiCodePage())
        return AnsiToWide(bytes);
    return MultiByteToWide(bytes, codePage);
}

namespace
{
// Charsets whose bytes switch modes with escapes: each encoded word holds a
// whole run that starts and ends in the base mode, and two of them joined
// give an escape right after an escape, which converters take for an error.
bool IsStatefulCodePage(uint32_t page)
{
    return (page >= 50220 && page <= 50229) || page == 52936 || page == 65000;
}
} // namespace

WString DecodeEncodedWords(const CodePages& pages, std::string_view text)
{
    // The pieces of the text: plain runs and encoded words (decoded bytes
    // and charset), in order.
    struct Piece
    {
        bool word;
        std::string bytes;
        std::string_view charset;
    };
    std::vector<Piece> pieces;
    std::string_view lastCharset;
    size_t at = 0;
    for (;;)
    {
        const size_t open = text.find("=?", at);
        if (open == std::string_view::npos)
        {
            pieces.push_back({false, std::string(text.substr(at)), {}});
            break;
        }
        pieces.push_back({false, std::string(text.substr(at, open - at)), {}});
        const size_t afterCharset = text.find('?', open + 2);
        if (afterCharset == std::string_view::npos || afterCharset + 2 >= text.size() ||
            text[afterCharset + 2] != '?')
            return WString();
        const char kind = text[afterCharset + 1];
        const bool base64 = kind == 'B' || kind == 'b';
        if (!base64 && kind != 'Q' && kind != 'q')
            return WString();
        const size_t start = afterCharset + 3;
        const size_t close = text.find("?=", start);
        if (close == std::string_view::npos)
            return WString();
        lastCharset = text.substr(open + 2, afterCharset - open - 2);
        pieces.push_back({true,
                          DecodeTransfer(text.substr(start, close - start),
                                         base64 ? "base64" : "quoted-printable", !base64),
                          lastCharset});
        at = close + 2;
    }
    // Plain text is read in the charset of the last word, as the bytes of a
    // header without words are read in the ANSI code page.
    const uint32_t plainPage = CodePageForCharset(pages, lastCharset, GetAnsiCodePage());
    WString out;
    std::string run;        // bytes of adjacent words in one charset
    uint32_t runPage = 0;
    bool inRun = false;
    auto flush = [&]
    {
        if (inRun)
            out += BytesToWide(run, runPage);
        run.clear();
        inRun = false;
    };
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const Piece& piece = pieces[i];
        if (!piece.word)
        {
            // Blanks between two encoded words are no text (RFC 2047).
            const bool between = i > 0 && i + 1 < pieces.size() && pieces[i - 1].word &&
                                 pieces[i + 1].word &&
                                 piece.bytes.find_first_not_of(" \t\r\n") == std::string::npos;
            if (between)
                continue;
            flush();
            out += BytesToWide(piece.bytes, plainPage);
            continue;
        }
        const uint32_t page = CodePageForCharset(pages, piece.charset, GetAnsiCodePage());
        // Words of one charset are joined before they are read: a character
        // may be split between two of them.
        if (inRun && (page != runPage || IsStatefulCodePage(page)))
            flush();
        run += piece.bytes;
        runPage = page;
        inRun = true;
    }
    flush();
    return out;
}

bool DecodeUuLine(std::string_view line, std::string& out)
{
    auto dec = [](char c) { return (uint8_t(c) - 32) & 63; };
    if (line.empty())
        return false;
    size_t n = dec(line[0]);
    if (n == 0)
        return false;
    for (size_t i = 1; n > 0; i += 4)
    {
        const int c1 = i < line.size() ? dec(line[i]) : 0;
        const int c2 = i + 1 < line.size() ? dec(line[i + 1]) : 0;
        const int c3 = i + 2 < line.size() ? dec(line[i + 2]) : 0;
        const int c4 = i + 3 < line.size() ? dec(line[i + 3]) : 0;
        const char bytes[3] = {char(c1 * 4 + c2 / 16), char((c2 * 16 + c3 / 4) & 255),
                               char((c3 * 64 + c4) & 255)};
        const size_t take = std::min<size_t>(n, 3);
        out.append(bytes, take);
        n -= take;
    }
    return true;
}
