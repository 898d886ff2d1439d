/*
 * Runs one console in a separate host process and talks to the hook library loaded there through
 * shared blocks. StartCommand spawns the host with a control socket, makes the blocks, sends their
 * names, has the hook loaded and waits for its announcement; the monitor thread then gives the
 * go-ahead and turns the hook's signals into callbacks. A request is a record written to a block
 * and followed by a signal, and some requests also wait for the block's response event. The texts
 * of copies, pastes and folder changes lie in a shared arena, and the records carry only their
 * offsets, with 0 for none.
 */
#include "console/ConsoleHandler.h"

#include "base/LogManager.h"
#include "console/ShellCommand.h"
#include "console/protocol/FolderBlocks.h"
#include "platform/ProgramDir.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"
#include "platform/WaitObjects.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr WChar kBlankCellChar = u' ';

void SayRecovered(const SharedBlock& block)
{
    LogLine(u"Console: the lock of " + block.Name() + u" was taken over from a holder that died",
            LOG_ERROR);
}
} // namespace

ConsoleHandler::ConsoleHandler(ConsoleFolders folders)
    : m_folders(std::move(folders)), m_arena(m_arenaBlock),
      m_hChangeEvent(ThreadEvent::Reset::Manual), m_pSettings(std::make_unique<ConsoleSettingsSet>())
{
    SetBlockRecoveryReporter(&SayRecovered);
}

// The monitor thread is joined first, because it uses the blocks and the host's descriptor that go
// away below. A thread cannot join itself, so the handler must not be destroyed from one of its
// own callbacks.
ConsoleHandler::~ConsoleHandler()
{
    m_hStopEvent.Set();
    if (m_hMonitorThread.joinable())
        m_hMonitorThread.join();
    if (m_host.IsStarted())
    {
        // The close message is written only when a console window is recorded. With or without it,
        // EndHost closes the control socket, waits and at last kills.
        if (m_blocks[kBlockParams].HasView() && LoadShared(Params().hwndConsole) != 0)
        {
            ConsoleWindowMessage close;
            close.message = kConsoleMsgClose;
            m_window.Write(&close, sizeof close);
        }
        EndHost(kCloseWaitMs);
    }
    if (m_control >= 0)
        ::close(m_control);
    UnlinkNames();
    CloseBlocks();
}

void ConsoleHandler::SetCallbacks(ChangeCallback change, EndCallback end)
{
    m_changeCallback = std::move(change);
    m_endCallback = std::move(end);
}

void ConsoleHandler::SetFolderCallback(std::function<void()> folder)
{
    m_folderCallback = std::move(folder);
}

void ConsoleHandler::EndHost(int graceMs)
{
    // Letting go of the control socket asks the host to end as well.
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    // Reap follows whether the host ended within the grace time or had to be killed.
    if (!m_host.WaitForEnd(graceMs))
        m_host.Signal(SIGKILL);
    m_host.Reap();
}

// Removes the names only; blocks that are already open stay usable, which is why StartCommand can
// call this on a running console. The instance is recorded only after CreateSharedBlocks made
// everything, so names that a failed creation found taken are not touched from here.
void ConsoleHandler::UnlinkNames()
{
    if (m_instance.empty())
        return;
    for (const ConsoleBlockLayout& block : kConsoleBlocks)
        SharedBlock::UnlinkNames(ConsoleObjectName(block.prefix, m_instance));
    for (const ConsoleBlockLayout* block : {&kTitleBlock, &kClipboardBlock, &kArenaBlock})
        SharedBlock::UnlinkNames(ConsoleObjectName(block->prefix, m_instance));
    NamedFifo::Unlink(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, m_instance)));
}

// Also runs after a creation that stopped halfway, so it closes blocks that were never made as
// well.
void ConsoleHandler::CloseBlocks()
{
    for (size_t i = kConsoleBlockCount; i-- > 0;)
        m_blocks[i].Close();
    m_titleBlock.Close();
    m_clipboardBlock.Close();
    m_arenaBlock.Close();
    m_window.Close();
}

