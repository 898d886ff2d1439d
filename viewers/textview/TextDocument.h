// TextDocument is what the text control holds: the edit sequence with the
// document's bytes, the line index with its encoding (the hex editor uses a
// document without one, as a byte store with undo), the highlight terms,
// and the worker that indexes a large file while its beginning is shown.
//
// It converts between three kinds of positions: bytes (after the
// byte-order mark), characters (UTF-16 units of the decoded text) and line
// numbers. A file above 2 MiB opens with its first 64 KiB indexed; a worker
// at the lowest priority indexes the whole file over a second reader of it
// and tells the window (ITextDocumentWindow), which hands the result over on
// its own thread with SwapLineIndex. The worker waits a moment before it
// reads: a window being laid out indexes anew at each width it takes, and
// a worker stopped while it waits ends at once.
//
//   TextDocument doc(true);
//   doc.OpenDocumentFile(window, u"/var/log/big.log", true);
//   LineSpan line;
//   doc.LineFromNumber(0, line);
//   ... on the window's thread, when told the index is finished:
//   doc.SwapLineIndex();
//
// Everything but the worker runs on the window's thread.
#pragma once

#include "base/OperationProgress.h"
#include "platform/WinTypes.h"
#include "viewers/textview/EditSequence.h"
#include "viewers/textview/LinesInfo.h"
#include "viewers/textview/TextDocumentWindow.h"
#include "viewers/textview/TextEncodings.h"
#include "viewers/textview/TextReaders.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TextDocument
{
public:
    static constexpr uint64_t kNoLine = ~uint64_t(0);
    // Files above this size (or of 4 GiB and more) are indexed in the
    // background after their first kFirstIndexed bytes: more than a screen
    // of lines, and little enough to index again at every width the window
    // takes while it opens.
    static constexpr uint64_t kBackgroundSize = 0x200000;
    static constexpr uint64_t kFirstIndexed = 0x10000;
    // How long a new worker waits before it reads.
    static constexpr std::chrono::milliseconds kWorkerStartDelay{250};
    // The bytes the file-format guess reads of a file without a mark.
    static constexpr uint64_t kFormatSniffSize = 0x10000;

    explicit TextDocument(bool withIndex);
    ~TextDocument();
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // Opens the file for the window (which hears of the background index).
    bool OpenDocumentFile(ITextDocumentWindow* window, const WString& path, bool readOnly);
    // A document over a copy of the bytes, indexed at once.
    bool OpenDocumentBuffer(ITextDocumentWindow* window, const void* bytes, uint64_t count,
                            bool readOnly);
    // Stops a worker; the sequence and the index are cleared.
    bool CloseDocument();
    // Closed, then an empty usable document in format 0.
    bool ResetEmpty();
    // Unbinds the window, stops a running worker and waits for it; answers
    // whether a worker had been started since the last stop.
    bool StopLineIndexWorker();
    // The window's answer to PostLineIndexFinished: the worker's full index
    // (and, for a document unedited since it was opened, its sequence)
    // becomes the document's. When the document was edited or its line
    // settings changed while the worker ran, the result is dropped and the
    // text as it is now is indexed again. True when an index was taken.
    bool SwapLineIndex();
    bool IsLineIndexPartial() const;
    // Indexes the text again after its line rules changed (a new wrap
    // width): a large text as at open, its first MiB at once and the rest
    // on the worker, so that the window never waits for the whole text.
    bool Reindex();
    // Whether a worker was started and has not yet come to its end.
    bool IsLineIndexWorkerRunning() const
    {
        return m_lineInfo.hThread.joinable() && !m_lineInfo.ended.load(std::memory_order_acquire);
    }
    // Whether the running worker was asked to stop (and has not yet seen it).
    bool IsLineIndexWorkerStopping() const
    {
        return m_lineInfo.hEventTerminateWork && m_lineInfo.hEventTerminateWork->IsStopRequested();
    }

    // The byte-order mark at the start: its size and format; a file without
    // one whose first 64 KiB are UTF-8 with a multi-byte character is
    // format 1 with header 0, anything else format 0.
    void DetectFormat(uint32_t& headerSize, uint32_t& format);

    // Bytes of the sequence, header included.
    uint64_t size() const { return m_pSeq ? m_pSeq->GetLength() : 0; }
    uint32_t GetFormat() const { return m_pLinesInfo ? m_pLinesInfo->GetFormat() : NCP_ASCII; }
    uint64_t LineCount() const { return m_pLinesInfo ? m_pLinesInfo->GetLineCount() : 0; }
    WString GetFileName() const { return m_pSeq->GetFileName(); }
    WIN32_FIND_DATAW GetFileFindData() const { return m_pSeq->GetFileFindData(); }

    // Decodes text from byte position p, at most byteLimit bytes, into at
    // most `capacity` units (which receives the units written); answers the
    // bytes consumed. Steps of at most 256 bytes; a character one step cuts
    // is read whole by the next.
    uint64_t ReadText(uint64_t bytePosition, uint64_t byteLimit, WChar* buffer, size_t& capacity);
    uint64_t ReadBytes(uint64_t bytePosition, void* buffer, uint64_t count);
    // Up to kTextReaderChunk bytes.
    uint64_t ReadBlock(uint64_t bytePosition, void* buffer);
    TextReader MakeReader(uint64_t charPosition);
    // An empty reader for a line that is not there.
    TextReader MakeLineReader(uint64_t line);

    bool LineFromNumber(uint64_t line, LineSpan& span) const;
    bool LineFromOffset(uint64_t charOffset, uint64_t& line, LineSpan& span) const;
    uint64_t LineOfOffset(uint64_t charOffset) const; // kNoLine when none holds it
    uint64_t OffsetOfLine(uint64_t line) const;       // 0 when there is none

    // A byte position (after the header) as a character position. Format 0
    // is the same, UTF-16 half; UTF-8 decodes from the start of its line.
    // UTF-32 reports an assertion and answers 0.
    uint64_t BytesToChars(uint64_t bytes);
    // The characters of the whole text (0 for UTF-32, which is not decoded).
    uint64_t CharCount();
    // A character position as a byte position; 0 when no line holds it.
    uint64_t CharsToBytes(uint64_t chars);
    // The bytes that charCount characters from bytePosition take. A
    // character above U+FFFF counts two; one of which is asked for counts
    // whole.
    uint64_t CountBytes(uint64_t bytePosition, uint64_t charCount);

    // The first character start at or after the byte position: a position
    // inside a UTF-8 sequence or a UTF-16 surrogate pair moves past it.
    uint64_t CharStartAtOrAfter(uint64_t bytePosition);

    // Edits. Text is encoded in steps of at most 256 bytes. Each answers the
    // bytes inserted (EraseAt: the count, 0 on failure). Callers tell the
    // line index afterwards with UpdateLineIndex.
    uint64_t InsertText(uint64_t bytePosition, const WChar* text, uint64_t count);
    uint64_t ReplaceTextAtByte(uint64_t bytePosition, const WChar* text, uint64_t count,
                               uint64_t eraseChars);
    uint64_t ReplaceAt(uint64_t charPosition, const WChar* text, uint64_t count,
                       uint64_t eraseChars);
    uint64_t EraseAt(uint64_t charPosition, uint64_t count);
    // Replaces the bytes of count characters at the position by one byte.
    bool ReplaceWithByte(uint64_t charPosition, const uint8_t* byte, uint64_t count);
    // The range the undo (redo) changed, in characters.
    bool Undo(uint64_t& start, uint64_t& end);
    bool Redo(uint64_t& start, uint64_t& end);
    bool IsModified() const { return m_pSeq->IsModified(); }
    void UpdateLineIndex(uint64_t charPosition, uint64_t oldCount, uint64_t newCount,
                         const WChar* text);
    // Where the text begins in the sequence (after the byte-order mark):
    // what a SequenceRewrite of the text adds to byte positions.
    uint64_t TextStart() const { return HeaderSize(); }
    // After a SequenceRewrite that replaced oldCount characters at the
    // position by newCount: counts the edit and tells the line index.
    void RewriteDone(uint64_t charPosition, uint64_t oldCount, uint64_t newCount);
    // Every edit (undo and redo included) counts one.
    uint64_t GetEditCount() const { return m_editCount; }

    // The index's maximum line length: min(columns, 1024) when columns > 0.
    void SetLineLengthMax(uint32_t columns);
    // The document's code page; the line index follows it (and is built
    // again when that changes its lines).
    bool SetCodePage(uint32_t codePage);
    uint32_t GetCodePage() const;

    // Terms drawn in the highlight colour, stored upper-cased.
    void SetHighlightTerms(const std::vector<WString>& terms);
    // Empty terms are not added.
    bool AddHighlightTerm(const WString& term);
    const std::vector<WString>& GetHighlightTerms() const { return m_highlightTerms; }
    // Colours as 0x00BBGGRR.
    uint32_t GetHighlightColor() const { return m_highlightColor; }
    uint32_t GetHighlightColor2() const { return m_highlightColor2; }
    void SetHighlightColors(uint32_t color, uint32_t color2)
    {
        m_highlightColor = color;
        m_highlightColor2 = color2;
    }
    bool GetWordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool on) { m_bWordWrap = on; }

    // Where the worker's "Mbs: " progress text goes (called on the worker).
    void SetProgressMonitor(IOperationProgress* monitor);

    EditSequence& GetSequence() { return *m_pSeq; }
    LinesInfo* GetLinesInfo() { return m_pLinesInfo.get(); }
    // The conversions in force (the index's, else the document's page).
    TextCodec& GetCodec();

