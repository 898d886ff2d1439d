// What the document readers read through.
//
// An extraction reads either the resource's data stream or one stream
// (entry) of a compound file, through the same four functions: read,
// end-of-file test, seek and tell (DocInputI). StreamInput serves them from
// the resource's data stream through a read-ahead window, so that readers
// that go byte by byte (RTF, 8-bit Word text) cost a copy per byte rather
// than a read of the source; it seeks the stream only when a read does not
// continue where the last one ended. OleEntry serves them from an entry.
//
// ReadFunctions is the selection: UseStreamReader binds the four functions
// to the stream, UseEntryReader to an entry; the readers call them without
// knowing which is bound. One ReadFunctions, StreamInput and everything
// read through them belong to one extraction.
#pragma once

#include "base/Types.h"

#include <cstddef>
#include <memory>

class DataStreamI;

class DocInputI
{
public:
    virtual ~DocInputI() = default;

    // Reads up to count elements of size bytes; returns whole elements.
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual bool IsEOF() = 0;
    // origin 0 start, 1 current, 2 end; 0 on success, -1 on failure.
    virtual int Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    // Moves forward by count bytes; false when the input ends first (the
    // position is then of no use).
    virtual bool Skip(uint64_t count) = 0;
};

class StreamInput : public DocInputI
{
public:
    static constexpr uint32_t kWindow = 0x10000;

    // The stream is borrowed and must be open; reading starts where it is.
    explicit StreamInput(DataStreamI* stream);

    size_t Read(void* buffer, size_t size, size_t count) override;
    bool IsEOF() override;
    int Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return m_nPos; }
    bool Skip(uint64_t count) override;

    // The next byte 0-255, or -1 at the end.
    int GetChar()
    {
        if (m_nPos >= m_nWindowStart && m_nPos < m_nWindowStart + m_nWindowSize)
            return m_window[size_t(m_nPos++ - m_nWindowStart)];
        return GetCharSlow();
    }
    // Gives back the byte just read; returns value, or -1 when it cannot.
    int StepBack(int value);

    DataStreamI* GetStream() const { return m_pStream; }

private:
    int GetCharSlow();
    // Loads the window at the position; false when nothing is left there.
    bool Fill();
    // Moves the stream itself to the position when it is not there.
    bool PlaceStream(int64_t position);

    DataStreamI* m_pStream;
    std::unique_ptr<BYTE[]> m_window; // kWindow bytes, not cleared
    int64_t m_nWindowStart = 0;
    uint32_t m_nWindowSize = 0;
    int64_t m_nPos = 0;
    // Where the stream's own position is.
    int64_t m_nStreamPos = 0;
};

class ReadFunctions
{
public:
    explicit ReadFunctions(StreamInput& stream) : m_stream(stream), m_pCurrent(&stream) {}

    void UseStreamReader() { m_pCurrent = &m_stream; }
    void UseEntryReader(DocInputI& entry) { m_pCurrent = &entry; }
    bool IsStreamSelected() const { return m_pCurrent == &m_stream; }

    size_t Read(void* buffer, size_t size, size_t count)
    {
        return m_pCurrent->Read(buffer, size, count);
    }
    bool IsEOF() { return m_pCurrent->IsEOF(); }
    int Seek(int64_t offset, int origin) { return m_pCurrent->Seek(offset, origin); }
    int64_t Tell() { return m_pCurrent->Tell(); }
    bool Skip(uint64_t count) { return m_pCurrent->Skip(count); }

    StreamInput& GetStreamInput() { return m_stream; }

private:
    StreamInput& m_stream;
    DocInputI* m_pCurrent;
};
