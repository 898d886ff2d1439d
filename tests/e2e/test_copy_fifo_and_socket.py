"""F5 of a tree holding a FIFO makes the FIFO again as `cp -a` does: `diff
-r --no-dereference` finds the copy and cp -a's copy alike (it only says
two FIFOs are FIFOs), and the FIFO has the source's mode, owner and times.
A socket, which is not copied, is named in the copy's end message, not
only in the log. A name holding a line break is drawn on one row, the break
shown as "\\n"."""

import os
import re
import shutil
import socket
import stat
import subprocess

from varkel_e2e import scenario

SAME_FIFOS = re.compile(r"File .* is a fifo while file .* is a fifo")


def differences(a, b):
    out = subprocess.run(["diff", "-r", "--no-dereference", a, b], capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if not SAME_FIFOS.fullmatch(line)]


@scenario
def main(v):
    left = v.data("left")
    right = v.data("right")
    tree = os.path.join(left, "tree")
    os.makedirs(os.path.join(tree, "sub"))
    os.makedirs(right)
    with open(os.path.join(tree, "a.txt"), "w") as f:
        f.write("alpha\n")
    with open(os.path.join(tree, "sub", "b.txt"), "w") as f:
        f.write("beta\n")
    fifo = os.path.join(tree, "sub", "pipe")
    os.mkfifo(fifo)
    os.chmod(fifo, 0o640)
    os.utime(fifo, ns=(1_500_000_000_123_456_789, 1_400_000_000_987_654_321))
    sock = socket.socket(socket.AF_UNIX)
    sock.bind(os.path.join(tree, "sock"))
    # A name with a line break, and one that holds a backslash and an n
    # where the other holds the break: drawn alike, on one line each.
    for name in ("two\nlines.txt", "two\\nlines.txt"):
        with open(os.path.join(left, name), "w") as f:
            f.write("odd name\n")
    reference = v.data("reference")
    subprocess.run(["cp", "-a", tree, reference], check=True)
    os.unlink(os.path.join(reference, "sock"))

    v.start()
    panel = v.open_two_folders(left, right)[0]
    # The name with a line break is drawn on one row as "two\\nlines.txt":
    # pixel for pixel as the name that holds those characters.
    # (The widget map writes a line break as "\\n" and the driver reads it
    # back as one: both names read alike there.)
    odd = v.wait(lambda: len(v.query(kind="row", within=panel, contains="two\nlines.txt")) == 2 and
                 v.query(kind="row", within=panel, contains="two\nlines.txt"), 20, "the two odd names")
    picture = v.picture(save_as="copy-special-newline-name")

    def name_cell(row):
        return [[picture.pixel(x, y) for x in range(row.x, row.x + 110)] for y in range(row.y, row.y + row.h)]
    assert name_cell(odd[0]) == name_cell(odd[1]), "the name with a line break is not drawn on one line"

    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "tree", timeout=20))
    v.key("F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")
    box = v.message_box(contains="1 item was not copied", timeout=60)
    said = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert "Not copied: " + os.path.join(tree, "sock") + ": a socket" in said, said
    v.picture(save_as="copy-special-summary")
    v.click(v.find(kind="widget", cls="QPushButton", within=box,
                   where=lambda n: n.text.replace("&", "") == "OK"))
    v.absent(kind="window", cls="QMessageBox")

    copy = os.path.join(right, "tree")
    left_over = differences(copy, reference)
    assert not left_over, "\n".join(left_over)
    made, kept = os.lstat(os.path.join(copy, "sub", "pipe")), os.lstat(os.path.join(reference, "sub", "pipe"))
    assert stat.S_ISFIFO(made.st_mode), oct(made.st_mode)
    for field in ("st_mode", "st_uid", "st_gid", "st_mtime_ns", "st_atime_ns"):
        assert getattr(made, field) == getattr(kept, field), (field, getattr(made, field), getattr(kept, field))
    assert not os.path.exists(os.path.join(copy, "sock"))
    sock.close()
