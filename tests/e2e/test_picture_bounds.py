"""Hostile pictures stay within bounds: a 1.2 KB progressive JPEG that
declares 65,500 x 65,500 pixels and a PNG whose text chunk declares 1.8 GB
show, in the item pane under the list and in the viewer (F3), their name
and why ("too large to show", and "damaged" for the chunk that runs past
the file's end), and the program's peak memory grows by less than 256 MB
while they are shown. A FIFO named like a picture is refused with a
message and never read. An ordinary picture beside them still shows."""

import os

from pictures import red, write_hostile_jpeg, write_hostile_png, write_png
from varkel_e2e import scenario

CAP_KIB = 256 * 1024


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def reset_peak(pid):
    """Resets the program's peak resident size; False where not allowed."""
    try:
        with open("/proc/%d/clear_refs" % pid, "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


@scenario
def main(v):
    folder = v.data("pictures")
    os.makedirs(folder, exist_ok=True)
    write_hostile_jpeg(os.path.join(folder, "a_huge.jpg"))
    write_hostile_png(os.path.join(folder, "b_text.png"))
    os.mkfifo(os.path.join(folder, "c_pipe.png"))
    write_png(os.path.join(folder, "d_red.png"), 120, 80, (255, 0, 0))
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="widget", name="VrkItemInfo", within=panel)
    v.find(kind="row", within=panel, contains="d_red.png", timeout=15)

    measured = reset_peak(v.proc.pid)
    base = status_kib(v.proc.pid, "VmRSS:")
    for name, why in (("a_huge.jpg", "too large to show"), ("b_text.png", "damaged"),
                      ("c_pipe.png", "not a regular file")):
        v.click(v.find(kind="row", within=panel, contains=name))
        v.find(kind="widget", name="VrkItemInfo", contains=name + "\n" + why, timeout=30)
        v.picture(save_as="item-pane-" + name.replace(".", "-"))
    if measured:
        grown = status_kib(v.proc.pid, "VmHWM:") - base
        assert grown < CAP_KIB, "the item pane took %d KiB more for the pictures" % grown

    # The ordinary picture still shows in the pane.
    v.click(v.find(kind="row", within=panel, contains="d_red.png"))
    # The pane is found again: its place may have changed since the listing.
    def red_in_pane():
        now = v.find(kind="widget", name="VrkItemInfo", within=panel)
        return v.picture().share_of(now.x + 2, now.y + 2, 20, 20, red) > 0.8

    v.wait(red_in_pane, 30, "the red picture in the item pane")

    # The viewer says the same for each; Page Down steps to the next.
    measured = reset_peak(v.proc.pid)
    base = status_kib(v.proc.pid, "VmRSS:")
    v.click(v.find(kind="row", within=panel, contains="a_huge.jpg"))
    v.key("F3")
    for name, why in (("a_huge.jpg", "too large to show"), ("b_text.png", "damaged"),
                      ("c_pipe.png", "not a regular file")):
        v.find(kind="widget", name="CViewFilePic", contains=name + "\n" + why, timeout=30)
        v.picture(save_as="picture-view-" + name.replace(".", "-"))
        v.key("Next")
    if measured:
        grown = status_kib(v.proc.pid, "VmHWM:") - base
        assert grown < CAP_KIB, "the picture view took %d KiB more for the pictures" % grown
