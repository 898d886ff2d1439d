// A helper process and its channel: framed messages with descriptors that
// arrive open, bounds on what a receiver takes, waits that end, and the
// confinement a helper puts itself under (run in a child of the test).
#include "platform/HelperConfinement.h"
#include "platform/HelperProcess.h"
#include "platform/MessageChannel.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A connected pair of channels.
struct Pair
{
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = MessageChannel(fds[0]);
        b = MessageChannel(fds[1], 1024);
    }
    MessageChannel a;
    MessageChannel b; // takes bodies up to 1 KiB
};

// Runs body in a child process; its exit code (or 128 + the signal).
int InChild(const std::function<int()>& body)
{
    // A limit or filter that a process puts on itself stays with it, so the body runs in a fork.
    // The child leaves by _exit, which skips the exit handlers and stdio buffers it inherited from
    // the test.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status keeps eight bits, so a body can report 0 to 255 and a return of 256 would
    // read as 0. Death by a signal shows as 128 plus its number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsSanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}
} // namespace

TEST(MessageChannel, MessagesAndDescriptorsArriveWhole)
{
    TempTree tmp;
    tmp.File("file.txt", "through the descriptor");
    Pair pair;
    const int file = ::open(tmp.Path("file.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // The file is closed here before the other end receives anything. The kernel holds a passed
    // file open while the message is in flight, so the receiver still gets a working descriptor.
    ASSERT_TRUE(pair.a.Send(7, "with a file", {file}));
    ::close(file);
    // Three messages wait in the stream before the first Receive. A stream socket keeps no message
    // boundaries, so only the framing can separate them, and the empty body must still count as a
    // message.
    ASSERT_TRUE(pair.a.Send(8, std::string(1000, 'x')));
    ASSERT_TRUE(pair.a.Send(9, ""));

    ChannelMessage m;
    ASSERT_EQ(pair.b.Receive(m, 5000), ChannelWait::Message);
    EXPECT_EQ(m.type, 7u);
    EXPECT_EQ(m.body, "with a file");
    ASSERT_EQ(m.descriptors.size(), 1u);
    char text[64] = {};
    // The text is 22 bytes long, and the zeroed buffer ends it for the string comparison below.
    EXPECT_EQ(::pread(m.descriptors[0].Get(), text, sizeof text, 0), 22);
    EXPECT_STREQ(text, "through the descriptor");
    // Close-on-exec does not travel with a passed descriptor; the receiving side has to set it, or
    // programs started later would inherit the file.
    EXPECT_NE(::fcntl(m.descriptors[0].Get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(pair.b.Receive(m, 5000), ChannelWait::Message);
    EXPECT_EQ(m.type, 8u);
    EXPECT_EQ(m.body.size(), 1000u);
    // The same ChannelMessage is received into again, so the descriptor of the first message must
    // be gone from it.
    EXPECT_TRUE(m.descriptors.empty());
    ASSERT_EQ(pair.b.Receive(m, 5000), ChannelWait::Message);
    EXPECT_EQ(m.type, 9u);
    EXPECT_EQ(m.body, "");
}

TEST(MessageChannel, WaitsEndAndBoundsHold)
{
    struct Case
    {
        const char* what;
        std::function<void(Pair&)> send;
        ChannelWait want;
    };
    // The raw bytes are an eight-byte header, low byte first: type 7, then a body size of 0x10.
    // With "abc" that makes 11 bytes, 3 of the 16 promised. The limit of the receiving end is
    // 1024, so a body of 1025 is one byte too many and must give Damaged, not a wait.
    const Case cases[] = {
        {"nothing sent", [](Pair&) {}, ChannelWait::TimedOut},
        {"half a header", [](Pair& p) { (void)!::write(p.a.Get(), "\7\0\0", 3); },
         ChannelWait::TimedOut},
        {"a body cut short", [](Pair& p) { (void)!::write(p.a.Get(), "\7\0\0\0\x10\0\0\0abc", 11); },
         ChannelWait::TimedOut},
        {"a body over the limit", [](Pair& p) { p.a.Send(1, std::string(1025, 'x')); },
         ChannelWait::Damaged},
        {"the other end closed", [](Pair& p) { p.a.Close(); }, ChannelWait::Closed},
        {"closed within a message",
         [](Pair& p)
         {
             (void)!::write(p.a.Get(), "\7\0\0\0\x10\0\0\0abc", 11);
             // The same 11 bytes without the close run into the timeout; the end of the stream
             // turns the result into Closed.
             p.a.Close();
         },
         ChannelWait::Closed},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new pair, since the bytes left over from a cut message would be read as
        // part of the next one.
        Pair pair;
        c.send(pair);
        ChannelMessage m;
        EXPECT_EQ(pair.b.Receive(m, 50), c.want) << c.what;
    }
    // A channel made without a descriptor must report Closed and refuse to send.
    MessageChannel closed;
    ChannelMessage m;
    EXPECT_EQ(closed.Receive(m, 50), ChannelWait::Closed);
    EXPECT_FALSE(closed.Send(1, "x"));
}

TEST(HelperProcess, StartsTalksAndEnds)
{
    HelperProcess helper;
    FileHandle channel;
    int error = 0;
    // The helper echoes one line from its channel, descriptor 3, to it.
    ASSERT_TRUE(helper.Start("/bin/sh", {"-c", "read line <&3; echo \"got $line\" >&3; exit 5"},
                             channel, error))
        << error;
    EXPECT_GT(helper.GetPid(), 0);
    ASSERT_EQ(::write(channel.Get(), "hi\n", 3), 3);
    char reply[16] = {};
    EXPECT_GT(::read(channel.Get(), reply, sizeof reply - 1), 0);
    EXPECT_STREQ(reply, "got hi\n");
    // The shell exits on its own after the reply; Stop would kill it if it
    // still ran, so wait for the exit before asking how it ended.
    char rest = 0;
    // The stream ends only when every copy of the helper's end is closed, so a 0 here also shows
    // that the parent kept none. The exit itself may become visible a little later, hence the
    // polling below, for about 10 seconds at most.
    EXPECT_EQ(::read(channel.Get(), &rest, 1), 0);
    HelperEnding how;
    for (int tries = 0; tries < 2000 && !helper.HasEnded(how); ++tries)
        ::usleep(5000);
    EXPECT_TRUE(how.exited);
    EXPECT_EQ(how.code, 5);
    // Once HasEnded has reported the end, the object counts as not started and can start another
    // program, as it does next.
    EXPECT_FALSE(helper.IsStarted());

    ASSERT_TRUE(helper.Start("/bin/sleep", {"60"}, channel, error));
    // The sleep would last a minute, so it is Stop that ends it, and the ending has to name the
    // signal instead of an exit code.
    const HelperEnding killed = helper.Stop();
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGKILL);

    TempTree tmp;
    // Mode 0644 has no execute bit, and without one exec fails with EACCES even for root.
    tmp.File("plain", "#!/bin/sh\n", 0644);
    struct Case
    {
        std::string program;
        int error;
    };
    // Start itself has to return the errno value for a program that cannot run, and leave the
    // object not started, so that a caller does not mistake this for a helper that ended early.
    const Case refused[] = {{tmp.Path("missing"), ENOENT}, {tmp.Path("plain"), EACCES}};
    for (const Case& c : refused)
    {
        EXPECT_FALSE(helper.Start(c.program, {}, channel, error)) << c.program;
        EXPECT_EQ(error, c.error) << c.program;
        EXPECT_FALSE(helper.IsStarted());
    }
}

TEST(HelperConfinement, AConfinedProcessReadsItsFoldersButWritesRunsAndConnectsNothing)
{
    TempTree tmp;
    tmp.Folder("inside");
    tmp.File("inside/readable", "text");
    tmp.File("inside/existing", "kept");
    tmp.File("outside", "not for the helper");
    const std::string folder = tmp.Path("inside");
    // Each check sets one bit when the call was not refused as it must be.
    const int failures = InChild(
        [&]
        {
            // The files were made above, before this call, because the process can create nothing
            // after it. Without a filter the checks below would mean nothing, so the child gives
            // up with a nonzero code.
            const HelperConfinementReport report = ConfineHelper({folder});
            if (!report.filtered)
                return 100;
            // The bits 1 to 128 add up to 255, which just fits an exit status. Unlink and rename
            // share 16; a ninth bit would be lost on the way to the parent.
            int bits = 0;
            const int fd = ::open((folder + "/readable").c_str(), O_RDONLY | O_CLOEXEC);
            char c = 0;
            if (fd < 0 || ::read(fd, &c, 1) != 1)
                bits |= 1;
            // Each call must fail with EPERM exactly. Another error, such as ENOENT for a wrong
            // path, counts as a failure too, since it would not show that the confinement refused
            // the call.
            const struct
            {
                int bit;
                std::function<int()> call;
            } refused[] = {
                {2, [&] { return ::open((folder + "/new").c_str(), O_WRONLY | O_CREAT, 0644); }},
                {4, [&] { return ::open((folder + "/existing").c_str(), O_RDWR); }},
                {8, [&] { return ::socket(AF_INET, SOCK_STREAM, 0); }},
                {16, [&] { return ::unlink((folder + "/existing").c_str()); }},
                {16,
                 [&] { return ::rename((folder + "/existing").c_str(), (folder + "/x").c_str()); }},
                {32, [&] { return ::mkdir((folder + "/dir").c_str(), 0755); }},
                {64,
                 [&]
                 {
                     char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
                     return ::execv("/bin/true", argv);
                 }},
            };
            for (const auto& r : refused)
                if (r.call() != -1 || errno != EPERM)
                    bits |= r.bit;
            // Past the readable folders nothing is in view, where the
            // kernel can cut the view.
            if (report.viewCut && ::open(tmp.Path("outside").c_str(), O_RDONLY) >= 0)
                bits |= 128;
            return bits;
        });
    EXPECT_EQ(failures, 0);
    // The unconfined parent looks at the disk itself, so this does not rest on what the child
    // reported.
    EXPECT_TRUE(std::filesystem::exists(tmp.Path("inside/existing")));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("inside/new")));
}

TEST(HelperConfinement, PastItsCpuTimeTheProcessEnds)
{
    // A second of CPU time from now: a busy loop ends by SIGXCPU.
    EXPECT_EQ(InChild(
                  []
                  {
                      if (!LimitCpuTimeFromNow(1))
                          return 1;
                      // The limit counts CPU time, not elapsed time, so the loop has to compute.
                      // The empty asm makes the compiler treat each value as used and keeps it
                      // from removing the loop.
                      for (uint64_t spin = 0;; spin = spin * 31 + 7)
                          asm volatile("" : "+r"(spin));
                  }),
              128 + SIGXCPU);
}

TEST(HelperConfinement, PastItsAddressSpaceAnAllocationFails)
{
    if (IsSanitized())
        GTEST_SKIP() << "a sanitizer's own reservations exceed any address-space limit";
    EXPECT_EQ(InChild(
                  []
                  {
                      if (!LimitAddressSpace(uint64_t(256) << 20))
                          return 1;
                      // 512 MiB is twice the limit of 256 MiB, so the request cannot fit however
                      // little is already mapped. Exit code 1 means that the limit could not be
                      // set, 2 that the allocation succeeded.
                      void* big = ::malloc(size_t(512) << 20);
                      return big ? 2 : 0;
                  }),
              0);
}
