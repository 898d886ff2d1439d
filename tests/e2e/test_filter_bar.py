"""A file panel narrows its rows as the user types into the Name filter of
its filter bar, and File > Results > Save Paths As... writes the paths of the
rows it shows to a UTF-16 text file."""

import os

from varkel_e2e import E2EFailure, decode_text, scenario

NAMES = ["abacus.txt", "abbey.txt", "about.log", "cabin.txt", "zebra.txt", "Abroad.doc"]


def names_shown(v, panel):
    """The Name cells of the rows the panel shows now."""
    return [n.text.split(" | ")[0] for n in v.query(kind="row", within=panel)]


def menu_item(v, *path):
    """Clicks through the menu bar along the texts given."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        # The map shows an item's shortcut after its text.
        item = v.find(kind="action", where=lambda n: (n.text == text or n.text.startswith(text + " "))
                      and not n.has("D"))
        v.click(item)


@scenario
def main(v):
    folder = os.path.join(v.root, "data")
    os.makedirs(folder)
    for name in NAMES:
        with open(os.path.join(folder, name), "w") as f:
            f.write(name)

    v.start()
    menu_item(v, "View", "Files Explorer")
    v.find(kind="widget", cls="QMdiSubWindow", timeout=30)
    # The path bar takes the folder; the panel in use lists it.
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.click(v.find(kind="widget", cls="QLineEdit", within=path))
    v.type(folder)
    v.key("Return")
    first = v.find(kind="widget", name="CViewPicturesList", timeout=30,
                   where=lambda n: "zebra.txt" in names_shown(v, n))

    def panel():
        # The panel keeps its place; its size follows the window's bars.
        return v.find(kind="widget", name="CViewPicturesList",
                      where=lambda n: (n.x, n.y) == (first.x, first.y))

    v.wait(lambda: len(names_shown(v, panel())) == len(NAMES) + 1, 15, "every file listed")

    # Ctrl+1 shows the filter bar with the caret in the Name filter.
    v.click(v.find(kind="row", within=panel(), where=lambda n: n.text.startswith("cabin.txt")))
    v.key("ctrl+1")
    edit = v.find(kind="widget", cls="QLineEdit", within=panel(), where=lambda n: n.has("F"))
    v.type("ab")
    kept = sorted(["..", "abacus.txt", "abbey.txt", "about.log", "Abroad.doc"])
    v.wait(lambda: sorted(names_shown(v, panel())) == kept, 15, "only the rows beginning with ab")
    edit = v.find(kind="widget", cls="QLineEdit", within=panel(), text="ab")
    picture = v.picture(save_as="filter-bar")
    if picture.is_blank(edit.x, edit.y, edit.w, edit.h):
        raise E2EFailure("the filter edit is drawn blank")

    # Save Paths As...: the paths of the rows shown.
    out = os.path.join(v.root, "paths.txt")
    v.click(v.find(kind="row", within=panel(), where=lambda n: n.text.startswith("abbey.txt")))
    menu_item(v, "File", "Results", "Save Paths As...")
    v.answer_file_dialog(out, kind="window", name="VarkelSavePathsDialog")
    v.wait(lambda: "Save paths -> success" in v.log(), 15, "the save to succeed")
    with open(out, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise E2EFailure("the paths file is not UTF-16 with its mark")
    lines = decode_text(data).split("\r\n")
    if lines[0] != "Item(s): 4" or lines[-1] != "":
        raise E2EFailure("unexpected header or ending: %r" % lines[:2])
    paths = lines[1:-1]
    if sorted(os.path.basename(p) for p in paths) != kept[1:]:
        raise E2EFailure("paths written: %r" % paths)
    if any(os.path.dirname(p) != folder for p in paths):
        raise E2EFailure("paths outside the folder: %r" % paths)
