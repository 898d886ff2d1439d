"""A file cut short while the hex editor shows it: the viewer notices (on
its next read, or when it looks at the file's entry) and offers to reload
it; after Reload the editor shows the 100 bytes left, and a find of a
sequence that lay past the cut finds nothing. The file keeps its 100
bytes: nothing is written past the new end."""

import os

from menus import open_file_in_hex, search_in_pane
from varkel_e2e import scenario

SIZE = 40 * 1024 * 1024
AT = 30 * 1024 * 1024


@scenario
def main(v):
    data = os.path.join(v.root, "large.bin")
    with open(data, "wb") as f:
        f.write(b"START" + bytes(95))
        f.truncate(SIZE)
        f.seek(AT)
        f.write(b"YZ[")
    v.start()
    open_file_in_hex(v, data)
    v.find(kind="widget", name="hexEditor", contains="0000 53 54 41 52 54")
    os.truncate(data, 100)

    search_in_pane(v, "ctrl+f", "Quick Find", {"1015": "59 5A 5B"}, "1006", hex_syntax=True)
    pane = v.find(kind="widget", name="CDisplayReloadFileMessage", timeout=20)
    v.find(kind="widget", within=pane, contains="large.bin")
    v.picture(save_as="file-cut-reload-offered")
    assert not v.query(kind="widget", name="hexEditor", contains="59 5A 5B"), \
        "a match past the cut was shown"
    # The first click may only fold the find pane, which was still out.
    for _ in range(3):
        v.click(v.find(kind="widget", cls="QPushButton", within=pane,
                       where=lambda n: n.text.replace("&", "") == "Yes"))
        try:
            v.absent(kind="widget", name="CDisplayReloadFileMessage", timeout=3)
            break
        except AssertionError:
            pass
    shown = v.find(kind="widget", name="hexEditor", contains="0000 53 54 41 52 54")
    rows = [r for r in shown.text.split("\n") if r]
    last = int(rows[-1].split(" ")[0], 16)
    assert last < 100, "the editor shows rows past the 100 bytes left: %r" % rows[-1]
    assert os.path.getsize(data) == 100, "the file changed size"
