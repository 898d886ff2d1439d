"""Typing /proc/, /dev/ and a folder of FIFOs into the path bar and into the
name field of File > Open, and typing on: the names complete, the window
keeps answering (the File menu opens, the dialog closes, the program ends),
and the program holds no file under /proc or /sys open but its own, nor any
of the FIFOs (a read of /proc/kmsg or of a FIFO without a writer would
never return)."""

import os

from varkel_e2e import scenario


def held_open(v, roots):
    """The files under ROOTS the program holds open, its own /proc entries
    left out."""
    own = ("/proc/%d/" % v.proc.pid, "/proc/self/", "/proc/thread-self/")
    held = []
    folder = "/proc/%d/fd" % v.proc.pid
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if target.startswith(roots) and not target.startswith(own):
            held.append(target)
    return held


def type_on(v, edit, start, more):
    """Fills the field with START, then types MORE one key after the other,
    as a user goes on typing while the names are listed."""
    v.fill(edit, start)
    v.type(more)
    v.find(kind="widget", cls="QLineEdit", where=lambda n: n.key == edit.key and
           n.text.startswith(start + more), timeout=20)


@scenario
def main(v):
    fifos = v.data("pipes")
    os.makedirs(fifos)
    for name in ("kmsg", "feed", "k-log"):
        os.mkfifo(os.path.join(fifos, name))
    watched = ("/proc/", "/sys/", fifos)

    v.start()
    path_bar = v.find(kind="widget", cls="QComboBox", name="32882")
    edit = v.find(kind="widget", cls="QLineEdit", within=path_bar)
    for start, more in (("/proc/", "km"), ("/dev/", "nu"), (fifos + "/", "k-")):
        type_on(v, edit, start, more)
        assert held_open(v, watched) == [], held_open(v, watched)

    # The window answers: the File menu opens, and its Open asks for a file.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="File", within=bar))
    v.click(v.find(kind="action", text="Open", where=lambda n: n.parent.cls == "QMenu"))
    dialog = v.find(kind="window", cls="QFileDialog")
    name = v.find(kind="widget", cls="QLineEdit", name="fileNameEdit", within=dialog)
    for start, more in (("/proc/", "km"), ("/dev/", "nu"), (fifos + "/", "k")):
        type_on(v, name, start, more)
        assert held_open(v, watched) == [], held_open(v, watched)
    v.picture(save_as="typing-special-folders")

    v.click(v.find(kind="widget", cls="QPushButton", text="Cancel", within=dialog))
    v.absent(kind="window", cls="QFileDialog", timeout=20)
    v.exit_by_menu()
