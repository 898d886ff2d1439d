// The console host process (varkel-conhost): a hidden console for the
// program. It keeps the console screen (ConsoleScreen) of a shell that runs
// on a pty, loads the hook library, which mirrors that screen into the
// shared blocks, and exports to it the console calls it makes
// (console/protocol/ConsoleCalls.h).
//
// Start-up is driven by the program over a control socket (a seqpacket
// socket the program passes as a descriptor), one message per step:
//   "N<instance>\0<folder>"  the console's names: the instance its named
//              objects are named under (ConsoleBlocks.h) and the runtime
//              folder its FIFOs are in; nothing is opened before them
//   "L<path>"  load the hook library; the host answers "O" or "F<reason>"
//   "R"        start the shell (the console process was "suspended" until
//              then)
//   "G"        let the hook run
// The host ends when the shell ends, and hangs the shell up when the
// console window is closed (WM_CLOSE) or the control socket closes; it ends
// at once when the socket closes before the shell started.
#pragma once

#include "console/host/ConsoleScreen.h"
#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/SharedBlock.h"
#include "platform/ChildProcess.h"
#include "platform/FolderChanges.h"
#include "platform/NamedFifo.h"

#include <mutex>
#include <string>
#include <vector>

class ConsoleHost
{
public:
    struct Options
    {
        int controlFd = -1;
        int rows = 25;
        int columns = 80;
        int bufferRows = 0;
        int bufferColumns = 0;
        // The shell's folder; empty keeps ours.
        std::string folder;
        // Typed (with Enter) once the shell runs.
        std::string typeFirst;
        // The shell and its arguments.
        std::vector<std::string> shell;
    };

    // Input waiting for the terminal is bounded: a program that reads
    // nothing cannot make the host grow without end.
    static constexpr size_t kMaxPendingInput = size_t(16) << 20;

    explicit ConsoleHost(Options options);
    ~ConsoleHost();
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    // The host's whole life; its exit status.
    int Run();

    // The host of this process, while one runs (for the exported calls).
    static ConsoleHost* Instance();

    // The console calls.
    bool GetScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info);
    bool ReadOutput(CHAR_INFO* buffer, COORD size, COORD coord, SMALL_RECT& region);
    DWORD WriteInput(const INPUT_RECORD* records, DWORD count);
    bool SetWindowInfo(bool absolute, const SMALL_RECT& window);
    bool SetBufferSize(COORD size);
    COORD GetLargestWindowSize();
    bool GetCursorInfo(CONSOLE_CURSOR_INFO& info);
    DWORD GetWindow() const { return m_windowId; }
    WString GetTitle();
    bool PostMessage(DWORD window, UINT message, DWORD wParam, DWORD lParam);
    int OutputEvent() const { return m_outputEvent.Fd(); }
    int GoAheadEvent() const { return m_goAhead.Fd(); }
    WString GetShellFolder();
    WChar GetLineKillChar();
    // The console's names, as the program gave them (empty before).
    const WString& GetObjectInstance() const { return m_instance; }
    const std::string& GetRuntimeFolder() const { return m_runtimeFolder; }

private:
    // Steps of Run.
    bool WaitForStart();
    bool TakeNames(const std::string& message);
    bool LoadHook(const std::string& path, std::string& error);
    bool StartShell();
    void ServeShell();
    void ReadTerminal();
    void WriteTerminal();
    void ReadWindowMessages();
    void ReadWindowMessagesLocked();
    void HangUp();

    // With m_lock held.
    void HandleMessage(const ConsoleWindowMessage& message);
    void QueueInput(const char* bytes, size_t size);
    WString TitleLocked();
    void PublishTitle();

    Options m_options;
    const DWORD m_windowId;
    std::mutex m_lock;
    ConsoleScreen m_screen;
    std::string m_pendingInput;
    size_t m_pendingHead = 0;
    bool m_inputDropped = false;
    bool m_hangUpAsked = false;

    int m_master = -1;
    ChildProcess m_shell;
    void* m_hook = nullptr;
    PollableEvent m_outputEvent;
    PollableEvent m_goAhead;
    PollableEvent m_wake;
    WString m_instance;
    std::string m_runtimeFolder;
    NamedFifo m_window;
    SharedBlock m_titleBlock;
    WString m_startTitle;
    WString m_publishedTitle;
    uint64_t m_titleSerialSeen = 0;
    pid_t m_titleGroup = -1;
};
