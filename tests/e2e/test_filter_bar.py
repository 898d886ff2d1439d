"""A file panel narrows its rows as the user types into the Name filter of
its filter bar, and File > Results > Save Paths As... writes the paths of the
rows it shows to a UTF-16 text file."""

import os

from varkel_e2e import E2EFailure, decode_text, scenario


def panel_rows(v, panel):
    """The names of the rows the panel's list shows now."""
    return [n.text.split(" | ")[0] for n in v.query(kind="row", within=panel)]


@scenario
def main(v):
    folder = os.path.join(v.root, "data")
    os.makedirs(folder)
    names = ["abacus.txt", "abbey.txt", "about.log", "cabin.txt", "zebra.txt", "Abroad.doc"]
    for name in names:
        with open(os.path.join(folder, name), "w") as f:
            f.write(name)

    v.start()
    v.key("ctrl+e")
    v.find(kind="widget", cls="CListCtrl4Shell")
    # The project bar takes the folder; the panel in use lists it.
    project = v.find(kind="widget", cls="QLineEdit", where=lambda n: any(
        a.name == "32882" for a in n.ancestors()))
    v.click(project)
    v.key("ctrl+a")
    v.type(folder)
    v.key("Return")
    panel = v.find(kind="widget", cls="CListCtrl4Shell",
                   where=lambda n: any(r.text.startswith("zebra.txt")
                                       for r in v.query(kind="row", within=n)))
    v.wait(lambda: len(panel_rows(v, panel)) == len(names) + 1, 15, "every file listed")

    # Ctrl+1: the filter bar shows with the caret in the Name filter.
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("cabin.txt")))
    v.key("ctrl+1")
    edit = v.find(kind="widget", cls="QLineEdit", within=panel, where=lambda n: n.has("F"))
    v.type("ab")
    kept = sorted(["..", "abacus.txt", "abbey.txt", "about.log", "Abroad.doc"])
    v.wait(lambda: sorted(panel_rows(v, panel)) == kept, 15, "the rows beginning with ab")
    v.find(kind="widget", cls="QLineEdit", within=panel, text="ab")
    picture = v.picture(save_as="filter-bar")
    if picture.is_blank(edit.x, edit.y, edit.w, edit.h):
        raise E2EFailure("the filter edit is drawn blank")

    # Save Paths As...: the shown rows' paths, in shown order.
    out = os.path.join(v.root, "paths.txt")
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="File", within=bar))
    v.click(v.find(kind="action", text="Results", within=v.find(kind="window", cls="QMenu")))
    v.click(v.find(kind="action", contains="Save Paths As", where=lambda n: not n.has("D")))
    dialog = v.find(kind="window", name="VarkelSavePathsDialog")
    v.click(v.find(kind="widget", name="fileNameEdit", within=dialog))
    v.type(out)
    v.key("Return")
    v.wait(lambda: os.path.exists(out) and "Save paths -> success" in v.log(), 15, "the paths file")
    with open(out, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise E2EFailure("the paths file is not UTF-16 with its mark")
    lines = decode_text(data).split("\r\n")
    if lines[0] != "Item(s): 5" or lines[-1] != "":
        raise E2EFailure("unexpected header or ending: %r" % lines[:2])
    written = sorted(os.path.basename(p) for p in lines[1:-1])
    if written != sorted(kept[1:]):
        raise E2EFailure("paths written: %r" % written)
    if any(os.path.dirname(p) != folder for p in lines[1:-1]):
        raise E2EFailure("paths outside the folder: %r" % lines[1:-1])
