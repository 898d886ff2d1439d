// The format registry: every archive format of the system's 7-Zip library
// with what our own archive opening needs to know of it. The library has no
// registry of its own to hand out, so this one is built once per process
// from the library's format list (GetNumberOfFormats, GetHandlerProperty2,
// GetIsArc).
//
// GetCodecs answers null for the rest of the process when the library is
// missing or refused, or its list cannot be read; the first call decides,
// under a lock, and a failure is never retried.
#pragma once

#include "base/Types.h"
#include "third_party/sevenzip/SevenZipInterfaces.h"

#include <cstdint>
#include <vector>

struct CArcInfo
{
    WString Name;
    z7::GUID ClassID{};
    // Lower-case, in the library's order.
    std::vector<WString> Extensions;
    // What an extension becomes inside ("tgz" holds a ".tar"); "*" keeps it.
    std::vector<WString> AddExtensions;
    bool UpdateEnabled = false;
    uint32_t Flags = 0;
    std::vector<std::vector<uint8_t>> Signatures;
    uint32_t SignatureOffset = 0;
    z7::Func_IsArc IsArc = nullptr;

    // True when the extension (any case) is one of the format's.
    bool HasExtension(const WString& extension) const;
    // A compressor: the archive is one stream named after the archive.
    bool IsSingleStream() const;
    // A signature of the format lies at its offset in the head bytes.
    bool MatchesSignature(const uint8_t* head, size_t size) const;
};

class CCodecs
{
public:
    // Reads the library's format list; false when there is no library or
    // no format.
    bool Load();

    // A new handler of the format, with one reference the caller owns;
    // null when the library cannot make one.
    z7::IInArchive* CreateInArchive(size_t formatIndex) const;
    // A new writer of the format, the same way; null also for formats that
    // cannot write.
    z7::IOutArchive* CreateOutArchive(size_t formatIndex) const;
    // The index of the format with that name (exact), or -1.
    int FindFormat(const WString& name) const;
    // Every extension of every format, lower-case, each once, in order.
    std::vector<WString> GetAllExtensions() const;

    std::vector<CArcInfo> Formats;
};

CCodecs* GetCodecs();
