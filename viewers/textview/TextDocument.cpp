/*
 * Joins an edit sequence, a line index and a codec into a text that can be read and edited by
 * character, line or byte. Character positions count UTF-16 units; they become byte positions that
 * start after the byte-order mark, and the header size is added only when the sequence is called.
 * A large file is indexed in part at once and in whole by a worker thread over a sequence of its
 * own, whose result SwapLineIndex takes over. m_editCount, raised by edits, tells that call
 * whether the result still fits. Apart from RewriteDone, the editing methods leave the line index
 * to a separate UpdateLineIndex call.
 */
#include "viewers/textview/TextDocument.h"

#include "base/AnsiCodePage.h"
#include "base/ErrorPrompt.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <system_error>

namespace
{
// Text is read and encoded in steps of this many bytes.
constexpr size_t kStep = 256;
// Bytes read beyond a step, so that a character it cuts decodes whole.
constexpr size_t kLookahead = 8;
// The cast makes this a 64-bit shift; shifting a 32-bit int by 32 would be undefined.
constexpr uint64_t k4G = uint64_t(1) << 32;
} // namespace

void TextDocument::WorkerWindow::PostLineIndexFinished()
{
    // The pointer is read once into a local, because StopWorker may set target to null on another
    // thread between the test and the call.
    if (ITextDocumentWindow* window = target.load(std::memory_order_acquire))
        window->PostLineIndexFinished();
}

void TextDocument::WorkerWindow::PostLineIndexProgress(uint32_t counter)
{
    if (ITextDocumentWindow* window = target.load(std::memory_order_acquire))
        window->PostLineIndexProgress(counter);
}

TextDocument::TextDocument(bool withIndex)
    : m_nCodePage(GetAnsiCodePage()), m_pSeq(std::make_unique<EditSequence>())
{
    if (withIndex)
        m_pLinesInfo = std::make_unique<LinesInfo>(m_pSeq.get());
    m_codec.SetFormat(NCP_ASCII, m_nCodePage);
}

TextDocument::~TextDocument()
{
    CloseDocument();
    StopLineIndexWorker();
}

// With an index present its codec is the one that counts, since Reset gives the index the detected
// format; m_codec stays at NCP_ASCII and serves only a document without an index.
TextCodec& TextDocument::GetCodec()
{
    return m_pLinesInfo ? m_pLinesInfo->GetCodec() : m_codec;
}

void TextDocument::SetProgressMonitor(IOperationProgress* monitor)
{
    // Kept as a raw pointer as well as passed on, because StartWorker and SwapLineIndex hand it to
    // indexes created later. A worker's index that is already running is not touched here; it gets
    // the new monitor when it is swapped in.
    m_pProgressMonitor = monitor;
    if (m_pLinesInfo)
        m_pLinesInfo->SetProgressMonitor(monitor);
}

uint64_t TextDocument::TextBytes() const
{
    const uint64_t length = size();
    const uint64_t header = HeaderSize();
    // A sequence shorter than its header, such as 2 bytes against a header of 3, counts as empty
    // instead of wrapping to a huge unsigned length.
    return length > header ? length - header : 0;
}

// A byte-order mark decides first. Without one, the start of the text is sampled and becomes
// NCP_UTF8 only if it holds multi-byte UTF-8; otherwise NCP_ASCII stays. With fewer than four
// bytes the rest of first remains zero, and got tells how many are real.
void TextDocument::DetectFormat(uint32_t& headerSize, uint32_t& format)
{
    uint8_t first[4] = {};
    const uint64_t got = m_pSeq->Read(0, first, sizeof first);
    format = FindByteOrderMark(first, size_t(got), headerSize);
    if (format != NCP_ASCII || headerSize != 0)
        return;
    // Text files here are mostly UTF-8 without a mark.
    std::vector<uint8_t> head(size_t(std::min(size(), kFormatSniffSize)));
    const uint64_t n = m_pSeq->Read(0, head.data(), head.size());
    // The last argument says whether text continues after the sample, in which case its last
    // character may be cut in two.
    if (IsUtf8WithMultiByte(head.data(), size_t(n), size() > n))
        format = NCP_UTF8;
}

