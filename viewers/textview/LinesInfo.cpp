#include "viewers/textview/LinesInfo.h"

#include "base/AnsiCodePage.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "viewers/textview/EditSequence.h"
#include "viewers/textview/LineScan.h"
#include "viewers/textview/TextDocumentWindow.h"

#include <algorithm>

namespace
{
constexpr uint64_t kCacheSize = uint64_t(1) << 20;
// Stop and progress are looked at every this many bytes or characters.
constexpr uint64_t kCheckStep = uint64_t(1) << 20;
// Stop is looked at more often: a window that re-indexes (a resize, a file
// opened) waits for the worker to end, and a worker of the lowest priority
// on a busy machine can take long over a whole check step.
constexpr uint64_t kStopStep = uint64_t(1) << 16;
static_assert(kCheckStep % kStopStep == 0, "progress falls on a stop look");
// The update reads the few lines it rescans through a smaller cache.
constexpr size_t kUpdateCacheSize = 0x10000;
// An edit usually changes one line or two: the update reads on from the
// line before it in small steps that grow.
constexpr size_t kUpdateFirstRead = 0x200;
// Edits that put in at least this many characters, and a quarter of the
// text, are indexed by a new build.
constexpr uint64_t kRebuildFrom = 0x100000;

// Classes looked up through themselves.
const uint8_t kSameClass[256] = {0, 1, 2, 3, 4, 5, 6};

// A build's sink: every line start goes into the arrays.
struct BuildSink
{
    LineStarts& starts;
    bool full = false; // the arrays could not grow

    bool Emit(uint64_t byte, uint64_t chr)
    {
        if (starts.Append(byte, chr))
            return true;
        full = true;
        return false;
    }
    bool Final(uint64_t byte, uint64_t chr) { return Emit(byte, chr); }
};

// An update's sink: the new line starts, until one of them, past the edit,
// is an old line start moved by the edit; from there on the old lines hold.
struct UpdateSink
{
    const LineStarts& old;
    uint64_t oldLineCount;
    uint64_t editEndChr; // in the new text
    int64_t byteDelta;
    int64_t charDelta;
    std::vector<LineStarts::Entry> entries;
    uint64_t meets = LineStarts::kNone; // the old entry the new lines meet

    bool Emit(uint64_t byte, uint64_t chr)
    {
        if (chr >= editEndChr)
        {
            const uint64_t oldChr = uint64_t(int64_t(chr) - charDelta);
            uint64_t j = old.FindByChar(oldChr);
            // Of equal entries the search answers the last, which may be
            // the end entry after an empty last line.
            if (j == oldLineCount && j > 0 && old.CharAt(j - 1) == oldChr)
                --j;
            if (j < oldLineCount && old.CharAt(j) == oldChr &&
                old.ByteAt(j) == uint64_t(int64_t(byte) - byteDelta))
            {
                meets = j;
                return false;
            }
        }
        entries.push_back({byte, chr});
        return true;
    }
    bool Final(uint64_t byte, uint64_t chr)
    {
        entries.push_back({byte, chr});
        return true;
    }
};

bool StopSignalled(StopFlag* stopEvent)
{
    if (!stopEvent || !stopEvent->IsStopRequested())
        return false;
    // The flag is taken, so the caller sees a plain failure.
    stopEvent->Reset();
    return true;
}
} // namespace

LinesInfo::LinesInfo(EditSequence* seq) : m_pSeq(seq), m_nCodePage(GetAnsiCodePage())
{
    if (!m_pSeq)
        ReportAssertion(u"m_pSeq != 0", u"LinesInfo", __LINE__);
    m_codec.SetFormat(NCP_ASCII, m_nCodePage);
}

LinesInfo::~LinesInfo() = default;

uint64_t LinesInfo::GetTextLength() const
{
    return m_pSeq ? m_pSeq->GetLength() : 0;
}

uint64_t LinesInfo::TextBytes() const
{
    const uint64_t length = GetTextLength();
    return length > m_nHeaderSize ? length - m_nHeaderSize : 0;
}

