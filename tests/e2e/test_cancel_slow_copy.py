"""Cancel in the progress window of a copy that is still writing stops it:
the partly written file (which has no name before it is whole) goes, the
source stays, and the keyboard is back in the main window's panel. The copy
animation plays meanwhile."""

import os
import subprocess

from varkel_e2e import scenario

# Each in-kernel copy of the program goes through this, 64 KiB a call.
# 1 MiB before the end of the copy's second 8 MiB piece it waits until the
# scenario has pressed Cancel (the release file is there): the copy is seen
# running however fast or slow the machine is. After that it moves 4 KiB a
# call, 30 ms apart, so the window has seconds to pass the Cancel on before
# the piece ends, where the copy looks for it (and a minute a piece more).
SLOW_COPY = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t length,
                        unsigned int flags)
{
    static ssize_t (*next)(int, off64_t*, int, off64_t*, size_t, unsigned int);
    if (!next)
        next = dlsym(RTLD_NEXT, "copy_file_range");
    const char* release = getenv("VARKEL_E2E_RELEASE");
    const struct timespec pause = {0, 30 * 1000 * 1000};
    size_t most = 65536;
    if (release && inAt && *inAt >= (15 << 20))
    {
        while (access(release, F_OK) != 0)
            nanosleep(&pause, 0);
        most = 4096;
    }
    nanosleep(&pause, 0);
    return next(in, inAt, out, outAt, length > most ? most : length, flags);
}
"""

@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    os.makedirs(left)
    os.makedirs(right)
    with open(os.path.join(right, "already.txt"), "w") as f:
        f.write("kept\n")
    source = os.path.join(left, "big.bin")
    with open(source, "wb") as f:
        for i in range(64):
            f.write(bytes([i]) * (1 << 20))
    shim_source = os.path.join(v.root, "slow_copy.c")
    shim = os.path.join(v.root, "slow_copy.so")
    with open(shim_source, "w") as f:
        f.write(SLOW_COPY)
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, shim_source, "-ldl"], check=True)
    release = os.path.join(v.root, "release-copy")
    v.extra_env["LD_PRELOAD"] = shim
    v.extra_env["VARKEL_E2E_RELEASE"] = release
    # The sanitized build wants its runtime first among the libraries.
    v.extra_env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64:verify_asan_link_order=0"

    # The window's first size: each panel is narrower than the progress
    # window's picture, and the window still fits inside it.
    v.start()
    panel = v.open_two_folders(left, right)[0]
    v.click(v.find(kind="row", within=panel, contains="big.bin", timeout=20))
    v.key("F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")

    target = os.path.join(right, "big.bin")

    # The copy is written without a name in its target's folder.
    v.wait(lambda: any(v.unnamed_files(right)), 20, "the copy to have started writing")
    assert not os.path.exists(target), "a partial copy carries the final name"
    progress = v.find(name="COperationProgressCopyDlg", timeout=20)
    v.find(kind="widget", name="instruction", within=progress, contains="Copying 1 item (64 MB)")
    # Seen whole over the left panel's list, above it.
    assert (panel.x <= progress.x and progress.x + progress.w <= panel.x + panel.w
            and panel.y <= progress.y and progress.y + progress.h <= panel.y + panel.h), (progress, panel)
    v.wait(lambda: not v.picture().is_blank(progress.x, progress.y, progress.w, progress.h), 10,
           "the progress window to be drawn")
    v.picture(save_as="cancel-slow-copy-progress")
    # The copy animation plays on the window's picture.
    animation = v.find(kind="widget", name="1143", within=progress)

    def frame():
        picture = v.picture()
        return [picture.pixel(x, y) for y in range(animation.y, animation.y + animation.h, 2)
                for x in range(animation.x, animation.x + min(animation.w, 80), 2)]

    first = frame()
    v.wait(lambda: frame() != first, 10, "the progress animation to move")
    cancel = v.find(kind="widget", cls="QPushButton", name="2", within=progress)
    assert not v.picture().is_blank(cancel.x, cancel.y, cancel.w, cancel.h)
    v.click(cancel)
    open(release, "w").close()

    v.absent(name="COperationProgressCopyDlg", timeout=20)
    v.wait(lambda: not v.unnamed_files(right), 20, "the partial copy to be dropped")
    assert not os.path.exists(target)
    assert os.listdir(right) == ["already.txt"], os.listdir(right)
    assert os.path.getsize(source) == 64 << 20
    # The keyboard is back in the main window.
    v.find(where=lambda n: n.has("F") and any(a.name == "CMainFrame" for a in n.ancestors()))