bool TextDocument::OpenDocumentFile(ITextDocumentWindow* window, const WString& path, bool readOnly)
{
    StopLineIndexWorker();
    if (m_hWnd)
        ReportAssertion(u"0 == m_hWnd", u"TextDocument", __LINE__);
    CloseDocument();
    // Has to be set before StartWorker, which copies it into the worker's notification target.
    m_hWnd = window;
    const bool opened = m_pSeq->OpenFile(path, readOnly);
    uint32_t header = 0, format = NCP_ASCII;
    DetectFormat(header, format);
    if (m_pLinesInfo)
        m_pLinesInfo->Reset(header, format);
    const bool background = m_pLinesInfo && (size() >= k4G || size() > kBackgroundSize);
    // A small file opened after a large one is indexed whole.
    if (m_pLinesInfo)
        m_pLinesInfo->SetLimit(background ? kFirstIndexed : LinesInfo::kNoLimit);
    if (!opened)
        return false;
    if (m_pLinesInfo && !m_pLinesInfo->Build())
    {
        CloseDocument();
        return false;
    }
    if (!background)
        return true;
    // The worker reads through a second sequence over the same file, so edits to m_pSeq on the
    // caller's thread never touch what the worker is walking.
    auto seq = std::make_unique<EditSequence>();
    if (!seq->OpenFile(path, readOnly))
    {
        CloseDocument();
        return false;
    }
    StartWorker(std::move(seq), false);
    return true;
}

bool TextDocument::OpenDocumentBuffer(ITextDocumentWindow* window, const void* bytes,
                                      uint64_t count, bool readOnly)
{
    StopLineIndexWorker();
    if (m_hWnd)
        ReportAssertion(u"0 == m_hWnd", u"TextDocument", __LINE__);
    CloseDocument();
    m_hWnd = window;
    if (!m_pSeq->OpenBytes(bytes, count, readOnly))
        return false;
    uint32_t header = 0, format = NCP_ASCII;
    DetectFormat(header, format);
    if (!m_pLinesInfo)
        return true;
    m_pLinesInfo->Reset(header, format);
    m_pLinesInfo->SetLimit(LinesInfo::kNoLimit);
    if (!m_pLinesInfo->Build())
    {
        CloseDocument();
        return false;
    }
    return true;
}

bool TextDocument::CloseDocument()
{
    // The worker reads what is being closed.
    StopWorker();
    m_pSeq->Clear();
    if (m_pLinesInfo)
        m_pLinesInfo->Clear();
    ++m_editCount;
    return true;
}

bool TextDocument::ResetEmpty()
{
    CloseDocument();
    m_pSeq->Init();
    if (m_pLinesInfo)
    {
        m_pLinesInfo->Reset(0, NCP_ASCII);
        m_pLinesInfo->SetLimit(LinesInfo::kNoLimit);
        m_pLinesInfo->Build();
    }
    return true;
}

// Forgets the window as well as stopping the thread, so a later StartWorker would have nobody to
// notify. StopWorker alone keeps m_hWnd, which Reindex relies on when it starts a new worker for
// the same window.
bool TextDocument::StopLineIndexWorker()
{
    m_hWnd = nullptr;
    return StopWorker();
}

bool TextDocument::StopWorker()
{
    // Taken before the cleanup below, as the stop flag is gone by the time of the return.
    const bool existed = m_lineInfo.hEventTerminateWork != nullptr;
    // Cleared before the join, so that the worker finds no window for notices it sends from here
    // on.
    m_lineInfo.window.target.store(nullptr, std::memory_order_release);
    if (m_lineInfo.hEventTerminateWork)
    {
        {
            // The flag is raised under the lock the worker holds while it tests it. Otherwise the
            // notify could fall between that test and its sleep, and the join would wait out the
            // whole start delay.
            std::lock_guard lock(m_lineInfo.startLock);
            m_lineInfo.hEventTerminateWork->RequestStop();
        }
        m_lineInfo.startWake.notify_all();
    }
    if (m_lineInfo.hThread.joinable())
        m_lineInfo.hThread.join();
    m_lineInfo.hEventTerminateWork.reset();
    // The index goes before the sequence, because it was built with a raw pointer to that
    // sequence. Both are released only after the join, when the thread can no longer be using
    // them.
    m_lineInfo.pLiResult.reset();
    m_lineInfo.pSeq.reset();
    m_lineInfo.finished.store(false, std::memory_order_relaxed);
    m_lineInfo.ended.store(false, std::memory_order_relaxed);
    m_lineInfo.fromSnapshot = false;
    return existed;
}

