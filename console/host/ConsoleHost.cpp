/*
 * Runs a shell on a pseudo terminal, keeps its output in a screen, and lets a hook library loaded
 * into this process read that screen and type into it. Run first obeys control messages until the
 * shell is started, then polls terminal, window channel, control socket and shell in one loop
 * until the shell ends or is hung up. Input of every kind goes through the screen, whose sink
 * queues the encoded bytes until the loop can write them. The screen and that queue are shared
 * between the loop and the hook's calls, and m_lock guards them.
 */
#include "console/host/ConsoleHost.h"

#include "console/protocol/ConsoleBlocks.h"
#include "platform/Pty.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The exported console calls have no object to go by and find the host here. Atomic, as they may
// come from the hook's own threads.
std::atomic<ConsoleHost*> g_host{nullptr};

constexpr size_t kReadChunk = 65536;
// Terminal output taken in one round before the other descriptors get
// their turn.
constexpr size_t kReadRound = size_t(1) << 20;
// How long a hung-up shell has to end before it is killed.
constexpr int kHangUpGraceMs = 1000;
constexpr int kTitleCheckMs = 100;

bool SendControl(int fd, const std::string& message)
{
    // MSG_NOSIGNAL turns a closed peer into an error; the default SIGPIPE would end the host.
    return ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

// One control message; false at the socket's end or on an error.
bool ReceiveControl(int fd, std::string& message)
{
    char buffer[8192];
    ssize_t got;
    do
        got = ::recv(fd, buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    // A message handed out thus has at least one byte, which lets the callers look at message[0]
    // unchecked.
    if (got <= 0)
        return false;
    message.assign(buffer, size_t(got));
    return true;
}
} // namespace

// The screen takes its sizes from m_options because the parameter has been moved from by then, so
// m_options must stay declared before m_screen.
ConsoleHost::ConsoleHost(Options options)
    : m_options(std::move(options)), m_windowId(DWORD(::getpid())),
      m_screen(m_options.rows, m_options.columns, m_options.bufferRows, m_options.bufferColumns)
{
    // Both sinks run inside calls on the screen, which are made with m_lock held. They must not
    // take it again: the mutex is not recursive.
    m_screen.SetInputSink([this](const char* bytes, size_t size) { QueueInput(bytes, size); });
    m_screen.SetResizeSink(
        [this](int rows, int columns)
        {
            // Before the terminal is open there is nothing to resize; StartShell sets the size
            // from the screen later.
            if (m_master >= 0)
                SetPtySize(m_master, rows, columns);
        });
    g_host = this;
}

ConsoleHost::~ConsoleHost()
{
    // Cleared first, so that a console call finds no host before the members go.
    g_host = nullptr;
    if (m_master >= 0)
        ::close(m_master);
}

ConsoleHost* ConsoleHost::Instance()
{
    return g_host;
}

// The result is 1 when the shell was never started and 0 once it was served, whatever status the
// shell itself ended with.
int ConsoleHost::Run()
{
    if (!WaitForStart())
        return 1;
    ServeShell();
    // The hook stops with its library, before anything it calls goes.
    if (m_hook)
        ::dlclose(m_hook);
    m_hook = nullptr;
    return 0;
}

// Names must come before a library, since LoadHook refuses without them. A library that fails to
// load does not end the wait: the program gets "F" with the reason and may send another path, or
// "R" to start without one. Only "R", unusable names or the end of the socket leave the loop.
bool ConsoleHost::WaitForStart()
{
    std::string message;
    for (;;)
    {
        if (!ReceiveControl(m_options.controlFd, message))
            return false;
        if (message[0] == 'N')
        {
            if (!TakeNames(message.substr(1)))
                return false;
        }
        else if (message[0] == 'L')
        {
            std::string error;
            const bool loaded = LoadHook(message.substr(1), error);
            SendControl(m_options.controlFd, loaded ? "O" : "F" + error);
        }
        else if (message[0] == 'R')
            return StartShell();
        else if (message[0] == 'G')
            m_goAhead.Set();
    }
}

bool ConsoleHost::TakeNames(const std::string& message)
{
    // The two names are split at the first zero byte: "abc", zero, "/run/x" gives instance "abc"
    // and folder "/run/x". Names are taken once; a second message is refused.
    const size_t split = message.find('\0');
    if (split == std::string::npos || !m_instance.empty())
        return false;
    const WString instance = Utf8ToWide(message.substr(0, split));
    const std::string folder = message.substr(split + 1);
    // Both are checked before either is stored, so a non-empty m_instance means that the folder is
    // set as well.
    if (!IsConsoleInstance(instance) || !SetPrivateRuntimeFolder(folder))
    {
        std::fprintf(stderr, "varkel-conhost: the console's names are not usable\n");
        return false;
    }
    m_instance = instance;
    m_runtimeFolder = folder;
    return true;
}

bool ConsoleHost::LoadHook(const std::string& path, std::string& error)
{
    // A second request is answered as loaded without looking at its path.
    if (m_hook)
        return true;
    if (m_instance.empty())
    {
        error = "the console's names were not given";
        return false;
    }
    // The program made these for us before asking; the hook opens its own.
    if (!m_titleBlock.HasView())
    {
        if (!m_titleBlock.Open(kTitleBlock, m_instance) ||
            !m_window.Open(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, m_instance))))
        {
            // Closed again so that HasView is false and a later try opens both objects, not just
            // the one that failed.
            m_titleBlock.Close();
            error = "the console's named objects cannot be opened";
            return false;
        }
        SharedBlock::Lock lock(m_titleBlock);
        const ConsoleTitle& title = *m_titleBlock.RecordAt<ConsoleTitle>();
        // The length comes from shared memory, so it is held to the size of the array before it is
        // used.
        const size_t length = std::min<size_t>(title.dwLength, kConsoleTitleChars);
        m_startTitle.assign(title.szTitle, length);
        // Cuts at the first zero: a length of 5 over "sh" and three zeros leaves "sh". Otherwise
        // the zeros would sit in the middle of titles built from it.
        m_startTitle.resize(std::char_traits<WChar>::length(m_startTitle.c_str()));
        // The block already shows this title, so PublishTitle writes nothing until it changes.
        m_publishedTitle = m_startTitle;
    }
    // RTLD_NOW makes a missing symbol fail here, with a message for the program, and not at some
    // later call. The library's initializers run inside dlopen, which is why the names and the
    // start title are set up before it.
    m_hook = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hook)
    {
        const char* message = ::dlerror();
        error = message ? message : "cannot load";
        return false;
    }
    return true;
}

