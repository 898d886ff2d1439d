"""A copy into a folder whose disk is full says so in the window, with the
system's reason, and leaves nothing there; a move into a folder that may
not be written says why the rename failed, and the file stays.

The program runs in a mount namespace of its own where the full folder is a
small tmpfs; the folder that may not be written is immutable (as root) or
read-only."""

import os
import stat
import subprocess

from varkel_e2e import scenario



def painted(v, box):
    """Waits until the box's red stop sign is on the screen, so its picture
    shows the box and not the frame before it was drawn."""
    v.wait(lambda: v.picture().share_of(box.x, box.y, min(box.w, 80), min(box.h, 80),
                                        lambda c: c[0] > 160 and c[1] < 90 and c[2] < 90) > 0.02,
           30, "the box painted")


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    full = os.path.join(v.root, "data", "full")
    closed = os.path.join(v.root, "data", "closed")
    for folder in (left, full, closed):
        os.makedirs(folder)
    source = os.path.join(left, "big.bin")
    with open(source, "wb") as f:
        f.write(os.urandom(3 << 20))
    with open(os.path.join(left, "stays.txt"), "w") as f:
        f.write("stays\n")

    # A 1 MiB disk on the full folder.
    if not v.in_mount_namespace('mount -t tmpfs -o size=1m varkel-e2e "%s"' % full):
        return

    v.start()
    inside = v.inside(full)
    v.wait(lambda: os.path.ismount(inside), 30, "the small disk to be there")

    # F5 into the full folder: the box names the file and the system's reason.
    panel = v.open_two_folders(left, full)[0]
    v.click(v.find(kind="row", within=panel, contains="big.bin", timeout=20))
    v.key("F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")
    box = v.message_box(contains="No space left on device", timeout=30)
    v.find(kind="widget", within=box, contains="big.bin")
    painted(v, box)
    v.picture(save_as="copy-full-disk")
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="Abort"))
    v.absent(kind="window", cls="QMessageBox")
    v.absent(name="COperationProgressCopyDlg", timeout=30)
    assert os.listdir(inside) == [], os.listdir(inside)
    assert os.path.getsize(source) == 3 << 20

    # F6 into a folder that may not be written: the rename's failure and why.
    immutable = os.geteuid() == 0 and subprocess.run(
        ["chattr", "+i", closed], capture_output=True).returncode == 0
    if not immutable:
        os.chmod(closed, stat.S_IRUSR | stat.S_IXUSR)
    try:
        # The right panel goes to the closed folder; the left one still lists
        # the sources.
        v.click(v.find(kind="row", within=v.shown_panels()[1], timeout=20))
        v.go_to_folder(closed)
        panel = v.shown_panels()[0]
        v.click(v.find(kind="row", within=panel, contains="stays.txt", timeout=20))
        v.key("F6")
        v.find(kind="window", name="CFileCopyDlg", timeout=15)
        v.key("Return")
        reason = "Operation not permitted" if immutable else "Permission denied"
        box = v.message_box(contains=reason, timeout=30)
        # In words, with the file and where it was going; the number is the log's.
        v.find(kind="widget", within=box, contains="Cannot move '%s' to '%s" % (
            os.path.join(left, "stays.txt"), closed))
        assert not v.query(kind="widget", within=box, contains="failed with error")
        painted(v, box)
        v.picture(save_as="move-refused")
        v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="Abort"))
        v.absent(kind="window", cls="QMessageBox")
        assert os.path.exists(os.path.join(left, "stays.txt"))
        assert os.listdir(closed) == []
    finally:
        if immutable:
            subprocess.run(["chattr", "-i", closed])
        os.chmod(closed, 0o755)
