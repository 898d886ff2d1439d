"""A window closed while its copy runs: the copy held in its first block
(the test holds it), the window's tab is closed with its x. The program
goes on: the other window shows maximised; the copy ends as its progress
window's Cancel would end it (nothing half-written stays, the source is
whole), and the program still takes keys."""

import os
import subprocess

from varkel_e2e import scenario

# Each in-kernel copy of the program waits while the hold file exists.
HOLD_COPY = r"""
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
    const char* hold = getenv("VARKEL_E2E_HOLD");
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (hold && access(hold, F_OK) == 0)
        nanosleep(&pause, 0);
    return next(in, inAt, out, outAt, length, flags);
}
"""

SIZE = 8 << 20


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


@scenario
def main(v):
    left = v.data("left")
    right = v.data("right")
    os.makedirs(left)
    os.makedirs(right)
    with open(os.path.join(left, "big.bin"), "wb") as f:
        f.write(bytes(range(256)) * (SIZE // 256))
    shim_source = os.path.join(v.root, "hold_copy.c")
    shim = os.path.join(v.root, "hold_copy.so")
    with open(shim_source, "w") as f:
        f.write(HOLD_COPY)
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, shim_source, "-ldl"], check=True)
    hold = os.path.join(v.root, "hold")
    v.extra_env["LD_PRELOAD"] = shim
    v.extra_env["VARKEL_E2E_HOLD"] = hold
    v.extra_env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64:verify_asan_link_order=0"

    v.start()
    panel = v.open_two_folders(left, right)[0]
    count = len(tabs(v))
    with open(hold, "w"):
        pass
    v.click(v.find(kind="row", within=panel, contains="big.bin", timeout=20))
    v.key("F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")
    target = os.path.join(right, "big.bin")

    # The copy writes a file without a name in its target's folder.
    v.wait(lambda: v.unnamed_files(right), 20, "the copy to start writing")
    v.find(kind="widget", cls="QProgressBar")

    # The copying window's tab closes while the copy is held.
    current = next(t for t in tabs(v) if t.has("A"))
    close = next(b for b in v.query(kind="widget", within=current.parent)
                 if b.cls.endswith("CloseButton") and current.x <= b.x <= current.x + current.w)
    v.click(close)
    v.wait(lambda: len(tabs(v)) == count - 1, 15, "the window's tab to go")
    area = v.find(kind="widget", cls="QMdiArea")
    v.wait(lambda: any(w.w >= area.w - 8 for w in v.query(kind="widget", cls="QMdiSubWindow")), 15,
           "the other window maximised")

    os.remove(hold)
    v.wait_log("0 files copied", 30)
    assert not os.path.exists(target), "a half-written copy stayed"
    v.wait(lambda: not v.unnamed_files(right), 30, "the copy's unfinished file to go")
    assert os.listdir(right) == [], os.listdir(right)
    with open(os.path.join(left, "big.bin"), "rb") as f:
        assert f.read() == bytes(range(256)) * (SIZE // 256), "the source changed"
    before = len(tabs(v))
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 1, 20, "the program to take Ctrl+E")
