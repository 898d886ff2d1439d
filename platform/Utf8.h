// Lossless conversion between the bytes of Linux names and UTF-16.
//
// Linux file names are bytes, usually but not always UTF-8. Valid UTF-8 maps
// to the code points it encodes; every byte that is not part of a valid
// sequence maps to the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), and the
// way back turns those surrogates into the original bytes again, so any name
// round-trips exactly. Other lone surrogates are written as their three-byte
// form; NUL passes through both ways.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

WString Utf8ToWide(std::string_view bytes);
// The same into out, reusing its capacity (for readers that convert line
// after line).
void Utf8ToWide(std::string_view bytes, WString& out);
std::string WideToUtf8(WStringView text);

// True when the bytes are entirely valid UTF-8 (no escapes would be needed).
bool IsValidUtf8(std::string_view bytes);

// True when the text holds a surrogate that is not half of a pair.
bool HasLoneSurrogate(WStringView text);