bool ConsoleHost::StartShell()
{
    if (m_options.shell.empty())
        return false;
    int master = -1;
    std::string terminal;
    if (!OpenPty(master, terminal))
        return false;
    ChildOptions options;
    options.terminal = terminal;
    options.folder = m_options.folder;
    options.environment.push_back("TERM=xterm-256color");
    std::string error;
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored before the shell starts, so the destructor closes it even when the start fails.
    m_master = master;
    // The window's height but the buffer's width: a window of 25 rows on a buffer of 300 rows and
    // 80 columns gives a terminal of 25 by 80.
    SetPtySize(m_master, m_screen.WindowRows(), m_screen.BufferColumns());
    if (!m_shell.Start(m_options.shell, options, &error))
    {
        std::fprintf(stderr, "varkel-conhost: cannot start %s: %s\n", m_options.shell[0].c_str(),
                     error.c_str());
        return false;
    }
    if (!m_options.typeFirst.empty())
    {
        // Queued before the loop runs; the bytes wait there and in the terminal until the shell
        // reads them.
        QueueInput(m_options.typeFirst.data(), m_options.typeFirst.size());
        m_screen.PressKey(VK_RETURN, 0, u"");
    }
    return true;
}

// The caller holds m_lock.
void ConsoleHost::QueueInput(const char* bytes, size_t size)
{
    // Input that does not fit is dropped whole, so an escape sequence is never cut in the middle.
    if (m_pendingInput.size() - m_pendingHead + size > kMaxPendingInput)
    {
        m_inputDropped = true;
        return;
    }
    // Bytes before m_pendingHead are already written. They are removed only once they make up half
    // of the string, which keeps the moving cheap: with 60 of 100 written, 40 are moved.
    if (m_pendingHead > 0 && m_pendingHead * 2 >= m_pendingInput.size())
    {
        m_pendingInput.erase(0, m_pendingHead);
        m_pendingHead = 0;
    }
    // The terminal loop waits for the terminal to take input while some
    // waits; only input after none needs to wake it.
    const bool wasEmpty = m_pendingHead == m_pendingInput.size();
    m_pendingInput.append(bytes, size);
    if (wasEmpty)
        m_wake.Set();
}