// Takes ownership of seq and builds a fresh index over it with the document's settings, header and
// format. m_pLinesInfo must exist. Everything the thread reads through m_lineInfo is in place
// before the thread is created, and editCount records which state of the text the result will
// describe.
bool TextDocument::StartWorker(std::unique_ptr<EditSequence> seq, bool fromSnapshot)
{
    if (m_lineInfo.pLiResult || m_lineInfo.pSeq || m_lineInfo.hThread.joinable())
        ReportAssertion(u"0 == m_lineInfo.pLiResult", u"TextDocument", __LINE__);
    StopWorker();
    auto index = std::make_unique<LinesInfo>(seq.get());
    index->CopySettings(*m_pLinesInfo);
    index->Reset(m_pLinesInfo->GetHeaderSize(), m_pLinesInfo->GetFormat());
    index->SetProgressMonitor(m_pProgressMonitor);
    m_lineInfo.pSeq = std::move(seq);
    m_lineInfo.pLiResult = std::move(index);
    m_lineInfo.hEventTerminateWork = std::make_unique<StopFlag>();
    m_lineInfo.window.target.store(m_hWnd, std::memory_order_release);
    m_lineInfo.editCount = m_editCount;
    m_lineInfo.fromSnapshot = fromSnapshot;
    try
    {
        m_lineInfo.hThread = std::thread(&TextDocument::LineIndexWorkerMain, &m_lineInfo);
    }
    catch (const std::system_error&)
    {
        // No thread: the document keeps the index it has.
        m_lineInfo.pLiResult.reset();
        m_lineInfo.pSeq.reset();
        return false;
    }
    return true;
}

void TextDocument::LineIndexWorkerMain(LineIndexWorker* worker)
{
    // The window's thread may be waiting for this one to end: nothing here
    // may wait for an answer from it.
    static NonInteractiveErrorPrompt quietPrompt;
    ScopedThreadErrorPrompt quiet(&quietPrompt);
    {
        std::unique_lock lock(worker->startLock);
        // wait_for returns the predicate's value: true means a stop was requested during the
        // delay, so the thread ends without having read anything. On a timeout it is false and the
        // indexing begins.
        if (worker->startWake.wait_for(lock, kWorkerStartDelay, [worker]
                                       { return worker->hEventTerminateWork->IsStopRequested(); }))
        {
            worker->ended.store(true, std::memory_order_release);
            return;
        }
    }
    SetCurrentThreadLowestPriority();
    if (worker->pLiResult->Build(worker->hEventTerminateWork.get(), &worker->window))
    {
        // Stored before the notice is posted, since SwapLineIndex refuses a result while finished
        // is false. The release pairs with the acquire there and makes the built index visible to
        // the other thread. A stopped or failed build sets only ended.
        worker->finished.store(true, std::memory_order_release);
        worker->window.PostLineIndexFinished();
    }
    worker->ended.store(true, std::memory_order_release);
}

