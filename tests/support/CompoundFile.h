// Compound files (the OLE2 container of DOC, XLS and PPT documents) built in
// memory for the tests and benchmarks of the document readers.
//
// CompoundFileWriter lays a file out the way the office programs do: the
// sector allocation table (FAT) first, its master table (DIFAT) when more
// than 109 FAT sectors are needed, the short-sector table, the directory,
// the short-sector stream and then the big streams; streams under 4096
// bytes live in 64-byte short sectors. The directory is a plain chain of
// right siblings under the root. CompoundFile keeps the bytes together
// with where every structure lies, so that a test can damage exactly one of
// them (a link, a count, a name length).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cfb
{
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSize = 64;

inline void PutU16(std::string& b, size_t at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void PutU32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

inline uint32_t GetU32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

struct Stream
{
    std::string name;
    std::string data;
};

struct PlacedStream
{
    std::string name;
    uint32_t entry = 0;
    bool mini = false;
    std::vector<uint32_t> sectors; // big or short sectors, in chain order
};
} // namespace cfb

struct CompoundFile
{
    std::string bytes;
    uint32_t sectorSize = 512;
    uint32_t headerSize = 512;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
    std::vector<uint32_t> miniFatSectors;
    std::vector<uint32_t> dirSectors;
    std::vector<uint32_t> miniStreamSectors;
    std::vector<cfb::PlacedStream> streams;

    size_t SectorOffset(uint32_t sector) const { return headerSize + size_t(sector) * sectorSize; }
    void SetU32(size_t at, uint32_t v) { cfb::PutU32(bytes, at, v); }
    uint32_t GetU32(size_t at) const { return cfb::GetU32(bytes, at); }

    // Where the FAT entry of a sector lies.
    size_t FatOffset(uint32_t sector) const
    {
        const uint32_t perSector = sectorSize / 4;
        return SectorOffset(fatSectors[sector / perSector]) + (sector % perSector) * 4;
    }
    void SetFat(uint32_t sector, uint32_t link) { SetU32(FatOffset(sector), link); }
    size_t MiniFatOffset(uint32_t shortSector) const
    {
        const uint32_t perSector = sectorSize / 4;
        return SectorOffset(miniFatSectors[shortSector / perSector]) +
               (shortSector % perSector) * 4;
    }
    void SetMiniFat(uint32_t shortSector, uint32_t link)
    {
        SetU32(MiniFatOffset(shortSector), link);
    }
    size_t DirEntryOffset(uint32_t entry) const
    {
        const uint32_t perSector = sectorSize / 128;
        return SectorOffset(dirSectors[entry / perSector]) + (entry % perSector) * 128;
    }
    const cfb::PlacedStream* Find(const std::string& name) const
    {
        for (const auto& s : streams)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

class CompoundFileWriter
{
public:
    explicit CompoundFileWriter(uint32_t sectorShift = 9) : m_shift(sectorShift) {}

    void Add(const std::string& name, const std::string& data)
    {
        m_streams.push_back({name, data});
    }

    CompoundFile Build() const
    {
        using namespace cfb;
        CompoundFile f;
        const uint32_t ss = 1u << m_shift;
        const uint32_t perSector = ss / 4;
        f.sectorSize = ss;
        f.headerSize = std::max<uint32_t>(512, ss);

        // Short streams first: their short sectors, in order.
        uint32_t miniCount = 0;
        std::vector<std::vector<uint32_t>> miniChains(m_streams.size());
        for (size_t i = 0; i < m_streams.size(); ++i)
            if (m_streams[i].data.size() < kMiniCutoff)
                for (size_t n = 0; n < (m_streams[i].data.size() + kMiniSize - 1) / kMiniSize; ++n)
                    miniChains[i].push_back(miniCount++);
        const uint32_t entries = uint32_t(m_streams.size()) + 1;
        const uint32_t nMiniFat = (miniCount * 4 + ss - 1) / ss;
        const uint32_t nDir = (entries * 128 + ss - 1) / ss;
        const uint32_t nMiniStream = (miniCount * kMiniSize + ss - 1) / ss;
        uint32_t nBig = 0;
        for (const auto& s : m_streams)
            if (s.data.size() >= kMiniCutoff)
                nBig += uint32_t((s.data.size() + ss - 1) / ss);
        const uint32_t data = nMiniFat + nDir + nMiniStream + nBig;
        uint32_t nFat = 1, nDifat = 0;
        for (;; ++nFat)
        {
            nDifat = nFat > 109 ? (nFat - 109 + perSector - 2) / (perSector - 1) : 0;
            if (uint64_t(nFat) * perSector >= uint64_t(nFat) + nDifat + data)
                break;
        }
        const uint32_t total = nFat + nDifat + data;
        std::vector<uint32_t> fat(size_t(nFat) * perSector, kFree);
        uint32_t next = 0;
        auto take = [&](uint32_t count, std::vector<uint32_t>& into)
        {
            for (uint32_t k = 0; k < count; ++k)
                into.push_back(next++);
        };
        auto chain = [&](const std::vector<uint32_t>& sectors)
        {
            for (size_t k = 0; k < sectors.size(); ++k)
                fat[sectors[k]] = k + 1 < sectors.size() ? sectors[k + 1] : kEnd;
        };
        take(nFat, f.fatSectors);
        for (uint32_t s : f.fatSectors)
            fat[s] = kFatSect;
        take(nDifat, f.difatSectors);
        for (uint32_t s : f.difatSectors)
            fat[s] = kDifSect;
        take(nMiniFat, f.miniFatSectors);
        chain(f.miniFatSectors);
        take(nDir, f.dirSectors);
        chain(f.dirSectors);
        take(nMiniStream, f.miniStreamSectors);
        chain(f.miniStreamSectors);
        for (size_t i = 0; i < m_streams.size(); ++i)
        {
            PlacedStream placed;
            placed.name = m_streams[i].name;
            placed.entry = uint32_t(i) + 1;
            placed.mini = m_streams[i].data.size() < kMiniCutoff;
            if (placed.mini)
                placed.sectors = miniChains[i];
            else
            {
                take(uint32_t((m_streams[i].data.size() + ss - 1) / ss), placed.sectors);
                chain(placed.sectors);
            }
            f.streams.push_back(placed);
        }

        std::string& b = f.bytes;
        b.assign(f.headerSize + size_t(total) * ss, '\0');
        const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        for (int i = 0; i < 8; ++i)
            b[size_t(i)] = char(signature[i]);
        PutU16(b, 24, 0x3E);
        PutU16(b, 26, m_shift == 12 ? 4 : 3);
        PutU16(b, 28, 0xFFFE);
        PutU16(b, 30, uint16_t(m_shift));
        PutU16(b, 32, 6);
        PutU32(b, 44, nFat);
        PutU32(b, 48, f.dirSectors.empty() ? kEnd : f.dirSectors[0]);
        PutU32(b, 56, kMiniCutoff);
        PutU32(b, 60, f.miniFatSectors.empty() ? kEnd : f.miniFatSectors[0]);
        PutU32(b, 64, nMiniFat);
        PutU32(b, 68, f.difatSectors.empty() ? kEnd : f.difatSectors[0]);
        PutU32(b, 72, nDifat);
        for (uint32_t i = 0; i < 109; ++i)
            PutU32(b, 76 + i * 4, i < nFat ? f.fatSectors[i] : kFree);
        // The master table beyond the header.
        for (uint32_t d = 0; d < nDifat; ++d)
        {
            const size_t at = f.SectorOffset(f.difatSectors[d]);
            for (uint32_t k = 0; k < perSector - 1; ++k)
            {
                const uint32_t fatIndex = 109 + d * (perSector - 1) + k;
                PutU32(b, at + k * 4, fatIndex < nFat ? f.fatSectors[fatIndex] : kFree);
            }
            PutU32(b, at + (perSector - 1) * 4, d + 1 < nDifat ? f.difatSectors[d + 1] : kEnd);
        }
        for (uint32_t k = 0; k < fat.size(); ++k)
            PutU32(b, f.SectorOffset(f.fatSectors[k / perSector]) + (k % perSector) * 4, fat[k]);
        // The short-sector table and stream.
        for (uint32_t k = 0; k < nMiniFat * perSector; ++k)
            PutU32(b, f.MiniFatOffset(k), kFree);
        std::string miniStream(size_t(nMiniStream) * ss, '\0');
        for (size_t i = 0; i < m_streams.size(); ++i)
        {
            const auto& sectors = miniChains[i];
            for (size_t k = 0; k < sectors.size(); ++k)
            {
                f.SetMiniFat(sectors[k], k + 1 < sectors.size() ? sectors[k + 1] : kEnd);
                const std::string& d = m_streams[i].data;
                const size_t from = k * kMiniSize;
                miniStream.replace(size_t(sectors[k]) * kMiniSize,
                                   std::min<size_t>(kMiniSize, d.size() - from),
                                   d.substr(from, kMiniSize));
            }
        }
        for (uint32_t k = 0; k < nMiniStream; ++k)
            b.replace(f.SectorOffset(f.miniStreamSectors[k]), ss, miniStream.substr(k * ss, ss));
        for (size_t i = 0; i < m_streams.size(); ++i)
        {
            if (f.streams[i].mini)
                continue;
            const std::string& d = m_streams[i].data;
            for (size_t k = 0; k < f.streams[i].sectors.size(); ++k)
            {
                const std::string part = d.substr(k * ss, ss);
                b.replace(f.SectorOffset(f.streams[i].sectors[k]), part.size(), part);
            }
        }
        // The directory: the root, then every stream as the right sibling
        // of the one before.
        for (uint32_t e = 0; e < nDir * (ss / 128); ++e)
        {
            const size_t at = f.DirEntryOffset(e);
            PutU32(b, at + 68, kFree);
            PutU32(b, at + 72, kFree);
            PutU32(b, at + 76, kFree);
        }
        auto entry = [&](uint32_t index, const std::string& name, uint8_t type, uint32_t start,
                         uint32_t size)
        {
            const size_t at = f.DirEntryOffset(index);
            for (size_t k = 0; k < name.size() && k < 31; ++k)
                PutU16(b, at + k * 2, uint8_t(name[k]));
            PutU16(b, at + 64, uint16_t((std::min<size_t>(name.size(), 31) + 1) * 2));
            b[at + 66] = char(type);
            b[at + 67] = 1; // black
            PutU32(b, at + 116, start);
            PutU32(b, at + 120, size);
        };
        entry(0, "Root Entry", 5, f.miniStreamSectors.empty() ? kEnd : f.miniStreamSectors[0],
              miniCount * kMiniSize);
        if (!m_streams.empty())
            PutU32(b, f.DirEntryOffset(0) + 76, 1);
        for (size_t i = 0; i < m_streams.size(); ++i)
        {
            const auto& placed = f.streams[i];
            entry(placed.entry, placed.name, 2, placed.sectors.empty() ? kEnd : placed.sectors[0],
                  uint32_t(m_streams[i].data.size()));
            if (i + 1 < m_streams.size())
                PutU32(b, f.DirEntryOffset(placed.entry) + 72, placed.entry + 1);
        }
        return f;
    }

private:
    uint32_t m_shift;
    std::vector<cfb::Stream> m_streams;
};
