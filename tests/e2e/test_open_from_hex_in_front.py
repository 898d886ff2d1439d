"""A file opened from a hex view comes to the front: with another file's
viewer already open behind, F2 in the hex editor steps to that file's
bookmark, and its window is the one shown, with the keys, at the mark."""

import os

from menus import open_file_in_hex
from varkel_e2e import scenario


@scenario
def main(v):
    folder = v.data("files")
    os.makedirs(folder)
    first = os.path.join(folder, "first.bin")
    with open(first, "wb") as f:
        f.write(bytes(range(256)) * 8)
    marked = os.path.join(folder, "marked.txt")
    with open(marked, "w") as f:
        for i in range(300):
            f.write("marked %03d\n" % i)
    with open(v.path("Bookmarks.ini"), "wb") as f:
        f.write(b"\xff\xfe" + ("%s=%d\r\n" % (marked, 200 * 11)).encode("utf-16-le"))
    v.start()

    # The marked file's viewer, opened first (F3 in a panel), goes behind.
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, contains="marked.txt"))
    v.key("F3")
    v.find(kind="widget", name="textView", contains="marked 000")
    open_file_in_hex(v, first)
    v.find(kind="widget", name="hexEditor", contains="0000 00 01 02 03")
    v.find(kind="tab", text="first.bin", where=lambda n: n.has("A"))

    v.key("F2")
    v.find(kind="tab", text="marked.txt", where=lambda n: n.has("A"), timeout=20)
    shown = v.find(kind="widget", name="textView", contains="marked 200",
                   where=lambda n: n.has("F") and n.x >= 0)
    assert "marked 000" not in shown.text, "the viewer did not go to the mark"
    # The keys go to it: Ctrl+End moves its caret to the last lines.
    v.key("ctrl+End")
    v.find(kind="widget", name="textView", contains="marked 299", where=lambda n: n.x >= 0)
    v.picture(save_as="open-from-hex-in-front")
