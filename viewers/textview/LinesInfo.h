// LinesInfo turns the bytes of an edit sequence into lines: it knows the
// document's format, code page and byte-order-mark size (the header), and
// keeps the start of every line in bytes and in characters (UTF-16 units of
// the decoded text).
//
// Lines end at line breaks (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029) and
// are also cut when they grow to the maximum line length in columns (1,024,
// or the window's width with word wrap): after the last word break when
// there is one, else right after the character that reached the maximum. A
// tab advances to the next tab stop, other characters below U+0020 take
// three columns. Build indexes the whole text (or up to a limit); after
// every edit UpdateAfterEdit rescans only the lines it touched, giving the
// same lines a new Build would.
//
//   LinesInfo lines(&seq);
//   lines.Reset(headerSize, format);
//   lines.Build();
//   LineSpan span;
//   lines.LineFromNumber(7, span);
//
// One thread uses a LinesInfo; a worker building an index owns its own.
#pragma once

#include "base/OperationProgress.h"
#include "viewers/textview/LineStarts.h"
#include "viewers/textview/TextEncodings.h"

#include <cstdint>
#include <deque>
#include <vector>

class EditSequence;
class ITextDocumentWindow;

// One line: where it starts and how long it is, in characters and bytes
// (bytes count from the end of the header).
struct LineSpan
{
    uint64_t charStart = 0;
    uint64_t charLength = 0;
    uint64_t byteStart = 0;
    uint64_t byteLength = 0;
};

class LinesInfo
{
public:
    static constexpr uint32_t kMaxLineLength = 1024;
    static constexpr uint64_t kNoLimit = ~uint64_t(0);
    // The longest-line lists keep this many entries.
    static constexpr size_t kLongestKept = 10;

    explicit LinesInfo(EditSequence* seq);
    ~LinesInfo();
    LinesInfo(const LinesInfo&) = delete;
    LinesInfo& operator=(const LinesInfo&) = delete;

    // Rebinds the index to another sequence with the same text (a worker's
    // index taken over by the document).
    void SetSequence(EditSequence* seq) { m_pSeq = seq; }
    EditSequence* GetSequence() const { return m_pSeq; }

    // Empties the index for a text with this header and format; the code
    // page follows the format (format 0 keeps the current one).
    bool Reset(uint32_t headerSize, uint32_t format);
    // Indexes the text from its start. A stop flag is polled every 2^20
    // characters (a set flag is cleared and the build fails); a window
    // hears of the progress, and then the progress monitor gets "Mbs: "
    // and the counter. False when Reset never ran, the text is shorter
    // than its header, a stop came, or the arrays could not grow (the
    // lines found so far stay).
    bool Build(StopFlag* stopEvent = nullptr, ITextDocumentWindow* window = nullptr);
    // Frees the arrays; format 0, header 0.
    void Clear();

    // Scanning stops at this position (bytes in format 0, characters
    // otherwise).
    void SetLimit(uint64_t limit) { m_limit = limit; }
    uint64_t GetLimit() const { return m_limit; }
    // n > 0 makes the maximum min(n, 1024); 0 is ignored.
    void SetLineLengthMax(uint32_t n);
    uint32_t GetLineLengthMax() const { return m_lineLengthMax; }
    void SetBreakAnywhere(bool on) { m_breakAnywhere = on; }
    bool GetBreakAnywhere() const { return m_breakAnywhere; }
    void SetTabWidth(uint32_t width) { m_tabWidth = width == 0 ? 1 : width; }
    uint32_t GetTabWidth() const { return m_tabWidth; }
    void SetTabStops(bool on) { m_tabStops = on; }
    bool GetTabStops() const { return m_tabStops; }
    // The line rules and the code page of another index.
    void CopySettings(const LinesInfo& other);
    // Whether the other index cuts the same text into the same lines: the
    // same format, header, code page and line rules.
    bool HasSameLayout(const LinesInfo& other) const;

    // Chooses the code page: its format and, when the text begins with that
    // format's mark, the header; when either changes (or a header is found)
    // the index is reset and built again.
    bool SetCodePage(uint32_t codePage);
    uint32_t GetCodePage() const { return m_nCodePage; }
    uint32_t GetFormat() const { return m_nFileFormat; }
    uint32_t GetHeaderSize() const { return m_nHeaderSize; }
    TextCodec& GetCodec() { return m_codec; }

