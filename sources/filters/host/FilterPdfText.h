// The PDF filter's text: the PDF library hands out UTF-8, and the filter
// delivers 8-bit text through a Unicode map of the Xpdf kind ("CP1251" is
// the one used, "KOI8-R" is kept beside it). A map is a sorted list of
// ranges; a range maps a run of characters to a run of byte values, or one
// character to a short ASCII text ("--" for an em dash, "fi" for the
// ligature). A character in no range produces no output.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IResourceProcessor;

struct PdfUnicodeMapRange
{
    uint32_t start;
    uint32_t end;
    // The first byte value (nBytes 1), or the text's bytes, most
    // significant first.
    uint32_t code;
    int nBytes;
};

class PdfUnicodeMap
{
public:
    // "CP1251" or "KOI8-R"; null for any other name.
    static const PdfUnicodeMap* Find(std::string_view name);

    explicit PdfUnicodeMap(std::vector<PdfUnicodeMapRange> ranges);

    // The bytes of the character appended to out; their count (0: none).
    int MapUnicode(uint32_t u, std::string& out) const;
    const std::vector<PdfUnicodeMapRange>& Ranges() const { return m_ranges; }

private:
    std::vector<PdfUnicodeMapRange> m_ranges;
};

// Turns UTF-8 pieces into a map's bytes. A sequence cut between two pieces
// is finished with the next piece; bytes that are not UTF-8 are dropped.
class PdfTextEncoder
{
public:
    explicit PdfTextEncoder(const PdfUnicodeMap& map) : m_map(map) {}

    // Appends the bytes of the piece to out.
    void Convert(const char* text, size_t length, std::string& out);

private:
    const PdfUnicodeMap& m_map;
    uint32_t m_nPending = 0; // the character so far of a cut sequence
    int m_nMissing = 0;      // its continuation bytes still to come
};

// One extraction's text sink: the text output device's output function
// converts each piece and appends it to the buffer. Into a processor a full
// buffer is handed over and started again; into a caller's buffer a piece
// that does not fit is dropped.
struct PdfTextSink
{
    PdfTextSink(BYTE* buffer, uint32_t capacity, IResourceProcessor* processor,
                const WString* charset)
        : m_pBuffer(buffer), m_nCapacity(capacity), m_pProcessor(processor), m_pCharset(charset),
          m_encoder(*PdfUnicodeMap::Find("CP1251"))
    {
    }

    // Hands the buffer's text to the processor and empties it.
    void Flush();

    BYTE* m_pBuffer;
    uint32_t m_nCapacity;
    uint32_t m_nUsed = 0;
    IResourceProcessor* m_pProcessor;
    const WString* m_pCharset;
    PdfTextEncoder m_encoder;
    std::string m_piece; // the converted piece, reused
};

// The output functions of the text output device; sink is a PdfTextSink.
void PdfTextToProcessor(void* sink, const char* text, int length);
void PdfTextToBuffer(void* sink, const char* text, int length);
