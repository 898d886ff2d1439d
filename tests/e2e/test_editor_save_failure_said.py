"""The editor's save on a disk that refuses it says why: on a full disk the
box names the file and "No space left on device", on a read-only one "Read-only
file system"; the file keeps its bytes, no temporary file is left beside it
and the tab still shows the edit.

The program runs in a mount namespace of its own where both folders are
small tmpfs, the second mounted read-only once its file is in place."""

import os
import subprocess

from varkel_e2e import scenario

# Starts the program inside a private mount namespace: a 1 MiB tmpfs on the
# first folder and one on the second, each given a copy of the notes (full.txt,
# ro.txt), the second then read-only.
WRAPPER = """#!/bin/sh
exec unshare {flags} --propagation private sh -c 'mount -t tmpfs -o size=1m varkel-e2e "$0" && cp "$2" "$0/full.txt" && mount -t tmpfs -o size=1m varkel-e2e "$1" && cp "$2" "$1/ro.txt" && mount -o remount,ro "$1" && shift 2 && exec "$@"' "{full}" "{ro}" "{staged}" "{real}" "$@"
"""


def tab_title(v, name):
    return v.find(kind="widget", cls="QMdiSubWindow", contains=name).text


@scenario
def main(v):
    full = os.path.join(v.root, "data", "full")
    ro = os.path.join(v.root, "data", "ro")
    staged = os.path.join(v.root, "notes.txt")
    for folder in (full, ro):
        os.makedirs(folder)
    # More than half the small disk: a second copy beside it does not fit.
    text = b"".join(b"line %06d of the notes\n" % i for i in range(26000))
    with open(staged, "wb") as f:
        f.write(text)

    flags = "-m" if os.geteuid() == 0 else "-rm"
    if subprocess.run(["unshare", flags, "true"], capture_output=True).returncode != 0:
        print("no private mount namespace here: skipped")
        return
    real = os.path.join(v.program_dir, "varkel-real")
    os.rename(v.program, real)
    with open(v.program, "w") as f:
        f.write(WRAPPER.format(flags=flags, full=full, ro=ro, staged=staged, real=real))
    os.chmod(v.program, 0o755)

    v.start()
    inside = lambda folder: "/proc/%d/root%s" % (v.proc.pid, folder)
    v.wait(lambda: os.path.exists(os.path.join(inside(ro), "ro.txt")), 30, "the small disks")

    for folder, name, reason, picture in (
            (full, "full.txt", "No space left on device", "editor-save-full-disk"),
            (ro, "ro.txt", "Read-only file system", "editor-save-read-only")):
        path = os.path.join(folder, name)
        v.key("ctrl+o")
        v.answer_file_dialog(path)
        window = v.find(kind="widget", cls="QMdiSubWindow", text=name, timeout=30)
        v.click(window, offset=(window.w // 2, window.h // 2))
        v.find(kind="widget", name="textView", contains="line 000001")
        v.key("ctrl+Home")
        v.type("edited ")
        v.wait(lambda: "*" in tab_title(v, name), 15, "the tab to show the edit")
        v.key("ctrl+s")

        box = v.message_box(contains=reason, timeout=30)
        v.find(kind="widget", within=box, contains=path)
        v.picture(save_as=picture)
        v.click(v.find(kind="widget", cls="QPushButton", within=box,
                       where=lambda n: n.text.replace("&", "") == "Cancel"))
        v.absent(kind="window", cls="QMessageBox")
        v.focus_window()

        # Nothing half-written: the file as it was, no temporary beside it.
        with open(os.path.join(inside(folder), name), "rb") as f:
            assert f.read() == text, "the file changed"
        assert os.listdir(inside(folder)) == [name], os.listdir(inside(folder))
        assert "*" in tab_title(v, name), "the tab lost its edit"
        # The log has the reason too.
        assert reason in v.log(), v.log()[-2000:]
