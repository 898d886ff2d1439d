"""A file opened with Ctrl+O comes up in an editor window; F4 shows its
bytes in the hex editor (addresses, hex digits, characters), digits typed
there replace bytes and Ctrl+S writes them to the file; F4 again leaves
the hex editor."""

import os

from menus import open_file_in_hex
from varkel_e2e import scenario


@scenario
def main(v):
    data = os.path.join(v.root, "sample.txt")
    content = b"Hello, hex!\x00\x01\x7f\xff" + b"0123456789" * 6
    with open(data, "wb") as f:
        f.write(content)
    v.start()
    open_file_in_hex(v, data)
    hexview = v.find(kind="widget", name="hexEditor", contains="48 65 6C 6C 6F")
    rows = hexview.text.splitlines()
    assert rows[0].startswith("0000 48 65 6C 6C 6F 2C 20 68 65 78 21 00 01 7F FF 30"), rows[0]
    # NUL, 0x01 and DEL have no character; 0xFF is "ÿ" in the ANSI page.
    assert "Hello, hex!...\u00ff0" in rows[0], rows[0]
    # The second row goes on at the address where the first ended.
    tokens = rows[0][5:].split(" ")
    per_row = next(i for i, t in enumerate(tokens) if len(t) != 2 or t.upper() != t)
    assert rows[1].startswith("%04X " % per_row), (rows[0], rows[1])
    picture = v.picture(save_as="hex-editor")
    assert not picture.is_blank(hexview.x, hexview.y, hexview.w, hexview.h), "the hex editor is blank"
    dark = picture.share_of(hexview.x + 60, hexview.y, hexview.w - 80, 40, lambda c: sum(c) < 200)
    assert dark > 0.02, "no digits drawn (%.3f)" % dark

    # Typed digits overwrite the first byte; Ctrl+S saves the file.
    v.type("41")
    v.find(kind="widget", name="hexEditor", contains="0000 41 65 6C")
    v.key("ctrl+s")
    expected = b"A" + content[1:]
    v.wait(lambda: open(data, "rb").read() == expected, 15, "the file to hold the typed byte")

    v.key("F4")
    v.absent(kind="widget", name="hexEditor")
