#include "platform/HelperConfinement.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// The calls refused outright.
const long kRefused[] = {
    __NR_socket,    __NR_connect,    __NR_execve,     __NR_execveat,    __NR_unlinkat,
    __NR_renameat2, __NR_mkdirat,    __NR_linkat,     __NR_symlinkat,   __NR_fchmod,
    __NR_fchmodat,  __NR_fchown,     __NR_fchownat,   __NR_truncate,    __NR_mknodat,
    __NR_openat2,
#ifdef __NR_renameat
    __NR_renameat,
#endif
#ifdef __NR_unlink
    __NR_unlink,    __NR_rename,     __NR_mkdir,      __NR_rmdir,       __NR_link,
    __NR_symlink,   __NR_chmod,      __NR_chown,      __NR_lchown,      __NR_creat,
    __NR_mknod,
#endif
};

constexpr uint32_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

uint32_t ArgLow(int i)
{
    return uint32_t(offsetof(seccomp_data, args) + sizeof(uint64_t) * size_t(i));
}

std::vector<sock_filter> BuildFilter()
{
    const uint32_t refuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    std::vector<sock_filter> f;
    auto stmt = [&](uint16_t code, uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    auto jump = [&](uint16_t code, uint32_t k, uint8_t yes, uint8_t no)
    { f.push_back(BPF_JUMP(code, k, yes, no)); };
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 calls (bit 30) would get round the numbers below.
    jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
#endif
    for (const long nr : kRefused)
    {
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), 0, 1);
        stmt(BPF_RET | BPF_K, refuse);
    }
    // open and openat for reading only: their flags are the second and the
    // third argument.
    auto openCheck = [&](long nr, int flagsArg)
    {
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), 0, 4);
        stmt(BPF_LD | BPF_W | BPF_ABS, ArgLow(flagsArg));
        jump(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1);
        stmt(BPF_RET | BPF_K, refuse);
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    };
    openCheck(__NR_openat, 2);
#ifdef __NR_open
    openCheck(__NR_open, 1);
#endif
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return f;
}
} // namespace

void CloseDescriptorsFrom(int first)
{
    if (::syscall(SYS_close_range, unsigned(first), ~0u, 0u) == 0)
        return;
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < last; ++fd)
        ::close(int(fd));
}

bool LimitAddressSpace(uint64_t bytes)
{
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

uint64_t CpuTimeUsedMicroseconds()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    auto micro = [](const timeval& t) { return uint64_t(t.tv_sec) * 1000000u + uint64_t(t.tv_usec); };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

bool LimitCpuTimeFromNow(uint32_t seconds)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0)
        return false;
    // Whole seconds used so far, rounded up, so the share is never less.
    const uint64_t used = (CpuTimeUsedMicroseconds() + 999999u) / 1000000u;
    limit.rlim_cur = rlim_t(used + seconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

bool ConfineHelper()
{
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        return false;
    // A write that would grow a file fails with EFBIG instead of the signal.
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    if (kAuditArch == 0)
        return false;
    std::vector<sock_filter> filter = BuildFilter();
    const sock_fprog program{uint16_t(filter.size()), filter.data()};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}