// There are two ways out: a return when the shell has ended by itself, and a break to HangUp when
// it must be made to end.
void ConsoleHost::ServeShell()
{
    bool controlOpen = true;
    bool masterOpen = true;
    for (;;)
    {
        bool wantWrite;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            wantWrite = m_pendingHead < m_pendingInput.size();
            if (m_hangUpAsked)
                break;
        }
        // The code below goes by position. poll skips a negative descriptor and leaves its revents
        // at 0, so closed entries keep their place.
        pollfd polls[] = {
            {masterOpen ? m_master : -1, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
            {m_wake.Fd(), POLLIN, 0},
            {m_window.Fd(), POLLIN, 0},
            {controlOpen ? m_options.controlFd : -1, POLLIN, 0},
            {m_shell.Fd(), POLLIN, 0},
        };
        // The program in front can change without a byte of output (a
        // command the shell started reads its input): the title is looked
        // at again after a while of quiet.
        const int ready = ::poll(polls, std::size(polls), kTitleCheckMs);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            PublishTitle();
        // Input is looked at before the hang-up, as both can be reported together and the last
        // output must still be read.
        if (polls[0].revents & POLLIN)
            ReadTerminal();
        else if (polls[0].revents & (POLLHUP | POLLERR))
            masterOpen = false; // nobody holds the terminal side any more
        // Reset before the top of the loop looks at the shared state again: a wake set before this
        // is covered by that look, and one set after it ends the next poll.
        if (polls[1].revents & POLLIN)
            m_wake.Reset();
        if (polls[2].revents & POLLIN)
            ReadWindowMessages();
        if (polls[3].revents & (POLLIN | POLLHUP | POLLERR))
        {
            std::string message;
            if (!ReceiveControl(m_options.controlFd, message))
            {
                // The program is gone, or let go of the console.
                controlOpen = false;
                break;
            }
            if (message[0] == 'G')
                m_goAhead.Set();
        }
        if (polls[4].revents & (POLLIN | POLLHUP))
        {
            // The shell ended: what it wrote last still goes to the screen.
            if (masterOpen)
                ReadTerminal();
            // No hang-up is needed here; the destructor closes the terminal.
            return;
        }
        if (masterOpen && (polls[0].revents & POLLOUT))
            WriteTerminal();
    }
    HangUp();
}

void ConsoleHost::ReadTerminal()
{
    char buffer[kReadChunk];
    size_t round = 0;
    bool any = false;
    // At most 16 full chunks make a round. The loop reads on until a read gives nothing, so it
    // relies on a master that does not block; a blocking one would hold up the other descriptors
    // here.
    while (round < kReadRound)
    {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        round += size_t(got);
        any = true;
        // Taken for each chunk and not for the whole round, so the hook's calls get in between
        // during long output.
        std::lock_guard<std::mutex> lock(m_lock);
        m_screen.Write(buffer, size_t(got));
    }
    if (any)
    {
        m_outputEvent.Set();
        // Takes m_lock itself, so it must stay outside the locked part above.
        PublishTitle();
    }
}