uint64_t LinesInfo::GetIndexedChars() const
{
    return m_lineBuf.Empty() ? 0 : m_lineBuf.CharAt(m_nLineCount);
}

uint64_t LinesInfo::GetIndexedBytes() const
{
    return m_lineBuf.Empty() ? 0 : m_lineBuf.ByteAt(m_nLineCount);
}

bool LinesInfo::Reset(uint32_t headerSize, uint32_t format)
{
    m_nFileFormat = format;
    m_nHeaderSize = headerSize;
    if (format != NCP_ASCII)
        m_nCodePage = CodePageOfFormat(format);
    m_codec.SetFormat(format, m_nCodePage);
    m_lineBuf.Reset(format != NCP_ASCII);
    m_nLineCount = 0;
    m_complete = false;
    m_nLongestBytes = m_nLongestChars = 0;
    m_longestLinesBytes.clear();
    m_longestLinesChars.clear();
    m_allocated = m_lineBuf.Append(0, 0);
    m_textBytes = TextBytes();
    return m_allocated;
}

void LinesInfo::Clear()
{
    m_lineBuf.Reset(false);
    m_allocated = false;
    m_nLineCount = 0;
    m_complete = false;
    m_nFileFormat = NCP_ASCII;
    m_nHeaderSize = 0;
    m_codec.SetFormat(NCP_ASCII, m_nCodePage);
    m_nLongestBytes = m_nLongestChars = 0;
    m_longestLinesBytes.clear();
    m_longestLinesChars.clear();
    m_charCash.clear();
    m_charCash.shrink_to_fit();
    m_classCache.clear();
    m_classCache.shrink_to_fit();
    m_updateCache.clear();
    m_updateCache.shrink_to_fit();
    m_updateClasses.clear();
    m_updateClasses.shrink_to_fit();
}

void LinesInfo::SetLineLengthMax(uint32_t n)
{
    if (n > 0)
        m_lineLengthMax = std::min(n, kMaxLineLength);
}

void LinesInfo::CopySettings(const LinesInfo& other)
{
    m_lineLengthMax = other.m_lineLengthMax;
    m_breakAnywhere = other.m_breakAnywhere;
    m_tabWidth = other.m_tabWidth;
    m_tabStops = other.m_tabStops;
    m_nCodePage = other.m_nCodePage;
    m_codec.SetFormat(m_nFileFormat, m_nCodePage);
}

bool LinesInfo::HasSameLayout(const LinesInfo& other) const
{
    return m_nFileFormat == other.m_nFileFormat && m_nHeaderSize == other.m_nHeaderSize &&
           m_nCodePage == other.m_nCodePage && m_lineLengthMax == other.m_lineLengthMax &&
           m_breakAnywhere == other.m_breakAnywhere && m_tabWidth == other.m_tabWidth &&
           m_tabStops == other.m_tabStops;
}

bool LinesInfo::Build(StopFlag* stopEvent, ITextDocumentWindow* window)
{
    if (!m_allocated || !m_pSeq)
        return false;
    m_lineBuf.Reset(m_nFileFormat != NCP_ASCII);
    m_nLineCount = 0;
    m_complete = false;
    m_nLongestBytes = m_nLongestChars = 0;
    m_longestLinesBytes.clear();
    m_longestLinesChars.clear();
    m_textBytes = TextBytes();
    const uint64_t length = GetTextLength();
    if (length < m_nHeaderSize)
    {
        m_lineBuf.Append(0, 0);
        return false;
    }
    if (length == m_nHeaderSize)
    {
        m_complete = m_lineBuf.Append(0, 0) && m_lineBuf.Append(0, 0);
        m_nLineCount = m_complete ? 1 : 0;
        return m_complete;
    }
    m_charCash.resize(size_t(std::clamp<uint64_t>(m_textBytes, 16, kCacheSize)));
    const bool ok = m_nFileFormat == NCP_ASCII ? ScanFormat0(stopEvent, window)
                                               : ScanGeneral(stopEvent, window);
    // Whatever was found stays usable: the last entry found marks the end
    // of what is indexed.
    m_nLineCount = m_lineBuf.Size() > 1 ? m_lineBuf.Size() - 1 : 0;
    if (m_lineBuf.Empty())
        m_lineBuf.Append(0, 0);
    if (!ok)
    {
        m_complete = false;
        return false;
    }
    FindLongestLines();
    return true;
}

