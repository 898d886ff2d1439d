// The console's text arena: a shared block where the texts that cross
// between the program and the console live, standing for memory allocated
// inside the console process. An address there is the text's offset in the
// arena, a 32-bit number that is never 0.
//
// Either side allocates and frees under the arena's own mutex, which is
// always the last lock taken. The arena is shared with another process, so
// nothing in it is trusted: every offset, length, block header and
// terminator is checked before use, and anything that does not check out is
// refused (an allocation that fails, a read that finds nothing).
//
//   TextArena arena(arenaBlock);
//   const DWORD text = arena.WriteText(u"/usr/share/");   // 0: full
//   WString back;
//   arena.ReadText(text, back);
//   arena.Free(text);
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class SharedBlock;

// 128 MiB: a 50 MB paste fits as UTF-16. Pages are reserved when a text is
// written and handed back when it is freed, so the size costs nothing idle.
constexpr uint32_t kTextArenaBytes = 128u << 20;

class TextArena
{
public:
    explicit TextArena(SharedBlock& block) : m_block(block) {}

    // The creator's step: an empty arena.
    bool Format();

    // Room for `chars` characters and a terminator; the offset, or 0 when
    // there is no room (or the arena is damaged).
    DWORD Allocate(size_t chars);
    // Allocate, then the text and its terminator.
    DWORD WriteText(WStringView text);
    // The text at `offset`: exactly `length` characters (none of them a
    // terminator) followed by a terminator, inside one allocated text.
    bool ReadText(DWORD offset, DWORD length, WString& text);
    // The text at `offset` up to its terminator, which must lie inside the
    // allocated text.
    bool ReadText(DWORD offset, WString& text);
    // False for anything but an allocated text's offset (so a second free
    // of the same text is refused).
    bool Free(DWORD offset);

    // How many texts are allocated now.
    size_t CountTexts();

private:
    SharedBlock& m_block;
};
