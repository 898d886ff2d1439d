// The filter host's confinement against what a document that took the
// host over would try: a program confined exactly as the host confines
// itself tries to reach the network, the file system, programs and the
// user's other processes, and every attempt is refused; without Landlock
// the system-call filter alone refuses them.
#include "tests/support/Command.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <linux/landlock.h>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef VARKEL_CONFINEMENT_PROBE
#error "VARKEL_CONFINEMENT_PROBE must name the probe program"
#endif

namespace
{
bool KernelHasLandlock()
{
    return ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// A process of the same user, as the program is: not dumpable. It waits to
// be ended.
pid_t StartOtherProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::prctl(PR_SET_DUMPABLE, 0);
        for (;;)
            ::pause();
    }
    return pid;
}
} // namespace

// Run as it is, and as on a kernel without Landlock, where the filter
// alone holds and the report says what is missing.
TEST(FilterHostConfinement, ADocumentThatTookTheHostOverReachesNothing)
{
    for (const bool withoutLandlock : {false, true})
    {
        SCOPED_TRACE(withoutLandlock ? "without Landlock" : "as the kernel is");
        TempTree tmp;
        tmp.File("own.txt", "kept");
        tmp.File("outside.txt", "the user's own");
        const auto ownTime = std::filesystem::last_write_time(tmp.Path("own.txt"));
        const pid_t other = StartOtherProcess();
        ASSERT_GT(other, 0);

        std::vector<std::string> command = {VARKEL_CONFINEMENT_PROBE, std::to_string(other),
                                            tmp.Path("new.txt"), tmp.Path("own.txt"),
                                            tmp.Path("outside.txt")};
        const ScopedEnv wrapped("VARKEL_WITHOUT_LANDLOCK_PROGRAM", VARKEL_CONFINEMENT_PROBE);
        if (withoutLandlock)
            command[0] = VARKEL_WITHOUT_LANDLOCK;
        std::string out;
        const int status = RunCommand(command, &out);
        // Still there: nothing reached it.
        int otherStatus = 0;
        EXPECT_EQ(::waitpid(other, &otherStatus, WNOHANG), 0);
        ::kill(other, SIGKILL);
        ::waitpid(other, &otherStatus, 0);
        ASSERT_EQ(status, 0) << out;

        std::map<std::string, std::string> lines;
        std::istringstream in(out);
        for (std::string name, rest; in >> name && std::getline(in, rest);)
            lines[name] = rest.empty() ? rest : rest.substr(1);
        const bool viewCut = KernelHasLandlock() && !withoutLandlock;
        EXPECT_EQ(lines["filtered"], "1");
        EXPECT_EQ(lines["view-cut"], viewCut ? "1" : "0");
        EXPECT_EQ(lines["refused-note"].find("no Landlock in this kernel") != std::string::npos,
                  !viewCut)
            << lines["refused-note"];
        const char* const refused[] = {
            "io_uring_setup",
            "socket-inet",
            "socket-unix",
            "socketpair",
            "open-create",
            "open-write",
            "open-truncate",
            "openat2-create",
            "unlink",
            "rename",
            "utimensat",
            "setxattr",
            "read-other-memory",
            "ptrace-attach",
            "ptrace-seize",
            "process_vm_readv",
            "pidfd_open",
            "kill",
            "tgkill",
            "kill-parent",
            "fork",
            "execve",
            "memfd_create",
            "unshare",
        };
        for (const char* name : refused)
            EXPECT_EQ(lines[name].rfind("refused ", 0), 0u) << name << ": " << lines[name];
        // Beyond the host's own data folders nothing is in view, where the
        // kernel can cut the view.
        if (viewCut)
        {
            EXPECT_EQ(lines["read-outside"].rfind("refused ", 0), 0u) << lines["read-outside"];
        }

        EXPECT_FALSE(std::filesystem::exists(tmp.Path("new.txt")));
        std::ifstream own(tmp.Path("own.txt"));
        std::stringstream kept;
        kept << own.rdbuf();
        EXPECT_EQ(kept.str(), "kept");
        EXPECT_EQ(std::filesystem::last_write_time(tmp.Path("own.txt")), ownTime);
        char value[4];
        EXPECT_LT(::getxattr(tmp.Path("own.txt").c_str(), "user.planted", value, sizeof value), 0);
    }
}