bool LinesInfo::ScanFormat0(StopFlag* stopEvent, ITextDocumentWindow* window)
{
    if (m_nHeaderSize != 0)
        ReportAssertion(u"m_nHeaderSize == 0", u"LinesInfo", __LINE__);
    const LineRules rules{m_lineLengthMax, m_breakAnywhere, m_tabWidth, m_tabStops};
    BuildSink sink{m_lineBuf};
    LineScanner<BuildSink> scanner(rules, sink);
    scanner.Start(0, 0);
    const uint64_t total = m_textBytes;
    const uint64_t end = std::min(total, m_limit);
    const bool single = m_codec.IsSingleByte();
    const uint8_t* classes = m_codec.GetByteClasses();
    if (!single && m_classCache.size() < m_charCash.size())
        m_classCache.resize(m_charCash.size());

    // Feeds the bytes of one piece; answers how many were taken (a
    // character of several bytes cut by the piece's end waits for the next).
    auto feed = [&](const uint8_t* bytes, size_t count, bool more, size_t& taken) -> bool
    {
        if (single)
        {
            taken = count;
            return scanner.FeedBytes(bytes, count, classes);
        }
        if (m_classCache.size() < count)
            m_classCache.resize(count);
        taken = m_codec.ClassifyBytes(bytes, count, m_classCache.data(), more);
        if (taken == 0)
            taken = m_codec.ClassifyBytes(bytes, count, m_classCache.data(), false);
        return scanner.FeedBytes(m_classCache.data(), taken, kSameClass);
    };

    uint32_t counter = 0;
    uint64_t position = 0;
    const Span* span = m_pSeq->GetUnchangedSpan();
    BufferControl* buffer = span ? m_pSeq->GetBuffer(span->buffer) : nullptr;
    if (buffer)
    {
        // The file as opened: straight from its buffer, a window at a time.
        bool ok = true;
        while (ok && position < end)
        {
            uint64_t available = 0;
            const uint8_t* data = buffer->SpanAt(span->offset + position, available, true);
            if (!data || available == 0)
            {
                ok = false;
                break;
            }
            available = std::min(available, end - position);
            uint64_t at = 0;
            while (at < available)
            {
                if (at % kStopStep == 0 && at % kCheckStep != 0 && StopSignalled(stopEvent))
                {
                    ok = false;
                    break;
                }
                if (at % kCheckStep == 0)
                {
                    if (StopSignalled(stopEvent))
                    {
                        ok = false;
                        break;
                    }
                    if (window)
                        window->PostLineIndexProgress(counter++);
                }
                const uint64_t piece = std::min(kStopStep - at % kStopStep, available - at);
                size_t taken = 0;
                if (!feed(data + at, size_t(piece), position + at + piece < end, taken))
                {
                    ok = false;
                    break;
                }
                at += taken;
                if (taken < piece)
                    break; // the rest of a cut character comes with the next window
            }
            position += at;
        }
        buffer->Close();
        if (!ok)
            return false;
    }
    else
    {
        // An edited text: through the cache.
        while (position < end)
        {
            if (StopSignalled(stopEvent))
                return false;
            const uint64_t want = std::min<uint64_t>(m_charCash.size(), end - position);
            const uint64_t got = m_pSeq->Read(position, m_charCash.data(), want);
            if (got == 0)
                break;
            size_t taken = 0;
            if (!feed(m_charCash.data(), size_t(got), position + got < end, taken))
                return false;
            position += taken;
        }
    }
    m_complete = position >= total;
    return scanner.Finish();
}

