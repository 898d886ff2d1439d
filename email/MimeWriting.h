// The text steps of writing a message: text into a charset's bytes,
// quoted-printable, encoded words for header texts, and headers folded to
// lines of sensible length.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

// The bytes of the text in the charset. A charset no converter serves is
// replaced by UTF-8, and `charset` tells the one used.
std::string TextToCharset(WStringView text, std::string& charset);

// Whether every character of the text has bytes in the charset (a charset
// no converter serves holds none beyond ASCII).
bool FitsCharset(WStringView text, const std::string& charset);

// Every bare CR or LF made a CR LF.
std::string NormalizeLineEnds(std::string_view text);

// Quoted-printable (RFC 2045) of text with CR LF line ends: lines of at most
// 76 characters with soft breaks, "=", control and 8-bit bytes escaped, and
// blanks before a line end escaped.
std::string EncodeQuotedPrintable(std::string_view text);

// True when the bytes can go as they are: 7-bit, no NUL, lines of at most
// 998 bytes.
bool IsSevenBitText(std::string_view text);

// True when the bytes can go as 8bit: no NUL, lines of at most 998 bytes.
bool IsEightBitText(std::string_view text);

// A header text: as it is when it is printable ASCII that a reader takes
// literally (no "=?", no blank at either end) and that fits in `room`
// characters, else encoded words ("=?charset?B?...?=", each at most 75
// characters) separated by "\x02" (a fold, see HeaderLine), which read back
// as written. A long text is encoded rather than folded between its words,
// since readers that join a folded line without its blank (this one among
// them) would lose the space. A CR or LF in the text becomes a space: it
// never starts a header of its own.
std::string EncodeHeaderText(WStringView text, const std::string& charset, size_t room = 998);

// "Name: value" with CR LF. The value's break marks become folds ("\r\n "):
// "\x02" always, "\x01" where the line would grow past 78 characters
// (else a space). No line is longer than 998 characters: a piece that would
// make one is folded at a blank inside it.
std::string HeaderLine(std::string_view name, std::string_view value);
