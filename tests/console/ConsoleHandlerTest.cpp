// Real consoles: the console host running dash and bash, the hook loaded
// into it, and the program's side driving them through the shared blocks.
#include "tests/console/ConsoleTestSupport.h"

#include "console/protocol/ConsoleRecords.h"
#include "platform/ChildProcess.h"
#include "platform/SharedMemory.h"
#include "platform/WaitObjects.h"
#include "tests/support/LogCollector.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <filesystem>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

std::set<std::string> ConsoleNamesInSharedMemory()
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir("/dev/shm"))
    {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name).rfind("Termlet2_", 0) == 0)
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// Whether any named object of the console of that process is there: in
// shared memory, or (under the console's instance) in the runtime folder.
bool AnyNameOf(DWORD pid, const WString& instance)
{
    const std::string id = WideToUtf8(FormatProcessId(pid));
    for (const std::string& name : ConsoleNamesInSharedMemory())
        if (name.find("_" + id + "_") != std::string::npos)
            return true;
    return instance.empty() ||
           NamedFifo::Exists(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, instance))) ||
           NamedFifo::Exists(
               WideToUtf8(ConsoleObjectName(kConsoleBlocks[0].prefix, instance) + kRequestSuffix));
}

class RealShell : public ::testing::TestWithParam<const char*>
{
protected:
    ShellEnvironment m_environment{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Shells, RealShell, ::testing::Values("/bin/dash", "/bin/bash"),
                         [](const auto& info)
                         { return std::string(info.param).substr(5); });

TEST_P(RealShell, OutputReachesTheScreenBlock)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console)) << ScreenText(console);
    // No names are left for anyone else to open.
    EXPECT_FALSE(AnyNameOf(console.ProcessId(), console.Instance()));
    EXPECT_EQ(console.GetTitle(), u"Varkel hidden console");
    ASSERT_TRUE(console.PasteText(u"echo hello-$((6*7))\r"));
    EXPECT_TRUE(WaitForScreen(console, "hello-42\n")) << ScreenText(console);
}

TEST_P(RealShell, AFolderChangeIsPublishedTakenAndCleared)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    ASSERT_TRUE(console.PasteText(u"cd /usr/share\r"));
    WString folder;
    EXPECT_TRUE(WaitUntil(console, [&] { return console.TakePublishedFolder(folder); }));
    EXPECT_EQ(folder, u"/usr/share");
    EXPECT_EQ(console.Block(kBlockDirectoryText).RecordAt<CurrentDirectoryText>()->pText, 0u);
    EXPECT_EQ(console.Block(kBlockDirectoryLength).RecordAt<CurrentDirectoryLength>()->dwLength,
              0u);
}

TEST_P(RealShell, ARequestWhileAProgramIsInFrontWaits)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    ASSERT_TRUE(console.PasteText(u"sleep 5\r"));
    // (A shell's child is in front under the shell's name until it runs
    // the program.)
    EXPECT_TRUE(WaitUntil(console,
                          [&] { return console.GetTitle() == u"Varkel hidden console - sleep"; }))
        << WideToUtf8(console.GetTitle());
    ASSERT_TRUE(console.RequestFolder(u"/tmp"));
    // Once the program has ended and the shell is back in front (the hook
    // has shown its title since), the hook had the request all along the
    // program's run: it still waits, untouched, for the program to ask
    // again.
    EXPECT_TRUE(WaitUntil(console, [&] { return console.GetTitle() == u"Varkel hidden console"; }))
        << WideToUtf8(console.GetTitle());
    SharedBlock::Lock lock(console.Block(kBlockDirectoryText));
    const DWORD waiting = console.Block(kBlockDirectoryText).RecordAt<CurrentDirectoryText>()->pText;
    ASSERT_NE(waiting, 0u);
    WString text;
    EXPECT_TRUE(console.Arena().ReadText(waiting, text));
    EXPECT_EQ(text, u"/tmp/");
}

