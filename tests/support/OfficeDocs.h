// Small Word, Word 2, Windows Write and PowerPoint files made in memory for
// the tests and benchmarks of the document readers. They hold what the
// readers look at and nothing more: a Word file is a compound file whose
// "WordDocument" stream starts with the header fields the reader uses
// (flags at 10, the encryption key at 14, the text start at 24 and its end
// at 28) and holds the text there; a PowerPoint file is a compound file
// whose "PowerPoint Document" stream is a tree of records.
#pragma once

#include "tests/support/CompoundFile.h"

#include <string>

namespace office
{
// Header flags of a Word file.
constexpr uint16_t kFastSaved = 0x0004;
constexpr uint16_t kEncrypted = 0x0100;
constexpr uint16_t kExtendedChars = 0x1000;

// UTF-16LE bytes of a text.
inline std::string Utf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text)
    {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

// The "WordDocument" stream: a 128-byte header padded to the text start,
// then the text bytes (8-bit or UTF-16 as the flags say). The end defaults
// to the text's end.
inline std::string WordStream(const std::string& text, uint16_t flags, uint32_t textStart = 0x400,
                              uint32_t key = 0, int64_t textEnd = -1)
{
    std::string s(std::max<size_t>(textStart, 128), '\0');
    cfb::PutU16(s, 0, 0xA5EC);
    cfb::PutU16(s, 2, 0xC1);
    cfb::PutU16(s, 10, flags);
    cfb::PutU32(s, 14, key);
    cfb::PutU32(s, 24, textStart);
    cfb::PutU32(s, 28, textEnd >= 0 ? uint32_t(textEnd) : uint32_t(textStart + text.size()));
    s.resize(textStart);
    return s + text;
}

// A Word file: "WordDocument" and a small "1Table" stream beside it.
inline std::string WordFile(const std::string& wordStream, uint32_t sectorShift = 9)
{
    CompoundFileWriter writer(sectorShift);
    writer.Add("1Table", std::string(300, '\x01'));
    writer.Add("WordDocument", wordStream);
    return writer.Build().bytes;
}

// A Word 2 file: no container, the header at the start of the file.
inline std::string Word2File(const std::string& text8, uint16_t flags, uint32_t textStart = 0x180)
{
    std::string s(textStart, '\0');
    s[0] = char(0xDB);
    s[1] = char(0xA5);
    cfb::PutU16(s, 10, flags);
    cfb::PutU32(s, 24, textStart);
    cfb::PutU32(s, 28, uint32_t(textStart + text8.size()));
    return s + text8;
}

// A Windows Write file: the identifying bytes, a header of zeros, the text.
inline std::string WriteFile(const std::string& text8)
{
    std::string s(128, '\0');
    s[0] = char(0x31);
    s[1] = char(0xBE);
    return s + text8;
}

// PowerPoint records: an atom with data, a container with children.
inline std::string PptRecord(uint16_t type, const std::string& body, bool container = false)
{
    std::string r(8, '\0');
    cfb::PutU16(r, 0, container ? 0x000F : 0x0000);
    cfb::PutU16(r, 2, type);
    cfb::PutU32(r, 4, uint32_t(body.size()));
    return r + body;
}
inline std::string PptContainer(uint16_t type, const std::string& children)
{
    return PptRecord(type, children, true);
}
inline std::string PptChars(const std::u16string& text)
{
    return PptRecord(4000, Utf16(text));
}
inline std::string PptBytes(const std::string& text8)
{
    return PptRecord(4008, text8);
}

inline CompoundFile PptCompound(const std::string& documentStream, uint32_t sectorShift = 9)
{
    CompoundFileWriter writer(sectorShift);
    writer.Add("Current User", std::string(20, '\0'));
    writer.Add("PowerPoint Document", documentStream);
    return writer.Build();
}
inline std::string PptFile(const std::string& documentStream, uint32_t sectorShift = 9)
{
    return PptCompound(documentStream, sectorShift).bytes;
}
} // namespace office