    // False for a line at or past the line count.
    bool LineFromNumber(uint64_t line, LineSpan& span) const;
    // The line holding the character offset (the end of the text belongs
    // to the last line), among the lines from lowestLine on. An empty index
    // answers line 0 and zeros, true only for offset 0.
    bool LineFromOffset(uint64_t charOffset, uint64_t lowestLine, uint64_t& line,
                        LineSpan& span) const;
    // The same by a byte offset after the header.
    bool LineFromByteOffset(uint64_t byteOffset, uint64_t& line, LineSpan& span) const;

    // After an edit of the sequence at character `position` that replaced
    // oldCount characters by newCount: rescans from the line before the
    // edit until the new lines meet the old ones again, replaces the lines
    // in between and moves every later line. The rescan reads the edited
    // sequence, so newText is not needed for the result. False when the
    // edit lies outside the index.
    bool UpdateAfterEdit(uint64_t position, uint64_t oldCount, uint64_t newCount,
                         const WChar* newText, uint32_t format);

    uint64_t GetLineCount() const { return m_nLineCount; }
    // The lines that in turn set a new longest length, oldest first.
    const std::deque<uint64_t>& GetLongestLinesBytes() const { return m_longestLinesBytes; }
    const std::deque<uint64_t>& GetLongestLinesChars() const { return m_longestLinesChars; }
    uint64_t GetLongestBytes() const { return m_nLongestBytes; }
    uint64_t GetLongestChars() const { return m_nLongestChars; }
    // The sequence's length in bytes, header included.
    uint64_t GetTextLength() const;
    // Where the indexed part ends (the text's end once complete).
    uint64_t GetIndexedChars() const;
    uint64_t GetIndexedBytes() const;
    // Whether the last build reached the text's end.
    bool IsComplete() const { return m_complete; }

    // Where "Mbs: " and the counter go while a window is told of progress.
    void SetProgressMonitor(IOperationProgress* monitor) { m_pProgressMonitor = monitor; }
    // Lets a test run a build out of room: the arrays hold at most this
    // many entries.
    void SetMaxLineEntries(uint64_t entries) { m_lineBuf.SetMaxEntries(entries); }
    uint64_t GetIndexMemoryBytes() const { return m_lineBuf.MemoryBytes(); }

private:
    friend class LineScan;

    bool ScanFormat0(StopFlag* stopEvent, ITextDocumentWindow* window);
    bool ScanGeneral(StopFlag* stopEvent, ITextDocumentWindow* window);
    void FindLongestLines();
    // The bytes after the header.
    uint64_t TextBytes() const;

    EditSequence* m_pSeq;
    uint32_t m_nFileFormat = NCP_ASCII;
    uint32_t m_nHeaderSize = 0;
    uint32_t m_nCodePage;
    TextCodec m_codec;
    // Line starts in bytes and in characters, one column in format 0; entry
    // [line count] is the indexed length.
    LineStarts m_lineBuf;
    bool m_allocated = false;
    uint64_t m_nLineCount = 0;
    uint32_t m_lineLengthMax = kMaxLineLength;
    bool m_breakAnywhere = false;
    uint32_t m_tabWidth = 4;
    bool m_tabStops = true;
    uint64_t m_limit = kNoLimit;
    bool m_complete = false;
    // The text's length in bytes when the index last matched it.
    uint64_t m_textBytes = 0;
    uint64_t m_nLongestBytes = 0;
    uint64_t m_nLongestChars = 0;
    std::deque<uint64_t> m_longestLinesBytes;
    std::deque<uint64_t> m_longestLinesChars;
    // The scans' byte cache: 1 MiB, or the text when shorter (at least 16).
    std::vector<uint8_t> m_charCash;
    std::vector<uint8_t> m_classCache;
    // The caches of edit updates, kept from one edit to the next.
    std::vector<uint8_t> m_updateCache, m_updateClasses;
    IOperationProgress* m_pProgressMonitor = nullptr;
};
