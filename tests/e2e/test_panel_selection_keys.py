"""In a two-panel window the function-key bar shows the panel's labels; with
its sticky Ctrl and Alt on, the keys read "Order", "Number", "Name"..., and
"Name" (Ctrl+Alt+F3, which X servers keep for switching consoles) sorts the
active panel by name, a second press the other way; Gray+ asks for a mask
and selects the files it matches; Ctrl+Shift+Gray+ selects the files that
have an identical twin (same name, size and content) in the other panel,
and only those."""

import time

from varkel_e2e import make_tree, scenario

LEFT = {"same.txt": "hello", "other.txt": "hello", "a.doc": "a", "b.doc": "bb", "zeta.txt": "z", "sub": {}}
RIGHT = {"same.txt": "hello", "other.txt": "jello", "sub": {}}


def names(v, panel):
    return [cells[0] for _, cells in v.rows(panel)]


def files(v, panel):
    return [n for n in names(v, panel) if "." in n and n != ".."]


def row_of(v, panel, name):
    return next(node for node, cells in v.rows(panel) if cells[0] == name)


def tinted(v, picture, panel, name):
    """Whether the row's name cell shows the selection's tint (a selected
    row is drawn in a colour, a plain one white)."""
    row = row_of(v, panel, name)
    return picture.share_of(row.x + 20, row.y + 2, 80, row.h - 4,
                            lambda c: c[2] > c[0] + 15 and c[2] > 180) > 0.3


def switch(v, sticky, label):
    """Clicks a sticky modifier of the function-key bar once and waits for
    it to change state before the bar must show the label; it is clicked
    again only when the first click was plainly missed (a click while the
    bar is being relabelled may miss, and a second click sent while a slow
    first one is still on its way would turn it back)."""
    def checked():
        return v.find(kind="widget", cls="QToolButton", text=sticky).has("C")

    def settled():
        # Relabelled keys take other widths and the modifiers move along:
        # a place read before the bar is laid out again would click a
        # neighbour. The program looks for changes of the map at least
        # once in 0.8 s: two equal reads a second apart saw it settled.
        last = None
        for _ in range(20):
            node = v.find(kind="widget", cls="QToolButton", text=sticky)
            if (node.x, node.y, node.w, node.h) == last:
                return node
            last = (node.x, node.y, node.w, node.h)
            time.sleep(1.0)
        return node
    before = checked()
    for _ in range(2):
        v.click(settled())
        try:
            v.wait(lambda: checked() != before, 10, "the %s key to change state" % sticky)
            break
        except AssertionError:
            pass
    return v.find(kind="widget", cls="QToolButton", text=label)


@scenario
def main(v):
    left = make_tree(v.data("left"), LEFT)
    right = make_tree(v.data("right"), RIGHT)
    v.start()
    v.resize(1380, 960)
    panel, _ = v.open_two_folders(left, right)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == ".."))
    for label in ("Help", "Copy", "Delete", "Open Archive", "Windows"):
        v.find(kind="widget", cls="QToolButton", text=label)

    switch(v, "Alt", "LChDrv")
    switch(v, "Ctrl", "Order")
    for label in ("Order", "Number", "Extens", "Modinf", "Unsort", "Attrib"):
        v.find(kind="widget", cls="QToolButton", text=label)
    v.picture(save_as="panel-sort-labels")
    v.click(v.find(kind="widget", cls="QToolButton", text="Name"))
    v.wait(lambda: files(v, panel) == sorted(files(v, panel), reverse=True), 10,
           "the files sorted by name, last first")
    v.click(v.find(kind="widget", cls="QToolButton", text="Name"))
    v.wait(lambda: files(v, panel) == sorted(files(v, panel)), 10, "the files sorted by name again")
    switch(v, "Ctrl", "LChDrv")
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == ".."))

    v.key("KP_Add")
    dialog = v.find(kind="window", text="Input select mask")
    v.type("*.doc")
    v.key("Return")
    v.absent(kind="window", text="Input select mask")
    v.find(kind="widget", contains="2 items selected")

    v.key("ctrl+shift+KP_Add")
    v.find(kind="widget", contains="3 items selected")
    picture = v.picture(save_as="panel-selection-keys")
    shown = {name: tinted(v, picture, panel, name)
             for name in ("a.doc", "b.doc", "same.txt", "other.txt", "zeta.txt")}
    assert shown == {"a.doc": True, "b.doc": True, "same.txt": True, "other.txt": False,
                     "zeta.txt": False}, shown