void ConsoleHost::WriteTerminal()
{
    std::string chunk;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const size_t waiting = m_pendingInput.size() - m_pendingHead;
        // A copy, so that the write below runs without the lock and a slow terminal does not hold
        // up the hook's calls.
        chunk.assign(m_pendingInput, m_pendingHead, std::min(waiting, kReadChunk));
    }
    if (chunk.empty())
        return;
    ssize_t written;
    do
        written = ::write(m_master, chunk.data(), chunk.size());
    while (written < 0 && errno == EINTR);
    if (written <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // Adding to the present head stays right even if QueueInput compacted meanwhile. With head 60
    // of 100 it becomes 0 of 40, and 10 written bytes move it to 10, the same byte as 70 before.
    // This holds because bytes are taken off only here.
    m_pendingHead += size_t(written);
    if (m_pendingHead == m_pendingInput.size())
    {
        m_pendingInput.clear();
        m_pendingHead = 0;
    }
}

void ConsoleHost::ReadWindowMessages()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ReadWindowMessagesLocked();
}

void ConsoleHost::ReadWindowMessagesLocked()
{
    // Read under the lock: two readers would each hold a batch and could
    // type the later one first.
    ConsoleWindowMessage messages[64];
    for (;;)
    {
        const size_t got = m_window.Read(messages, sizeof messages);
        if (got == 0)
            return;
        // Writers write whole records (below PIPE_BUF, never split); a tail
        // that is not one is dropped.
        for (size_t i = 0; i < got / sizeof(ConsoleWindowMessage); ++i)
            HandleMessage(messages[i]);
    }
}

// The caller holds m_lock. The text length is held to the array's size, as the record may come
// from another process.
void ConsoleHost::HandleMessage(const ConsoleWindowMessage& message)
{
    const WStringView text(message.text,
                           std::min<size_t>(message.wTextLength, kConsoleMessageTextChars));
    switch (message.message)
    {
    case kConsoleMsgKeyDown:
    case kConsoleMsgSysKeyDown:
        m_screen.PressKey(WORD(message.wParam), message.dwControlKeyState, text);
        break;
    case kConsoleMsgChar:
    {
        // A character without a key: it is typed as a single key press that carries only the
        // character and the control state.
        KEY_EVENT_RECORD key;
        key.bKeyDown = 1;
        key.wRepeatCount = 1;
        key.UnicodeChar = WChar(message.wParam);
        key.dwControlKeyState = message.dwControlKeyState;
        m_screen.TypeKey(key);
        break;
    }
    case kConsoleMsgMouseWheel:
        // The upper half of wParam is signed: 0xFF880000 gives -120. lParam holds two positions,
        // so 0x0005000A passes 10 and then 5.
        m_screen.Wheel(int16_t(message.wParam >> 16), int(message.lParam & 0xFFFF),
                       int(message.lParam >> 16), message.dwControlKeyState);
        // The wheel can change the view without any terminal output, which would otherwise set
        // this event.
        m_outputEvent.Set();
        break;
    case kConsoleMsgClose:
        // Only noted here, because HangUp waits for the shell and takes m_lock, which is held now.
        // The wake makes the loop see the request at once.
        m_hangUpAsked = true;
        m_wake.Set();
        break;
    default:
        break;
    }
}

void ConsoleHost::HangUp()
{
    // Closing the terminal's master side hangs the terminal up: the shell
    // and the programs in front get SIGHUP, as when a terminal window
    // closes.
    int master;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        master = m_master;
        // Cleared under the lock before the close, so that no other call uses a descriptor number
        // that is closed or given to another file.
        m_master = -1;
    }
    if (master >= 0)
        ::close(master);
    if (m_shell.IsStarted() && !m_shell.WaitForEnd(kHangUpGraceMs))
        m_shell.Signal(SIGKILL);
}

// The caller holds m_lock. The start title stands while the shell itself is in front or there is
// no terminal.
WString ConsoleHost::TitleLocked()
{
    const pid_t shell = m_shell.IsStarted() ? m_shell.Pid() : -1;
    const pid_t front = m_master >= 0 ? GetPtyForegroundGroup(m_master) : -1;
    if (shell < 0 || front < 0 || front == shell)
        return m_startTitle;
    // A title the program in front set while it was in front is its own.
    if (m_screen.TitleSerial() != m_titleSerialSeen)
    {
        m_titleSerialSeen = m_screen.TitleSerial();
        m_titleGroup = front;
    }
    // With the start title "Shell" and no title set by a program, "vim" in front gives "Shell -
    // vim". The group number serves as a process id here, that of the group's leader.
    WString title = m_titleGroup == front && m_titleSerialSeen != 0
                        ? Utf8ToWide(m_screen.ProgramTitle())
                        : m_startTitle + u" - " + Utf8ToWide(GetProcessName(front));
    // PublishTitle copies into an array of this size and relies on the cut.
    if (title.size() > kConsoleTitleChars)
        title.resize(kConsoleTitleChars);
    return title;
}

