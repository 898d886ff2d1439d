// The bytes of one document as a chain of spans over buffers: the file stays
// on disk untouched, inserted bytes are appended to memory buffers, and an
// edit only relinks spans. Every edit records an undo event; typing and
// repeated Delete or Backspace grow one span and one event instead of adding
// new ones. The sequence knows only bytes: characters and encodings belong to
// the document over it.
//
//   EditSequence seq;
//   seq.OpenFile(u"/home/me/notes.txt", false);
//   seq.Insert(0, "Hello", 5);
//   seq.Undo();
//   seq.Save(u"/home/me/notes.txt");
//
// Buffer 1 is the content (the file, or a copy of bytes given); the others
// receive inserted bytes. One thread at a time uses a sequence.
#pragma once

#include "viewers/textview/BufferControl.h"
#include "viewers/textview/EditHistory.h"
#include "viewers/textview/SpanChain.h"

#include <cstdint>
#include <memory>
#include <vector>

class ByteOutStream;

class EditSequence
{
public:
    EditSequence() = default;
    ~EditSequence();
    EditSequence(const EditSequence&) = delete;
    EditSequence& operator=(const EditSequence&) = delete;

    // Empty document with a 64 KiB buffer for inserted bytes.
    bool Init();
    // Frees every span, event and buffer; the sequence is then empty.
    bool Clear();
    // A document over the file. False when the path names no file that can
    // be read (a folder, FIFO or device other than a block device included).
    // Read-only documents read straight from the file, bypassing the chain.
    bool OpenFile(const WString& path, bool readOnly);
    // A document over a copy of the bytes.
    bool OpenBytes(const void* bytes, uint64_t count, bool readOnly);
    // A document with the source's bytes that shares nothing with it, so
    // that another thread may read it while the source is edited: the
    // source's file is opened anew, its memory buffers and spans copied; no
    // undo history.
    bool OpenSnapshot(EditSequence& source);

    // Copies up to count bytes from position; answers how many. Bytes a
    // buffer cannot provide (a file that went away) read as zeros.
    uint64_t Read(uint64_t position, void* destination, uint64_t count);

    bool Insert(uint64_t position, const void* bytes, uint64_t count);
    bool Erase(uint64_t position, uint64_t count);
    // Erases (as much as there is of) eraseCount bytes at position and
    // inserts the bytes there, as one edit group. Overwriting character
    // after character merges into one erase and one insert event.
    bool Replace(uint64_t position, uint64_t eraseCount, const void* bytes, uint64_t insertCount);
    // The next insert or erase starts a new undo event.
    void BreakMerge();
    // Edits between these are undone and redone together. Groups do not
    // nest: a replace inside a group joins it and ends it.
    void BeginGroup();
    void EndGroup();

    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_history.GetUndoSize() > 0; }
    bool CanRedo() const { return m_history.GetRedoSize() > 0; }
    bool IsModified() const { return m_history.IsModified(); }
    // Where the last undo or redo changed the document, and how many bytes
    // the caller should select there (0: none).
    uint64_t GetLastChangePosition() const { return m_lastChangePosition; }
    uint64_t GetLastChangeLength() const { return m_lastChangeLength; }

    // Writes the document to path. The file there is replaced through a
    // temporary file in its folder and is never left half written; a
    // symlink keeps pointing at the saved file. Saving an unchanged document
    // onto the file it still reads writes nothing.
    bool Save(const WString& path);
    // Writes the document's bytes to the stream.
    bool WriteTo(ByteOutStream* archive);

    // A file the document reads was cut short or replaced since it was
    // opened: what it read from there is gone, and the document can no
    // longer be saved whole.
    bool HasSourceChanged() const;

    // Those of the content buffer when it is a file; else empty and zeros.
    WString GetFileName() const;
    WIN32_FIND_DATAW GetFileFindData() const;

    // The span holding position and its start (see SpanChain::Find).
    Span* FindSpan(uint64_t position, uint64_t& start) { return m_chain.Find(position, start); }
    // The one span that holds the whole document while it is still as it
    // was opened (the read-only main span, or the only span of a document
    // without undo events): readers of the whole text may take its bytes
    // straight from its buffer. Null otherwise.
    const Span* GetUnchangedSpan();
    BufferControl* GetBuffer(uint32_t id)
    {
        return id < m_buffers.size() ? m_buffers[id].get() : nullptr;
    }

    // Whether a read-only document still reads straight from its file (its
    // main span unedited); EndReadOnlyMain makes every read go through the
    // chain, as an editable document's do.
    bool HasReadOnlyMain() const { return m_main != nullptr; }
    void EndReadOnlyMain() { m_main = nullptr; }

    uint64_t GetLength() const { return m_length; }
    size_t GetUndoCount() const { return m_history.GetUndoSize(); }
    size_t GetRedoCount() const { return m_history.GetRedoSize(); }
    size_t GetSpanCount() const { return m_chain.Count(); }
    size_t GetBufferCount() const { return m_buffers.size(); }

private:
    // Builds its one edit from the chain, the buffers and the history.
    friend class SequenceRewrite;

    // Buffer 1, the document's content, and the one span over it.
    void AddContent(std::unique_ptr<BufferControl> buffer, uint64_t length, bool readOnly);
    bool InsertBytes(uint64_t position, const void* bytes, uint64_t count, uint32_t kind);
    bool EraseBytes(uint64_t position, uint64_t count, uint32_t kind);
    // Takes [position, position + count) out of the chain from `first` (the
    // span holding position, starting at firstStart); cut parts become the
    // remainders.
    SpanRun CutOut(Span* first, uint64_t firstStart, uint64_t position, uint64_t count);
    // Makes sure the modify buffer takes count more bytes, adding a new one
    // when it does not.
    bool MakeRoom(uint64_t count);
    bool SwapTop(EditHistory::Stack& source, EditHistory::Stack& destination, bool undo);
    void ResetLastEdit();
    void DropRemainders();
    // Copies count bytes of one buffer, in pieces its window can hold.
    void CopyFromBuffer(uint32_t buffer, uint64_t offset, uint8_t* destination, uint64_t count);
    // Hands every byte of the document, in order, to the sink, taking each
    // span through SpanAt chunk by chunk with the files held open; closes
    // every buffer afterwards. With an output file, the bytes a buffer can
    // copy into it directly go that way.
    template <class Sink> bool WriteSpans(Sink&& sink, int out);
    // Whether a buffer that still reads from its file reads the target.
    bool AnyBufferReads(const WString& target) const;

    uint64_t m_length = 0;
    SpanChain m_chain;
    Span* m_main = nullptr;
    Span* m_leftRemainder = nullptr;
    Span* m_rightRemainder = nullptr;
    EditHistory m_history;
    uint64_t m_lastChangePosition = 0;
    uint64_t m_lastChangeLength = 0;
    std::vector<std::unique_ptr<BufferControl>> m_buffers;
    uint32_t m_modifyBuffer = 0;
    uint64_t m_lastEditPosition = 0;
    uint32_t m_lastEditKind = EDIT_NONE;
};
