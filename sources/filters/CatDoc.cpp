/*
 * Extracts text from Word, Write, RTF and PowerPoint data and appends it, converted, to the sink.
 * AnalyzeFormat tells the format by its first bytes and hands over to ParseRtf, ParseWordHeader,
 * ProcessText or CopyOut; ParsePpt is a separate way in, for a stream of PowerPoint records.
 * Nothing here rewinds the input, so bytes read for detection are passed along, or counted in an
 * offset, by hand. Large buffers are borrowed from a set kept for the thread, and the reading
 * loops stop once the sink is closed.
 */
#include "sources/filters/CatDoc.h"

#include "sources/filters/DeviceStructDoc.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/DocInput.h"
#include "sources/filters/Ole.h"

#include <algorithm>
#include <cstring>

namespace
{
const BYTE kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint32_t U32(const BYTE* p)
{
    // Little-endian; each byte is widened first, since shifting a promoted int by 24 could reach
    // its sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsAsciiPunct(BYTE b)
{
    return (b >= 33 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 96) ||
           (b >= 123 && b <= 126);
}

// PowerPoint records.
constexpr uint16_t kTextChars = 4000;
constexpr uint16_t kTextBytes = 4008;
constexpr uint16_t kCString = 4026;

// Records whose children the walk enters: the document, slides, notes and
// masters with their text lists, and the drawing of a slide down to a
// shape's text box, where the text of every shape that is not a
// placeholder lies (and, in files some writers make, all of it).
bool IsPptContainer(uint16_t type)
{
    switch (type)
    {
    case 1000:   // document
    case 1004:   // slide base
    case 1006:   // slide
    case 1008:   // notes
    case 1016:   // main master
    case 2000:   // list
    case 4057:   // headers and footers
    case 4080:   // slide list with text
    case 1036:   // the slide's drawing
    case 0xF002: // drawing
    case 0xF003: // group of shapes
    case 0xF004: // shape
    case 0xF00D: // a shape's text box
        return true;
    default:
        return false;
    }
}
} // namespace

namespace
{
// One set for each thread, lent to one object at a time; a second CatDoc alive on the same thread
// does not get it.
thread_local CatDoc::Buffers t_buffers;
} // namespace

CatDoc::CatDoc(DeviceStructDoc& sink, ReadFunctions& read) : m_sink(sink), m_read(read)
{
    m_converter.Init(nullptr, 0);
    if (!t_buffers.lent)
    {
        t_buffers.lent = true;
        m_pBuffers = &t_buffers;
    }
}

// The lent flag has no lock and belongs to the constructing thread's storage, so the object has to
// be destroyed on that thread, before it ends.
CatDoc::~CatDoc()
{
    if (m_pBuffers != &m_own)
        m_pBuffers->lent = false;
}

// Allocated on first need and left in the buffer set, so a later object on this thread that
// borrows the set finds it ready.
void CatDoc::EnsureParagraph()
{
    if (m_paragraph)
        return;
    if (!m_pBuffers->paragraph)
        m_pBuffers->paragraph.reset(new WChar[kParagraphUnits]);
    m_paragraph = m_pBuffers->paragraph.get();
}

void CatDoc::EnsureWork()
{
    if (m_work)
        return;
    if (!m_pBuffers->work)
        m_pBuffers->work.reset(new BYTE[kWorkBufferSize]);
    m_work = m_pBuffers->work.get();
    // The same memory also serves as the source character set's file buffer.
    m_converter.GetSource().SetFileBuffer(m_work, kWorkBufferSize);
}

// Stops at the first zero unit even if length goes further, and gathers the result so that the
// sink gets one call for the whole paragraph.
void CatDoc::OutputParagraph(const WChar* text, size_t length)
{
    m_strWork.clear();
    for (size_t i = 0; i < length && text[i] != 0; ++i)
    {
        const std::string_view converted = m_converter.Convert(text[i]);
        if (converted.size() == 1)
            m_strWork.push_back(converted[0]);
        else
            m_strWork += converted;
    }
    m_sink.Append(m_strWork.data(), uint32_t(m_strWork.size()));
}

void CatDoc::OutputChar(uint32_t code)
{
    const std::string_view text = m_converter.Convert(code);
    m_sink.Append(text.data(), uint32_t(text.size()));
}

int CatDoc::AnalyzeFormat()
{
    BYTE first[8] = {};
    // Four bytes decide the first three formats; the compound file signature needs eight, and the
    // rest is read once those are ruled out.
    size_t n = m_read.Read(first, 1, 4);
    if (n >= 2 && first[0] == 0x31 && first[1] == 0xBE)
    {
        DocDiagnostic(DocStream::Output, "[Windows Write file. Some garbage expected]");
        m_nCharsetKind = 1;
        // No text length is known here, so a very large one leaves the end of the stream to stop
        // the loop.
        ProcessText(0x7FFFFFFF);
        return 0;
    }
    if (n == 4 && std::memcmp(first, "{\\rt", 4) == 0)
    {
        ParseRtf();
        return 0;
    }
    if (n >= 2 && first[0] == 0xDB && first[1] == 0xA5)
    {
        // Zeroed, so fields that a short file does not reach read as 0.
        BYTE header[128] = {};
        std::memcpy(header, first, n);
        n += m_read.Read(header + n, 1, sizeof header - n);
        // The text start is a file offset; the stream is n bytes in.
        return ParseWordHeader(header, -int64_t(n));
    }
    if (n == 4)
        n += m_read.Read(first + 4, 1, 4);
    // Unrecognised data, including a file shorter than eight bytes, is copied as plain text,
    // beginning with the n bytes already taken.
    if (n < 8 || std::memcmp(first, kOleSignature, sizeof kOleSignature) != 0)
    {
        m_read.UseStreamReader();
        CopyOut(first, n);
        return 0;
    }

    COle ole(m_read.GetStreamInput());
    // The eight bytes already consumed are handed over, as the stream now stands behind them.
    if (!ole.Open(first, n))
        return kUnreadable;
    // Stays this way if no WordDocument stream is found; with several, the result of the last one
    // counts.
    int result = kUnreadable;
    while (std::unique_ptr<OleEntry> entry = ole.ReadDir())
    {
        if (m_sink.IsClosed())
            break;
        if (entry->GetType() != OleEntry::Stream || entry->Open() != 0 ||
            entry->GetName() != "WordDocument")
            continue;
        m_read.UseEntryReader(*entry);
        BYTE header[128] = {};
        const size_t got = m_read.Read(header, 1, sizeof header);
        result = ParseWordHeader(header, -int64_t(got));
        // The entry is destroyed at the end of this pass, so the reader must let go of it first.
        m_read.UseStreamReader();
    }
    m_read.UseStreamReader();
    ole.Close();
    return result;
}

// offset is minus the number of bytes already read, which turns the header's file positions into
// distances from the current one.
int CatDoc::ParseWordHeader(const BYTE* header, int64_t offset)
{
    const uint16_t flags = uint16_t(header[10] | header[11] << 8);
    if (flags & 0x0004)
        DocDiagnosticF(DocStream::Error,
                       "[This was fast-saved %2d times. Some information is lost]",
                       (flags >> 4) & 0xF);
    // Kind 2 reads blocks that may be UTF-16, kind 1 single bytes; a kind set earlier is kept.
    if (m_nCharsetKind == 0)
        m_nCharsetKind = (flags & 0x1000) ? 2 : 1;
    if (flags & 0x0100)
    {
        DocDiagnosticF(DocStream::Error, "[File is encrypted. Encryption key = %08lx]",
                       static_cast<unsigned long>(U32(header + 14)));
        return kUnreadable;
    }
    // With a start of 1536, an end of 2036 and 128 bytes read, 1408 bytes are skipped and the text
    // is 500 long. An end before the start gives a negative length, for which ProcessText reads
    // nothing.
    const int64_t textStart = int64_t(U32(header + 24)) + offset;
    const int64_t textLength = int64_t(U32(header + 28)) - int64_t(U32(header + 24));
    // A start past the end leaves no text (the skip is a seek, not a read
    // of every byte on the way).
    if (textStart > 0 && !m_read.Skip(uint64_t(textStart)))
        return 0;
    ProcessText(textLength);
    return 0;
}

// Answers -1 at the end of the input. m_nOffset counts bytes, not characters, because ProcessText
// compares it with a length in bytes.
int CatDoc::GetUnicodeChar()
{
    if (m_nCharsetKind == 2)
        return GetWord8Char();
    BYTE b = 0;
    if (m_read.Read(&b, 1, 1) != 1)
        return -1;
    ++m_nOffset;
    return m_converter.GetSource()[b];
}

int CatDoc::GetWord8Char()
{
    // A new block is read whenever the offset reaches a multiple of 256, which relies on
    // ProcessText starting it at 0.
    const uint32_t pos = uint32_t(m_nOffset % 256);
    if (pos == 0)
    {
        std::memset(m_block, 0, sizeof m_block);
        m_nBlockBytes = uint32_t(m_read.Read(m_block, 1, sizeof m_block));
        // A block is UTF-16 when a space, a carriage return or a
        // punctuation mark is followed by a zero byte at an even place.
        const int64_t left = m_nTextLength - m_nOffset;
        // Bytes of the block that lie behind the end of the text have no say: with 100 bytes left,
        // just those 100 are examined.
        const uint32_t limit = uint32_t(std::clamp<int64_t>(left, 0, m_nBlockBytes));
        m_bBlockUtf16 = false;
        for (uint32_t i = 0; i < limit && !m_bBlockUtf16; i += 2)
        {
            const BYTE b = m_block[i];
            // "Hi " in UTF-16 is 48 00 69 00 20 00, where the space at place 4 is followed by
            // zero; as single bytes, a letter would usually follow it.
            m_bBlockUtf16 = (b == ' ' || b == 13 || IsAsciiPunct(b)) && m_block[i + 1] == 0;
        }
    }
    // A short block ends the text here, even if the header's length promised more.
    if (pos >= m_nBlockBytes)
        return -1;
    if (m_bBlockUtf16)
    {
        // Steps of two from the start of a block keep the place even, so pairs never straddle two
        // blocks.
        m_nOffset += 2;
        return m_block[pos] | m_block[pos + 1] << 8;
    }
    ++m_nOffset;
    return m_converter.GetSource()[m_block[pos]];
}

void CatDoc::ProcessText(int64_t length)
{
    if (m_read.IsEOF())
        return;
    EnsureParagraph();
    WChar* para = m_paragraph;
    m_nOffset = 0;
    m_nTextLength = length;
    // Both flags outlive a paragraph, so a field or a cell mark can carry on into the next one.
    bool fieldMode = false;
    bool cellPending = false;
    bool ended = false;
    while (!ended && m_nOffset < length && !m_sink.IsClosed())
    {
        size_t i = 0;
        // A paragraph ends with a line feed, at the end of the text or the
        // stream, or when the buffer is full.
        while (m_nOffset < length)
        {
            const int c = GetUnicodeChar();
            if (c < 0)
            {
                // What the paragraph has gathered so far is still written before the outer loop
                // ends.
                ended = true;
                break;
            }
            bool handled = false;
            // A cell mark is held back until the next character shows its meaning: a, 7, b, 7, 7
            // is stored as a, 28, b, 30.
            if (cellPending)
            {
                cellPending = false;
                if (c == 7)
                {
                    para[i++] = 30; // end of row
                    handled = true;
                }
                else
                    para[i++] = 28; // end of cell
            }
            if (!handled)
            {
                switch (c)
                {
                case 7:
                    cellPending = true;
                    break;
                case 11:
                case 13:
                    // The line feed stored here is what the test at the foot of the loop takes as
                    // the paragraph's end.
                    para[i++] = 10;
                    break;
                case 19: // field begin
                    para[i++] = ' ';
                    fieldMode = true;
                    break;
                case 20: // field separator
                    para[i++] = ' ';
                    fieldMode = false;
                    break;
                case 21: // field end
                    para[i++] = ' ';
                    break;
                case 30:
                    para[i++] = '-';
                    break;
                case 31:
                    para[i++] = 0xAD;
                    break;
                case 2:
                case 0xFEFF:
                    break;
                case 1:
                    // Inside a field the mark is merely dropped; elsewhere it discards what the
                    // paragraph has gathered.
                    if (!fieldMode)
                        i = 0;
                    break;
                case 0:
                case 3:
                case 4:
                case 5:
                case 6:
                case 8:
                case 10:
                case 14:
                case 15:
                case 16:
                case 17:
                case 18:
                case 22:
                case 23:
                case 24:
                case 25:
                case 26:
                case 27:
                case 28:
                case 29:
                    // These codes discard the paragraph gathered so far, and reading continues
                    // with the next character.
                    i = 0;
                    break;
                default:
                    para[i++] = WChar(c);
                    break;
                }
            }
            // One turn can store two units, a pending 28 and the character itself, so i reaches
            // 262143 at most and the buffer must hold that many.
            if ((i > 0 && para[i - 1] == 10) || i > 262141)
                break;
        }
        // A single unit is normally the line feed of an empty paragraph, and is not written.
        if (i >= 2)
            OutputParagraph(para, i);
    }
}

void CatDoc::CopyOut(const BYTE* header, size_t count)
{
    EnsureWork();
    const CharSet& source = m_converter.GetSource();
    m_strWork.clear();
    // These bytes come before anything m_read will still deliver, so they are written first.
    for (size_t i = 0; i < count; ++i)
        m_strWork += m_converter.Convert(source[header[i]]);
    m_sink.Append(m_strWork.data(), uint32_t(m_strWork.size()));
    while (!m_sink.IsClosed())
    {
        const size_t n = m_read.Read(m_work, 1, kWorkBufferSize);
        if (n == 0)
            break;
        m_strWork.clear();
        for (size_t i = 0; i < n; ++i)
            m_strWork += m_converter.Convert(source[m_work[i]]);
        m_sink.Append(m_strWork.data(), uint32_t(m_strWork.size()));
    }
}

// Walks a flat sequence of records, each with an eight-byte header that holds the type at byte 2
// and the length at byte 4.
void CatDoc::ParsePpt(DocInputI& entry)
{
    BYTE header[8];
    BYTE chunk[4096];
    while (!entry.IsEOF() && !m_sink.IsClosed())
    {
        if (entry.Read(header, 1, sizeof header) != sizeof header)
            break;
        const uint16_t type = uint16_t(header[2] | header[3] << 8);
        const uint32_t length = U32(header + 4);
        // A length of 2 GiB or more ends the walk.
        if (length & 0x80000000u)
            break;
        // The body is not skipped, so the next header read is that of the first child; no depth
        // needs tracking.
        if (IsPptContainer(type))
            continue;
        if (type != kTextChars && type != kCString && type != kTextBytes)
        {
            if (entry.Seek(length, 1) != 0)
                break;
            continue;
        }
        // Each text record, and each paragraph in it, ends with a line
        // feed, so that the last word of one never runs into the next.
        const bool wide = type != kTextBytes;
        const uint32_t unit = wide ? 2 : 1;
        // A wide record of 7 bytes leaves 6 to read here; the odd one is passed over at the end.
        uint32_t left = length - length % unit;
        // Starting with a line feed means an empty record adds none.
        char last = '\n';
        while (left > 0)
        {
            // The chunk size is even, so a full read never splits a two-byte character.
            const size_t want = std::min<size_t>(left, sizeof chunk);
            const size_t got = entry.Read(chunk, 1, want);
            m_strWork.clear();
            for (size_t i = 0; i + unit <= got; i += unit)
            {
                const uint32_t code = wide ? uint32_t(chunk[i] | chunk[i + 1] << 8) : chunk[i];
                m_strWork += code == 13 ? std::string_view("\n") : m_converter.Convert(code);
            }
            if (!m_strWork.empty())
            {
                last = m_strWork.back();
                m_sink.Append(m_strWork.data(), uint32_t(m_strWork.size()));
            }
            // A short read means the record is cut off; its text has already been sent, and no
            // further header can follow.
            if (got < want)
                return;
            left -= uint32_t(got);
        }
        // Added just when the text did not end with a line feed of its own.
        if (last != '\n')
            m_sink.Append("\n", 1);
        // An odd byte behind the last character keeps the walk aligned.
        if (length % unit && entry.Seek(1, 1) != 0)
            break;
    }
}
