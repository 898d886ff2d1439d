// The hook library's one state and its hook thread. The library is loaded
// into the console host (varkel-conhost); its thread opens the console's
// shared blocks for the host's process id, announces itself, waits until
// the program lets it run, and then mirrors the console screen into the
// blocks and carries out the program's requests (copy, paste, scroll,
// mouse, resize, folder) until the library is unloaded or the program ends.
//
// Everything it does to the console goes through the console calls the
// host exports (console/protocol/ConsoleCalls.h).
//
//   GetHookState().StartHookThread();   // when the library is loaded
//   GetHookState().StopHookThread();    // when it is unloaded
#pragma once

#include "console/protocol/ConsoleBlocks.h"
#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/SharedBlock.h"
#include "console/protocol/TextArena.h"
#include "platform/FolderChanges.h"
#include "platform/Threads.h"

#include <thread>

class HookState
{
public:
    HookState();
    ~HookState();
    HookState(const HookState&) = delete;
    HookState& operator=(const HookState&) = delete;

    void StartHookThread();
    // Signals the exit event and waits at most 10 s for the hook thread;
    // false when it did not end in that time.
    bool StopHookThread();

    // The hook thread's whole life.
    void ThreadMain();
    // Opens the blocks of this process, each on its own: a block that does
    // not open stays closed and the others are still opened.
    void OpenSharedBlocks();
    // Clamps the window to the largest the console allows, publishes the
    // window id, the thread id, the screen and cursor information, and
    // announces the hook (block 1's request).
    void PublishParams(DWORD threadId);

    // The operations of the wait loop.
    void RefreshScreen();
    void ResizeConsole(DWORD& columns, DWORD& rows, DWORD edge);
    void ScrollWindow(int32_t columnDelta, int32_t rowDelta);
    void CopySelection();
    void PasteText(DWORD text);
    void PublishFolder();
    void CarryOutFolderRequest();
    // The shell's folder; empty when not known.
    WString ReadCurrentDirectory();

    SharedBlock& Block(ConsoleBlock block) { return m_blocks[block]; }

private:
    ConsoleParams& Params() { return *m_blocks[kBlockParams].RecordAt<ConsoleParams>(); }
    // Waits on the exit event and the program's end; false when either
    // came first.
    bool WaitForGoAhead();
    void WaitLoop();
    // Types the text as key records; a line break posts Enter.
    void TypeText(WStringView text);
    void PostEnter();
    void TypeFolderChange(const WString& folder);
    void CloseAll();

    // Blocks 1 to 11, then the text arena and the copy's clipboard.
    SharedBlock m_blocks[kConsoleBlockCount];
    SharedBlock m_arenaBlock;
    SharedBlock m_clipboardBlock;
    TextArena m_arena;

    int m_hOwnerProcess = -1;
    std::thread m_thread;
    PollableEvent m_hExitEvent;
    ThreadEvent m_finished;
    DWORD m_nLastCellCount = 0;
    // The console's title when the hook started: the title while the
    // shell itself is in front.
    WString m_strStartTitle;
    // The folder last published and its text's offset in the arena.
    WString m_strLastFolder;
    DWORD m_dwLastFolderText = 0;
};

HookState& GetHookState();
