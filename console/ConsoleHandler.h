// The program's side of one hidden console. Start makes sure the hook
// library exists, starts the console host (varkel-conhost) waiting on its
// control socket, creates the console's shared blocks for the host's
// process id, has the host load the hook library, lets the shell start and
// waits for the hook to announce itself. The monitor thread then lets the
// hook run, wakes on every screen change, keeps the window size in the
// parameters and calls the owner back. The other operations are the
// program's steps of the requests the hook answers.
//
//   ConsoleHandler console;
//   console.SetCallbacks([](bool sizeChanged) { ... }, [] { ... });
//   if (console.Start(u"", u"/home/me", u"", u"", 25, 80))
//       console.StartMonitorThread();
//   console.PasteText(u"ls\r");
//
// Waits for an answer end after 2 s, and at once when the host ends.
#pragma once

#include "console/ConsoleSettings.h"
#include "console/HookLibraryFile.h"
#include "console/ShellCommand.h"
#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/SharedBlock.h"
#include "console/protocol/TextArena.h"
#include "platform/ChildProcess.h"
#include "platform/FolderChanges.h"
#include "platform/NamedFifo.h"
#include "platform/Threads.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ConsoleHandler
{
public:
    // Called on the monitor thread: after each screen change (whether the
    // window or buffer size changed), and once when the monitor ends.
    using ChangeCallback = std::function<void(bool sizeChanged)>;
    using EndCallback = std::function<void()>;

    static constexpr int kStartWaitMs = 10000;
    static constexpr int kAnswerWaitMs = 2000;
    static constexpr int kCloseWaitMs = 2000;
    static constexpr const WChar* kStartTitle = u"Varkel hidden console";

    explicit ConsoleHandler(ConsoleFolders folders = GetDefaultConsoleFolders());
    // Stops the monitor, closes the console window (the shell is hung up)
    // and waits at most 2 s for the host to end, then kills it; removes
    // the console's names and closes the blocks.
    ~ConsoleHandler();
    ConsoleHandler(const ConsoleHandler&) = delete;
    ConsoleHandler& operator=(const ConsoleHandler&) = delete;

    void SetCallbacks(ChangeCallback change, EndCallback end);
    // Called on the monitor thread when the hook may have published a
    // folder (the shell changed its folder), so the owner takes it without
    // waiting for the next key.
    void SetFolderCallback(std::function<void()> folder);

    // True when the shell runs with the hook answering. The shell is
    // `shell` (else $SHELL, else /bin/sh) with `arguments`, in `folder`
    // (the program's folder when that is none), with the console titled
    // `title` ("Varkel hidden console" when empty).
    bool Start(const WString& shell, const WString& folder, const WString& arguments,
               const WString& title, DWORD rows, DWORD columns);
    // The same with the shell's words as they are (nothing in them
    // expanded) and the line to type first.
    bool StartCommand(const ShellCommand& command, const WString& folder, const WString& title,
                      DWORD rows, DWORD columns);
    // Makes the console's named objects under a new instance of the
    // process id (MakeConsoleInstance); false when any cannot be made.
    bool CreateSharedBlocks(DWORD processId);
    // The instance the named objects were made under, or empty.
    const WString& Instance() const { return m_instance; }
    bool InjectHook();
    void StartMonitorThread();
    void MonitorThread();

    // Requests the hook answers; false when it did not (in time).
    bool SendMouseEvent(COORD position, DWORD buttonState, DWORD keyState, DWORD eventFlags);
    bool CopySelection(const ConsoleCopyInfo& copy, WString& text);
    // Types the text (a line break is Enter). False, with nothing sent,
    // when the text does not fit the arena.
    bool PasteText(WStringView text);
    // Requests the hook carries out without answering.
    bool RequestFolder(const WString& folder);
    bool RequestResize(DWORD rows, DWORD columns, DWORD edge);
    bool RequestScroll(int32_t columnDelta, int32_t rowDelta);
    // Stores the new buffer size (0 keeps one side) and has the hook apply
    // it.
    bool ReapplyLayout(DWORD bufferColumns, DWORD bufferRows);
    // The folder the hook published last, when there is one not taken yet.
    bool TakePublishedFolder(WString& folder);
    // A message to the console window (keys, wheel, WM_CLOSE).
    bool PostWindowMessage(const ConsoleWindowMessage& message);

    // The published screen: its information and its window's cells.
    bool ReadScreen(ConsoleInfo& info, std::vector<CHAR_INFO>& cells);
    // The same as text: the window's rows, trailing blanks cut, the second
    // halves of double-width characters left out.
    std::vector<WString> ReadScreenRows();
    // The console's title now.
    WString GetTitle();

    bool IsStarted() const { return m_bStarted; }
    // The console host's process id (also of a start that failed), or 0.
    DWORD ProcessId() const { return m_host.Pid() > 0 ? DWORD(m_host.Pid()) : 0; }
    int ProcessFd() const { return m_host.Fd(); }
    SharedBlock& Block(ConsoleBlock block) { return m_blocks[block]; }
    TextArena& Arena() { return m_arena; }
    ConsoleSettingsSet& Settings() { return *m_pSettings; }
    // Set after every screen change the monitor handled.
    ThreadEvent& ChangeEvent() { return m_hChangeEvent; }
    const ConsoleFolders& Folders() const { return m_folders; }

private:
    ConsoleParams& Params() { return *m_blocks[kBlockParams].RecordAt<ConsoleParams>(); }
    bool SendControl(const std::string& message);
    bool WaitForAnswer(SharedBlock& block, int timeoutMs);
    // Ends a start that failed: the host goes, and its names with it.
    void AbandonStart();
    void EndHost(int graceMs);
    void UnlinkNames();
    void CloseBlocks();

    ConsoleFolders m_folders;
    ChangeCallback m_changeCallback;
    EndCallback m_endCallback;
    std::function<void()> m_folderCallback;
    ChildProcess m_host;
    bool m_bStarted = false;
    WString m_instance;
    int m_control = -1;
    SharedBlock m_blocks[kConsoleBlockCount];
    SharedBlock m_titleBlock;
    SharedBlock m_clipboardBlock;
    SharedBlock m_arenaBlock;
    TextArena m_arena;
    NamedFifo m_window;
    std::thread m_hMonitorThread;
    PollableEvent m_hStopEvent;
    ThreadEvent m_hChangeEvent;
    // Held while the monitor compares a screen with the recorded size and
    // while a new layout is recorded; whether a layout waits for the hook's
    // answer.
    std::mutex m_layoutLock;
    bool m_bLayoutPending = false;
    std::unique_ptr<ConsoleSettingsSet> m_pSettings;
};
