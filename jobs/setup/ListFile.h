// List files: the text files the list dialog loads and saves (hot paths and
// other lists of strings), one entry per line.
//
// Reading: lines end at LF, CR LF or a lone CR; each line is trimmed of
// blanks at both ends; empty lines and lines whose first character is then
// '#' are skipped. A file that starts with the UTF-8 mark EF BB BF is UTF-8
// (bytes that are not valid UTF-8 come back as lone surrogates, so any Linux
// name round-trips); any other file is one byte per character, the byte
// being the character's code.
//
// Writing: entries end with CR LF. When every character is at most U+00FF
// the file is one byte per character with no mark, as such files always
// were; otherwise it is UTF-8 behind the mark. A save goes to a temporary
// file beside the target that is renamed over it, so a failed save keeps
// the old file.
//
//   std::vector<WString> entries;
//   if (!ReadListFile(u"/home/me/hot.txt", entries)) { /* entries is empty */ }
//   int error = 0;
//   if (!WriteListFile(u"/home/me/hot.txt", entries, error)) { /* errno in error */ }
#pragma once

#include "base/Types.h"

#include <string>
#include <string_view>
#include <vector>

// Files above this are refused as not being list files: nobody keeps that
// many paths, and reading it would only fill the memory.
constexpr uint64_t kMaxListFileSize = uint64_t(64) << 20;

// The entries of the file's bytes.
std::vector<WString> ParseListFile(std::string_view bytes);
// The bytes of a file holding the entries, in the order given.
std::string EncodeListFile(const std::vector<WString>& entries);

// Reads a regular file (FIFOs, devices and folders are refused without
// waiting on them). False, with entries empty and errno in error, when it
// cannot be read or is larger than kMaxListFileSize (EFBIG).
bool ReadListFile(const WString& path, std::vector<WString>& entries, int& error);
bool ReadListFile(const WString& path, std::vector<WString>& entries);
// Writes the entries through a temporary file renamed over the target;
// false with errno in error, the old file untouched.
bool WriteListFile(const WString& path, const std::vector<WString>& entries, int& error);
