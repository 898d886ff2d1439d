"""File > Results > Save Paths As... on a folder holding a name that is not
UTF-8: the file written is text iconv reads, the name's stray byte written
as \\xNN and the other names as they are. With the find results clicked,
the same command saves the files found there, not the panel's rows."""

import os
import subprocess

from menus import save_paths
from varkel_e2e import make_tree, scenario


def saved_lines(path):
    converted = subprocess.run(["iconv", "-f", "UTF-16", "-t", "UTF-8", path], capture_output=True)
    assert converted.returncode == 0, "iconv refused the file: %r" % converted.stderr
    return converted.stdout.decode("utf-8").split("\r\n")


@scenario
def main(v):
    folder = make_tree(v.data("names"), {b"caf\xe9.txt": "latin-1 name", "plain.txt": "x"})
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("plain.txt")))

    out = os.path.join(v.root, "paths.txt")
    save_paths(v, out)
    lines = saved_lines(out)
    assert lines[0] == "Item(s): 2", lines
    assert sorted(lines[1:-1]) == sorted([folder + "/caf\\xE9.txt", folder + "/plain.txt"]), lines

    # A search from the find pane finds one of the two; with its results
    # clicked, the command saves what was found.
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    find_what = v.find(kind="widget", cls="QComboBox", name="1015")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=find_what), "latin")
    v.key("Return")
    v.find(kind="widget", name="FoundCount", text="Files found: 1", timeout=30)
    results = v.find(kind="widget", name="1040")
    v.click(v.find(kind="row", within=results, where=lambda n: n.text.startswith("caf")))
    found = os.path.join(v.root, "found.txt")
    save_paths(v, found)
    lines = saved_lines(found)
    assert lines[0] == "Item(s): 1", lines
    assert lines[1:-1] == [folder + "/caf\\xE9.txt"], lines

    # Back in the panel, the command saves its rows again. The pane may
    # cover the row's left part: the click goes to its right end.
    row = v.find(kind="row", within=panel, where=lambda n: n.text.startswith("plain.txt"))
    v.click(row, offset=(row.w - 12, row.h // 2))
    again = os.path.join(v.root, "again.txt")
    save_paths(v, again)
    assert saved_lines(again)[0] == "Item(s): 2", saved_lines(again)
