"""File > Results > Save Paths As... writes what the user is looking at:
right after Find All in the find pane (no row clicked) the files found, not
the rows of the panel behind it; its header counts those files and no ".."
row. Back in the panel, the panel's files, counted the same way."""

import os

from menus import save_paths, saved_lines, show_find_pane
from varkel_e2e import make_tree, scenario

TREE = {"alpha.txt": "a quokka\n", "beta.txt": "nothing\n", "gamma.txt": "nothing either\n"}


@scenario
def main(v):
    folder = make_tree(v.data("docs"), TREE)
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    panel = v.go_to_folder(folder)

    show_find_pane(v, "1015")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.key("Return")
    v.find(kind="widget", name="FoundCount", text="Files found: 1", timeout=60)
    v.find(kind="row", within=v.find(kind="widget", name="1040"), contains="alpha.txt")
    found = os.path.join(v.root, "found.txt")
    save_paths(v, found)
    assert saved_lines(found) == ["Item(s): 1", folder + "/alpha.txt"], saved_lines(found)

    # The panel's rows once the user works in the panel again. The pane may
    # cover the row's left part: the click goes to its right end.
    row = v.find(kind="row", within=panel, where=lambda n: n.text.startswith("gamma.txt"))
    v.click(row, offset=(row.w - 12, row.h // 2))
    listed = os.path.join(v.root, "listed.txt")
    save_paths(v, listed)
    lines = saved_lines(listed)
    assert lines[0] == "Item(s): 3", lines
    assert sorted(lines[1:]) == sorted(folder + "/" + name for name in TREE), lines
