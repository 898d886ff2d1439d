#include "sources/filters/host/DjvuStructure.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace
{
// Deeper nesting than a bundled document's page inside its FORM is no
// file a DjVu tool writes.
constexpr int kMaxFormDepth = 4;
// Zones nest page, column, region, paragraph, line, word, character.
constexpr int kMaxZoneDepth = 16;
constexpr size_t kZoneSize = 17;
// What an empty text layer is renamed to.
constexpr char kSkippedTextChunk[] = "TXTx";

uint32_t Be(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

void PutBe(std::string& b, size_t at, int bytes, uint32_t v)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[at + size_t(i)] = char(v & 0xFF);
}

// The text zones of one TXTa chunk [start, end) of the bytes.
class ZoneClipper
{
public:
    ZoneClipper(std::string& bytes, size_t at, size_t end, uint32_t textLength)
        : m_bytes(bytes), m_nAt(at), m_nEnd(end), m_nText(textLength)
    {
    }

    // Clips the root zone and all below it; the zones clipped.
    uint32_t Run()
    {
        Zone none;
        Clip(nullptr, nullptr, 0, none);
        return m_nClipped;
    }

private:
    struct Zone
    {
        uint32_t start = 0;
        uint32_t length = 0;
    };

    // One zone at m_nAt (and its children); false when the chunk ends.
    bool Clip(const Zone* parent, const Zone* previous, int depth, Zone& out)
    {
        if (depth > kMaxZoneDepth || m_nEnd - m_nAt < kZoneSize)
            return false;
        const size_t at = m_nAt;
        m_nAt += kZoneSize;
        // The start is kept relative to the previous zone's end, or to the
        // parent's start, with 0x8000 added.
        const int64_t base = previous ? int64_t(previous->start) + previous->length
                             : parent ? int64_t(parent->start)
                                      : 0;
        const int64_t start = base + int64_t(Be(m_bytes, at + 9, 2)) - 0x8000;
        const int64_t length = Be(m_bytes, at + 11, 3);
        const int64_t clippedStart = std::clamp<int64_t>(start, 0, m_nText);
        const int64_t clippedEnd = std::clamp<int64_t>(start + length, clippedStart, m_nText);
        Zone zone{uint32_t(clippedStart), uint32_t(clippedEnd - clippedStart)};
        if (clippedStart != start || clippedEnd != start + length)
        {
            int64_t stored = clippedStart - base + 0x8000;
            if (stored < 0 || stored > 0xFFFF)
            {
                // Not expressible from its neighbour: an empty zone there.
                zone = {uint32_t(base), 0};
                stored = 0x8000;
            }
            PutBe(m_bytes, at + 9, 2, uint32_t(stored));
            PutBe(m_bytes, at + 11, 3, zone.length);
            ++m_nClipped;
        }
        const uint32_t children = Be(m_bytes, at + 14, 3);
        if (children > (m_nEnd - m_nAt) / kZoneSize)
            return false;
        Zone last;
        const Zone* before = nullptr;
        for (uint32_t i = 0; i < children; ++i)
        {
            Zone child;
            if (!Clip(&zone, before, depth + 1, child))
                return false;
            last = child;
            before = &last;
        }
        out = zone;
        return true;
    }

    std::string& m_bytes;
    size_t m_nAt;
    size_t m_nEnd;
    uint32_t m_nText;
    uint32_t m_nClipped = 0;
};

// The TXTa chunk whose body is [at, end) and whose id starts at chunk.
void ClipTextZones(std::string& bytes, size_t chunk, size_t at, size_t end, DjvuLayout& layout)
{
    if (end - at < 4)
        return;
    const uint32_t textLength = Be(bytes, at, 3);
    if (textLength == 0)
    {
        // Every zone lies outside an empty text, and the library decodes
        // an empty text layer into no buffer at all: the chunk gets a name
        // the library passes over.
        bytes.replace(chunk, 4, kSkippedTextChunk);
        ++layout.clippedZones;
        return;
    }
    // The version byte follows the text; the zones follow it.
    if (textLength > end - at - 4)
        return;
    ZoneClipper clipper(bytes, at + 4 + textLength, end, textLength);
    layout.clippedZones += clipper.Run();
}

std::string IncludedId(const std::string& bytes, size_t at, size_t end)
{
    std::string id = bytes.substr(at, end - at);
    while (!id.empty() && (id.back() == '\0' || id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// The chunks of [at, end); form is the offset of the FORM they belong to.
void ScanChunks(std::string& bytes, size_t at, size_t end, uint32_t form, int depth,
                DjvuLayout& layout)
{
    while (end - at >= 8)
    {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = Be(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (size > end - body)
            return;
        const size_t next = body + size + (size & 1);
        if (id == "FORM" && size >= 4 && depth < kMaxFormDepth)
            ScanChunks(bytes, body + 4, body + size, uint32_t(at), depth + 1, layout);
        else if (id == "INCL")
            layout.includes[form].push_back(IncludedId(bytes, body, body + size));
        else if (id == "TXTa")
            ClipTextZones(bytes, at, body, body + size, layout);
        else if (id == "DIRM" && size >= 3 && (uint8_t(bytes[body]) & 0x80) != 0)
        {
            // A bundled directory: flags, a count, then that many offsets
            // before the compressed part.
            const uint32_t count = Be(bytes, body + 1, 2);
            if (uint64_t(count) * 4 <= size - 3)
            {
                layout.bundled = true;
                for (uint32_t i = 0; i < count; ++i)
                    layout.componentOffsets.push_back(Be(bytes, body + 3 + 4 * i, 4));
            }
        }
        if (next > end)
            return;
        at = next;
    }
}
} // namespace

bool ScanDjvu(std::string& bytes, DjvuLayout& layout)
{
    layout = DjvuLayout();
    size_t at = bytes.compare(0, 4, "AT&T") == 0 ? 4 : 0;
    if (bytes.size() < at + 12 || bytes.compare(at, 4, "FORM") != 0)
        return false;
    ScanChunks(bytes, at, bytes.size(), uint32_t(at), 0, layout);
    return true;
}

bool HasIncludeCycle(const std::map<std::string, std::vector<std::string>>& includes,
                     std::string& cycle)
{
    // Depth-first, iteratively: a component met again while it is still on
    // the path closes a loop.
    std::set<std::string> done;
    for (const auto& [root, unused] : includes)
    {
        if (done.count(root))
            continue;
        std::set<std::string> onPath{root};
        std::vector<std::pair<std::string, size_t>> path{{root, 0}};
        while (!path.empty())
        {
            auto& [node, next] = path.back();
            const auto edges = includes.find(node);
            if (edges == includes.end() || next >= edges->second.size())
            {
                onPath.erase(node);
                done.insert(node);
                path.pop_back();
                continue;
            }
            const std::string child = edges->second[next++];
            if (onPath.count(child))
            {
                cycle = child;
                return true;
            }
            if (!done.count(child))
            {
                onPath.insert(child);
                path.emplace_back(child, 0);
            }
        }
    }
    return false;
}
