// Data streams: the bytes of one resource.
//
// Filters read a stream block by block (ReadBlock into the stream's locked
// buffer); document parsers read it like a C file (Read, GetChar, StepBack,
// Seek, Tell). The base class serves the C-style reads from the blocks, so a
// derived stream only has to open its source, tell whether more bytes may
// come and fill the buffer with the next block.
//
// A stream carries the item's names, size and find data, filled by the
// enumerator that owns it, and an optional copy hook that copies whatever is
// read. The enumerator reuses its stream for each item; the filter opens and
// closes it once per item.
#pragma once

#include "base/LockedBuffer.h"
#include "base/Types.h"

#include <memory>

class CopyHookI;

// The unknown size: all ones in the low word, 0 in the high word.
constexpr uint64_t kUnknownStreamSize = 0xFFFFFFFFull;
// What the engine asks ReadBlock for.
constexpr uint64_t kBlockRequest = 0x400000;

class DataStreamI
{
public:
    DataStreamI();
    virtual ~DataStreamI();
    DataStreamI(const DataStreamI&) = delete;
    DataStreamI& operator=(const DataStreamI&) = delete;

    virtual int64_t Tell();
    // Reads up to count elements; a null buffer skips. Returns whole elements.
    virtual size_t Read(void* buffer, size_t elementSize, size_t count);
    // The next byte 0-255, or -1.
    virtual int GetChar();
    virtual int ReadChar();
    virtual size_t Write(const void* buffer, size_t elementSize, size_t count);
    // Gives back the byte just read; returns value, or -1 when it cannot.
    virtual int StepBack(int value);
    virtual bool IsEOF();
    // origin 0 start, 1 current, 2 end; 0 on success, -1 on failure.
    virtual int Seek(int64_t offset, int origin);
    virtual int Rewind();

    virtual bool Open() = 0;
    virtual void ResetBuffer();
    virtual bool Close(bool completed) = 0;
    virtual bool HasMore() = 0;
    // Whether HasMore answers from what the stream already knows, without
    // waiting for its source (an archive's item, read on a thread of its
    // own, makes the reader wait for the next block): only then is it asked
    // right after a block, to tell the processor that block is the last.
    virtual bool KnowsItsEnd() const { return false; }
    // Fills the buffer from its start; returns the byte count (may be less
    // than asked for).
    virtual uint32_t ReadBlock(uint64_t& requested, int flag) = 0;
    virtual void SetBuffer(LockedBuffer* buffer);
    virtual LockedBuffer* GetBuffer();
    virtual BYTE* GetBufferData();
    virtual uint32_t GetBufferCapacity();
    virtual DataStreamI* Reset();
    // While open: whether the stream stopped giving data before its end (a
    // read error given up, a source that turned out shorter than its size),
    // so that HasMore's false does not mean "all read".
    virtual bool EndedEarly() { return false; }
    // For a walk whose processor does not look at the bytes: hands the next
    // block straight from the source to the copy hook, without reading it
    // into the buffer. The bytes passed, or -1 when the stream or the hook
    // cannot: ReadBlock then gives that block (and the rest) as usual.
    virtual int64_t PassBlockToCopy() { return -1; }
    // A closed stream of the same item (names, size, find data) that can be
    // opened and read on another thread while the enumerator moves on; null
    // when the item can only be read through its enumerator. spent, when
    // given, is such a stream whose read is over: one of the same kind is
    // filled again rather than a new one made, since a walk clones a stream
    // for every file it reads and the memory of the last one's names does
    // for the next.
    virtual std::unique_ptr<DataStreamI>
    CloneDetached([[maybe_unused]] std::unique_ptr<DataStreamI> spent = nullptr)
    {
        return nullptr;
    }
    // A detached stream that has been read, kept to be filled again by
    // CloneDetached: lets go at once of what only its item needed (an open
    // folder counts against the folders a walk may hold).
    virtual void Spend() {}
    // While open: the descriptor of the local file the stream reads, so
    // that a helper process can read the same file itself; -1 when the
    // bytes come from anything else (an archive, a share, a server).
    virtual int GetLocalFile() { return -1; }

    // The item's find data: its own when it has one, else looked up by the
    // full name. 0 on success, -1 on failure.
    int FetchFindData(WIN32_FIND_DATAW& data);

    uint64_t GetSize() const { return m_nSize; }
    void SetSize(uint64_t size) { m_nSize = size; }
    const WString& GetName() const { return m_strName; }
    void SetName(const WString& name) { m_strName = name; }
    const WString& GetFullName() const { return m_strFullName; }
    void SetFullName(const WString& name) { m_strFullName = name; }
    bool HasFindData() const { return m_bHasFindData; }
    const WIN32_FIND_DATAW& GetFindDataRecord() const { return m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data);
    void ClearFindData() { m_bHasFindData = false; }
    void SetCopyData(CopyHookI* copyData) { m_pCopyData = copyData; }

    // The position a Seek aims at: origin 0 start, 1 current, 2 end. False
    // for an unknown origin, or the end of a size that is not known.
    static bool SeekTarget(int64_t offset, int origin, int64_t current, uint64_t size,
                           uint64_t unknownSize, int64_t& target);
    // Hands out the byte StepBack gave back, when there is one, as the first
    // byte of a Read (nothing is copied for a null buffer): the bytes given.
    size_t TakePushedBack(BYTE* out);

protected:
    // Back to what a new stream has read: nothing, into its own buffer, with
    // no copy hook (a spent stream about to be filled again).
    void ForgetReading();
    // A block just read into the buffer: it becomes the block the C-style
    // reads serve, and the copy hook gets it first. Returns its size.
    uint32_t DeliverBlock(uint32_t size);

    uint32_t m_nBuffOut = 0;
    uint32_t m_nBuffRead = 0;
    LockedBuffer* m_pBuff;
    LockedBuffer m_buff;
    uint64_t m_nSize = kUnknownStreamSize;
    WString m_strName;
    WString m_strFullName;
    bool m_bHasNext = false;
    uint64_t m_nReadOffset = 0;
    bool m_bHasFindData = false;
    WIN32_FIND_DATAW m_findData;
    CopyHookI* m_pCopyData = nullptr;
    // Bytes consumed through Read and GetChar since the last ResetBuffer.
    // 64-bit so that resources past 2 GiB read correctly.
    int64_t m_nPosition = 0;
    // StepBack across a block boundary: the last byte of the block before the
    // current one (-1 none), and that byte once given back (-1 none).
    int m_nPrevBlockLast = -1;
    int m_nPushedBack = -1;
};
