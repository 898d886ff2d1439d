"""The editor's save on a disk that refuses it says why: on a full disk the
box names the file and "No space left on device", on a read-only one "Read-only
file system"; the file keeps its bytes, no temporary file is left beside it
and the tab still shows the edit.

The program runs in a mount namespace of its own where both folders are
small tmpfs, the second mounted read-only once its file is in place."""

import os

from varkel_e2e import scenario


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

    # A 1 MiB disk on each folder, given a copy of the notes (full.txt,
    # ro.txt); the second then read-only.
    if not v.in_mount_namespace(
            'mount -t tmpfs -o size=1m varkel-e2e "{full}"\n'
            'cp "{staged}" "{full}/full.txt"\n'
            'mount -t tmpfs -o size=1m varkel-e2e "{ro}"\n'
            'cp "{staged}" "{ro}/ro.txt"\n'
            'mount -o remount,ro "{ro}"'.format(full=full, ro=ro, staged=staged)):
        return

    v.start()
    v.wait(lambda: os.path.exists(os.path.join(v.inside(ro), "ro.txt")), 30, "the small disks")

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
        with open(os.path.join(v.inside(folder), name), "rb") as f:
            assert f.read() == text, "the file changed"
        assert os.listdir(v.inside(folder)) == [name], os.listdir(v.inside(folder))
        assert "*" in tab_title(v, name), "the tab lost its edit"
        # The log has the reason too.
        assert reason in v.log(), v.log()[-2000:]
