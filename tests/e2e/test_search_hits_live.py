"""Hits show while the search runs. A folder of 20,000 files holds the word
in its first file and in the last one, which lies in a folder below; the
search is held at the last file until the scenario lets it go (the
program's own opening of that file waits for a gate file to appear). The
first hit is in the list while the search still runs, the row can be
clicked meanwhile, and once the gate opens the search ends with both
files, as grep -rli finds them."""

import os
import subprocess

from varkel_e2e import scenario

WORD = "quokka"

# Opening a file named last.txt waits until the file named by GATE exists.
HOLD_LAST = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void hold(const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* gate = getenv("GATE");
    if (!gate || strcmp(name, "last.txt") != 0)
        return;
    const struct timespec pause = {0, 20 * 1000 * 1000};
    while (access(gate, F_OK) != 0)
        nanosleep(&pause, 0);
}

#define FORWARD(fn, ...)                                                     \
    static int (*next)(__VA_ARGS__);                                         \
    if (!next)                                                               \
        next = dlsym(RTLD_NEXT, fn);

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = va_arg(args, mode_t);
    va_end(args);
    hold(path);
    FORWARD("open", const char*, int, ...)
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = va_arg(args, mode_t);
    va_end(args);
    hold(path);
    FORWARD("open64", const char*, int, ...)
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = va_arg(args, mode_t);
    va_end(args);
    hold(path);
    FORWARD("openat", int, const char*, int, ...)
    return next(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = va_arg(args, mode_t);
    va_end(args);
    hold(path);
    FORWARD("openat64", int, const char*, int, ...)
    return next(dir, path, flags, mode);
}
"""


def fixture(base):
    folder = os.path.join(base, "many")
    os.makedirs(os.path.join(folder, "below"))
    with open(os.path.join(folder, "first.txt"), "w") as f:
        f.write("the %s comes first\n" % WORD)
    for i in range(19998):
        with open(os.path.join(folder, "f%05d.txt" % i), "w") as f:
            f.write("line %d\n" % i)
    with open(os.path.join(folder, "below", "last.txt"), "w") as f:
        f.write("and a %s at the end\n" % WORD)
    return folder


@scenario
def main(v):
    folder = fixture(v.data())
    gate = os.path.join(v.root, "gate")
    source = os.path.join(v.root, "hold_last.c")
    shim = os.path.join(v.root, "hold_last.so")
    with open(source, "w") as f:
        f.write(HOLD_LAST)
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, source, "-ldl"], check=True)
    v.extra_env["LD_PRELOAD"] = shim
    v.extra_env["GATE"] = gate
    # The sanitized build wants its runtime first among the libraries.
    v.extra_env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64:verify_asan_link_order=0"

    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), WORD)
    v.key("Return")

    # The first hit while the search is held at the last file.
    results = v.find(kind="widget", name="1040")
    first = v.find(kind="row", within=results, contains="first.txt", timeout=60)
    find_all = v.find(kind="widget", cls="QPushButton", name="1006")
    assert find_all.text == "Stop", "the search ended before the gate opened: %r" % find_all.text
    assert not v.query(kind="row", within=results, contains="last.txt")
    v.picture(save_as="search-hits-live-running")
    # The window answers meanwhile: a click on the row tints it.
    def tinted():
        row = v.find(kind="row", within=results, contains="first.txt")
        # Right of the name, where the row shows its background only.
        return v.picture().share_of(row.x + 90, row.y + 2, 50, row.h - 4,
                                    lambda c: min(c) < 240) > 0.5
    assert not tinted(), "the row is tinted before the click"
    v.click(first)
    v.wait(tinted, 10, "the clicked row to be tinted")
    assert v.find(kind="widget", cls="QPushButton", name="1006").text == "Stop"

    with open(gate, "w"):
        pass
    v.wait(lambda: v.find(kind="widget", cls="QPushButton", name="1006").text == "&Find All", 60,
           "the search to end")
    grep = subprocess.run(["grep", "-rli", WORD, folder], capture_output=True, text=True)
    expected = sorted(os.path.basename(p) for p in grep.stdout.splitlines())
    v.wait(lambda: sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..") == expected,
           15, "the list to hold what grep -rli finds: %s" % expected)
    v.picture(save_as="search-hits-live-done")