bool ConsoleHandler::CreateSharedBlocks(DWORD processId)
{
    // Names nobody could have made first: a console never opens an object
    // somebody else made, and nobody can keep it from starting by making
    // its names.
    const WString instance = MakeConsoleInstance(processId);
    // After the first failure the conditions skip every later creation, and HasView then tells
    // what this call made. The fifo comes last, so no later failure can leave its name behind.
    bool made = !instance.empty();
    size_t createdBlocks = 0;
    for (; made && createdBlocks < kConsoleBlockCount; ++createdBlocks)
        made = m_blocks[createdBlocks].Create(kConsoleBlocks[createdBlocks], instance);
    made = made && m_titleBlock.Create(kTitleBlock, instance);
    made = made && m_clipboardBlock.Create(kClipboardBlock, instance);
    made = made && m_arenaBlock.Create(kArenaBlock, instance) && m_arena.Format();
    made = made && m_window.Create(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, instance)));
    if (!made)
    {
        // Only what this call made goes: a name that was taken belongs to
        // whoever took it.
        for (SharedBlock* block : {&m_titleBlock, &m_clipboardBlock, &m_arenaBlock})
            if (block->HasView())
                block->Unlink();
        for (size_t i = 0; i < kConsoleBlockCount; ++i)
            if (m_blocks[i].HasView())
                m_blocks[i].Unlink();
        CloseBlocks();
        return false;
    }
    m_instance = instance;
    SharedBlock& screen = m_blocks[kBlockConsoleBuffer];
    CHAR_INFO* cells = screen.RecordAt<CHAR_INFO>();
    // Blank cells and 25 by 80 are only a first state: StartCommand stores the rows and columns
    // asked for before the host learns the names.
    std::fill(cells, cells + screen.Count(), CHAR_INFO{kBlankCellChar, 0});
    StoreShared(Params().dwRows, 25);
    StoreShared(Params().dwColumns, 80);
    return true;
}