bool LinesInfo::ScanGeneral(StopFlag* stopEvent, ITextDocumentWindow* window)
{
    const LineRules rules{m_lineLengthMax, m_breakAnywhere, m_tabWidth, m_tabStops};
    BuildSink sink{m_lineBuf};
    LineScanner<BuildSink> scanner(rules, sink);
    scanner.Start(0, 0);
    if (m_nFileFormat != NCP_UTF8 && m_nFileFormat != NCP_UTF16LE && m_nFileFormat != NCP_UTF16BE)
    {
        // UTF-32 is not decoded: one empty line.
        m_complete = true;
        return scanner.Finish();
    }
    CharReader reader(*m_pSeq, m_nHeaderSize, m_codec, m_charCash, m_classCache);
    reader.Seek(0, m_textBytes);
    uint32_t counter = 0;
    uint64_t nextCheck = kCheckStep;
    uint64_t nextStop = kStopStep;
    // Characters may pass before the next look at stop, progress and limit.
    uint64_t until = std::min({nextStop, nextCheck, m_limit});
    bool failed = false;
    bool atEnd = true;
    // After the character or run that reached `until`: stop, progress and
    // limit; false ends the scan.
    auto look = [&]() -> bool
    {
        if (scanner.Chr() >= nextStop)
        {
            nextStop += kStopStep;
            if (scanner.Chr() < nextCheck && StopSignalled(stopEvent))
            {
                failed = true;
                return false;
            }
        }
        if (scanner.Chr() >= nextCheck)
        {
            nextCheck += kCheckStep;
            if (StopSignalled(stopEvent))
            {
                failed = true;
                return false;
            }
            if (window)
            {
                window->PostLineIndexProgress(counter++);
                if (m_pProgressMonitor)
                    m_pProgressMonitor->SetText(WString(u"Mbs: ") + UInt64ToStr(counter));
                ++counter;
            }
        }
        if (scanner.Chr() >= m_limit)
        {
            atEnd = false;
            return false;
        }
        until = std::min({nextStop, nextCheck, m_limit});
        return true;
    };
    const uint8_t* const asciiClasses = UnitClasses();
    const size_t shortLine = scanner.ShortLineChars();
    reader.ForEachWithLines(
        [&](const uint8_t* data, size_t at, size_t safe, size_t& taken)
        {
            // A short line from its start to its break at once, unless a
            // look is due before its break.
            taken = 0;
            CharReader::ShortLine l;
            if (!scanner.AtLineStart() || !reader.ScanShortLine(data, at, safe, shortLine, l) ||
                scanner.Chr() + l.units >= until)
                return true;
            taken = l.bytes + l.breakBytes;
            if (!scanner.FeedShortLine(l.bytes, l.units, l.breakClass, l.breakBytes, 1))
            {
                failed = true;
                return false;
            }
            return scanner.Chr() < until || look();
        },
        [&](const uint8_t* bytes, size_t n, size_t& taken)
        {
            // A run stops where a character at a time would have looked, so
            // the look comes after the same character.
            const uint64_t room = until > scanner.Chr() ? until - scanner.Chr() : 1;
            taken = size_t(std::min<uint64_t>(n, room));
            if (!scanner.FeedBytes(bytes, taken, asciiClasses))
            {
                failed = true;
                return false;
            }
            return scanner.Chr() < until || look();
        },
        [&](uint32_t cls, uint32_t nb, uint32_t nc) __attribute__((always_inline)) {
            if (!scanner.Feed(cls, nb, nc))
            {
                failed = true;
                return false;
            }
            return scanner.Chr() < until || look();
        });
    if (failed)
        return false;
    m_complete = atEnd;
    return scanner.Finish();
}

