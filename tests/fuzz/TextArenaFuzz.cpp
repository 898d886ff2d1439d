// libFuzzer target for the console's text arena as the other process may
// have left it: the bytes are the arena's first bytes (its header and
// block headers); then texts are read at offsets the input names, one is
// allocated and freed. Nothing may read or write outside the arena, and
// nothing may hang.
#include "console/protocol/ConsoleBlocks.h"
#include "console/protocol/SharedBlock.h"
#include "console/protocol/TextArena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SharedBlock* block = []
    {
        auto* made = new SharedBlock;
        if (!made->Create(kArenaBlock, 0x7E000000u | DWORD(::getpid())))
            std::abort();
        made->Unlink();
        return made;
    }();
    TextArena arena(*block);
    if (!arena.Format())
        std::abort();
    const size_t n = std::min<size_t>(size, 4096);
    std::memcpy(block->View(), data, n);
    // Offsets to try: the input's own words, and the usual first text.
    for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); i += 4)
    {
        uint32_t offset;
        std::memcpy(&offset, data + i, 4);
        WString text;
        arena.ReadText(offset, text);
        arena.ReadText(offset, offset & 0xFFFF, text);
    }
    WString text;
    arena.ReadText(24, text);
    const DWORD made = arena.WriteText(u"folder");
    if (made != 0)
    {
        if (!arena.ReadText(made, 6, text) || text != u"folder" || !arena.Free(made))
            std::abort();
    }
    arena.CountTexts();
    // What the input wrote is reset for the next one.
    std::memset(block->View(), 0, n);
    return 0;
}
