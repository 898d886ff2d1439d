// FileStreamDSI: the PDF library's seekable input stream over one of our
// data streams, so that a document is read from whatever the walk hands
// over (a file, an archive item) without a file name.
//
// The library keeps several of these on the same data stream at once (the
// document, its object streams, content streams), each with its own
// position; every read therefore goes to the position this stream is at,
// whatever another one did to the data stream in between. A position past
// the data's end reads as the end.
//
// Only the PDF filter includes this header: it brings in the library's.
#pragma once

#include <poppler/Object.h>
#include <poppler/Stream.h>

class DataStreamI;

class FileStreamDSI : public BaseSeekInputStream
{
public:
    // The stream must be open; length is its size when not limited.
    FileStreamDSI(DataStreamI* stream, Goffset start, bool limited, Goffset length, Object&& dict);
    ~FileStreamDSI() override;

    BaseStream* copy() override;
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;

    // The size of an open data stream: its own when known, else counted.
    static Goffset SizeOf(DataStreamI* stream);

private:
    Goffset currentPos() const override;
    void setCurrentPos(Goffset offset) override;
    Goffset read(char* buffer, Goffset size) override;

    DataStreamI* m_pStream;
    Goffset m_nPos = 0; // where this stream reads next
};