void LinesInfo::FindLongestLines()
{
    m_nLongestBytes = m_nLongestChars = 0;
    m_longestLinesBytes.clear();
    m_longestLinesChars.clear();
    auto note = [](uint64_t line, uint64_t length, uint64_t& longest, std::deque<uint64_t>& lines)
    {
        if (length <= longest)
            return;
        longest = length;
        lines.push_back(line);
        if (lines.size() > kLongestKept)
            lines.pop_front();
    };
    // Entry i ends line i - 1. Few blocks hold a line longer than all
    // before them: a block whose every line is shorter than the longest so
    // far is passed over on its largest difference alone.
    LineStarts::Entry start;
    const uint64_t lines = m_nLineCount;
    m_lineBuf.ForEachBlock(
        [&](uint64_t first, size_t count, uint64_t byteBase, const uint32_t* bytes,
            uint64_t charBase, const uint32_t* chars)
        {
            if (count == 0)
                return;
            uint32_t widestBytes = 0, widestChars = 0;
            for (size_t k = 1; k < count; ++k)
            {
                widestBytes = std::max(widestBytes, bytes[k] - bytes[k - 1]);
                widestChars = std::max(widestChars, chars[k] - chars[k - 1]);
            }
            const bool passed = first == 0 || (byteBase + bytes[0] - start.byte <= m_nLongestBytes &&
                                               charBase + chars[0] - start.chr <= m_nLongestChars);
            if (!passed || widestBytes > m_nLongestBytes || widestChars > m_nLongestChars)
                for (size_t k = 0; k < count; ++k)
                {
                    const uint64_t i = first + k;
                    const LineStarts::Entry next{byteBase + bytes[k], charBase + chars[k]};
                    if (i > 0 && i <= lines)
                    {
                        note(i - 1, next.byte - start.byte, m_nLongestBytes, m_longestLinesBytes);
                        note(i - 1, next.chr - start.chr, m_nLongestChars, m_longestLinesChars);
                    }
                    start = next;
                }
            start = {byteBase + bytes[count - 1], charBase + chars[count - 1]};
        });
}

bool LinesInfo::SetCodePage(uint32_t codePage)
{
    const uint32_t format = FormatOfCodePage(codePage);
    uint32_t header = 0;
    if (format != NCP_ASCII && m_pSeq)
    {
        uint8_t first[4] = {};
        const uint64_t got = m_pSeq->Read(0, first, sizeof first);
        for (const ByteOrderMark& mark : kByteOrderMarks)
            if (mark.format == format && mark.size <= got &&
                std::equal(mark.bytes, mark.bytes + mark.size, first))
                header = mark.size;
    }
    // A format-0 text whose page changes is built again too: its lines
    // follow the characters its bytes stand for.
    const bool pageChanged = format == NCP_ASCII && codePage != m_nCodePage;
    if (format != m_nFileFormat || header != m_nHeaderSize || header != 0 || pageChanged)
    {
        m_nCodePage = codePage;
        Reset(header, format);
        m_nCodePage = codePage;
        m_codec.SetFormat(format, codePage);
        return Build();
    }
    m_nCodePage = codePage;
    m_nFileFormat = format;
    m_codec.SetFormat(format, codePage);
    return true;
}

bool LinesInfo::LineFromNumber(uint64_t line, LineSpan& span) const
{
    if (line >= m_nLineCount)
        return false;
    const LineStarts::Entry a = m_lineBuf.At(line);
    const LineStarts::Entry b = m_lineBuf.At(line + 1);
    span.charStart = a.chr;
    span.charLength = b.chr - a.chr;
    span.byteStart = a.byte;
    span.byteLength = b.byte - a.byte;
    return true;
}

bool LinesInfo::LineFromOffset(uint64_t charOffset, uint64_t lowestLine, uint64_t& line,
                               LineSpan& span) const
{
    if (m_nLineCount == 0)
    {
        line = 0;
        span = LineSpan();
        return charOffset == 0;
    }
    uint64_t j = m_lineBuf.FindByChar(charOffset, lowestLine);
    if (j == LineStarts::kNone)
        return false;
    if (j >= m_nLineCount)
    {
        // The end of the indexed text belongs to the last line.
        if (charOffset > m_lineBuf.CharAt(m_nLineCount))
            return false;
        j = m_nLineCount - 1;
        if (j < lowestLine)
            return false;
    }
    line = j;
    return LineFromNumber(j, span);
}

