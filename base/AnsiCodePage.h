// The process's "ANSI code page": the one 8-bit code page that the engine's
// byte-oriented text (filters, symbol mappers, 8-bit search) is expressed in.
// A setting, 1252 by default (1251 for a Russian interface); set it at
// start-up before any worker runs.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <string>

// False (and nothing changes) when the page is not a single-byte page that
// the converters know.
bool SetAnsiCodePage(uint32_t codePage);
uint32_t GetAnsiCodePage();

// Byte of the ANSI code page to UTF-16; bytes the page leaves undefined map
// to U+FFFD.
WChar AnsiByteToWide(unsigned char b);
// UTF-16 to the ANSI code page; characters the page lacks give the default
// byte ('?' unless given).
unsigned char WideToAnsiByte(WChar c, unsigned char defaultByte = '?');
// Whether the page can represent the character.
bool AnsiHasChar(WChar c);

std::string WideToAnsi(WStringView text, unsigned char defaultByte = '?');
WString AnsiToWide(std::string_view bytes);

// The UTF-16 value of every byte of a single-byte code page (U+FFFD for the
// bytes the page leaves undefined), through the same converters as the ANSI
// code page. False when the page is not a single-byte page they know.
bool GetSingleBytePageTable(uint32_t codePage, std::array<WChar, 256>& table);
