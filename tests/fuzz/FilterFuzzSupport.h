// What the document filters' fuzz targets and seed tools share: one
// extraction of fuzz input into a capped text buffer, and writing seeds
// (made ones and copies of fixture files) into the corpus folder.
#pragma once

#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamMem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz
{
// Hands the bytes to the filter as a stream of their own and reads at most
// room bytes of text (up to 64 KB).
inline void Extract(FilterI& filter, const uint8_t* data, size_t size, uint32_t room)
{
    std::vector<uint8_t> copy(data, data + size);
    DataStreamMem stream;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    static std::vector<BYTE> out(1 << 16);
    uint32_t got = std::min<uint32_t>(room, uint32_t(out.size()));
    filter.ReadText(out.data(), got, &stream);
}

inline void WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies the files argv[first..argc) into the folder under their base names.
inline void CopySeeds(const std::string& folder, int first, int argc, char** argv)
{
    for (int i = first; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string name = argv[i];
        WriteSeed(folder, name.substr(name.rfind('/') + 1), bytes);
    }
}
} // namespace fuzz