// Returns true only when the document now uses the worker's index. A false return may still have
// started a new worker, when the text changed in the meantime and a snapshot of it could be
// opened.
bool TextDocument::SwapLineIndex()
{
    // A notice from a worker that has since been stopped, or that came
    // before this one finished, takes nothing.
    if (!m_lineInfo.pSeq || !m_lineInfo.pLiResult ||
        !m_lineInfo.finished.load(std::memory_order_acquire))
        return false;
    // The worker has set finished but may still be posting its notice or storing ended, so it is
    // joined before its objects are moved.
    if (m_lineInfo.hThread.joinable())
        m_lineInfo.hThread.join();
    if (!m_pLinesInfo)
        return false;
    if (m_lineInfo.editCount != m_editCount || !m_lineInfo.pLiResult->HasSameLayout(*m_pLinesInfo))
    {
        // The text or its layout changed while the worker read: its lines
        // are not this text's. The text as it is now is indexed again.
        auto snapshot = std::make_unique<EditSequence>();
        m_lineInfo.pLiResult.reset();
        m_lineInfo.pSeq.reset();
        if (snapshot->OpenSnapshot(*m_pSeq))
            StartWorker(std::move(snapshot), true);
        return false;
    }
    std::unique_ptr<LinesInfo> index = std::move(m_lineInfo.pLiResult);
    std::unique_ptr<EditSequence> seq = std::move(m_lineInfo.pSeq);
    index->SetProgressMonitor(m_pProgressMonitor);
    // A snapshot's index is pointed at the live sequence, since the snapshot is freed on return.
    // An index over a reopened file instead brings its sequence along: the edit count is unchanged
    // since the worker started, so the two describe the same text.
    if (m_lineInfo.fromSnapshot)
        index->SetSequence(m_pSeq.get()); // the copy goes; the document keeps its history
    else
        std::swap(m_pSeq, seq);
    std::swap(m_pLinesInfo, index);
    m_lineInfo.fromSnapshot = false;
    return true;
}

// Rebuilds the index with the header and format it already has. For a large text only the first
// part is indexed here and a worker indexes a snapshot of the rest.
bool TextDocument::Reindex()
{
    if (!m_pLinesInfo)
        return false;
    StopWorker();
    const bool background = size() >= k4G || size() > kBackgroundSize;
    m_pLinesInfo->Reset(m_pLinesInfo->GetHeaderSize(), m_pLinesInfo->GetFormat());
    m_pLinesInfo->SetLimit(background ? kFirstIndexed : LinesInfo::kNoLimit);
    const bool built = m_pLinesInfo->Build();
    if (!background)
        return built;
    auto snapshot = std::make_unique<EditSequence>();
    // The worker is started before built is looked at, so it runs even if the partial build
    // failed; the result is true only if all three steps succeeded.
    return snapshot->OpenSnapshot(*m_pSeq) && StartWorker(std::move(snapshot), true) && built;
}

bool TextDocument::IsLineIndexPartial() const
{
    return m_pLinesInfo && !m_pLinesInfo->IsComplete();
}

// capacity goes in as the room in buffer, in UTF-16 units, and comes out as the units written; the
// return value is the number of bytes they were decoded from. Reading ends at the byte limit, at
// the end of the text, when the buffer is full, or when a step yields nothing.
uint64_t TextDocument::ReadText(uint64_t bytePosition, uint64_t byteLimit, WChar* buffer,
                                size_t& capacity)
{
    size_t room = capacity;
    capacity = 0;
    const uint64_t end = TextBytes();
    const uint64_t header = HeaderSize();
    TextCodec& codec = GetCodec();
    uint8_t bytes[kStep];
    uint64_t consumed = 0;
    while (room > 0 && byteLimit > 0 && bytePosition < end)
    {
        const size_t n = size_t(std::min<uint64_t>({kStep, byteLimit, end - bytePosition}));
        const size_t got = size_t(m_pSeq->Read(header + bytePosition, bytes, n));
        if (got == 0)
            break;
        // More text within the limit follows: a character cut here waits.
        const bool more = got < byteLimit && bytePosition + got < end;
        size_t produced = 0;
        // Only used bytes are stepped over, not got, so a character held back at the end of a step
        // is read again from its first byte by the next one.
        const size_t used = codec.BytesToWide(bytes, got, buffer, room, produced, more);
        if (used == 0)
            break;
        bytePosition += used;
        byteLimit -= used;
        consumed += used;
        buffer += produced;
        room -= produced;
        capacity += produced;
    }
    return consumed;
}

uint64_t TextDocument::ReadBytes(uint64_t bytePosition, void* buffer, uint64_t count)
{
    return m_pSeq->Read(HeaderSize() + bytePosition, buffer, count);
}