// The socket keeps message boundaries, so one call is one message, and its first letter tells the
// kind: L for a library, N for the names, R and G to go on. MSG_NOSIGNAL makes a host that is gone
// a plain false instead of a SIGPIPE that would end this process.
bool ConsoleHandler::SendControl(const std::string& message)
{
    return m_control >= 0 &&
           ::send(m_control, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

bool ConsoleHandler::InjectHook()
{
    WString library;
    if (!FindHookLibrary(m_folders, library) || !m_host.IsStarted())
        return false;
    std::string load = WideToUtf8(library);
    load.insert(load.begin(), 'L');
    if (!SendControl(load))
        return false;
    // The host's descriptor is polled as well, so a host that dies ends the wait at once instead
    // of after kStartWaitMs.
    pollfd polls[] = {{m_control, POLLIN, 0}, {m_host.Fd(), POLLIN, 0}};
    int ready;
    do
        ready = ::poll(polls, 2, kStartWaitMs);
    while (ready < 0 && errno == EINTR);
    // A time-out, a failed poll or the host's end alone leaves no answer to read.
    if (ready <= 0 || !(polls[0].revents & POLLIN))
        return false;
    char answer[512];
    const ssize_t got = ::recv(m_control, answer, sizeof answer, 0);
    if (got > 0 && answer[0] == 'O')
        return true;
    // The bytes after the first letter are the reason. A closed socket gives 0 bytes and a bare
    // letter has no reason, so neither is logged.
    if (got > 1)
        LogLine(u"Console: the hook library " + library + u" was not loaded: " +
                    Utf8ToWide(std::string(answer + 1, size_t(got - 1))),
                LOG_ERROR);
    return false;
}

// Takes back a start that failed at some step after the spawn. The host is killed before the names
// and blocks go, and UnlinkNames does nothing if the blocks were never completed.
void ConsoleHandler::AbandonStart()
{
    if (m_host.IsStarted())
    {
        m_host.Signal(SIGKILL);
        m_host.Reap();
    }
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    UnlinkNames();
    CloseBlocks();
}

bool ConsoleHandler::Start(const WString& shell, const WString& folder, const WString& arguments,
                           const WString& title, DWORD rows, DWORD columns)
{
    return StartCommand(
        BuildShellCommand(ExpandEnvironmentText(shell), ExpandEnvironmentText(arguments)), folder,
        title, rows, columns);
}

// A failure before the spawn just returns, and a later one goes through AbandonStart, so false
// leaves no host and no blocks behind. Arguments are passed on as they are; Start is the one that
// expands environment text.
bool ConsoleHandler::StartCommand(const ShellCommand& command, const WString& folder,
                                  const WString& title, DWORD rows, DWORD columns)
{
    // One console per handler, started once.
    if (m_host.IsStarted() || command.argv.empty())
        return false;
    WString library;
    WString passedOver;
    const bool found = FindHookLibrary(m_folders, library, &passedOver);
    if (!passedOver.empty())
        LogLine(u"Console: the hook library " + passedOver + u": not loaded", LOG_ERROR);
    // With no library found, one is written and the search is repeated; the second search runs
    // only if the writing succeeded.
    if (!found && !(WriteHookLibrary(m_folders) && FindHookLibrary(m_folders, library)))
    {
        LogLine(u"Console: no hook library " + WString(kHookLibraryName), LOG_ERROR);
        return false;
    }

    // The host runs the user's shell: it is started only from a place
    // nobody else may change.
    const std::string hostPath = WideToUtf8(m_folders.programFolder + u"/" + kConsoleHostName);
    const std::string hostRefusal =
        GetCodeFileRefusal(hostPath, WideToUtf8(m_folders.programFolder));
    if (!hostRefusal.empty())
    {
        LogLine(u"Console: " + Utf8ToWide(hostPath) + u" is not started (" +
                    Utf8ToWide(hostRefusal) + u")",
                LOG_ERROR);
        return false;
    }

    const ConsoleSettings& settings = m_pSettings->consoleSettings;
    const WString consoleTitle = title.empty() ? WString(kStartTitle) : title;
    const WString startFolder = ResolveStartFolder(folder, GetProgramFolderSlash());

    int sockets[2];
    // Both ends are close-on-exec; the host gets its end as descriptor 3, the number given after
    // --control. This process closes its copy of that end after the spawn, or the host's death
    // would not show as a closed socket here.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    std::vector<std::string> argv = {
        hostPath,
        "--control",
        "3",
        "--rows",
        std::to_string(rows),
        "--columns",
        std::to_string(columns),
        "--buffer-rows",
        std::to_string(settings.dwBufferRows),
        "--buffer-columns",
        std::to_string(settings.dwBufferColumns),
    };
    if (!startFolder.empty())
        argv.insert(argv.end(), {"--folder", WideToUtf8(startFolder)});
    if (!command.typeFirst.empty())
        argv.insert(argv.end(), {"--type", command.typeFirst});
    // What follows the two dashes is the shell's own command line, so its options are not mistaken
    // for the host's.
    argv.push_back("--");
    argv.insert(argv.end(), command.argv.begin(), command.argv.end());
    ChildOptions options;
    options.descriptors.push_back({sockets[1], 3});
    std::string error;
    const bool spawned = m_host.Start(argv, options, &error);
    ::close(sockets[1]);
    m_control = sockets[0];
    if (!spawned)
    {
        LogLine(u"Console: " + Utf8ToWide(argv[0]) + u" cannot be started: " + Utf8ToWide(error),
                LOG_ERROR);
        ::close(m_control);
        m_control = -1;
        return false;
    }

    // The instance is made from the host's process id, so the blocks can only be made after the
    // spawn, and their names have to follow in a message.
    const DWORD pid = DWORD(m_host.Pid());
    if (!CreateSharedBlocks(pid))
    {
        LogLine(u"Console: the shared blocks of the console cannot be made", LOG_ERROR);
        AbandonStart();
        return false;
    }
    {
        SharedBlock::Lock lock(m_titleBlock);
        ConsoleTitle& record = *m_titleBlock.RecordAt<ConsoleTitle>();
        // A longer title is cut to the record's size. No terminator is written: dwLength tells how
        // much counts.
        const size_t length = std::min(consoleTitle.size(), kConsoleTitleChars);
        std::copy_n(consoleTitle.begin(), length, record.szTitle);
        record.dwLength = DWORD(length);
    }
    // Filled in before the names are sent, so whoever opens the block finds the settings in place.
    ConsoleParams& params = Params();
    StoreShared(params.dwConsoleThreadId, pid);
    StoreShared(params.dwOwnerProcessId, DWORD(::getpid()));
    StoreShared(params.dwOutputDelay, settings.dwChangeRefreshInterval);
    StoreShared(params.dwRefreshInterval, settings.dwRefreshInterval);
    StoreShared(params.dwRows, rows);
    StoreShared(params.dwColumns, columns);
    StoreShared(params.dwBufferRows, settings.dwBufferRows);
    StoreShared(params.dwBufferColumns, settings.dwBufferColumns);

    // The host learns the names over the control socket only: nobody else
    // sees them.
    std::string names = "N" + WideToUtf8(m_instance);
    // The zero character parts the instance from the runtime folder within the one message.
    names.push_back('\0');
    names += GetPrivateRuntimeFolder();
    if (!SendControl(names))
    {
        AbandonStart();
        return false;
    }
    bool injected = InjectHook();
    // A library that was found but did not load gets one more try after a fresh one has been
    // written.
    if (!injected && WriteHookLibrary(m_folders))
        injected = InjectHook();
    if (!injected || !SendControl("R"))
    {
        AbandonStart();
        return false;
    }
    const WaitObject announcement[] = {
        {m_blocks[kBlockParams].RequestEvent().Fd(), WaitReset::Auto},
        {m_host.Fd(), WaitReset::Manual},
    };
    // Only index 0, the hook's signal, is success. The host's end is index 1 and fails the start
    // without waiting out the time.
    const bool announced = WaitForObjects(announcement, 2, kStartWaitMs) == 0;
    if (!announced)
    {
        LogLine(u"Console: the hook did not answer", LOG_ERROR);
        AbandonStart();
        return false;
    }
    // Everything that opens the names has opened them: none are left for
    // anyone else to find.
    UnlinkNames();
    m_bStarted = true;
    return true;
}

// Does nothing before a successful start or when the thread was already started. The callbacks
// must be set before this call: the thread reads them without a lock.
void ConsoleHandler::StartMonitorThread()
{
    if (!m_hMonitorThread.joinable() && m_bStarted)
        m_hMonitorThread = std::thread([this] { MonitorThread(); });
}

void ConsoleHandler::MonitorThread()
{
    // The hook's go-ahead.
    SendControl("G");
    // The loop compares the wait's result with positions in this array, so the order matters: 0
    // host ended, 1 stop asked, 2 screen changed, 3 folder published, 4 layout applied.
    const WaitObject objects[] = {
        {m_host.Fd(), WaitReset::Manual},
        {m_hStopEvent.Fd(), WaitReset::Manual},
        {m_blocks[kBlockConsoleBuffer].RequestEvent().Fd(), WaitReset::Auto},
        // The hook signals it when it publishes a folder (and after it
        // carried out a request); nothing else waits on it.
        {m_blocks[kBlockDirectoryLength].RequestEvent().Fd(), WaitReset::Auto},
        // The hook's answer once it applied a new layout.
        {m_blocks[kBlockParams].ResponseEvent().Fd(), WaitReset::Auto},
    };
    for (;;)
    {
        const int woken = WaitForObjects(objects, std::size(objects), -1);
        if (woken == 3)
        {
            if (m_folderCallback)
                m_folderCallback();
            continue;
        }
        if (woken == 4)
        {
            // Every layout recorded before the answer was read by the hook
            // when it applied it, or is still to come with its own request.
            std::lock_guard<std::mutex> layout(m_layoutLock);
            m_bLayoutPending = false;
            continue;
        }
        // A wait that fails ends the monitor, as the host's end does.
        if (woken != 2)
        {
            // The end callback also runs when the destructor set the stop event. The destroying
            // thread is then waiting in join, so a callback that waits for that thread would never
            // return.
            if (m_endCallback)
                m_endCallback();
            return;
        }
        // Held from reading the screen information until the sizes are stored, so that
        // ReapplyLayout cannot record a buffer size in between and have it overwritten by an older
        // screen's.
        std::unique_lock<std::mutex> layout(m_layoutLock);
        ConsoleInfo info;
        {
            // The information block is read under the screen buffer's lock, as in ReadScreen.
            SharedBlock::Lock lock(m_blocks[kBlockConsoleBuffer]);
            std::memcpy(&info, m_blocks[kBlockConsoleInfo].View(), sizeof info);
        }
        // A buffer size recorded for a layout the hook has not applied yet
        // stays: this screen was made before it.
        const bool takeBuffer = !m_bLayoutPending;
        ConsoleParams& params = Params();
        // Both edges of the window belong to it: Left 0 and Right 79 make 80 columns.
        const DWORD columns = DWORD(int32_t(info.srWindow.Right) - info.srWindow.Left + 1);
        const DWORD rows = DWORD(int32_t(info.srWindow.Bottom) - info.srWindow.Top + 1);
        const DWORD bufferColumns = DWORD(info.dwSize.X);
        const DWORD bufferRows = DWORD(info.dwSize.Y);
        const DWORD oldBufferColumns = LoadShared(params.dwBufferColumns);
        const DWORD oldBufferRows = LoadShared(params.dwBufferRows);
        // A recorded buffer size of 0 is neither compared nor replaced. With 25 rows recorded, a
        // window from Top 0 to Bottom 29 gives 30 and counts as a change.
        const bool sizeChanged =
            LoadShared(params.dwColumns) != columns || LoadShared(params.dwRows) != rows ||
            (takeBuffer && oldBufferColumns != 0 && oldBufferColumns != bufferColumns) ||
            (takeBuffer && oldBufferRows != 0 && oldBufferRows != bufferRows);
        if (sizeChanged)
        {
            StoreShared(params.dwColumns, columns);
            StoreShared(params.dwRows, rows);
            if (takeBuffer && oldBufferColumns != 0)
                StoreShared(params.dwBufferColumns, bufferColumns);
            if (takeBuffer && oldBufferRows != 0)
                StoreShared(params.dwBufferRows, bufferRows);
        }
        // Let go before the callback, which could otherwise not call ReapplyLayout: that takes the
        // same mutex, and it is not recursive.
        layout.unlock();
        if (m_changeCallback)
            m_changeCallback(sizeChanged);
        // Set after the callback, when the new sizes are already stored; as a manual-reset event
        // it stays set until it is reset.
        m_hChangeEvent.Set();
    }
}

// False stands for a time-out, a failed wait and the host's end alike. The host's descriptor is
// watched without being reset, so the monitor thread still sees the end too.
bool ConsoleHandler::WaitForAnswer(SharedBlock& block, int timeoutMs)
{
    const WaitObject objects[] = {
        {block.ResponseEvent().Fd(), WaitReset::Auto},
        {m_host.Fd(), WaitReset::Manual},
    };
    return WaitForObjects(objects, 2, timeoutMs) == 0;
}

bool ConsoleHandler::SendMouseEvent(COORD position, DWORD buttonState, DWORD keyState,
                                    DWORD eventFlags)
{
    SharedBlock& block = m_blocks[kBlockMouseEvent];
    if (!block.HasView())
        return false;
    {
        SharedBlock::Lock lock(block);
        ConsoleMouseEvent& mouse = *block.RecordAt<ConsoleMouseEvent>();
        mouse.dwMousePosition = position;
        mouse.dwButtonState = buttonState;
        mouse.dwControlKeyState = keyState;
        mouse.dwEventFlags = eventFlags;
        // An answer to an earlier request that came too late is not this
        // one's.
        block.ResponseEvent().Consume();
        // The old answer is consumed before this signal, not after it, or the answer to this very
        // request could be thrown away. The lock is let go before the wait, so that it does not
        // keep the hook from the record.
        block.SignalRequest();
    }
    return WaitForAnswer(block, kAnswerWaitMs);
}

// Works in two locked stretches with the wait between them: the first clears the clipboard record
// and sends the request, the second takes over the text whose offset and length the hook left
// there.
bool ConsoleHandler::CopySelection(const ConsoleCopyInfo& copy, WString& text)
{
    SharedBlock& block = m_blocks[kBlockCopyInfo];
    if (!block.HasView() || !m_clipboardBlock.HasView())
        return false;
    // The clipboard record is guarded by the copy block's lock.
    ConsoleClipboard& clipboard = *m_clipboardBlock.RecordAt<ConsoleClipboard>();
    {
        SharedBlock::Lock lock(block);
        // A text is still here when an earlier copy was answered after its wait had run out; it is
        // freed now, before its offset is overwritten.
        if (clipboard.dwOffset != 0)
            m_arena.Free(clipboard.dwOffset);
        clipboard = ConsoleClipboard{};
        *block.RecordAt<ConsoleCopyInfo>() = copy;
        block.ResponseEvent().Consume();
        block.SignalRequest();
    }
    if (!WaitForAnswer(block, kAnswerWaitMs))
        return false;
    SharedBlock::Lock lock(block);
    // Taken and cleared under one lock, so the next copy does not free the same offset again.
    const ConsoleClipboard copied = clipboard;
    clipboard = ConsoleClipboard{};
    if (copied.dwOffset == 0)
        return false;
    // The text is freed whether or not it could be read.
    const bool read = m_arena.ReadText(copied.dwOffset, copied.dwLength, text);
    m_arena.Free(copied.dwOffset);
    return read;
}

bool ConsoleHandler::PasteText(WStringView text)
{
    SharedBlock& block = m_blocks[kBlockPasteInfo];
    if (!block.HasView())
        return false;
    {
        SharedBlock::Lock lock(block);
        // An offset of 0 means the text could not be stored, and then nothing is signalled.
        const DWORD offset = m_arena.WriteText(text);
        if (offset == 0)
            return false;
        // From here the hook owns the text and frees it once typed.
        block.RecordAt<ConsolePasteInfo>()->pText = offset;
        block.ResponseEvent().Consume();
        block.SignalRequest();
    }
    // False here says only that no answer came in time. The text may still be typed, so its offset
    // must not be freed on this side.
    return WaitForAnswer(block, kAnswerWaitMs);
}

bool ConsoleHandler::RequestFolder(const WString& folder)
{
    if (folder.empty())
        return false;
    const WString text = folder.back() == u'/' ? folder : folder + u"/";
    {
        // The two blocks serve both directions and are held together: a text with length 0 is a
        // request to the hook, a text with another length is a folder the hook published.
        FolderBlocks blocks(m_blocks[kBlockDirectoryText], m_blocks[kBlockDirectoryLength]);
        if (!blocks.Held())
            return false;
        CurrentDirectoryText& record = blocks.Text();
        CurrentDirectoryLength& length = blocks.Length();
        // A request of ours the hook has not carried out yet (its length is
        // 0) would be lost under the new one: it is freed first.
        if (record.pText != 0 && length.dwLength == 0)
            m_arena.Free(record.pText);
        // A published folder that was not taken yet is dropped without being freed, since that
        // text is the hook's. Cleared before WriteText, so a failure there leaves no stale offset.
        record.pText = 0;
        const DWORD offset = m_arena.WriteText(text);
        if (offset == 0)
            return false;
        record.pText = offset;
        length.dwLength = 0;
    }
    // Signalled after the scope above has let go of both blocks. True means that the request is
    // recorded, not that the shell has moved.
    m_blocks[kBlockDirectoryText].SignalRequest();
    m_blocks[kBlockDirectoryLength].SignalRequest();
    return true;
}

bool ConsoleHandler::TakePublishedFolder(WString& folder)
{
    FolderBlocks blocks(m_blocks[kBlockDirectoryText], m_blocks[kBlockDirectoryLength]);
    if (!blocks.Held())
        return false;
    CurrentDirectoryText& record = blocks.Text();
    CurrentDirectoryLength& length = blocks.Length();
    // Length 0 beside a text is a request of this side that is still waiting; it is left in place.
    if (record.pText == 0 || length.dwLength == 0)
        return false;
    // The hook frees its published texts itself; a text that does not
    // check out is dropped all the same.
    const bool read = m_arena.ReadText(record.pText, length.dwLength, folder);
    record.pText = 0;
    length.dwLength = 0;
    return read;
}

namespace
{
// Writes a request's record under the block's lock and signals it.
template <class Record> bool SendRequest(SharedBlock& block, const Record& record)
{
    if (!block.HasView())
        return false;
    // Nothing waits for an answer here, so a later request replaces a record that has not been
    // read yet.
    SharedBlock::Lock lock(block);
    *block.RecordAt<Record>() = record;
    return block.SignalRequest();
}
} // namespace

bool ConsoleHandler::RequestResize(DWORD rows, DWORD columns, DWORD edge)
{
    return SendRequest(m_blocks[kBlockNewSize], NewConsoleSize{rows, columns, edge});
}

bool ConsoleHandler::RequestScroll(int32_t columnDelta, int32_t rowDelta)
{
    return SendRequest(m_blocks[kBlockScrollPos], NewScrollPos{columnDelta, rowDelta});
}

// A size of 0 leaves that recorded size alone, so 0 for both only asks for the layout to be
// applied again. The layout lock is taken before the block's lock.
bool ConsoleHandler::ReapplyLayout(DWORD bufferColumns, DWORD bufferRows)
{
    SharedBlock& block = m_blocks[kBlockParams];
    if (!block.HasView())
        return false;
    {
        std::lock_guard<std::mutex> layout(m_layoutLock);
        SharedBlock::Lock lock(block);
        if (bufferColumns != 0)
            StoreShared(Params().dwBufferColumns, bufferColumns);
        if (bufferRows != 0)
            StoreShared(Params().dwBufferRows, bufferRows);
        // Without a signal no answer would come to clear the pending flag, and the monitor would
        // go on ignoring buffer sizes, so the flag is set only after it. The monitor needs the
        // layout lock to clear the flag, so even a quick answer is handled after it was set.
        if (!block.SignalRequest())
            return false;
        // Until the hook answers, the screens it shows still have the old
        // buffer: the monitor must not take their size for the one asked
        // for. The monitor takes the answer.
        m_bLayoutPending = true;
    }
    return true;
}

bool ConsoleHandler::PostWindowMessage(const ConsoleWindowMessage& message)
{
    return m_window.Write(&message, sizeof message);
}

bool ConsoleHandler::ReadScreen(ConsoleInfo& info, std::vector<CHAR_INFO>& cells)
{
    SharedBlock& screen = m_blocks[kBlockConsoleBuffer];
    if (!screen.HasView() || !m_blocks[kBlockConsoleInfo].HasView())
        return false;
    // One lock covers the information and the cells, so both belong to the same screen.
    SharedBlock::Lock lock(screen);
    std::memcpy(&info, m_blocks[kBlockConsoleInfo].View(), sizeof info);
    // Widened to 64 bits so that the product below cannot overflow. An empty or reversed window
    // gives no cells and still returns true; a window larger than the block gives fewer than width
    // times height, so go by the size of cells.
    const int64_t width = int64_t(info.srWindow.Right) - info.srWindow.Left + 1;
    const int64_t height = int64_t(info.srWindow.Bottom) - info.srWindow.Top + 1;
    // Never more than the block holds, whatever the information says.
    const int64_t count =
        width > 0 && height > 0 ? std::min<int64_t>(width * height, screen.Count()) : 0;
    const CHAR_INFO* first = screen.RecordAt<CHAR_INFO>();
    cells.assign(first, first + count);
    return true;
}

std::vector<WString> ConsoleHandler::ReadScreenRows()
{
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    std::vector<WString> rows;
    if (!ReadScreen(info, cells))
        return rows;
    const size_t width = size_t(std::max(0, info.srWindow.Right - info.srWindow.Left + 1));
    // Only whole rows are taken: 2000 cells at a width of 80 give 25 rows, while 190 cells give 2
    // and leave out the last 30.
    for (size_t at = 0; width > 0 && at + width <= cells.size(); at += width)
    {
        WString row;
        // A double-width character fills two cells; its trailing one is skipped, so the character
        // appears once and the row gets shorter than the width.
        for (size_t i = at; i < at + width; ++i)
            if (!(cells[i].Attributes & COMMON_LVB_TRAILING_BYTE))
                row.push_back(cells[i].UnicodeChar);
        // For a blank row the search gives npos, and npos + 1 is 0: the whole text is erased, but
        // the empty row is kept so that positions still match the screen.
        row.erase(row.find_last_not_of(u' ') + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

WString ConsoleHandler::GetTitle()
{
    if (!m_titleBlock.HasView())
        return WString();
    SharedBlock::Lock lock(m_titleBlock);
    const ConsoleTitle& record = *m_titleBlock.RecordAt<ConsoleTitle>();
    // The length comes from shared memory, so it is limited to the record's size before it is
    // used.
    WString title(record.szTitle, std::min<size_t>(record.dwLength, kConsoleTitleChars));
    // Cut at the first zero character, if the counted part holds one.
    title.resize(std::char_traits<WChar>::length(title.c_str()));
    return title;
}
