// Readers that walk a text document forward or backward in blocks, so that
// a search or a copy never holds the whole document. Both are small value
// records over the document's byte positions (after any byte-order mark);
// copying a forward reader gives one that reads on independently.
//
//   TextReader reader = doc.MakeReader(caret);
//   std::vector<WChar> chunk(kTextReaderChunk);
//   while (size_t n = reader.Read(chunk.data(), chunk.size())) { ... }
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

class TextDocument;

// The units callers read at a time, and the bytes a backward block holds.
constexpr size_t kTextReaderChunk = 0x10000;

struct TextReader
{
    TextDocument* document = nullptr; // none: an empty reader
    uint64_t position = 0;            // byte position of the next unit to read
    uint64_t remaining = 0;           // bytes left before the end

    // Decodes text from the position, at most `remaining` bytes, into at
    // most `capacity` UTF-16 units; answers the units written (0 at the end).
    size_t Read(WChar* buffer, size_t capacity);
};

struct BackwardTextReader
{
    TextDocument* document = nullptr;
    uint64_t position = 0; // just after the next block to read

    BackwardTextReader() = default;
    BackwardTextReader(TextDocument* doc, uint64_t bytePosition)
        : document(doc), position(bytePosition)
    {
    }

    // The block of kTextReaderChunk bytes before the position (the rest of
    // the text when less is left), its start moved forward to the start of
    // a character so none is cut; the position moves to the block's start.
    // The units come out in document order into a buffer of
    // kTextReaderChunk units; answers how many (0 at the start).
    size_t Read(WChar* buffer);
};
