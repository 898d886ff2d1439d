/*
 * Converts the PDF library's UTF-8 text to 8-bit text and gathers it in a buffer. The two output
 * functions receive the text in pieces; each runs the sink's PdfTextEncoder, which rebuilds the
 * characters and looks them up in a PdfUnicodeMap, then appends the bytes. PdfTextToProcessor
 * empties the buffer through Flush when a piece does not fit, while PdfTextToBuffer stays within
 * the caller's room. The encoder carries a cut sequence over to the next call, so pieces must
 * arrive in text order, and the processor path needs a last Flush for the remainder.
 */
#include "sources/filters/host/FilterPdfText.h"

#include "kestrin/core/IResourceProcessor.h"

#include <algorithm>
#include <cstring>

namespace
{
// Two, three or four letters of ASCII as one code, most significant first.
constexpr uint32_t Text2(char a, char b)
{
    // The uint8_t casts keep a negative char from spreading its sign bits over the code. 'T' and
    // 'M' give 0x544D.
    return uint32_t(uint8_t(a)) << 8 | uint8_t(b);
}
constexpr uint32_t Text3(char a, char b, char c)
{
    return Text2(a, b) << 8 | uint8_t(c);
}

// Rows shared by both maps: ASCII, the typographic characters either page
// lacks spelled in ASCII, and the pseudographics at their KOI8-R bytes.
const PdfUnicodeMapRange kCommonRows[] = {
    {0x000A, 0x000A, 0x0A, 1},
    {0x000C, 0x000D, 0x0C, 1},
    {0x0020, 0x007E, 0x20, 1},
    {0x00A0, 0x00A0, 0x9A, 1},
    {0x00A9, 0x00A9, 0xBF, 1},
    {0x00B0, 0x00B0, 0x9C, 1},
    {0x00B2, 0x00B2, 0x9D, 1},
    {0x00B7, 0x00B7, 0x9E, 1},
    {0x00F7, 0x00F7, 0x9F, 1},
    {0x02C6, 0x02C6, 0x5E, 1},
    {0x02DA, 0x02DA, 0x9C, 1},
    {0x02DC, 0x02DC, 0x7E, 1},
    {0x2013, 0x2013, 0x2D, 1},
    {0x2014, 0x2014, Text2('-', '-'), 2},
    {0x2018, 0x2018, 0x60, 1},
    {0x2019, 0x2019, 0x27, 1},
    {0x201A, 0x201A, 0x2C, 1},
    {0x201C, 0x201C, 0x22, 1},
    {0x201D, 0x201D, 0x22, 1},
    {0x201E, 0x201E, Text2(',', ','), 2},
    {0x2022, 0x2022, 0x9E, 1},
    {0x2026, 0x2026, Text3('.', '.', '.'), 3},
    {0x2039, 0x2039, 0x3C, 1},
    {0x203A, 0x203A, 0x3E, 1},
    {0x2044, 0x2044, 0x2F, 1},
    {0x2122, 0x2122, Text2('T', 'M'), 2},
    {0x2212, 0x2212, 0x2D, 1},
    {0x2219, 0x221A, 0x95, 1},
    {0x2248, 0x2248, 0x97, 1},
    {0x2264, 0x2265, 0x98, 1},
    {0x2320, 0x2320, 0x93, 1},
    {0x2321, 0x2321, 0x9B, 1},
    {0x2500, 0x2500, 0x80, 1},
    {0x2502, 0x2502, 0x81, 1},
    {0x250C, 0x250C, 0x82, 1},
    {0x2510, 0x2510, 0x83, 1},
    {0x2514, 0x2514, 0x84, 1},
    {0x2518, 0x2518, 0x85, 1},
    {0x251C, 0x251C, 0x86, 1},
    {0x2524, 0x2524, 0x87, 1},
    {0x252C, 0x252C, 0x88, 1},
    {0x2534, 0x2534, 0x89, 1},
    {0x253C, 0x253C, 0x8A, 1},
    {0x2550, 0x2552, 0xA0, 1},
    {0x2553, 0x2561, 0xA4, 1},
    {0x2562, 0x256C, 0xB4, 1},
    {0x2580, 0x2580, 0x8B, 1},
    {0x2584, 0x2584, 0x8C, 1},
    {0x2588, 0x2588, 0x8D, 1},
    {0x258C, 0x258C, 0x8E, 1},
    {0x2590, 0x2593, 0x8F, 1},
    {0x25A0, 0x25A0, 0x94, 1},
    {0xFB00, 0xFB00, Text2('f', 'f'), 2},
    {0xFB01, 0xFB01, Text2('f', 'i'), 2},
    {0xFB02, 0xFB02, Text2('f', 'l'), 2},
    {0xFB03, 0xFB03, Text3('f', 'f', 'i'), 3},
    {0xFB04, 0xFB04, Text3('f', 'f', 'l'), 3},
};

std::vector<PdfUnicodeMapRange> Sorted(std::vector<PdfUnicodeMapRange> rows)
{
    // MapUnicode does a binary search on start, so rows appended after the common ones have to be
    // sorted into place.
    std::sort(rows.begin(), rows.end(),
              [](const PdfUnicodeMapRange& a, const PdfUnicodeMapRange& b)
              { return a.start < b.start; });
    return rows;
}

std::vector<PdfUnicodeMapRange> Cp1251Rows()
{
    std::vector<PdfUnicodeMapRange> rows(std::begin(kCommonRows), std::end(kCommonRows));
    rows.push_back({0x0401, 0x0401, 0xA8, 1});
    // These 64 letters stand in the same order in Unicode and in the code page, so one row covers
    // them: U+0416 becomes 0xC0 + 6 = 0xC6. U+0401 and U+0451 lie outside the run and need their
    // own rows.
    rows.push_back({0x0410, 0x044F, 0xC0, 1});
    rows.push_back({0x0451, 0x0451, 0xB8, 1});
    return Sorted(std::move(rows));
}

std::vector<PdfUnicodeMapRange> Koi8rRows()
{
    std::vector<PdfUnicodeMapRange> rows(std::begin(kCommonRows), std::end(kCommonRows));
    rows.push_back({0x0401, 0x0401, 0xB3, 1});
    rows.push_back({0x0451, 0x0451, 0xA3, 1});
    // The letters at 0xC0-0xFF, in KOI8-R's order.
    static const char16_t kLetters[] = u"юабцдефгхийклмнопярстужвьызшэщчъ"
                                       u"ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
    // Lowercase takes 0xC0 to 0xDF and capitals 0xE0 to 0xFF, index 32 being the first capital.
    // The order is not Unicode's, so each letter gets a row of its own.
    for (uint32_t i = 0; i < 64; ++i)
        rows.push_back({kLetters[i], kLetters[i], 0xC0 + i, 1});
    return Sorted(std::move(rows));
}
} // namespace

