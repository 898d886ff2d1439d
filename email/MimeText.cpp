#include "email/MimeText.h"

#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "base/CodePageConverter.h"
#include "base/CodePages.h"
#include "base/DesktopHelpers.h"
#include "base/Strings.h"
#include "email/LineBuffer.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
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
            const int high = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
            const int low = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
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
// How a charset label reads: a page of the table named exactly so, a
// converter ICU knows by the label, UTF-16 or UTF-32 whose mark (or,
// without one, little-endian order) tells the byte order, or nothing.
enum class LabelKind
{
    Unknown,
    Page,
    Named,
    Utf16,
    Utf32,
};

struct ResolvedLabel
{
    LabelKind kind = LabelKind::Unknown;
    uint32_t page = 0;
    std::unique_ptr<CodePageConverter> converter;
};

std::string LowerLabel(std::string_view label)
{
    label = LineBuffer::Trimmed(label);
    std::string lower(label);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

ResolvedLabel ResolveLabel(const CodePages& pages, const std::string& lower)
{
    ResolvedLabel resolved;
    if (lower.empty())
        return resolved;
    if (lower == "utf-16" || lower == "utf-32")
    {
        resolved.kind = lower == "utf-16" ? LabelKind::Utf16 : LabelKind::Utf32;
        return resolved;
    }
    // A label is a name, never a part of one: "utf-16le" is not "utf-16".
    const WString wide = AnsiToWide(lower);
    for (const Descr4CP& entry : pages.GetEntries())
    {
        if (entry.m_strName.size() != wide.size() || !IsCodePageSupported(entry.m_nCodePage))
            continue;
        WString name = entry.m_strName;
        MakeLower(name);
        if (name == wide)
        {
            resolved.kind = LabelKind::Page;
            resolved.page = entry.m_nCodePage;
            resolved.converter = std::make_unique<CodePageConverter>();
            if (!resolved.converter->Open(resolved.page))
                resolved.converter.reset();
            return resolved;
        }
    }
    // Any other label ICU knows (gbk, tis-620, utf-16le, cp1253 ...).
    auto converter = std::make_unique<CodePageConverter>();
    if (lower.find('\0') == std::string::npos && converter->OpenByName(lower.c_str()))
    {
        resolved.kind = LabelKind::Named;
        resolved.converter = std::move(converter);
    }
    return resolved;
}

// The labels a thread met lately and how they read: a label costs its
// lookup once, and a message of a thousand made-up labels no more than
// this many entries.
const ResolvedLabel& LookUpLabel(const CodePages& pages, const std::string& lower)
{
    constexpr size_t kMostLabels = 64;
    thread_local std::map<std::string, ResolvedLabel> labels;
    auto it = labels.find(lower);
    if (it != labels.end())
        return it->second;
    if (labels.size() >= kMostLabels)
        labels.clear();
    return labels.emplace(lower, ResolveLabel(pages, lower)).first->second;
}

// UTF-16 or UTF-32 as Python reads the label without an order: a mark at
// the start tells the order and goes; without one the units are
// little-endian.
void DecodeUnicodeWithMark(std::string_view bytes, unsigned width, WString& out)
{
    bool bigEndian = false;
    if (width == 2 && bytes.size() >= 2)
    {
        if (bytes.substr(0, 2) == "\xFE\xFF")
            bigEndian = true;
        if (bigEndian || bytes.substr(0, 2) == "\xFF\xFE")
            bytes.remove_prefix(2);
    }
    else if (width == 4 && bytes.size() >= 4)
    {
        if (bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
            bigEndian = true;
        if (bigEndian || bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4))
            bytes.remove_prefix(4);
    }
    CodePageConverter converter;
    const char* name =
        width == 2 ? (bigEndian ? "UTF-16BE" : "UTF-16LE") : (bigEndian ? "UTF-32BE" : "UTF-32LE");
    if (!converter.OpenByName(name) || !converter.ToWide(bytes, out))
        out.clear();
}
} // namespace

bool DecodeCharset(const CodePages& pages, std::string_view bytes, std::string_view charset,
                   WString& out)
{
    out.clear();
    const ResolvedLabel& label = LookUpLabel(pages, LowerLabel(charset));
    switch (label.kind)
    {
    case LabelKind::Unknown:
        return false;
    case LabelKind::Utf16:
    case LabelKind::Utf32:
        DecodeUnicodeWithMark(bytes, label.kind == LabelKind::Utf16 ? 2 : 4, out);
        return true;
    case LabelKind::Page:
        if (label.page == GetAnsiCodePage())
        {
            out = AnsiToWide(bytes);
            return true;
        }
        [[fallthrough]];
    case LabelKind::Named:
        if (!label.converter || !label.converter->ToWide(bytes, out))
            out.clear();
        return true;
    }
    return false;
}

namespace
{
// Whether a label's characters take more than one byte each (UTF-16,
// UTF-32): plain ASCII text is no text in it.
bool IsWideLabel(const CodePages& pages, const std::string& lower)
{
    const ResolvedLabel& label = LookUpLabel(pages, lower);
    if (label.kind == LabelKind::Utf16 || label.kind == LabelKind::Utf32)
        return true;
    return label.converter && label.converter->GetMinCharSize() > 1;
}
} // namespace

