"""In the hex editor a hex sequence typed as the editor shows bytes,
"59 5A 5B", is found: Quick Find goes to it (the editor scrolls to its
row and shows it beside the find pane, not under it), and Quick Replace finds it and replaces it; Ctrl+S writes the
replacement where the sequence was."""

import os

from menus import open_file_in_hex, search_in_pane
from varkel_e2e import scenario

AT = 0x3000


@scenario
def main(v):
    data = os.path.join(v.root, "bytes.bin")
    content = bytearray(b"\x01\x02" * 10000)
    content[AT:AT + 3] = b"YZ["
    with open(data, "wb") as f:
        f.write(bytes(content))
    v.start()
    open_file_in_hex(v, data)
    hexview = v.find(kind="widget", name="hexEditor", contains="0000 01 02 01 02")
    assert "59 5A 5B" not in hexview.text

    # Quick Find (Ctrl+F): the row of the sequence comes into view.
    search_in_pane(v, "ctrl+f", "Quick Find", {"1015": "59 5A 5B"}, "1006", hex_syntax=True)
    # The pane slid out over the window does not hide the match: the
    # editor shows it beside the pane.
    def found_beside_pane():
        widgets = v.widgets()
        shown = [n for n in widgets if n.name == "hexEditor" and "59 5A 5B" in n.text]
        panes = [n for n in widgets if n.name == "AutoHideSlideOut"]
        return (shown[0], panes[0]) if shown and panes else None

    found, pane = v.wait(found_beside_pane, 15, "the match shown with the pane out")
    assert found.x >= pane.x + pane.w, "the pane %r covers the hex editor %r" % (pane, found)
    v.picture(save_as="hex-find-with-blanks")

    # A click in the editor folds the pane; Quick Replace (Ctrl+H) finds
    # the sequence and replaces it.
    v.click(found)
    v.absent(kind="widget", name="AutoHideSlideOut")
    v.key("ctrl+Home")
    v.find(kind="widget", name="hexEditor", contains="0000 01 02 01 02")
    search_in_pane(v, "ctrl+h", "Quick Replace", {"1015": "59 5A 5B", "1027": "ABC"}, "5",
                   hex_syntax=True)
    replaced = v.find(kind="widget", name="hexEditor", contains="41 42 43")
    v.click(replaced)
    v.key("ctrl+s")
    content[AT:AT + 3] = b"ABC"
    v.wait(lambda: open(data, "rb").read() == bytes(content), 15,
           "the file to hold the replacement in place of the sequence")