// Keeps the rows as given: they must already be sorted by start and must not overlap, or
// MapUnicode misses characters.
PdfUnicodeMap::PdfUnicodeMap(std::vector<PdfUnicodeMapRange> ranges) : m_ranges(std::move(ranges))
{
}

const PdfUnicodeMap* PdfUnicodeMap::Find(std::string_view name)
{
    // Built on first use and kept until exit, so an encoder can hold a reference to its map.
    static const PdfUnicodeMap cp1251(Cp1251Rows());
    static const PdfUnicodeMap koi8r(Koi8rRows());
    if (name == "CP1251")
        return &cp1251;
    if (name == "KOI8-R")
        return &koi8r;
    return nullptr;
}

int PdfUnicodeMap::MapUnicode(uint32_t u, std::string& out) const
{
    // Finds the first range that starts after u; the one before it is the only range that can hold
    // u. For U+2015 that is the U+2014 row, which ends too early, so nothing is written.
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), u,
                               [](uint32_t c, const PdfUnicodeMapRange& r) { return c < r.start; });
    if (it == m_ranges.begin())
        return 0;
    --it;
    if (u > it->end)
        return 0;
    if (it->nBytes == 1)
    {
        out.push_back(char(it->code + (u - it->start)));
        return 1;
    }
    // Writes the code from its highest byte down: 0x6669 gives 0x66, then 0x69, which is "fi". The
    // offset within the range plays no part here, so such a row must cover a single character.
    for (int i = it->nBytes - 1; i >= 0; --i)
        out.push_back(char((it->code >> (8 * i)) & 0xFF));
    return it->nBytes;
}

