// The text steps of the mail reader: transfer decodings, charset names to
// code pages, encoded words (RFC 2047) and uuencoded lines.
#pragma once

#include "email/LineBuffer.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class CodePages;

// "quoted-printable" and "base64" (any case) decode; any other name leaves
// the bytes as they are. Quoted-printable: a soft line break ("=" at the end
// of a line, before CR LF or a bare LF) joins the lines, "=" and two hex
// digits (either case) give their byte, any other "=" is dropped, and with
// `underscoreIsSpace` (encoded words) "_" is a space.
std::string DecodeTransfer(std::string_view bytes, std::string_view encoding,
                           bool underscoreIsSpace);

// The code page of a charset name (read in the ANSI code page, trimmed); the
// fallback for an empty name, a name the table does not know, or a page no
// converter serves.
uint32_t CodePageForCharset(const CodePages& pages, std::string_view charset, uint32_t fallback);

// Bytes of a code page as UTF-16 (the ANSI code page through its own table).
WString BytesToWide(std::string_view bytes, uint32_t codePage);

// Bytes in the charset a message names: the labels of the code-page table
// by their exact name, and every other label ICU knows (gbk, tis-620,
// utf-16le, cp1253 ...); "utf-16" and "utf-32" take their order from a
// leading mark, which goes, as Python reads them. False, with `out` empty,
// for a label nothing knows.
bool DecodeCharset(const CodePages& pages, std::string_view bytes, std::string_view charset,
                   WString& out);
// The same, with the fallback page for a label nothing knows.
WString DecodeCharsetOr(const CodePages& pages, std::string_view bytes, std::string_view charset,
                        uint32_t fallback);

// A header text with encoded words ("=?charset?B|Q?text?=") decoded. Text
// around the words stays and is converted with the charset of the last word
// (the ANSI code page when there is none); blanks between two words go
// (RFC 2047). Adjacent words of one charset are read together, except in
// charsets that switch modes by escapes (ISO-2022-*, HZ, UTF-7) and UTF-16
// and UTF-32, where each word is read on its own. A "=?" that starts no
// well-formed word, and a word in a charset nothing knows, stay as written.
WString DecodeEncodedWords(const CodePages& pages, std::string_view text);

// One uuencoded line ("M..." without the line end mattering): appends its
// bytes; false when the line's length character says 0 (the block ends).
bool DecodeUuLine(std::string_view line, std::string& out);

// The pieces of a parameter list ("type; a=b; c=\"d;e\""), split at the
// semicolons outside quoted strings and trimmed; the first is the type.
template <class Fn> void ForEachParamPiece(std::string_view text, Fn fn)
{
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || (!quoted && text[i] == ';'))
        {
            fn(LineBuffer::Trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
        else if (quoted && text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            quoted = !quoted;
    }
}

// A header value ("type; a=b") without the parameter of that name (lower
// case) in any of its forms: "name=", RFC 2231's "name*=" and its sections.
std::string WithoutParam(std::string_view value, std::string_view lowerName);
