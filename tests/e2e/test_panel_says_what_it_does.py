"""What a two-panel window tells the user matches what is there: the Size
column is wide enough for a size in KB; F5 names what it copies ("Copy
"report.txt" to:", "Copy 2 items to:"); the copy's progress window names
the folders it copies from and to and its time from its first look; the
item pane under a panel names the folder the panel went to, also when the
new folder's focus lands on the row the old one had focused."""

import os
import re

from varkel_e2e import scenario


def pane_text(v, panel):
    return v.find(kind="widget", name="VrkItemInfo", within=panel).text


@scenario
def main(v):
    left = v.data("left")
    right = v.data("right")
    os.makedirs(os.path.join(left, "inner"))
    os.makedirs(right)
    for name in ("a.txt", "b.txt", "report.txt", "inner/deep.txt"):
        with open(os.path.join(left, name), "w") as f:
            f.write("%s\n" % name)
    # The copy waits at b.txt until the scenario has read its window; the
    # listings before it are not held.
    release = v.hold_opening("b.txt")
    release()

    v.start()
    v.resize(1300, 900)
    panel, _ = v.open_two_folders(left, right)

    # "307,200 KB" and its like fit: a 50-pixel column showed "25,8…".
    size = v.find(kind="section", text="Size", within=panel)
    assert size.w >= 90, "the Size column is %d pixels wide" % size.w

    # One file: its name.
    v.click(v.find(kind="row", within=panel, contains="report.txt"))
    v.key("F5")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    label = v.find(kind="widget", name="1037", within=dialog)
    assert label.text == 'Copy "report.txt" to:', label.text
    v.key("Escape")
    v.absent(kind="window", name="CFileCopyDlg")

    # Two files selected: their number.
    v.click(v.find(kind="row", within=panel, contains="a.txt"))
    v.key("Insert", "Insert")
    v.key("F5")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    label = v.find(kind="widget", name="1037", within=dialog)
    assert label.text == "Copy 2 items to:", label.text
    os.unlink(os.path.join(v.root, "release-b.txt"))
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")

    # The copy is held at b.txt: its window names both folders and a time.
    content = v.find(kind="widget", name="content", contains="from left", timeout=20)
    v.picture(save_as="copy-progress-named")
    lines = content.text.split("\n")
    assert re.match(r"^from left .* to right ", lines[0]), content.text
    # "Time 3 sec", "About <1 sec remaining": never an empty time.
    assert re.match(r"^(Time|About) \S+ sec", lines[1]), content.text
    release()
    v.wait(lambda: all(os.path.exists(os.path.join(right, n)) for n in ("a.txt", "b.txt")), 30,
           "the two files copied")
    v.absent(kind="widget", name="content", timeout=30)

    # Into "inner": the pane names it (its parent row is focused) ...
    v.click(v.find(kind="row", within=panel, contains="inner"))
    v.key("Return")
    v.find(kind="row", within=panel, contains="deep.txt", timeout=20)
    v.wait(lambda: pane_text(v, panel).startswith("inner |"), 20, "the pane to name inner")
    # ... and a folder typed into the bar, whose parent row takes the focus
    # again, is named in its place.
    panel = v.go_to_folder(right)
    v.wait(lambda: pane_text(v, panel).startswith("right |"), 20,
           "the pane to name the folder gone to, not %r" % pane_text(v, panel))