// The buffer must have room for kTextReaderChunk bytes.
uint64_t TextDocument::ReadBlock(uint64_t bytePosition, void* buffer)
{
    return ReadBytes(bytePosition, buffer, kTextReaderChunk);
}

TextReader TextDocument::MakeReader(uint64_t charPosition)
{
    TextReader reader;
    reader.document = this;
    reader.position = CharsToBytes(charPosition);
    const uint64_t end = TextBytes();
    // A start at or past the end leaves nothing to read instead of wrapping below zero.
    reader.remaining = end > reader.position ? end - reader.position : 0;
    return reader;
}

TextReader TextDocument::MakeLineReader(uint64_t line)
{
    LineSpan span;
    if (!LineFromNumber(line, span))
        return TextReader();
    TextReader reader;
    reader.document = this;
    reader.position = span.byteStart;
    reader.remaining = span.byteLength;
    return reader;
}

bool TextDocument::LineFromNumber(uint64_t line, LineSpan& span) const
{
    return m_pLinesInfo && m_pLinesInfo->LineFromNumber(line, span);
}

bool TextDocument::LineFromOffset(uint64_t charOffset, uint64_t& line, LineSpan& span) const
{
    return m_pLinesInfo && m_pLinesInfo->LineFromOffset(charOffset, 0, line, span);
}

uint64_t TextDocument::LineOfOffset(uint64_t charOffset) const
{
    uint64_t line = 0;
    LineSpan span;
    // kNoLine marks a failed lookup, since 0 is a valid line number. OffsetOfLine answers 0 for a
    // line it cannot find, which is also where the first line starts.
    return LineFromOffset(charOffset, line, span) ? line : kNoLine;
}

uint64_t TextDocument::OffsetOfLine(uint64_t line) const
{
    LineSpan span;
    return LineFromNumber(line, span) ? span.charStart : 0;
}

// Counts UTF-16 units of UTF-8 text in the byte range from..to, and from has to be the start of a
// character. An ASCII letter followed by a 4-byte character is 5 bytes and 3 units, because the
// latter needs a surrogate pair.
uint64_t TextDocument::CountChars(uint64_t from, uint64_t to)
{
    const uint64_t end = std::min(TextBytes(), to);
    const uint64_t header = HeaderSize();
    uint8_t bytes[kStep + kLookahead];
    uint64_t chars = 0;
    uint64_t position = from;
    while (position < end)
    {
        const uint64_t textEnd = TextBytes();
        // Up to 264 bytes are read, but characters are begun only within the first 256 unless the
        // text ends here. One that begins at byte 255 therefore still has its following bytes in
        // the buffer.
        const size_t n = size_t(m_pSeq->Read(header + position, bytes,
                                             std::min<uint64_t>(sizeof bytes, textEnd - position)));
        if (n == 0)
            break;
        const bool final = position + n >= textEnd;
        // Characters that begin before the end are counted whole.
        const size_t limit = size_t(std::min<uint64_t>(final ? n : kStep, end - position));
        size_t i = 0;
        while (i < limit)
        {
            if (bytes[i] < 0x80)
            {
                ++i;
                ++chars;
                continue;
            }
            uint32_t used = 0;
            bool cut = false;
            chars += Utf16Length(DecodeUtf8Char(bytes + i, n - i, used, cut));
            i += used;
        }
        // i may lie past limit when the last character crosses it, so the next read starts right
        // behind that character.
        position += i;
    }
    return chars;
}

// Fixed-width formats are plain arithmetic, with an odd last byte of UTF-16 dropped: 7 bytes give
// 3. UTF-8 has to be counted, and starting from the nearest indexed point keeps the stretch to
// decode short.
uint64_t TextDocument::BytesToChars(uint64_t bytes)
{
    switch (GetFormat())
    {
    case NCP_ASCII:
        return bytes;
    case NCP_UTF16LE:
    case NCP_UTF16BE:
        return bytes / 2;
    case NCP_UTF8:
    {
        // The real position, counted from the start of the line that holds
        // the byte (or from the end of an index still being built).
        uint64_t line = 0;
        LineSpan span;
        if (m_pLinesInfo->LineFromByteOffset(bytes, line, span))
            return span.charStart + CountChars(span.byteStart, bytes);
        const uint64_t indexedBytes = m_pLinesInfo->GetIndexedBytes();
        if (bytes >= indexedBytes)
            return m_pLinesInfo->GetIndexedChars() + CountChars(indexedBytes, bytes);
        return 0;
    }
    default:
        ReportAssertion(u"false", u"TextDocument", 729);
        return 0;
    }
}

