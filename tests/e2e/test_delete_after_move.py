"""Delete deletes what the user chose. The right panel lists a disk folder,
the left one a folder on a tmpfs; Ctrl+click b1, b4 and c.txt, F6 and
Enter move them over. Afterwards no row is left selected, the status line
counts no selection, and F8 asks only about the focused row, which exists
(No keeps it). Two rows chosen, another program removes one: the other
stays the only one selected and F8 names it. A folder with something in it
makes No the delete question's default (Enter deletes nothing); an empty
one keeps Yes."""

import os
import shutil
import tempfile

from varkel_e2e import make_tree, scenario

RIGHT = {"b1": "1", "b2": "2", "b3": "3", "b4": "4", "b5": "5", "c.txt": "c",
         "full": {"inside.txt": "x"}, "empty": {}}


def names(v, panel):
    return [cells[0] for _, cells in v.rows(panel)]


def row_of(v, panel, name):
    return v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == name)


def tinted(picture, row):
    """Whether a row's name cell shows the selection's tint (a selected row
    is drawn in a colour, a plain one white)."""
    return picture.share_of(row.x + 20, row.y + 2, 60, row.h - 4,
                            lambda c: c[2] > c[0] + 15 and c[2] > 180) > 0.3


def ctrl_click(v, node):
    v.mouse_move(*node.center)
    v.xdotool("keydown", "ctrl")
    try:
        v.xdotool("click", "1")
    finally:
        v.xdotool("keyup", "ctrl")


def selected_rows(v, panel):
    picture = v.picture()
    return {cells[0] for node, cells in v.rows(panel) if tinted(picture, node)}


def delete_question(v):
    """F8's question and the text it asks."""
    v.key("F8")
    box = v.message_box()
    return box, v.find(kind="widget", name="qt_msgbox_label", within=box).text


def run(v, shm):
    right = make_tree(v.data("right"), RIGHT)
    v.start()
    left_panel, panel = v.open_two_folders(shm, right)
    v.wait(lambda: "c.txt" in names(v, panel), 20, "the right panel to list its folder")

    for name in ("b1", "b4", "c.txt"):
        ctrl_click(v, row_of(v, panel, name))
    v.find(kind="widget", contains="3 items selected")
    v.key("F6")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.find(kind="widget", cls="QLineEdit", within=dialog, where=lambda n: n.text.rstrip("/") == shm)
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")
    moved = ("b1", "b4", "c.txt")
    v.wait(lambda: all(os.path.exists(os.path.join(shm, n)) and not os.path.exists(os.path.join(right, n))
                       for n in moved), 30, "the three items moved")
    v.wait(lambda: not set(moved) & set(names(v, panel)), 20, "the right panel to drop them")

    # Nothing the user did not choose is selected.
    v.wait(lambda: not selected_rows(v, panel), 10, "no row selected after the move")
    assert not v.query(kind="widget", contains="item selected"), "the status line counts a selection"
    v.picture(save_as="delete-after-move")
    # F8 asks about the focused row alone: an item that is still there.
    box, text = delete_question(v)
    assert "this" in text and "these" not in text, text
    named = [n for n in ("b2", "b3", "b5", "full", "empty") if text.endswith("\n" + n)]
    assert named, text
    assert not any(m in text for m in moved), text
    v.key("Escape")
    v.absent(kind="window", cls="QMessageBox")
    assert os.path.exists(os.path.join(right, named[0]))

    # Another program removes one of two chosen rows.
    ctrl_click(v, row_of(v, panel, "b2"))
    ctrl_click(v, row_of(v, panel, "b3"))
    v.find(kind="widget", contains="2 items selected")
    os.remove(os.path.join(right, "b2"))
    v.wait(lambda: "b2" not in names(v, panel), 20, "the panel to drop the removed row")
    v.find(kind="widget", contains="1 item selected")
    v.wait(lambda: selected_rows(v, panel) == {"b3"}, 10, "b3 alone selected")
    box, text = delete_question(v)
    assert "this file" in text and "b3" in text, text
    v.key("Escape")
    v.absent(kind="window", cls="QMessageBox")
    assert os.path.exists(os.path.join(right, "b3"))

    # A folder with something in it: Enter answers No. (A plain click lets
    # the selection go and focuses the row.)
    v.click(row_of(v, panel, "full"))
    box, text = delete_question(v)
    assert "this folder" in text and "full" in text, text
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    assert os.path.exists(os.path.join(right, "full", "inside.txt")), "Enter deleted a full folder"
    # An empty one: Enter answers Yes.
    v.click(row_of(v, panel, "empty"))
    box, text = delete_question(v)
    assert "this folder" in text and "empty" in text, text
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    v.wait(lambda: not os.path.exists(os.path.join(right, "empty")), 20, "the empty folder deleted")
    for name in ("b3", "b5", "full"):
        assert os.path.exists(os.path.join(right, name)), name + " was deleted"


@scenario
def main(v):
    shm = tempfile.mkdtemp(prefix="varkel-e2e-", dir="/dev/shm")
    try:
        run(v, shm)
    finally:
        shutil.rmtree(shm, ignore_errors=True)