WString ConsoleHost::GetTitle()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return TitleLocked();
}

void ConsoleHost::PublishTitle()
{
    // m_lock is released again before the block's own lock is taken, so waiting for another
    // process on the block does not stop the screen.
    const WString title = GetTitle();
    if (title == m_publishedTitle || !m_titleBlock.HasView())
        return;
    m_publishedTitle = title;
    SharedBlock::Lock lock(m_titleBlock);
    ConsoleTitle& record = *m_titleBlock.RecordAt<ConsoleTitle>();
    std::copy(title.begin(), title.end(), record.szTitle);
    // Clears what a longer earlier title left behind.
    std::fill(record.szTitle + title.size(), record.szTitle + kConsoleTitleChars, WChar(0));
    record.dwLength = DWORD(title.size());
}

bool ConsoleHost::GetScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info)
{
    std::lock_guard<std::mutex> lock(m_lock);
    info = m_screen.GetInfo();
    return true;
}

bool ConsoleHost::ReadOutput(CHAR_INFO* buffer, COORD size, COORD coord, SMALL_RECT& region)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_screen.ReadOutput(buffer, size, coord, region);
}

DWORD ConsoleHost::WriteInput(const INPUT_RECORD* records, DWORD count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Keys the window sent before this text (typed, then a drop or a
    // paste) still wait in its channel: they go first.
    ReadWindowMessagesLocked();
    DWORD taken = 0;
    // Stopping early matters: QueueInput would drop a record that does not fit, yet it would be
    // counted as taken. Records of other event types are counted and skipped.
    for (; taken < count; ++taken)
    {
        // Room for the longest encoding of one record.
        if (m_pendingInput.size() - m_pendingHead + 64 > kMaxPendingInput)
            break;
        const INPUT_RECORD& record = records[taken];
        if (record.EventType == KEY_EVENT)
            m_screen.TypeKey(record.Event.KeyEvent);
        else if (record.EventType == MOUSE_EVENT)
            m_screen.TypeMouse(record.Event.MouseEvent);
    }
    return taken;
}

bool ConsoleHost::SetWindowInfo(bool absolute, const SMALL_RECT& window)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_screen.SetWindow(absolute, window);
}

bool ConsoleHost::SetBufferSize(COORD size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_screen.SetBufferSize(size);
}

COORD ConsoleHost::GetLargestWindowSize()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_screen.GetLargestWindowSize();
}

bool ConsoleHost::GetCursorInfo(CONSOLE_CURSOR_INFO& info)
{
    std::lock_guard<std::mutex> lock(m_lock);
    info = m_screen.GetCursorInfo();
    return true;
}

bool ConsoleHost::PostMessage(DWORD window, UINT message, DWORD wParam, DWORD lParam)
{
    if (window != m_windowId)
        return false;
    ConsoleWindowMessage record;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    std::lock_guard<std::mutex> lock(m_lock);
    // Handled at once in the caller's thread, without going through the window channel.
    HandleMessage(record);
    return true;
}

WString ConsoleHost::GetShellFolder()
{
    pid_t shell;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the process id is read under the lock; looking up its folder needs no shared state
        // and does not hold up the loop.
        shell = m_shell.IsStarted() ? m_shell.Pid() : -1;
    }
    std::string folder;
    if (shell < 0 || !GetProcessFolder(shell, folder))
        return WString();
    return Utf8ToWide(folder);
}

WChar ConsoleHost::GetLineKillChar()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Asked of the terminal each time, since the shell or a program may change the setting.
    return m_master >= 0 ? WChar(GetPtyKillChar(m_master)) : 0;
}