uint64_t TextDocument::CharCount()
{
    const uint32_t format = GetFormat();
    // UTF-32 is answered here because BytesToChars would report an assertion for it.
    return format == NCP_UTF32LE || format == NCP_UTF32BE ? 0 : BytesToChars(TextBytes());
}

uint64_t TextDocument::CharsToBytes(uint64_t chars)
{
    switch (GetFormat())
    {
    case NCP_ASCII:
        return chars;
    case NCP_UTF16LE:
    case NCP_UTF16BE:
        return chars * 2;
    default:
    {
        uint64_t line = 0;
        LineSpan span;
        if (!LineFromOffset(chars, line, span))
            return 0;
        return span.byteStart + CountBytes(span.byteStart, chars - span.charStart);
    }
    }
}

// How many bytes charCount UTF-16 units take from bytePosition on. For UTF-8 the answer stops at
// the end of the text; the fixed-width formats multiply without looking at the end.
uint64_t TextDocument::CountBytes(uint64_t bytePosition, uint64_t charCount)
{
    switch (GetFormat())
    {
    case NCP_ASCII:
        return charCount;
    case NCP_UTF16LE:
    case NCP_UTF16BE:
        return charCount * 2;
    case NCP_UTF8:
        break;
    default:
        return 0; // UTF-32 is not decoded
    }
    const uint64_t end = TextBytes();
    const uint64_t header = HeaderSize();
    uint8_t bytes[kStep + kLookahead];
    uint64_t total = 0;
    uint64_t position = bytePosition;
    while (charCount > 0 && position < end)
    {
        const size_t n = size_t(m_pSeq->Read(header + position, bytes,
                                             std::min<uint64_t>(sizeof bytes, end - position)));
        if (n == 0)
            break;
        const size_t limit = position + n >= end ? n : kStep;
        size_t i = 0;
        while (i < limit && charCount > 0)
        {
            uint32_t used = 1;
            uint32_t units = 1;
            if (bytes[i] >= 0x80)
            {
                bool cut = false;
                units = Utf16Length(DecodeUtf8Char(bytes + i, n - i, used, cut));
            }
            // A surrogate pair is never split. With charCount 1 at a 4-byte character, units is 2,
            // the count drops to 0 rather than wrapping, and all 4 bytes are included.
            charCount -= std::min<uint64_t>(units, charCount);
            i += used;
        }
        position += i;
        total += i;
    }
    return total;
}

