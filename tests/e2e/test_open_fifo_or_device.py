"""Ctrl+D (Viewer) on a FIFO says what it is and opens no empty
document; the file next to it still opens in the viewer."""

import os

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    folder = make_tree(v.data("special"), {"plain.txt": "plain text\n"})
    os.mkfifo(os.path.join(folder, "pipe"))
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    windows = len(v.query(kind="widget", cls="QMdiSubWindow"))

    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("pipe |")))
    v.key("ctrl+d")
    box = v.message_box(contains="is a FIFO (named pipe)")
    v.picture(save_as="fifo-said")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    assert len(v.query(kind="widget", cls="QMdiSubWindow")) == windows, "a window opened for the FIFO"

    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("plain.txt")))
    v.key("ctrl+d")
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: "plain.txt" in n.text)