TEST_P(RealShell, AQuotedFolderBecomesTheShellsFolderAndRunsNothing)
{
    const TempTree& home = m_environment.Home();
    home.Folder("a'b $(touch x)");
    home.Folder("caf\xe9");
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    for (const std::string name : {"a'b $(touch x)", "caf\xe9"})
    {
        SCOPED_TRACE(name);
        const WString wanted = Utf8ToWide(home.Path(name));
        ASSERT_TRUE(console.RequestFolder(wanted));
        WString folder;
        EXPECT_TRUE(WaitUntil(console, [&] { return console.TakePublishedFolder(folder); }))
            << ScreenText(console);
        // The folder round-trips, whatever its bytes.
        EXPECT_EQ(folder, wanted);
    }
    EXPECT_FALSE(home.Exists("x"));
    EXPECT_FALSE(home.Exists("a'b $(touch x)/x"));
    EXPECT_FALSE(home.Exists("caf\xe9/x"));
}

TEST_P(RealShell, APastedTextIsFreedOnceByTheHook)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    const size_t before = console.Arena().CountTexts();
    ASSERT_TRUE(console.PasteText(u"echo pasted-$((1+2))\r"));
    {
        SharedBlock::Lock lock(console.Block(kBlockPasteInfo));
        EXPECT_EQ(console.Arena().CountTexts(), before);
    }
    EXPECT_TRUE(WaitForScreen(console, "pasted-3\n"));
}

// A new layout asked for right after a new size (a buffer made taller
// while the window is dragged), while the screen keeps changing, keeps
// both: the console, its terminal and the program's record of it all end
// at the size and the buffer asked for.
TEST_P(RealShell, ALayoutReappliedRightAfterAResizeKeepsTheNewSize)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console)) << ScreenText(console);
    const ConsoleParams& params = *console.Block(kBlockParams).RecordAt<ConsoleParams>();
    struct Case
    {
        int rows, columns, bufferRows;
    };
    for (const Case& c : {Case{30, 100, 300}, Case{20, 60, 200}, Case{24, 70, 400}})
    {
        // Output goes on until the test says stop.
        const std::string stop = m_environment.Home().Path("stop");
        ::unlink(stop.c_str());
        const std::string end = "flood-end-" + std::to_string(c.bufferRows);
        ASSERT_TRUE(console.PasteText(Utf8ToWide("while [ ! -e '" + stop +
                                                 "' ]; do echo flood; done; echo " + end + "\r")));
        ASSERT_TRUE(WaitForScreen(console, "flood\nflood\n")) << ScreenText(console);
        ASSERT_TRUE(console.RequestResize(DWORD(c.rows), DWORD(c.columns), WMSZ_BOTTOMRIGHT));
        ASSERT_TRUE(console.ReapplyLayout(0, DWORD(c.bufferRows)));
        std::ofstream(stop).put('\n');
        const auto atSize = [&]
        {
            ConsoleInfo info;
            std::vector<CHAR_INFO> cells;
            return console.ReadScreen(info, cells) &&
                   info.srWindow.Right - info.srWindow.Left + 1 == c.columns &&
                   info.srWindow.Bottom - info.srWindow.Top + 1 == c.rows &&
                   info.dwSize.Y == c.bufferRows &&
                   LoadShared(params.dwColumns) == DWORD(c.columns) &&
                   LoadShared(params.dwRows) == DWORD(c.rows) &&
                   LoadShared(params.dwBufferRows) == DWORD(c.bufferRows);
        };
        ASSERT_TRUE(WaitForIdleShell(console)) << ScreenText(console);
        ASSERT_TRUE(WaitUntil(console, atSize, 5000))
            << c.rows << " x " << c.columns << ", buffer rows " << c.bufferRows << " (recorded "
            << LoadShared(params.dwBufferRows) << ")";
        const std::string answer = "size-" + std::to_string(c.rows) + "-" + std::to_string(c.columns);
        ASSERT_TRUE(console.PasteText(u"echo size-$(stty size | tr ' ' -)\r"));
        EXPECT_TRUE(WaitForScreen(console, "\n" + answer + "\n", 5000)) << ScreenText(console);
        // Still so once the shell answered.
        EXPECT_TRUE(atSize()) << ScreenText(console);
    }
}

