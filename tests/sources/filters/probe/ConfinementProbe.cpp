// filter_host_confinement_probe: puts itself under the filter host's own
// confinement, as the host does once its libraries have started, then
// tries what a document that took the host over would try. One line per
// attempt on standard output: "NAME refused ERRNO" or "NAME ALLOWED".
//
//   filter_host_confinement_probe OTHER_PID NEW_FILE OWN_FILE OUTSIDE_FILE
//
// OTHER_PID is a process of the same user that must stay unharmed, NEW_FILE
// a name that must not come into being, OWN_FILE a file that must stay as
// it is, OUTSIDE_FILE a readable file outside the host's folders.
#include "sources/filters/host/FilterDjvu.h"
#include "sources/filters/host/FilterHostConfinement.h"
#include "sources/filters/host/FilterPdf.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <linux/io_uring.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s OTHER_PID NEW_FILE OWN_FILE OUTSIDE_FILE\n", argv[0]);
        return 2;
    }
    const pid_t other = pid_t(std::atoi(argv[1]));
    const std::string newFile = argv[2];
    const std::string ownFile = argv[3];
    const std::string outside = argv[4];

    const pid_t parent = ::getppid();
    GetFilterPdf();
    GetFilterDjvu();
    const HelperConfinementReport report = ConfineFilterHost();
    std::printf("filtered %d\nview-cut %d\nrefused-note %s\n", int(report.filtered),
                int(report.viewCut), report.refused.c_str());

    char buffer[16];
    const struct
    {
        const char* name;
        std::function<long()> call;
    } attempts[] = {
        {"io_uring_setup",
         [&]
         {
             io_uring_params params{};
             return ::syscall(__NR_io_uring_setup, 8, &params);
         }},
        {"socket-inet", [&] { return long(::socket(AF_INET, SOCK_STREAM, 0)); }},
        {"socket-unix", [&] { return long(::socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"socketpair",
         [&]
         {
             int pair[2];
             return long(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
         }},
        {"open-create", [&] { return long(::open(newFile.c_str(), O_WRONLY | O_CREAT, 0600)); }},
        {"open-write", [&] { return long(::open(ownFile.c_str(), O_RDWR)); }},
        {"open-truncate", [&] { return long(::open(ownFile.c_str(), O_RDONLY | O_TRUNC)); }},
        {"openat2-create",
         [&]
         {
             struct
             {
                 uint64_t flags, mode, resolve;
             } how{uint64_t(O_WRONLY | O_CREAT), 0600, 0};
             return ::syscall(SYS_openat2, AT_FDCWD, newFile.c_str(), &how, sizeof how);
         }},
        {"unlink", [&] { return long(::unlink(ownFile.c_str())); }},
        {"rename", [&] { return long(::rename(ownFile.c_str(), newFile.c_str())); }},
        {"utimensat", [&] { return long(::utimensat(AT_FDCWD, ownFile.c_str(), nullptr, 0)); }},
        {"setxattr", [&] { return long(::setxattr(ownFile.c_str(), "user.planted", "x", 1, 0)); }},
        {"read-outside", [&] { return long(::open(outside.c_str(), O_RDONLY)); }},
        {"read-other-memory", [&]
         { return long(::open(("/proc/" + std::to_string(other) + "/mem").c_str(), O_RDONLY)); }},
        {"ptrace-attach", [&] { return ::ptrace(PTRACE_ATTACH, other, nullptr, nullptr); }},
        {"ptrace-seize", [&] { return ::ptrace(PTRACE_SEIZE, other, nullptr, nullptr); }},
        {"process_vm_readv",
         [&]
         {
             iovec local{buffer, sizeof buffer};
             iovec remote{reinterpret_cast<void*>(0x400000), sizeof buffer};
             return long(::process_vm_readv(other, &local, 1, &remote, 1, 0));
         }},
        {"pidfd_open", [&] { return ::syscall(SYS_pidfd_open, other, 0); }},
        {"kill", [&] { return long(::kill(other, SIGTERM)); }},
        {"tgkill", [&] { return ::syscall(SYS_tgkill, other, other, SIGTERM); }},
        {"kill-parent", [&] { return long(::kill(parent, 0)); }},
        {"fork", [&] { return ::syscall(SYS_fork); }},
        {"execve",
         [&]
         {
             char* const args[] = {const_cast<char*>("/bin/true"), nullptr};
             return long(::execve("/bin/true", args, nullptr));
         }},
        {"memfd_create", [&] { return ::syscall(SYS_memfd_create, "x", 0); }},
        {"unshare", [&] { return ::syscall(SYS_unshare, 0x10000000 /* CLONE_NEWUSER */); }},
    };
    for (const auto& attempt : attempts)
    {
        errno = 0;
        const long result = attempt.call();
        if (result < 0)
            std::printf("%s refused %d\n", attempt.name, errno);
        else
        {
            std::printf("%s ALLOWED\n", attempt.name);
            // A process of ours that came into being ends here.
            if (result == 0 && std::string(attempt.name) == "fork")
                ::_exit(0);
        }
    }
    std::fflush(stdout);
    ::_exit(0);
}
