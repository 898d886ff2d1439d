/*
 * Lets the PDF library read a document through a data stream shared by several of the library's
 * streams. Each object remembers its own position and moves the shared stream only when a read
 * finds it elsewhere. Copies and substreams borrow the same pointer and do not own it.
 */
#include "sources/filters/host/FilterPdfStream.h"

#include "kestrin/streams/DataStreamI.h"

#include <limits>

FileStreamDSI::FileStreamDSI(DataStreamI* stream, Goffset start, bool limited, Goffset length,
                             Object&& dict)
    : BaseSeekInputStream(start, limited, length, std::move(dict)), m_pStream(stream), m_nPos(start)
{
}

FileStreamDSI::~FileStreamDSI()
{
    // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
    // setCurrentPos.
    close();
}

BaseStream* FileStreamDSI::copy()
{
    // The copy begins at start, not at the current position.
    return new FileStreamDSI(m_pStream, start, limited, length, dict.copy());
}

Stream* FileStreamDSI::makeSubStream(Goffset startA, bool limitedA, Goffset lengthA, Object&& dictA)
{
    return new FileStreamDSI(m_pStream, startA, limitedA, lengthA, std::move(dictA));
}

Goffset FileStreamDSI::SizeOf(DataStreamI* stream)
{
    const uint64_t size = stream->GetSize();
    if (size != kUnknownStreamSize)
        return Goffset(std::min<uint64_t>(size, uint64_t(std::numeric_limits<Goffset>::max())));
    // A stream that does not know its size is read through once.
    const int64_t here = stream->Tell();
    Goffset counted = 0;
    while (const size_t n = stream->Read(nullptr, 1, 1 << 20))
        counted += Goffset(n);
    stream->Seek(here, 0);
    return counted;
}

Goffset FileStreamDSI::currentPos() const
{
    return m_nPos;
}

void FileStreamDSI::setCurrentPos(Goffset offset)
{
    m_nPos = offset < 0 ? 0 : offset;
}

Goffset FileStreamDSI::read(char* buffer, Goffset size)
{
    if (size <= 0)
        return 0;
    // A failed seek reads as the end of the data.
    if (m_pStream->Tell() != m_nPos && m_pStream->Seek(m_nPos, 0) != 0)
        return 0;
    const size_t got = m_pStream->Read(buffer, 1, size_t(size));
    // Advances by what was got, so a short read leaves the position right.
    m_nPos += Goffset(got);
    return Goffset(got);
}