TEST_P(RealShell, TheStartFolderAndArgumentsReachTheShell)
{
    const TempTree& home = m_environment.Home();
    home.Folder("start here");
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(console.Start(WString(), Utf8ToWide(home.Path("start here")) + u"\"", u"/K echo k-$((2+3))",
                              WString(), 25, 80));
    console.StartMonitorThread();
    EXPECT_TRUE(WaitForScreen(console, "k-5\n")) << ScreenText(console);
    ASSERT_TRUE(console.PasteText(u"pwd\r"));
    EXPECT_TRUE(WaitForScreen(console, "\n" + home.Path("start here") + "\n")) << ScreenText(console);
}

TEST(Console, ConcurrentTwoConsolesSideBySide)
{
    ShellEnvironment environment("/bin/dash");
    ConsoleHandler first(TestConsoleFolders());
    ConsoleHandler second(TestConsoleFolders());
    std::atomic<int> started{0};
    std::thread a([&] { started += StartTestConsole(first) ? 1 : 0; });
    std::thread b([&] { started += StartTestConsole(second) ? 1 : 0; });
    a.join();
    b.join();
    ASSERT_EQ(started, 2);
    EXPECT_NE(first.ProcessId(), second.ProcessId());
    std::thread c([&] { EXPECT_TRUE(first.PasteText(u"echo first-$((1+1))\r")); });
    std::thread d([&] { EXPECT_TRUE(second.PasteText(u"echo second-$((2+2))\r")); });
    c.join();
    d.join();
    EXPECT_TRUE(WaitForScreen(first, "first-2"));
    EXPECT_TRUE(WaitForScreen(second, "second-4"));
    EXPECT_EQ(ScreenText(first).find("second-4"), std::string::npos);
    EXPECT_EQ(ScreenText(second).find("first-2"), std::string::npos);
}

TEST(Console, AHostKilledEndsTheMonitorOnceAndLeavesNoNames)
{
    ShellEnvironment environment("/bin/dash");
    std::atomic<int> ends{0};
    ThreadEvent ended(ThreadEvent::Reset::Manual);
    DWORD pid = 0;
    WString instance;
    {
        ConsoleHandler console(TestConsoleFolders());
        console.SetCallbacks([](bool) {},
                             [&]
                             {
                                 ++ends;
                                 ended.Set();
                             });
        ASSERT_TRUE(StartTestConsole(console));
        pid = console.ProcessId();
        instance = console.Instance();
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        EXPECT_TRUE(ended.WaitFor(5s));
        EXPECT_FALSE(AnyNameOf(pid, instance));
        // Requests after the end come back at once, unanswered.
        EXPECT_FALSE(console.PasteText(u"echo nobody\r"));
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(AnyNameOf(pid, instance));
}

TEST(Console, AProgramKilledHoldingTheScreenLockEndsItsHost)
{
    ShellEnvironment environment("/bin/dash");
    TempTree tree;
    const std::string log = tree.Path("host.log");
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // The child plays the program: it starts a console, holds the screen
    // block's lock while the shell writes, and is killed.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        auto* console = new ConsoleHandler(TestConsoleFolders());
        if (!StartTestConsole(*console))
            ::_exit(1);
        console->Block(kBlockConsoleBuffer).LockBlock();
        console->PasteText(u"echo output\r");
        std::this_thread::sleep_for(300ms);
        const pid_t host = pid_t(console->ProcessId());
        (void)!::write(report[1], &host, sizeof host);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    pid_t host = -1;
    ASSERT_EQ(::read(report[0], &host, sizeof host), ssize_t(sizeof host));
    ::close(report[0]);
    const int hostFd = OpenProcessHandle(host);
    ASSERT_GE(hostFd, 0);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    const WaitObject hostEnd{hostFd, WaitReset::Manual};
    EXPECT_EQ(WaitForObjects(&hostEnd, 1, 10000), 0);
    ::close(hostFd);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("took over the lock of Termlet2_consoleBuffer_"), std::string::npos)
        << text.str();
}