void PdfTextEncoder::Convert(const char* text, size_t length, std::string& out)
{
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t b = uint8_t(text[i]);
        if (m_nMissing > 0)
        {
            if ((b & 0xC0) == 0x80)
            {
                // Each continuation byte adds six bits. For 0xD0 0x96 the lead byte leaves 0x10,
                // and 0x10 << 6 | 0x16 is 0x416.
                m_nPending = m_nPending << 6 | (b & 0x3F);
                if (--m_nMissing == 0)
                    m_map.MapUnicode(m_nPending, out);
                continue;
            }
            // A sequence broken off: drop it and read this byte afresh.
            m_nMissing = 0;
        }
        if (b < 0x80)
        {
            // The remaining ASCII goes through the map, which keeps line feed, form feed and
            // carriage return and drops other controls such as tab.
            if (b >= 0x20 && b < 0x7F)
                out.push_back(char(b)); // the common case, mapped to itself
            else
                m_map.MapUnicode(b, out);
        }
        else if ((b & 0xE0) == 0xC0)
            m_nPending = b & 0x1F, m_nMissing = 1;
        else if ((b & 0xF0) == 0xE0)
            m_nPending = b & 0x0F, m_nMissing = 2;
        else if ((b & 0xF8) == 0xF0)
            m_nPending = b & 0x07, m_nMissing = 3;
        // else: a stray continuation byte or no UTF-8 lead at all.
    }
}

void PdfTextSink::Flush()
{
    if (m_pProcessor && m_nUsed > 0)
    {
        if (m_pCharset)
            m_pProcessor->SetCharset(*m_pCharset);
        m_pProcessor->ProcessData(m_pBuffer, m_nUsed);
    }
    m_nUsed = 0;
}

void PdfTextToProcessor(void* sinkPtr, const char* text, int length)
{
    auto& sink = *static_cast<PdfTextSink*>(sinkPtr);
    // With no capacity the loop below would take 0 bytes each time and never end.
    if (length <= 0 || sink.m_nCapacity == 0)
        return;
    sink.m_piece.clear();
    sink.m_encoder.Convert(text, size_t(length), sink.m_piece);
    const char* data = sink.m_piece.data();
    size_t left = sink.m_piece.size();
    while (left > 0)
    {
        // With a capacity of 100, 90 used and 250 left, this flushes first, and the piece then
        // goes in as 100, 100 and 50.
        if (left > sink.m_nCapacity - sink.m_nUsed)
            sink.Flush();
        // Text longer than the whole buffer goes on in buffer-sized pieces.
        const uint32_t take = uint32_t(std::min<size_t>(left, sink.m_nCapacity - sink.m_nUsed));
        std::memcpy(sink.m_pBuffer + sink.m_nUsed, data, take);
        sink.m_nUsed += take;
        data += take;
        left -= take;
    }
}

void PdfTextToBuffer(void* sinkPtr, const char* text, int length)
{
    auto& sink = *static_cast<PdfTextSink*>(sinkPtr);
    if (length <= 0)
        return;
    sink.m_piece.clear();
    // Converted before the room is checked, so the encoder's state follows the text even when the
    // bytes are dropped.
    sink.m_encoder.Convert(text, size_t(length), sink.m_piece);
    // A piece that does not fit is dropped; a later, shorter one may fit.
    if (sink.m_piece.size() > sink.m_nCapacity - sink.m_nUsed)
        return;
    std::memcpy(sink.m_pBuffer + sink.m_nUsed, sink.m_piece.data(), sink.m_piece.size());
    sink.m_nUsed += uint32_t(sink.m_piece.size());
}