bool LinesInfo::LineFromByteOffset(uint64_t byteOffset, uint64_t& line, LineSpan& span) const
{
    if (m_nLineCount == 0)
    {
        line = 0;
        span = LineSpan();
        return byteOffset == 0;
    }
    uint64_t j = m_lineBuf.FindByByte(byteOffset);
    if (j == LineStarts::kNone)
        return false;
    if (j >= m_nLineCount)
    {
        if (byteOffset > m_lineBuf.ByteAt(m_nLineCount))
            return false;
        j = m_nLineCount - 1;
    }
    line = j;
    return LineFromNumber(j, span);
}

bool LinesInfo::UpdateAfterEdit(uint64_t position, uint64_t oldCount, uint64_t newCount,
                                const WChar*, uint32_t format)
{
    const uint64_t textBytes = TextBytes();
    const int64_t byteDelta = int64_t(textBytes) - int64_t(m_textBytes);
    m_textBytes = textBytes;
    if (format != m_nFileFormat)
        ReportAssertion(u"format == m_nFileFormat", u"LinesInfo", __LINE__);
    if (!m_pSeq || m_nLineCount == 0 || m_nFileFormat > NCP_UTF16BE)
        return false;
    // An edit over much of the text (a replace of every match) is indexed
    // sooner by a new build, which takes the text in runs of bytes, than by
    // the rescan, which takes it a character at a time.
    if (m_complete && newCount >= kRebuildFrom && newCount >= GetIndexedChars() / 4)
        return Build();
    // Format 0 counts bytes; the edit's own counts serve the others.
    const int64_t charDelta =
        m_nFileFormat == NCP_ASCII ? byteDelta : int64_t(newCount) - int64_t(oldCount);
    const uint64_t indexedEnd = m_lineBuf.CharAt(m_nLineCount);
    uint64_t first = 0;
    LineSpan line;
    if (position > indexedEnd || !LineFromOffset(position, 0, first, line))
        return false;
    // The line before may end differently now: a CR that meets an inserted
    // LF, or a wrap that the edited word decided.
    if (first > 0)
        --first;
    const LineStarts::Entry from = m_lineBuf.At(first);

    // An index that stops short of the text ends where it ended, moved by
    // the edit (or after the edit, when the edit crossed its end).
    uint64_t stopAt = LinesInfo::kNoLimit;
    if (!m_complete)
        stopAt = uint64_t(int64_t(std::max(indexedEnd, position + oldCount)) + charDelta);

    const LineRules rules{m_lineLengthMax, m_breakAnywhere, m_tabWidth, m_tabStops};
    UpdateSink sink{m_lineBuf, m_nLineCount, position + newCount, byteDelta, charDelta, {}};
    LineScanner<UpdateSink> scanner(rules, sink);
    scanner.Start(from.byte, from.chr);
    if (m_updateCache.size() != kUpdateCacheSize)
        m_updateCache.resize(kUpdateCacheSize);
    CharReader reader(*m_pSeq, m_nHeaderSize, m_codec, m_updateCache, m_updateClasses);
    reader.SetFirstRead(kUpdateFirstRead);
    reader.Seek(from.byte, textBytes);
    uint32_t cls = 0, nb = 0, nc = 0;
    bool met = false;
    while (scanner.Chr() < stopAt && reader.Next(cls, nb, nc))
    {
        if (!scanner.Feed(cls, nb, nc))
        {
            met = true;
            break;
        }
    }
    if (!met && !scanner.Finish())
        met = true; // the last line start met an old one
    bool ok;
    if (met && sink.meets != LineStarts::kNone)
        ok = m_lineBuf.Splice(first, sink.meets, sink.entries, byteDelta, charDelta);
    else
        ok = m_lineBuf.Splice(first, m_lineBuf.Size(), sink.entries, 0, 0);
    if (!ok)
    {
        // No room for the new lines: the index keeps the lines before the
        // edit and ends there.
        m_lineBuf.Truncate(first + 1);
        m_complete = false;
    }
    else if (!met && scanner.Chr() < stopAt)
        m_complete = true;
    m_nLineCount = m_lineBuf.Size() > 1 ? m_lineBuf.Size() - 1 : 0;
    return ok;
}