TEST(Console, AMouseRequestWithNoHookReturnsAfterTwoSeconds)
{
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(console.CreateSharedBlocks(0x60000000u | DWORD(::getpid())));
    // An answer left over from an earlier request is not this one's.
    console.Block(kBlockMouseEvent).SignalResponse();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.SendMouseEvent(COORD{1, 1}, FROM_LEFT_1ST_BUTTON_PRESSED, 0, 0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
}

TEST(Console, ADestroyedHandlerEndsAHostThatDoesNotAnswer)
{
    ShellEnvironment environment("/bin/dash");
    pid_t host = -1;
    int hostFd = -1;
    {
        ConsoleHandler console(TestConsoleFolders());
        ASSERT_TRUE(StartTestConsole(console));
        host = pid_t(console.ProcessId());
        hostFd = OpenProcessHandle(host);
        ASSERT_GE(hostFd, 0);
        // A host that reads no message and notices no closed socket.
        ASSERT_EQ(::kill(host, SIGSTOP), 0);
    }
    // Killed after the wait for its close, and reaped: no process, no
    // zombie of that id is left.
    EXPECT_TRUE(HasProcessEnded(hostFd));
    EXPECT_NE(::kill(host, 0), 0);
    ::close(hostFd);
}

TEST(Console, ANameTakenByAnotherUserFailsTheBlockCleanly)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to become another user";
    // One name of a block, made first by somebody else: the block makes
    // nothing, and removes only what it made itself.
    const WString instance = u"7e57_" + FormatProcessId(DWORD(::getpid()));
    const std::string taken = WideToUtf8(
        ConsoleObjectName(kConsoleBlocks[kBlockConsoleBuffer].prefix, instance) + kMutexSuffix);
    ASSERT_EQ(RunAsOtherUser(
                  [&]
                  {
                      const int fd =
                          ::shm_open(("/" + taken).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
                      return fd >= 0 ? 0 : 1;
                  }),
              0);
    {
        SharedBlock block;
        EXPECT_FALSE(block.Create(kConsoleBlocks[kBlockConsoleBuffer], instance));
        EXPECT_FALSE(block.HasView());
    }
    std::set<std::string> left;
    for (const std::string& name : ConsoleNamesInSharedMemory())
        if (name.find(WideToUtf8(instance)) != std::string::npos)
            left.insert(name);
    EXPECT_EQ(left, std::set<std::string>{taken});
    SharedMemory::Unlink(taken);
}

namespace
{
// Runs `work` as the first process of a new process-id namespace (root
// only), so that the processes it starts get the ids 2, 3, ...: a test can
// know the console host's id before it starts. The exit status of `work`,
// or -1.
int InNewPidNamespace(const std::function<int()>& work)
{
    const pid_t outer = ::fork();
    if (outer < 0)
        return -1;
    if (outer == 0)
    {
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(250);
        const pid_t first = ::fork();
        if (first == 0)
            ::_exit(work() & 0xFF);
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR)
        {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 251);
    }
    int status = 0;
    while (::waitpid(outer, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every entry of a folder; with a prefix, those of /dev/shm with it that
// the other user owns (consoles of other tests come and go there).
std::set<std::string> Entries(const std::string& folder, const std::string& prefix = "")
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            struct stat st;
            if (name == "." || name == ".." || name.rfind(prefix, 0) != 0)
                continue;
            if (!prefix.empty() &&
                (::stat((folder + "/" + name).c_str(), &st) != 0 || st.st_uid != kNobodyUid))
                continue;
            names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}
} // namespace

// Another user makes, before the console starts, every name a scheme of
// process ids would give its objects, and the runtime folder such a scheme
// would fall back on (a folder open to all, or a link to a folder of
// theirs, or the "varkel" folder in the runtime folder). The console starts
// all the same, and nothing of theirs is opened, written or removed.
TEST(Console, NamesAnotherUserMadeFirstNeitherStopNorReachTheConsole)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to become another user and a namespace of process ids";
    ShellEnvironment environment("/bin/dash");
    // The console host will be process 2 of its namespace.
    const WString pidName = FormatProcessId(2);
    std::vector<std::string> sharedNames;
    std::vector<std::string> fifoNames;
    for (const ConsoleBlockLayout* block :
         {&kConsoleBlocks[0], &kConsoleBlocks[1], &kConsoleBlocks[2], &kConsoleBlocks[3],
          &kConsoleBlocks[4], &kConsoleBlocks[5], &kConsoleBlocks[6], &kConsoleBlocks[7],
          &kConsoleBlocks[8], &kConsoleBlocks[9], &kConsoleBlocks[10], &kTitleBlock,
          &kClipboardBlock, &kArenaBlock})
    {
        const std::string name = WideToUtf8(ConsoleObjectName(block->prefix, pidName));
        sharedNames.insert(sharedNames.end(), {name, name + WideToUtf8(kMutexSuffix)});
        fifoNames.insert(fifoNames.end(),
                         {name + WideToUtf8(kRequestSuffix), name + WideToUtf8(kResponseSuffix)});
    }
    fifoNames.push_back(WideToUtf8(ConsoleObjectName(kConsoleWindowPrefix, pidName)));

    TempTree tree;
    ::chmod(tree.Root().c_str(), 0755);
    tree.Folder("tmp", 01777);
    // The user's runtime folder, which only the user may write (the other
    // user may pass through it, to fill what is put there for them).
    tree.Folder("run", 0711);
    const std::string fallback = tree.Path("tmp/varkel-" + std::to_string(::geteuid()));
    struct Case
    {
        const char* what;
        std::string runtime;  // XDG_RUNTIME_DIR, or empty for none
        std::string squatted; // the folder the other user fills
    };
    const Case cases[] = {
        {"the fallback runtime folder made as a folder", "", fallback},
        {"the fallback runtime folder made as a link", "", tree.Path("tmp/theirs")},
        {"the runtime folder's own folder", tree.Path("run"), tree.Path("run/varkel")},
    };
    const ScopedEnv tmp("TMPDIR", tree.Path("tmp").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        if (!c.runtime.empty())
        {
            // (Only root could have put it there: the test stands in for it.)
            ASSERT_EQ(::mkdir(c.squatted.c_str(), 0777), 0);
            ASSERT_EQ(::chown(c.squatted.c_str(), kNobodyUid, kNobodyGid), 0);
            ::chmod(c.squatted.c_str(), 0777);
        }
        ASSERT_EQ(RunAsOtherUser(
                      [&]
                      {
                          if (c.runtime.empty() && (::mkdir(c.squatted.c_str(), 0777) != 0 ||
                                                    ::chmod(c.squatted.c_str(), 0777) != 0))
                              return 1;
                          if (c.squatted != fallback && c.runtime.empty() &&
                              ::symlink(c.squatted.c_str(), fallback.c_str()) != 0)
                              return 2;
                          for (const std::string& name : fifoNames)
                              if (::mkfifo((c.squatted + "/" + name).c_str(), 0666) != 0 ||
                                  ::chmod((c.squatted + "/" + name).c_str(), 0666) != 0)
                                  return 3;
                          for (const std::string& name : sharedNames)
                          {
                              const int fd =
                                  ::shm_open(("/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0666);
                              if (fd < 0 || ::fchmod(fd, 0666) != 0)
                                  return 4;
                              ::close(fd);
                          }
                          return 0;
                      }),
                  0);
        const std::set<std::string> theirFifos = Entries(c.squatted);
        const std::set<std::string> theirShared = Entries("/dev/shm", "Termlet2_");

        // Each bit a thing that did not hold.
        const int failed = InNewPidNamespace(
            [&]
            {
                ConsoleHandler console(TestConsoleFolders());
                if (!StartTestConsole(console))
                    return 1;
                int bits = console.ProcessId() == 2 ? 0 : 2;
                if (!console.PasteText(u"echo started-$((6*7))\r") ||
                    !WaitForScreen(console, "started-42\n"))
                    bits |= 4;
                return bits;
            });
        EXPECT_EQ(failed, 0);

        // Theirs as they left it: nothing opened, written, added or removed.
        EXPECT_EQ(Entries(c.squatted), theirFifos);
        for (const std::string& name : fifoNames)
        {
            const int fd = ::open((c.squatted + "/" + name).c_str(), O_RDONLY | O_NONBLOCK);
            char byte;
            EXPECT_TRUE(fd >= 0 && ::read(fd, &byte, 1) <= 0) << name;
            ::close(fd);
        }
        EXPECT_EQ(Entries("/dev/shm", "Termlet2_"), theirShared);
        for (const std::string& name : sharedNames)
        {
            struct stat st;
            EXPECT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_size, 0) << name;
            SharedMemory::Unlink(name);
        }
        std::filesystem::remove_all(c.squatted);
        ::unlink(fallback.c_str());
    }
}

TEST(Console, APlantedLibraryIsLoadedOnlyFromATrustedFolder)
{
    ShellEnvironment environment("/bin/dash");
    TempTree tree;
    tree.Folder("program", 0755);
    tree.Folder("temp", 0775);
    // The host beside a "program" that carries no library; a library where
    // anyone of the group could have put it.
    const std::string beside = WideToUtf8(GetProgramDir());
    // (A copy: a host that is a link is never started.)
    std::filesystem::copy_file(beside + "/varkel-conhost", tree.Path("program/varkel-conhost"));
    ::chmod(tree.Path("program/varkel-conhost").c_str(), 0755);
    std::ifstream library(beside + "/pd.so", std::ios::binary);
    std::stringstream bytes;
    bytes << library.rdbuf();
    tree.File("temp/pd.so", bytes.str(), 0644);
    const ConsoleFolders folders{GetProgramPath(), Utf8ToWide(tree.Path("program")),
                                 Utf8ToWide(tree.Path("temp"))};
    {
        ConsoleHandler console(folders);
        EXPECT_FALSE(console.Start(WString(), WString(), WString(), WString(), 25, 80));
    }
    // The same library in a folder only its owner may change is used.
    ::chmod(tree.Path("temp").c_str(), 0700);
    ConsoleHandler console(folders);
    EXPECT_TRUE(StartTestConsole(console));
}

// A host that is a link, or one others may change, is never started: the
// log says why.
TEST(Console, AHostThatIsALinkOrOpenToOthersIsNotStarted)
{
    ShellEnvironment environment("/bin/dash");
    TempTree tree;
    tree.Folder("linked", 0755);
    tree.Folder("open", 0755);
    const std::string beside = WideToUtf8(GetProgramDir());
    tree.Link("linked/varkel-conhost", beside + "/varkel-conhost");
    std::filesystem::copy_file(beside + "/pd.so", tree.Path("linked/pd.so"));
    std::filesystem::copy_file(beside + "/pd.so", tree.Path("open/pd.so"));
    std::filesystem::copy_file(beside + "/varkel-conhost", tree.Path("open/varkel-conhost"));
    ::chmod(tree.Path("linked/pd.so").c_str(), 0644);
    ::chmod(tree.Path("open/pd.so").c_str(), 0644);
    ::chmod(tree.Path("open/varkel-conhost").c_str(), 0777);
    const struct
    {
        const char* folder;
        const char* said;
    } cases[] = {{"linked", "varkel-conhost is a link"},
                 {"open", "varkel-conhost may be written by others (mode 0777)"}};
    for (const auto& c : cases)
    {
        const ConsoleFolders folders{GetProgramPath(), Utf8ToWide(tree.Path(c.folder)), WString()};
        LogCollector log;
        ConsoleHandler console(folders);
        EXPECT_FALSE(console.Start(WString(), WString(), WString(), WString(), 25, 80)) << c.folder;
        const std::string lines = ::testing::PrintToString(log.lines);
        EXPECT_NE(lines.find(c.said), std::string::npos) << c.folder << ": " << lines;
    }
}

TEST(Console, AShellThatEndsAtOnceEndsTheConsole)
{
    ShellEnvironment environment("/bin/true");
    ThreadEvent ended(ThreadEvent::Reset::Manual);
    ConsoleHandler console(TestConsoleFolders());
    console.SetCallbacks([](bool) {}, [&] { ended.Set(); });
    if (console.Start(WString(), WString(), WString(), WString(), 25, 80))
    {
        console.StartMonitorThread();
        EXPECT_TRUE(ended.WaitFor(10s));
    }
}

TEST(Console, HostileOutputLeavesTheConsoleWorking)
{
    ShellEnvironment environment("/bin/dash");
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    // A line of a megabyte, bytes that are no UTF-8, and an escape sequence
    // that never ends.
    ASSERT_TRUE(console.PasteText(u"head -c 1000000 /dev/zero | tr '\\0' a; printf '\\377\\376\\n'; "
                                  u"printf '\\033]0;'; head -c 5000000 /dev/zero | tr '\\0' t; "
                                  u"printf '\\007'; echo after-$((3*3))\r"));
    EXPECT_TRUE(WaitForScreen(console, "after-9\n", 60000)) << ScreenText(console);
    EXPECT_NE(ScreenText(console).find("\xef\xbf\xbd"), std::string::npos);
}

TEST(Console, APasteIntoAProgramThatReadsNothingIsBounded)
{
    ShellEnvironment environment("/bin/dash");
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    ASSERT_TRUE(console.PasteText(u"sleep 30\r"));
    ASSERT_TRUE(WaitUntil(console, [&] { return console.GetTitle() != u"Varkel hidden console"; }))
        << ScreenText(console);
    const size_t before = console.Arena().CountTexts();
    // 50 MB: its answer may come late, but nothing blocks and the text is
    // freed once typed as far as the host takes it.
    console.PasteText(std::u16string(50u << 20, u'x'));
    EXPECT_TRUE(WaitUntil(
        console,
        [&]
        {
            SharedBlock::Lock lock(console.Block(kBlockPasteInfo));
            return console.Arena().CountTexts() == before;
        },
        120000));
    // The host holds at most its bound of input, not the paste.
    std::ifstream status("/proc/" + std::to_string(console.ProcessId()) + "/status");
    std::string line;
    long rssKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            rssKb = std::stol(line.substr(6));
    EXPECT_LT(rssKb, 400L << 10);
    // The console still answers.
    EXPECT_TRUE(console.PasteText(u"z"));
}

TEST(Console, AFullArenaSendsNothing)
{
    ShellEnvironment environment("/bin/dash");
    ConsoleHandler console(TestConsoleFolders());
    ASSERT_TRUE(StartTestConsole(console));
    while (console.Arena().Allocate(8u << 20) != 0)
    {
    }
    DWORD kept = 0;
    for (DWORD block; (block = console.Arena().Allocate(4096)) != 0;)
        kept = block;
    ASSERT_NE(kept, 0u);
    while (console.Arena().Allocate(0) != 0)
    {
    }
    EXPECT_FALSE(console.PasteText(u"echo never-$((5+5))\r"));
    EXPECT_FALSE(console.RequestFolder(u"/tmp"));
    // A line pasted once there is room again goes the way the first would
    // have gone: once its answer shows, the first had its chance.
    ASSERT_TRUE(console.Arena().Free(kept));
    ASSERT_TRUE(console.PasteText(u"echo later-$((2+2))\r"));
    ASSERT_TRUE(WaitForScreen(console, "later-4"));
    EXPECT_EQ(ScreenText(console).find("never"), std::string::npos);
}
} // namespace
