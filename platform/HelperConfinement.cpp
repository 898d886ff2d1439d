#include "platform/HelperConfinement.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The calls a parser needs to read what it is given, answer on its
// channel, allocate, run threads and end; nothing that reaches outside the
// process.
const int kAllowed[] = {
    // Descriptors it holds: read, answer, look at, close.
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(preadv),
    SCMP_SYS(write),
    SCMP_SYS(writev),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(statx),
    SCMP_SYS(fcntl),
    SCMP_SYS(dup),
    SCMP_SYS(dup3),
    SCMP_SYS(getdents64),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
    // Names that are only looked at (the readable folders, and what the
    // runtime asks of itself).
    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat),
    SCMP_SYS(access),
    SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),
    SCMP_SYS(stat),
    SCMP_SYS(lstat),
    SCMP_SYS(getcwd),
    // Memory.
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    SCMP_SYS(mlock),
    SCMP_SYS(mlock2),
    SCMP_SYS(munlock),
    // Threads and their waits.
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(set_tid_address),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    // Its own signals, identity and limits.
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(getrusage),
    SCMP_SYS(getrlimit),
    SCMP_SYS(uname),
    SCMP_SYS(sysinfo),
    SCMP_SYS(getrandom),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// Opening: for reading only. Landlock, where there is one, decides which
// names; without it every name the user may read stays readable.
constexpr uint32_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

bool BuildFilter(scmp_filter_ctx ctx)
{
    // A rule the library cannot add leaves that call refused, which is
    // safe; only a filter that cannot be put in place at all is a failure.
    for (const int call : kAllowed)
        seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                     SCMP_A2(SCMP_CMP_MASKED_EQ, kWriteFlags, 0));
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                     SCMP_A1(SCMP_CMP_MASKED_EQ, kWriteFlags, 0));
    // Threads of its own, never a new process.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                     SCMP_A0(SCMP_CMP_MASKED_EQ, uint64_t(CLONE_THREAD), uint64_t(CLONE_THREAD)));
    // clone3 takes its flags in memory a filter cannot read: "not there"
    // makes the C library fall back to clone.
    seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Signals to itself only (abort, the sanitizers' reports).
    const uint64_t self = uint64_t(::getpid());
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    // Its own limits (the CPU time before each file), never another's.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
    // Whether standard error is a terminal.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer finds out whether memory can be read by writing it into
    // a pipe of its own.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(pipe), 0);
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(pipe2), 0);
#endif
    // Naming its own threads.
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME));
    return true;
}

// Puts the filter over every thread of the process.
bool InstallFilter(std::string& refused)
{
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
    {
        refused = "the system-call filter could not be made";
        return false;
    }
    int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
    if (rc == 0 && BuildFilter(ctx))
        rc = seccomp_load(ctx);
    seccomp_release(ctx);
    if (rc != 0)
    {
        refused = std::string("the system-call filter: ") + std::strerror(-rc);
        return false;
    }
    return true;
}

// Landlock's interface, spelt out for the rights and fields that came
// after the kernel headers this may be built with.
namespace landlock
{
constexpr uint64_t kReadFile = 1ull << 2;
constexpr uint64_t kReadDir = 1ull << 3;
// Every file-system right of each interface version (1-based index).
constexpr uint64_t kFileSystemRights[] = {
    0, (1ull << 13) - 1, (1ull << 14) - 1, (1ull << 15) - 1, (1ull << 15) - 1, (1ull << 16) - 1};
constexpr uint64_t kTcpBindConnect = (1ull << 0) | (1ull << 1);
constexpr uint64_t kScopeAbstractSocketsAndSignals = (1ull << 0) | (1ull << 1);

struct RulesetAttr
{
    uint64_t handledFileSystem;
    uint64_t handledNetwork; // version 4 on
    uint64_t scoped;         // version 6 on
};

int CreateRuleset(const RulesetAttr* attr, size_t size, uint32_t flags)
{
    return int(::syscall(__NR_landlock_create_ruleset, attr, size, flags));
}
} // namespace landlock

// Cuts the file system down to the readable folders and takes TCP away,
// for the calling thread and every thread and process it starts later: a
// helper calls it before it starts threads of its own.
bool CutView(const std::vector<std::string>& readableFolders, std::string& refused)
{
    const int version = landlock::CreateRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1)
    {
        refused = std::string("no Landlock in this kernel (") + std::strerror(errno) + ")";
        return false;
    }
    landlock::RulesetAttr attr{};
    const int known = int(std::size(landlock::kFileSystemRights)) - 1;
    attr.handledFileSystem = landlock::kFileSystemRights[version < known ? version : known];
    size_t size = sizeof attr.handledFileSystem;
    if (version >= 4)
    {
        attr.handledNetwork = landlock::kTcpBindConnect;
        size += sizeof attr.handledNetwork;
    }
    if (version >= 6)
    {
        attr.scoped = landlock::kScopeAbstractSocketsAndSignals;
        size += sizeof attr.scoped;
    }
    const int ruleset = landlock::CreateRuleset(&attr, size, 0);
    if (ruleset < 0)
    {
        refused = std::string("Landlock: ") + std::strerror(errno);
        return false;
    }
    for (const std::string& folder : readableFolders)
    {
        // An item that is not there has nothing to read.
        const int fd = ::open(folder.c_str(), O_PATH | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
            continue;
        if (::fstat(fd, &st) != 0)
        {
            ::close(fd);
            continue;
        }
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access =
            landlock::kReadFile | (S_ISDIR(st.st_mode) ? landlock::kReadDir : 0);
        beneath.parent_fd = fd;
        const long added =
            ::syscall(__NR_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
        ::close(fd);
        if (added != 0)
        {
            refused = "Landlock: " + folder + ": " + std::strerror(errno);
            ::close(ruleset);
            return false;
        }
    }
    const long restricted = ::syscall(__NR_landlock_restrict_self, ruleset, 0);
    const int error = errno;
    ::close(ruleset);
    if (restricted != 0)
    {
        refused = std::string("Landlock: ") + std::strerror(error);
        return false;
    }
    return true;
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
    auto micro = [](const timeval& t)
    { return uint64_t(t.tv_sec) * 1000000u + uint64_t(t.tv_usec); };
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

namespace
{
// A helper run by root keeps none of root's powers: not to read what the
// user may not, nor to look into other processes.
bool DropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0 &&
           ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0;
}
} // namespace

HelperConfinementReport ConfineHelper(const std::vector<std::string>& readableFolders)
{
    HelperConfinementReport report;
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_FSIZE, &none) != 0)
    {
        report.refused = std::string("the limits: ") + std::strerror(errno);
        return report;
    }
    // A write that would grow a file fails with EFBIG instead of the signal.
    ::signal(SIGXFSZ, SIG_IGN);
    if (!DropCapabilities())
    {
        report.refused = std::string("the capabilities: ") + std::strerror(errno);
        return report;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    {
        report.refused = std::string("no new privileges: ") + std::strerror(errno);
        return report;
    }
    std::string viewRefused;
    report.viewCut = CutView(readableFolders, viewRefused);
    report.filtered = InstallFilter(report.refused);
    if (report.refused.empty())
        report.refused = viewRefused;
    else if (!viewRefused.empty())
        report.refused += "; " + viewRefused;
    return report;
}
