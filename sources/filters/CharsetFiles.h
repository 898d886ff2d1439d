// The charset files: one text file per source character set, named after
// the charset with ".txt", in the folder "charsets" beside the program.
// Each line "BYTE CODE" (C notation: decimal, 0x hex or 0 octal) gives the
// Unicode value of one byte; CharSet::Load reads them.
//
// The files are generated at build time from the code-page converters
// (WriteCharsetFile), one per name CodePageCharsetName gives for a
// single-byte page that a converter supports.
#pragma once

#include "base/Types.h"

#include <string>
#include <vector>

// The charset name of a code page: "cp" + N up to 9999 (none for the UTF-16
// pages 1200 and 1201), above that the Mac, KOI8-R, ISO 8859 and UTF-8
// names; empty when the page has none.
WString CodePageCharsetName(int32_t codePage);

// The folder of the charset files: "charsets" in the program's folder,
// unless a test set another one (an empty folder restores the default).
WString GetCharsetsFolder();
void SetCharsetsFolder(const WString& folder);
WString CharsetFilePath(const WString& name);

// Whether the charset file of that name exists; "utf-8" needs no file.
bool FindCharsetFile(const WString& name);

// The names and code pages of every charset file to generate.
struct CharsetFileSpec
{
    WString name;
    uint32_t codePage;
};
std::vector<CharsetFileSpec> GetCharsetFileSpecs();

// Writes the charset file of a single-byte code page; bytes the page leaves
// undefined are written as 0xFFFE. False when the page is not a single-byte
// page a converter supports or the file cannot be written.
bool WriteCharsetFile(uint32_t codePage, const std::string& path);
