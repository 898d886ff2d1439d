// libFuzzer target for the console's shared blocks as the other process
// may leave them. The input is laid, in order, over the records of the
// blocks (the parameters, the screen's information and cursor, the copy,
// paste, mouse, size, scroll and folder requests, the title, the clipboard),
// the first cells of the screen and the head of the text arena. Then each
// side does what it does with what it finds: the program reads the screen
// (and draws its rows' runs), the title and a published folder; the hook
// publishes the screen and carries out a copy, a paste, a resize, a scroll
// and a folder request, over a console of its own (tests/hook/FakeConsole).
// Last, a block's name gets a mapping of a size the input gives: it must
// open only when that is the block's own size. Nothing may read or write
// outside a block, and nothing may hang.
#include "console/ConsoleHandler.h"
#include "console/ConsoleSettings.h"
#include "console/ConsoleViewLogic.h"
#include "console/protocol/ConsoleRecords.h"
#include "hook/HookState.h"
#include "platform/NamedFifo.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"
#include "tests/hook/FakeConsole.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
// The bytes of the input, taken in order; zeros once it is used up.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Lay(void* target, size_t most)
    {
        const size_t n = std::min(most, m_size - m_at);
        std::memcpy(target, m_data + m_at, n);
        m_at += n;
        return n;
    }
    uint32_t Word()
    {
        uint32_t word = 0;
        Lay(&word, sizeof word);
        return word;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Both sides live in this process, the hook opening the blocks of its own
// process id; the blocks the handler keeps to itself (title, clipboard,
// arena) are opened here as well. Once all are open their names go: what is
// open stays usable and nothing is left behind.
struct Sides
{
    ConsoleHandler program{ConsoleFolders{}};
    SharedBlock title;
    SharedBlock clipboard;
    SharedBlock arena;

    Sides()
    {
        if (!program.CreateSharedBlocks(DWORD(::getpid())))
            std::abort();
        // The hook learns the instance and the folder from its console.
        const WString& instance = program.Instance();
        Fake().instance = instance;
        Fake().runtimeFolder = Utf8ToWide(GetPrivateRuntimeFolder());
        if (!title.Open(kTitleBlock, instance) || !clipboard.Open(kClipboardBlock, instance) ||
            !arena.Open(kArenaBlock, instance))
            std::abort();
        GetHookState().OpenSharedBlocks();
        for (const ConsoleBlockLayout& block : kConsoleBlocks)
            SharedBlock::UnlinkNames(ConsoleObjectName(block.prefix, instance));
        for (const ConsoleBlockLayout* block : {&kTitleBlock, &kClipboardBlock, &kArenaBlock})
            SharedBlock::UnlinkNames(ConsoleObjectName(block->prefix, instance));
        NamedFifo::Unlink(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, instance)));
    }
};

Sides& GetSides()
{
    static Sides* sides = new Sides;
    return *sides;
}

void ClearBlocks(ConsoleHandler& program)
{
    for (size_t i = 0; i < kConsoleBlockCount; ++i)
    {
        SharedBlock& block = program.Block(ConsoleBlock(i));
        std::memset(block.View(), 0, block.Size());
    }
    if (!program.Arena().Format())
        std::abort();
}

// A block's name with a mapping of `size` bytes: it opens only at the size
// its table gives.
void OpenHostileSize(const ConsoleBlockLayout& layout, uint32_t size)
{
    const DWORD pid = 0x7D000000u | DWORD(::getpid());
    SharedBlock made;
    if (!made.Create(ConsoleObjectName(layout.prefix, pid), 1, size, false, false))
        return;
    SharedBlock opened;
    const bool open = opened.Open(layout, pid);
    made.Unlink();
    if (open != (size_t(size) == size_t(layout.recordSize) * layout.count))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sides& sides = GetSides();
    ConsoleHandler& program = sides.program;
    HookState& hook = GetHookState();
    ClearBlocks(program);
    Fake().Reset();
    // The shell at its prompt: the hook may carry out a folder request.
    Fake().title.clear();

    Input input(data, size);
    for (const ConsoleBlock block :
         {kBlockParams, kBlockConsoleInfo, kBlockCursorInfo, kBlockCopyInfo, kBlockPasteInfo,
          kBlockMouseEvent, kBlockNewSize, kBlockScrollPos, kBlockDirectoryText,
          kBlockDirectoryLength})
        input.Lay(program.Block(block).View(), kConsoleBlocks[block].recordSize);
    std::memset(sides.title.View(), 0, sides.title.Size());
    std::memset(sides.clipboard.View(), 0, sides.clipboard.Size());
    input.Lay(sides.title.View(), 64);
    input.Lay(sides.clipboard.View(), sizeof(ConsoleClipboard));
    input.Lay(sides.arena.View(), 64);
    input.Lay(program.Block(kBlockConsoleBuffer).View(), 256);

    // The program's side.
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    if (program.ReadScreen(info, cells))
    {
        const int columns = std::max(0, info.srWindow.Right - info.srWindow.Left + 1);
        ConsoleSettingsSet settings;
        for (size_t at = 0; columns > 0 && at + size_t(columns) <= cells.size();
             at += size_t(columns))
            BuildRowRuns(&cells[at], columns, settings);
        ConsoleGeometry geometry;
        ClientToCell(
            int(input.Word() & 0xFFFF), int(input.Word() & 0xFFFF), info,
            LoadShared(program.Block(kBlockParams).RecordAt<ConsoleParams>()->dwBufferColumns),
            DWORD(columns), geometry);
    }
    program.ReadScreenRows();
    program.GetTitle();
    WString folder;
    program.TakePublishedFolder(folder);

    // The hook's side.
    hook.RefreshScreen();
    hook.CopySelection();
    hook.PasteText(program.Block(kBlockPasteInfo).RecordAt<ConsolePasteInfo>()->pText);
    NewConsoleSize wanted = *program.Block(kBlockNewSize).RecordAt<NewConsoleSize>();
    hook.ResizeConsole(wanted.dwColumns, wanted.dwRows, wanted.dwEdge);
    const NewScrollPos move = *program.Block(kBlockScrollPos).RecordAt<NewScrollPos>();
    hook.ScrollWindow(move.nColumnDelta, move.nRowDelta);
    hook.CarryOutFolderRequest();
    hook.PublishFolder();
    program.TakePublishedFolder(folder);

    // A mapping of a hostile size under a block's name.
    const uint32_t which = input.Word();
    const uint32_t bytes = 1 + input.Word() % (1u << 20);
    OpenHostileSize(kConsoleBlocks[which % kConsoleBlockCount], bytes);
    return 0;
}