private:
    // Forwards the worker's calls to the window while one is bound.
    class WorkerWindow : public ITextDocumentWindow
    {
    public:
        void PostLineIndexFinished() override;
        void PostLineIndexProgress(uint32_t counter) override;
        std::atomic<ITextDocumentWindow*> target{nullptr};
    };

    // The worker's block: its stop flag, thread, and the sequence and index
    // it owns until the window takes them.
    struct LineIndexWorker
    {
        std::unique_ptr<StopFlag> hEventTerminateWork;
        WorkerWindow window;
        std::thread hThread;
        std::unique_ptr<EditSequence> pSeq;
        std::unique_ptr<LinesInfo> pLiResult;
        std::atomic<bool> finished{false}; // built: the window was told
        std::atomic<bool> ended{false};    // the thread is about to return
        uint64_t editCount = 0;            // the document's edit count the worker's text is of
        bool fromSnapshot = false;         // pSeq copies the edited document
        // The start delay ends early when a stop is asked for.
        std::mutex startLock;
        std::condition_variable startWake;
    };

    bool StopWorker();
    // Starts a worker that indexes seq; false when no thread could be made.
    bool StartWorker(std::unique_ptr<EditSequence> seq, bool fromSnapshot);
    static void LineIndexWorkerMain(LineIndexWorker* worker);
    uint64_t HeaderSize() const { return m_pLinesInfo ? m_pLinesInfo->GetHeaderSize() : 0; }
    uint64_t TextBytes() const;
    // Characters from byte `from` to byte `to` of the text, decoding.
    uint64_t CountChars(uint64_t from, uint64_t to);

    ITextDocumentWindow* m_hWnd = nullptr;
    std::vector<WString> m_highlightTerms;
    uint32_t m_highlightColor = 255;
    uint32_t m_highlightColor2 = 0xFFFFFF;
    LineIndexWorker m_lineInfo;
    uint32_t m_nCodePage;
    std::unique_ptr<EditSequence> m_pSeq;
    std::unique_ptr<LinesInfo> m_pLinesInfo;
    bool m_bWordWrap = false;
    TextCodec m_codec; // without an index
    uint64_t m_editCount = 0;
    IOperationProgress* m_pProgressMonitor = nullptr;
};
