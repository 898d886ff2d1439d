"""File > Results > Save Paths As... on a folder holding a name that is not
UTF-8: the file written is text iconv reads, the name's stray byte written
as \\xNN and the other names as they are."""

import os
import subprocess

from varkel_e2e import make_tree, scenario


def menu_item(v, *path):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        item = v.find(kind="action", where=lambda n: (n.text == text or n.text.startswith(text + " "))
                      and not n.has("D"))
        v.click(item)


@scenario
def main(v):
    folder = make_tree(v.data("names"), {b"caf\xe9.txt": "latin-1 name", "plain.txt": "x"})
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("plain.txt")))

    out = os.path.join(v.root, "paths.txt")
    menu_item(v, "File", "Results", "Save Paths As...")
    dialog = v.find(kind="window", name="VarkelSavePathsDialog")
    v.fill(v.find(kind="widget", name="fileNameEdit", within=dialog), out)
    v.key("Return")
    v.wait(lambda: "Save paths -> success" in v.log(), 15, "the save to succeed")

    converted = subprocess.run(["iconv", "-f", "UTF-16", "-t", "UTF-8", out], capture_output=True)
    assert converted.returncode == 0, "iconv refused the file: %r" % converted.stderr
    lines = converted.stdout.decode("utf-8").split("\r\n")
    assert lines[0] == "Item(s): 3", lines
    assert sorted(lines[1:-1]) == sorted([folder + "/caf\\xE9.txt", folder + "/plain.txt"]), lines