// Moves a byte position that falls inside a character to the start of the next one; a position
// already at a character's start comes back unchanged.
uint64_t TextDocument::CharStartAtOrAfter(uint64_t bytePosition)
{
    const uint64_t header = HeaderSize();
    switch (GetFormat())
    {
    case NCP_UTF8:
    {
        // A sequence is at most six bytes: its lead lies at most five back.
        const uint64_t from = bytePosition >= 5 ? bytePosition - 5 : 0;
        uint8_t bytes[12] = {};
        const size_t n = size_t(m_pSeq->Read(header + from, bytes, sizeof bytes));
        const size_t at = size_t(bytePosition - from);
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence. A byte of another form starts a
        // character, so the position is already good, as it is at the end of the text.
        if (at >= n || (bytes[at] & 0xC0) != 0x80)
            return bytePosition;
        for (size_t lead = at; lead-- > 0;)
        {
            if ((bytes[lead] & 0xC0) == 0x80)
                continue;
            // Bytes that are not continuations always begin a character.
            uint32_t used = 0;
            bool cut = false;
            DecodeUtf8Char(bytes + lead, n - lead, used, cut);
            // For a 3-byte character at 10 and bytePosition 11, from is 6, at is 5 and lead is 4;
            // 4 + 3 > 5, so the answer is 6 + 4 + 3 = 13. If the character ends at or before at,
            // the byte is a stray continuation and stands for itself.
            return lead + used > at ? from + lead + used : bytePosition;
        }
        return bytePosition;
    }
    case NCP_UTF16LE:
    case NCP_UTF16BE:
    {
        // Odd positions are inside a 16-bit unit and round up, 7 to 8, before the units on either
        // side are compared.
        if (bytePosition % 2 != 0)
            ++bytePosition;
        if (bytePosition < 2)
            return bytePosition;
        uint8_t bytes[4] = {};
        if (m_pSeq->Read(header + bytePosition - 2, bytes, 4) < 4)
            return bytePosition;
        const bool big = GetFormat() == NCP_UTF16BE;
        const WChar before =
            big ? WChar(bytes[0] << 8 | bytes[1]) : WChar(bytes[1] << 8 | bytes[0]);
        const WChar at = big ? WChar(bytes[2] << 8 | bytes[3]) : WChar(bytes[3] << 8 | bytes[2]);
        // A high surrogate before the position and a low one at it means the position splits a
        // pair, so the low half is skipped too.
        const bool pair = before >= 0xD800 && before <= 0xDBFF && at >= 0xDC00 && at <= 0xDFFF;
        return pair ? bytePosition + 2 : bytePosition;
    }
    default:
        return bytePosition;
    }
}

// Encodes the text piece by piece and inserts each piece directly behind the previous one. The
// return value is in bytes, not characters; if an insert fails, the pieces before it stay in the
// text and are what is counted.
uint64_t TextDocument::InsertText(uint64_t bytePosition, const WChar* text, uint64_t count)
{
    TextCodec& codec = GetCodec();
    const uint64_t header = HeaderSize();
    uint8_t bytes[kStep];
    uint64_t inserted = 0;
    while (count > 0)
    {
        size_t produced = 0;
        // Both the units offered and the output buffer are limited to 256, so a format with two
        // bytes per unit cannot take a full step at once; the loop moves on by used.
        const size_t used = codec.WideToBytes(text, size_t(std::min<uint64_t>(count, kStep)), bytes,
                                              sizeof bytes, produced);
        if (used == 0)
            break;
        if (produced > 0 && !m_pSeq->Insert(header + bytePosition, bytes, produced))
            break;
        bytePosition += produced;
        inserted += produced;
        text += used;
        count -= used;
    }
    // Raised even if nothing went in. The worst result is that a worker's index is thrown away and
    // built again.
    ++m_editCount;
    return inserted;
}

uint64_t TextDocument::ReplaceTextAtByte(uint64_t bytePosition, const WChar* text, uint64_t count,
                                         uint64_t eraseChars)
{
    TextCodec& codec = GetCodec();
    const uint64_t header = HeaderSize();
    // Measured before the first change, while the old characters are still in place.
    uint64_t erase = CountBytes(bytePosition, eraseChars);
    uint8_t bytes[kStep];
    uint64_t inserted = 0;
    bool first = true;
    // The first pass runs even with no new text, so that a plain erase is carried out. It returns
    // 0, because only inserted bytes are counted.
    while (first || count > 0)
    {
        size_t produced = 0;
        size_t used = 0;
        if (count > 0)
        {
            used = codec.WideToBytes(text, size_t(std::min<uint64_t>(count, kStep)), bytes,
                                     sizeof bytes, produced);
            if (used == 0)
                break;
        }
        // The first piece replaces the erased text; the rest are inserts
        // of the same replace.
        if ((erase > 0 || produced > 0) &&
            !m_pSeq->Replace(header + bytePosition, erase, bytes, produced))
            break;
        first = false;
        erase = 0;
        bytePosition += produced;
        inserted += produced;
        text += used;
        count -= used;
    }
    ++m_editCount;
    return inserted;
}

uint64_t TextDocument::ReplaceAt(uint64_t charPosition, const WChar* text, uint64_t count,
                                 uint64_t eraseChars)
{
    return ReplaceTextAtByte(CharsToBytes(charPosition), text, count, eraseChars);
}

