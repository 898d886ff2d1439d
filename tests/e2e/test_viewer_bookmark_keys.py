"""Shift+F2 and Ctrl+Shift+F2 move between the bookmarks of the file shown,
back and forth, in the text and in the hex editor: three marks, each key
pressed in turn lands on the mark before or after the one shown."""

import os

from varkel_e2e import scenario

MARKS = (60, 150, 240)  # lines, 9 bytes each


def shown_mark(v, name):
    """The mark whose line the text shows (or whose offset's row the hex
    editor shows); None for none or more than one."""
    node = v.find(kind="widget", name=name)
    if name == "textView":
        seen = [m for m in MARKS if "line %03d" % m in node.text]
    else:
        # The rows' addresses: the second row's tells the bytes a row holds.
        addresses = [int(row.split(" ")[0], 16) for row in node.text.split("\n") if row]
        if len(addresses) < 2:
            return None
        per_row = addresses[1] - addresses[0]
        seen = [m for m in MARKS if (m * 9) // per_row * per_row in addresses]
    return seen[0] if len(seen) == 1 else None


@scenario
def main(v):
    data = os.path.join(v.root, "marks.txt")
    with open(data, "w") as f:
        for i in range(300):
            f.write("line %03d\n" % i)
    with open(v.path("Bookmarks.ini"), "wb") as f:
        f.write(b"\xff\xfe" + "".join("%s=%d\r\n" % (data, m * 9) for m in MARKS).encode("utf-16-le"))
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    window = v.find(kind="widget", cls="QMdiSubWindow", text="marks.txt")
    v.click(window, offset=(window.w // 2, window.h // 2))
    v.find(kind="widget", name="textView", contains="line 000")

    for name in ("textView", "hexEditor"):
        if name == "hexEditor":
            v.key("F4")
            v.find(kind="widget", name="hexEditor", contains="0000 6C 69 6E 65")
        v.key("F2")
        start = v.wait(lambda: shown_mark(v, name), 15, "F2 to show a mark (%s)" % name)
        at = MARKS.index(start)
        for key, step in (("shift+F2", -1), ("shift+F2", -1), ("ctrl+shift+F2", 1),
                          ("ctrl+shift+F2", 1), ("ctrl+shift+F2", 1)):
            at = (at + step) % len(MARKS)
            v.key(key)
            v.wait(lambda: shown_mark(v, name) == MARKS[at], 15,
                   "%s to show the mark of line %d (%s)" % (key, MARKS[at], name))
        v.picture(save_as="bookmark-keys-" + name)
