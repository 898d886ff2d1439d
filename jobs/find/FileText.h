// The text of a file as Replace in Files reads and writes it: the encoding
// is recognised from the bytes and kept, so that everything outside the
// replaced matches comes back byte for byte.
//
// A byte-order mark names UTF-8, UTF-16 LE or UTF-16 BE (UTF-32 is not
// rewritten). Without one, bytes that are valid UTF-8 are UTF-8 (plain ASCII
// among them) and anything else is the 8-bit code page the search reads
// files with. A file is taken only when its bytes decode and encode back to
// exactly themselves; binary files (a NUL in the first 8 KiB, as grep
// decides) only when asked for.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class FileTextEncoding
{
    Utf8,
    Utf8Bom,
    Utf16Le,
    Utf16Be,
    CodePage
};

enum class FileTextStatus
{
    Ok,
    Binary,      // a NUL early on and binary files not asked for
    Undecodable, // the bytes are not valid in the encoding they claim or fall to
    Unsupported  // UTF-32, or a code page no converter knows
};

struct FileText
{
    FileTextEncoding encoding = FileTextEncoding::Utf8;
    uint32_t codePage = 0; // for CodePage
    WString text;          // without the byte-order mark
};

// How far a NUL byte marks a file as binary.
constexpr size_t kBinaryProbeBytes = 8192;

FileTextStatus DecodeFileText(std::string_view bytes, uint32_t codePage, bool includeBinary,
                              FileText& out);
// Whether DecodeFileText would take the bytes, as UTF-8 with or without a
// byte-order mark (markBytes gets the mark's length): text whose bytes may
// then be worked on as they are.
bool IsUtf8FileText(std::string_view bytes, bool includeBinary, size_t& markBytes);
// The text in the encoding (with its byte-order mark). False when a
// character cannot be written in it (the code page lacks it).
bool EncodeFileText(FileTextEncoding encoding, uint32_t codePage, WStringView text,
                    std::string& out);
// "UTF-8", "UTF-16 LE", "code page 1251"... for the summary's lines.
WString FileTextEncodingName(FileTextEncoding encoding, uint32_t codePage);