WString DecodeCharsetOr(const CodePages& pages, std::string_view bytes, std::string_view charset,
                        uint32_t fallback)
{
    WString out;
    if (!DecodeCharset(pages, bytes, charset, out))
        out = BytesToWide(bytes, fallback);
    return out;
}

namespace
{
// Charsets whose bytes switch modes with escapes: each encoded word holds a
// whole run that starts and ends in the base mode, and two of them joined
// give an escape right after an escape, which converters take for an error.
// UTF-16 and UTF-32 words each carry their own mark. Such words are read
// each on its own.
bool IsWordOnItsOwn(std::string_view lowerLabel)
{
    return lowerLabel.starts_with("iso-2022") || lowerLabel.starts_with("hz") ||
           lowerLabel.starts_with("utf-7") || lowerLabel.starts_with("utf-16") ||
           lowerLabel.starts_with("utf-32") || lowerLabel.starts_with("csiso2022") ||
           lowerLabel.starts_with("unicode");
}

// One encoded word "=?charset?B|Q?text?=" at `open`: its charset label (the
// RFC 2231 language after '*' left off), decoded bytes and end; false when
// what stands there is no encoded word.
bool ReadEncodedWord(std::string_view text, size_t open, std::string_view& charset,
                     std::string& bytes, size_t& end)
{
    const size_t afterCharset = text.find('?', open + 2);
    if (afterCharset == std::string_view::npos || afterCharset + 2 >= text.size() ||
        text[afterCharset + 2] != '?')
        return false;
    const char kind = text[afterCharset + 1];
    const bool base64 = kind == 'B' || kind == 'b';
    if (!base64 && kind != 'Q' && kind != 'q')
        return false;
    const size_t start = afterCharset + 3;
    const size_t close = text.find("?=", start);
    if (close == std::string_view::npos)
        return false;
    charset = text.substr(open + 2, afterCharset - open - 2);
    charset = charset.substr(0, charset.find('*'));
    if (charset.empty() || charset.find_first_of(" \t\r\n") != std::string_view::npos)
        return false;
    bytes = DecodeTransfer(text.substr(start, close - start),
                           base64 ? "base64" : "quoted-printable", !base64);
    end = close + 2;
    return true;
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
        std::string charset; // lower case
    };
    std::vector<Piece> pieces;
    std::string lastCharset;
    std::string plain;
    size_t at = 0;
    size_t from = 0;
    for (;;)
    {
        const size_t open = text.find("=?", from);
        if (open == std::string_view::npos)
        {
            plain.append(text.substr(at));
            break;
        }
        std::string_view charset;
        std::string bytes;
        size_t end = 0;
        if (!ReadEncodedWord(text, open, charset, bytes, end))
        {
            // "=?" that starts no word is text ("Is 1+1 =?2 or not").
            from = open + 2;
            continue;
        }
        std::string lower = LowerLabel(charset);
        if (LookUpLabel(pages, lower).kind == LabelKind::Unknown)
        {
            // A charset no converter knows: the word stays as written.
            from = end;
            continue;
        }
        plain.append(text.substr(at, open - at));
        pieces.push_back({false, std::move(plain), {}});
        plain.clear();
        lastCharset = lower;
        pieces.push_back({true, std::move(bytes), std::move(lower)});
        at = from = end;
    }
    pieces.push_back({false, std::move(plain), {}});
    // Plain text is read in the charset of the last word, as the bytes of a
    // header without words are read in the ANSI code page; beside words of
    // UTF-16 or UTF-32 it is read in the ANSI code page too.
    if (!lastCharset.empty() && IsWideLabel(pages, lastCharset))
        lastCharset.clear();
    WString out;
    std::string run; // bytes of adjacent words in one charset
    std::string_view runCharset;
    bool inRun = false;
    auto flush = [&]
    {
        if (inRun)
            out += DecodeCharsetOr(pages, run, runCharset, GetAnsiCodePage());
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
            if (piece.bytes.empty())
                continue;
            flush();
            out += DecodeCharsetOr(pages, piece.bytes, lastCharset, GetAnsiCodePage());
            continue;
        }
        // Words of one charset are joined before they are read: a character
        // may be split between two of them.
        if (inRun && (piece.charset != runCharset || IsWordOnItsOwn(piece.charset)))
            flush();
        run += piece.bytes;
        runCharset = piece.charset;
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

std::string WithoutParam(std::string_view value, std::string_view lowerName)
{
    std::string out;
    ForEachParamPiece(value,
                      [&](std::string_view piece)
                      {
                          const std::string_view name =
                              LineBuffer::Trimmed(piece.substr(0, piece.find('=')));
                          const bool named =
                              piece.find('=') != std::string_view::npos &&
                              name.size() >= lowerName.size() &&
                              LineBuffer::EqualsNoCase(name.substr(0, lowerName.size()),
                                                       lowerName) &&
                              (name.size() == lowerName.size() || name[lowerName.size()] == '*');
                          if (named || (piece.empty() && !out.empty()))
                              return;
                          out += out.empty() ? "" : "; ";
                          out += piece;
                      });
    return out;
}
