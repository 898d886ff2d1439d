/* Preloaded into the program by scenarios that must see work in progress:
 * a worker thread that opens a file named $VARKEL_E2E_HOLD_NAME waits there
 * until the file $VARKEL_E2E_HOLD_RELEASE exists, so the scenario looks at the
 * running job for as long as it needs and then lets it finish. The main
 * thread is held only when $VARKEL_E2E_HOLD_MAIN is set (a scenario that
 * looks at what start-up shows); otherwise the window keeps drawing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static void HoldIfNamed(const char* path)
{
    const char* name = getenv("VARKEL_E2E_HOLD_NAME");
    const char* release = getenv("VARKEL_E2E_HOLD_RELEASE");
    if (!name || !release || !path || (gettid() == getpid() && !getenv("VARKEL_E2E_HOLD_MAIN")))
        return;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    if (strcmp(base, name) != 0)
        return;
    struct stat st;
    const struct timespec pause = {0, 20 * 1000 * 1000};
    while (stat(release, &st) != 0)
        nanosleep(&pause, 0);
}

static mode_t ModeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

#define FORWARD_OPENAT(fn)                                                            \
    int fn(int dir, const char* path, int flags, ...)                                 \
    {                                                                                 \
        static int (*next)(int, const char*, int, ...);                               \
        if (!next)                                                                    \
            next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #fn);        \
        va_list args;                                                                 \
        va_start(args, flags);                                                        \
        const mode_t mode = ModeOf(flags, args);                                      \
        va_end(args);                                                                 \
        HoldIfNamed(path);                                                            \
        return next(dir, path, flags, mode);                                          \
    }

#define FORWARD_OPEN(fn)                                                              \
    int fn(const char* path, int flags, ...)                                          \
    {                                                                                 \
        static int (*next)(const char*, int, ...);                                    \
        if (!next)                                                                    \
            next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #fn);             \
        va_list args;                                                                 \
        va_start(args, flags);                                                        \
        const mode_t mode = ModeOf(flags, args);                                      \
        va_end(args);                                                                 \
        HoldIfNamed(path);                                                            \
        return next(path, flags, mode);                                               \
    }

FORWARD_OPENAT(openat)
FORWARD_OPENAT(openat64)
FORWARD_OPEN(open)
FORWARD_OPEN(open64)
