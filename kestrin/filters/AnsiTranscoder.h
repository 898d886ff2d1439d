// AnsiTranscoder: turns the UTF-8 text of a resource into the process's ANSI
// code page, block by block and in place, for the filters that hand raw
// bytes to the symbol mappers (which know only 8-bit pages). Linux text
// files are mostly UTF-8; without this, a Cyrillic or accented word would
// reach the mappers as two or three unrelated bytes and never be found.
//
// Per resource: while the text is plain ASCII nothing changes; a block with
// other bytes that is valid UTF-8 (a sequence cut at the block's end is
// held back for the next block) is transcoded, and so is every later valid
// block; the first invalid byte sequence shows the text is not UTF-8, and
// from there on the bytes pass unchanged. A byte-order mark at the start is
// dropped; characters the code page lacks become '?', which every mapper
// treats as a separator.
#pragma once

#include "base/Types.h"

#include <vector>

class AnsiTranscoder
{
public:
    // Starts a resource.
    void Begin();
    // Converts a block in place; returns the new length (never more than
    // length).
    uint32_t Convert(BYTE* bytes, uint32_t length);
    // What is still held back at the end of the resource (as raw bytes).
    uint32_t Tail(BYTE*& data);
    // Whether the resource's text is being transcoded.
    bool IsTranscoding() const { return m_mode == Mode::Utf8; }

private:
    enum class Mode
    {
        Undecided,
        Utf8,
        Raw
    };

    uint32_t PassRaw(BYTE* bytes, uint32_t length);
    void Emit(uint32_t codePoint, BYTE* out, uint32_t& j);

    Mode m_mode = Mode::Undecided;
    bool m_bAtStart = true;
    // The start of a sequence cut by the end of the previous block.
    BYTE m_pending[4] = {};
    uint32_t m_nPending = 0;
    // Raw output still to be written ahead of the next block's bytes.
    std::vector<BYTE> m_carry;
};

// The charset name of the ANSI code page ("windows-1252" and the like).
WString GetAnsiCharsetName();
