"""In the hex editor a hex sequence typed as the editor shows bytes,
"59 5A 5B", is found: Quick Find goes to it (the editor scrolls to its
row and shows it beside the find pane, not under it), and Quick Replace finds it and replaces it; Ctrl+S writes the
replacement where the sequence was."""

import os

from menus import open_file_in_hex
from varkel_e2e import scenario

AT = 0x3000


class Folded(Exception):
    pass


def focus_on(v, name):
    """Tabs through the find pane to a control. A click in the slid-out
    pane may fold it when the window takes the focus back (no window
    manager here), so the pane is driven from the keyboard, as a user may;
    it may still fold, and is then opened again."""
    for _ in range(40):
        widgets = v.widgets()
        if not any(n.name == "AutoHideSlideOut" for n in widgets):
            raise Folded()
        if any(n.name == name and n.has("F") for n in widgets):
            return
        v.key("Tab")
    raise AssertionError("Tab never reached control %s" % name)


def run_in_pane(v, key, style, find, replace, button):
    """Opens the pane with its key (Ctrl+F, Ctrl+H), fills the find text and
    the replacement, ticks "Use", chooses "Hex sequence" and presses the
    button; what is done already is not done again when the pane folded
    on the way."""
    for _ in range(5):
        if not v.query(kind="widget", name="AutoHideSlideOut"):
            v.key(key)
        try:
            v.find(kind="widget", name="33434" if key == "ctrl+f" else "33435", text=style)
            fields = (("1015", find),) + ((("1027", replace),) if replace is not None else ())
            for name, text in fields:
                if v.find(kind="widget", cls="QComboBox", name=name).text != text:
                    focus_on(v, name)
                    v.key("ctrl+a")
                    v.type(text)
            if not v.find(kind="widget", name="1180").has("C"):
                focus_on(v, "1180")
                v.key("space")
            if "Hex sequence" not in v.find(kind="widget", name="1185").text:
                focus_on(v, "1185")
                v.type("H")
            for name, text in fields:
                if v.find(kind="widget", cls="QComboBox", name=name).text != text:
                    raise Folded()
            if not v.find(kind="widget", name="1180").has("C") or \
                    "Hex sequence" not in v.find(kind="widget", name="1185").text:
                raise Folded()
            focus_on(v, button)
            v.key("space")
            return
        except (Folded, AssertionError):
            continue
    raise AssertionError("the pane never stayed out long enough to search")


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
    run_in_pane(v, "ctrl+f", "Quick Find", "59 5A 5B", None, "1006")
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
    run_in_pane(v, "ctrl+h", "Quick Replace", "59 5A 5B", "ABC", "5")
    replaced = v.find(kind="widget", name="hexEditor", contains="41 42 43")
    v.click(replaced)
    v.key("ctrl+s")
    content[AT:AT + 3] = b"ABC"
    v.wait(lambda: open(data, "rb").read() == bytes(content), 15,
           "the file to hold the replacement in place of the sequence")
