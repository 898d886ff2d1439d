// without_landlock ARGS...: runs $VARKEL_WITHOUT_LANDLOCK_PROGRAM with the
// arguments as on a kernel without Landlock: its calls answer ENOSYS.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <seccomp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* program = std::getenv("VARKEL_WITHOUT_LANDLOCK_PROGRAM");
    if (!program || argc < 1)
        return 2;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx)
        return 3;
    for (const int call : {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule),
                           SCMP_SYS(landlock_restrict_self)})
        seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), call, 0);
    if (seccomp_load(ctx) != 0)
        return 4;
    seccomp_release(ctx);
    argv[0] = const_cast<char*>(program);
    ::execv(program, argv);
    std::perror(program);
    return 127;
}
