"""F5 in the left panel of a two-panel window asks where to copy the chosen
file, offering the right panel's folder; OK copies it there and the right
panel shows it. F6 moves a file the same way: it leaves the left folder.
Esc in the dialog does nothing."""

import os

from varkel_e2e import scenario


def names(v, panel):
    return [n.text.split(" | ")[0] for n in v.query(kind="row", within=panel)]


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    os.makedirs(left)
    os.makedirs(right)
    for name, text in (("copied.txt", "copy me\n"), ("moved.txt", "move me\n"),
                       ("stays.txt", "stay\n")):
        with open(os.path.join(left, name), "w") as f:
            f.write(text)
    with open(os.path.join(right, "already.txt"), "w") as f:
        f.write("here\n")

    v.start()
    # The right panel lists the destination, the left one the sources.
    panel, target = v.open_two_folders(left, right)
    v.wait(lambda: "copied.txt" in names(v, panel), 20, "the left panel to list the sources")
    v.wait(lambda: "already.txt" in names(v, target), 20, "the right panel to list its folder")

    # Esc: nothing is copied.
    v.click(v.find(kind="row", within=panel, contains="stays.txt"))
    v.key("F5")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Escape")
    v.absent(kind="window", name="CFileCopyDlg")

    # F5 offers the other panel's folder; Enter copies there.
    v.click(v.find(kind="row", within=panel, contains="copied.txt"))
    v.key("F5")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    assert "Copy" in dialog.text, dialog.text
    v.find(kind="widget", cls="QLineEdit", within=dialog,
           where=lambda n: n.text.rstrip("/") == right)
    v.find(kind="widget", name="1037", within=dialog, contains="Copy")
    picture = v.picture(save_as="copy-dialog")
    assert not picture.is_blank(dialog.x, dialog.y, dialog.w, dialog.h), "the dialog is blank"
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")
    copied = os.path.join(right, "copied.txt")
    v.wait(lambda: os.path.exists(copied) and open(copied).read() == "copy me\n", 20,
           "the copy in the right folder")
    assert os.path.exists(os.path.join(left, "copied.txt")), "the copy removed its source"
    v.wait(lambda: "copied.txt" in names(v, v.shown_panels()[1]), 20, "the right panel to show the copy")
    assert "Execute copy..." in v.log()

    # F6 moves: the dialog says so, and the file leaves the left folder.
    v.click(v.find(kind="row", within=panel, contains="moved.txt"))
    v.key("F6")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    assert "Move" in dialog.text, dialog.text
    v.find(kind="widget", name="1037", within=dialog, contains="Move")
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")
    moved = os.path.join(right, "moved.txt")
    v.wait(lambda: os.path.exists(moved) and not os.path.exists(os.path.join(left, "moved.txt")),
           20, "the file to move to the right folder")
    assert open(moved).read() == "move me\n"
    assert os.path.exists(os.path.join(left, "stays.txt"))
    assert not os.path.exists(os.path.join(right, "stays.txt")), "Esc still copied"
    v.wait(lambda: "moved.txt" not in names(v, v.shown_panels()[0]), 20,
           "the left panel to drop the moved file")
    v.picture(save_as="copy-move-done")
