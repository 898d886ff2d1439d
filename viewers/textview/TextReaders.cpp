/*
 * Both readers decode a block of the document into the caller's buffer and move their own byte
 * position past it, forward or towards the start, answering 0 once nothing is left.
 */
#include "viewers/textview/TextReaders.h"

#include "viewers/textview/TextDocument.h"

size_t TextReader::Read(WChar* buffer, size_t capacity)
{
    if (!document || remaining == 0 || capacity == 0)
        return 0;
    size_t produced = capacity;
    const uint64_t consumed = document->ReadText(position, remaining, buffer, produced);
    position += consumed;
    remaining -= consumed < remaining ? consumed : remaining;
    return produced;
}

size_t BackwardTextReader::Read(WChar* buffer)
{
    if (!document || position == 0)
        return 0;
    uint64_t start = position >= kTextReaderChunk ? position - kTextReaderChunk : 0;
    // The block never begins inside a character: that one stays whole in
    // the block before.
    if (start > 0)
        start = document->CharStartAtOrAfter(start);
    // Moving the start forward can reach the position itself; the raw start then keeps the block
    // from being empty.
    if (start >= position)
        start = position >= kTextReaderChunk ? position - kTextReaderChunk : 0;
    size_t produced = kTextReaderChunk;
    document->ReadText(start, position - start, buffer, produced);
    position = start;
    return produced;
}
