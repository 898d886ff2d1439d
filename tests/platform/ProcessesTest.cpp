// Child processes followed through pidfds, programs on a pty, and the
// layout of ELF files.
#include "platform/ChildProcess.h"
#include "platform/ElfImage.h"
#include "platform/Pty.h"
#include "platform/WaitObjects.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Output of a pty until `marker` shows up (or a few seconds pass).
std::string ReadUntil(int master, const std::string& marker)
{
    std::string out;
    // Each silent round waits at most 10 ms, so 500 rounds bound the wait at about five seconds.
    // The marker is looked for in everything gathered so far, not in the last piece alone, so one
    // split over two reads is still found. On a timeout the caller gets what did arrive and can
    // print it.
    for (int i = 0; i < 500 && out.find(marker) == std::string::npos; ++i)
    {
        pollfd one{master, POLLIN, 0};
        // Polling first keeps the read from blocking for good on a program that writes nothing
        // more.
        if (::poll(&one, 1, 10) > 0)
        {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, size_t(n));
        }
    }
    return out;
}

TEST(ChildProcess, EndsAreSeenThroughTheDescriptor)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start({"sh", "-c", "exit 7"}, ChildOptions{}));
    // The end of a process is a lasting state and not a signal to be taken, hence the manual
    // reset: HasEnded and Reap still find it after the wait.
    const WaitObject ended{child.Fd(), WaitReset::Manual};
    // The result is the index of the object that ended the wait, so 0 means the first and only one
    // here, not a timeout.
    EXPECT_EQ(WaitForObjects(&ended, 1, 10000), 0);
    EXPECT_TRUE(child.HasEnded());
    EXPECT_EQ(child.Reap(), 7);

    ChildProcess sleeper;
    ASSERT_TRUE(sleeper.Start({"sleep", "30"}, ChildOptions{}));
    // The program sleeps for 30 seconds, so this short wait has to run out; false means it is
    // still running.
    EXPECT_FALSE(sleeper.WaitForEnd(20));
    EXPECT_TRUE(sleeper.Signal(SIGKILL));
    EXPECT_TRUE(sleeper.WaitForEnd(10000));
    // A process killed by a signal has no exit code. It gives -1, which no ordinary end such as
    // the 7 above can give.
    EXPECT_EQ(sleeper.Reap(), -1);
    // Once reaped, nothing is signalled any more.
    EXPECT_FALSE(sleeper.Signal(SIGKILL));

    ChildProcess missing;
    std::string error;
    // A program that cannot be run fails in Start itself, with a text for the caller, and not
    // later as an odd exit code.
    EXPECT_FALSE(missing.Start({"/nonexistent/program"}, ChildOptions{}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, GetsItsFolderEnvironmentDescriptorsAndDefaultSignals)
{
    TempTree tree;
    int out[2];
    // Close-on-exec on both ends: the child gets the write end only through the descriptor list
    // below, as its number 3.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ChildOptions options;
    options.folder = tree.Root();
    options.environment = {"VARKEL_TEST_VALUE=one two", "HOME=/nowhere"};
    options.descriptors.push_back({out[1], 3});
    // The test ignores SIGPIPE as a host does; the child must not.
    const auto old = std::signal(SIGPIPE, SIG_IGN);
    ChildProcess child;
    ASSERT_TRUE(child.Start({"sh", "-c",
                             "printf '%s|%s|%s|' \"$PWD\" \"$VARKEL_TEST_VALUE\" \"$HOME\" >&3; "
                             "grep SigIgn /proc/self/status >&3"},
                            options));
    std::signal(SIGPIPE, old);
    ::close(out[1]);
    // Reaping before reading works because the few bytes written fit into the pipe's buffer, so
    // the child never waits for a reader.
    EXPECT_EQ(child.Reap(), 0);
    char buffer[512] = {};
    // The child has ended, so a single read gets all it wrote. The byte held back stays zero and
    // ends the string.
    const ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
    ::close(out[0]);
    ASSERT_GT(n, 0);
    const std::string text(buffer);
    // The script puts a bar after each of its three values, then grep adds its line, whose
    // hexadecimal mask follows the tab.
    const std::string head = tree.Root() + "|one two|/nowhere|SigIgn:\t";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const unsigned long long ignored = std::stoull(text.substr(head.size()), nullptr, 16);
    // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, so bit 12 (0x1000) has to be
    // clear even though the parent ignored the signal at the start.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(ChildProcess, FoldersOfRunningProcessesAndDeletedOnes)
{
    TempTree tree;
    tree.Folder("gone");
    ChildOptions options;
    options.folder = tree.Path("gone");
    ChildProcess child;
    ASSERT_TRUE(child.Start({"sleep", "30"}, options));
    std::string folder;
    EXPECT_TRUE(GetProcessFolder(child.Pid(), folder));
    EXPECT_EQ(folder, tree.Path("gone"));
    EXPECT_EQ(GetProcessName(child.Pid()), "sleep");
    // A folder deleted under the process is no folder to publish.
    ASSERT_EQ(::rmdir(tree.Path("gone").c_str()), 0);
    EXPECT_FALSE(GetProcessFolder(child.Pid(), folder));
    // Without the kill, Reap would wait for the whole 30 seconds of sleep.
    child.Signal(SIGKILL);
    child.Reap();
    // Once reaped, the pid names no process, so the lookup fails for that reason now.
    EXPECT_FALSE(GetProcessFolder(child.Pid(), folder));
}

TEST(Pty, AProgramOnItHasItAsItsTerminal)
{
    int master = -1;
    std::string terminal;
    ASSERT_TRUE(OpenPty(master, terminal));
    // Set before the program starts, so that stty finds it at once; rows come first, then columns,
    // as stty prints them.
    ASSERT_TRUE(SetPtySize(master, 30, 100));
    ChildOptions options;
    options.terminal = terminal;
    ChildProcess shell;
    // The final sleep keeps the shell's session alive while the foreground group is asked for
    // after END.
    ASSERT_TRUE(shell.Start({"sh", "-c", "tty; stty size; echo END; sleep 30"}, options));
    const std::string out = ReadUntil(master, "END");
    EXPECT_NE(out.find(terminal), std::string::npos) << out;
    EXPECT_NE(out.find("30 100"), std::string::npos) << out;
    // The program leads its own session, and so its own group in front.
    EXPECT_EQ(GetPtyForegroundGroup(master), shell.Pid());
    // The terminal's default character for erasing a line is Ctrl-U: 'U' is 0x55, and its low five
    // bits are 0x15.
    EXPECT_EQ(GetPtyKillChar(master), 0x15);
    shell.Signal(SIGKILL);
    shell.Reap();
    ::close(master);
}

TEST(ElfImage, TheImageEndIsWhereAppendedBytesBegin)
{
    TempTree tree;
    // The shell is an ELF file; a copy with bytes after it keeps its image
    // end.
    std::ifstream self("/bin/sh", std::ios::binary);
    std::stringstream bytes;
    bytes << self.rdbuf();
    const std::string program = bytes.str();
    tree.File("program", program + "APPENDED");
    const int fd = ::open(tree.Path("program").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t end = 0;
    // The size passed in is that of the whole file, with the 8 bytes of "APPENDED". The end found
    // has to be 8 less.
    ASSERT_TRUE(GetElfImageEnd(fd, program.size() + 8, end));
    EXPECT_EQ(end, program.size());
    const uint16_t machine = GetElfMachine(fd);
    EXPECT_NE(machine, 0);
    ::close(fd);

    // Files that are no ELF files, or whose tables lie outside them.
    struct Case
    {
        const char* name;
        std::string content;
    };
    // An ELF header for 64-bit files is 64 bytes long. Cut there, it is valid in itself, but the
    // tables it points to lie past the end of the file.
    std::string shortTable = program.substr(0, 64);
    const Case cases[] = {
        {"text", "just some text, long enough to be a header of sixty-four bytes......"},
        {"the header alone", shortTable},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tree.File("bad", c.content);
        const int bad = ::open(tree.Path("bad").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_FALSE(GetElfImageEnd(bad, c.content.size(), end));
        ::close(bad);
    }

    // A shared library's header for this machine, and nothing else.
    std::string header = program.substr(0, 64);
    header[16] = 3; // ET_DYN
    // The pointer looks into the string's own buffer, so the single bytes changed below are seen
    // through it without fetching it again.
    const auto* raw = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_TRUE(IsSharedLibraryHeader(raw, 64, machine));
    // One byte less than a whole header is refused whatever the bytes say.
    EXPECT_FALSE(IsSharedLibraryHeader(raw, 63, machine));
    EXPECT_FALSE(IsSharedLibraryHeader(raw, 64, uint16_t(machine + 1)));
    header[16] = 2; // ET_EXEC
    EXPECT_FALSE(IsSharedLibraryHeader(raw, 64, machine));
    // The type is put back first, so that the class byte alone is the reason for the last refusal.
    header[16] = 3;
    header[4] = 1; // 32-bit
    EXPECT_FALSE(IsSharedLibraryHeader(raw, 64, machine));
}
} // namespace