uint64_t TextDocument::EraseAt(uint64_t charPosition, uint64_t count)
{
    const uint64_t at = CharsToBytes(charPosition);
    const uint64_t bytes = CountBytes(at, count);
    ++m_editCount;
    if (bytes == 0 || !m_pSeq->Erase(HeaderSize() + at, bytes))
        return 0;
    return count;
}

// Replaces count characters by one raw byte that does not go through the codec. With count 0 the
// byte is simply inserted.
bool TextDocument::ReplaceWithByte(uint64_t charPosition, const uint8_t* byte, uint64_t count)
{
    const uint64_t at = CharsToBytes(charPosition);
    const uint64_t bytes = CountBytes(at, count);
    ++m_editCount;
    return m_pSeq->Replace(HeaderSize() + at, bytes, byte, 1);
}

// start and end receive the character range of the bytes the undo touched, and stay untouched when
// there is nothing to undo. In UTF-16 with a 2-byte header, a change of 4 bytes at 12 gives from
// 10, start 5 and end 7.
bool TextDocument::Undo(uint64_t& start, uint64_t& end)
{
    if (!m_pSeq->Undo())
        return false;
    ++m_editCount;
    const uint64_t header = HeaderSize();
    const uint64_t at = m_pSeq->GetLastChangePosition();
    const uint64_t from = at > header ? at - header : 0;
    start = BytesToChars(from);
    end = BytesToChars(from + m_pSeq->GetLastChangeLength());
    return true;
}

bool TextDocument::Redo(uint64_t& start, uint64_t& end)
{
    if (!m_pSeq->Redo())
        return false;
    ++m_editCount;
    const uint64_t header = HeaderSize();
    const uint64_t at = m_pSeq->GetLastChangePosition();
    // The sequence counts positions from the start of the file; a change inside the header is
    // reported as beginning at character 0.
    const uint64_t from = at > header ? at - header : 0;
    start = BytesToChars(from);
    end = BytesToChars(from + m_pSeq->GetLastChangeLength());
    return true;
}

void TextDocument::UpdateLineIndex(uint64_t charPosition, uint64_t oldCount, uint64_t newCount,
                                   const WChar* text)
{
    if (m_pLinesInfo)
        m_pLinesInfo->UpdateAfterEdit(charPosition, oldCount, newCount, text,
                                      m_pLinesInfo->GetFormat());
}

// For edits made on the sequence directly, as SequenceRewrite makes them. They do not pass through
// the methods that raise m_editCount, so this call raises it and brings the line index up to date.
void TextDocument::RewriteDone(uint64_t charPosition, uint64_t oldCount, uint64_t newCount)
{
    ++m_editCount;
    UpdateLineIndex(charPosition, oldCount, newCount, nullptr);
}

void TextDocument::SetLineLengthMax(uint32_t columns)
{
    if (m_pLinesInfo)
        m_pLinesInfo->SetLineLengthMax(columns);
}

// Both codecs are kept in step, because GetCodec and GetCodePage prefer the index's settings
// whenever there is an index.
bool TextDocument::SetCodePage(uint32_t codePage)
{
    m_nCodePage = codePage;
    m_codec.SetFormat(NCP_ASCII, codePage);
    return !m_pLinesInfo || m_pLinesInfo->SetCodePage(codePage);
}

uint32_t TextDocument::GetCodePage() const
{
    return m_pLinesInfo ? m_pLinesInfo->GetCodePage() : m_nCodePage;
}

// The terms are copied and turned to upper case here and in AddHighlightTerm, so the stored list
// has a single form whichever way a term came in.
void TextDocument::SetHighlightTerms(const std::vector<WString>& terms)
{
    m_highlightTerms = terms;
    for (WString& term : m_highlightTerms)
        MakeUpper(term);
}

bool TextDocument::AddHighlightTerm(const WString& term)
{
    if (term.empty())
        return false;
    m_highlightTerms.push_back(term);
    MakeUpper(m_highlightTerms.back());
    return true;
}
