"""Keys go where the user was after a modal window closes, with no click in
between: the file opened from Ctrl+O's dialog takes Alt+F8 at once; after
the go-to-line dialog the next Alt+F8 opens it again (the typed line went
into the dialog, not the file); after Alt+F9's dialog Ctrl+E opens a new
file-manager window; after an error box in a panel the panel has the keys
again and Ctrl+E works there too."""

import os

from varkel_e2e import scenario

LINES = "".join("line %d\n" % n for n in range(1, 41))


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


def new_window_by_key(v):
    before = len(tabs(v))
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 1, 20, "Ctrl+E to open a new window")


@scenario
def main(v):
    folder = v.data("files")
    os.makedirs(folder)
    text = os.path.join(folder, "forty.txt")
    with open(text, "w") as f:
        f.write(LINES)
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(text)
    v.find(kind="widget", cls="QMdiSubWindow", contains="forty.txt")

    # Alt+F8 reaches the viewer right after the file dialog closed.
    v.key("alt+F8")
    dialog = v.find(kind="window", name="CGoToLineDlg")
    v.find(kind="widget", within=dialog, contains="(1 - 41)")
    v.key("ctrl+a")
    v.type("30")
    v.key("Return")
    v.absent(kind="window", name="CGoToLineDlg")
    # And again at once after the go-to-line dialog closed.
    v.key("alt+F8")
    v.find(kind="window", name="CGoToLineDlg")
    v.key("Escape")
    v.absent(kind="window", name="CGoToLineDlg")
    with open(text) as f:
        assert f.read() == LINES, "typing reached the file"

    # Alt+F9's dialog, then a shortcut of the main window.
    v.key("alt+F9")
    v.find(kind="window", name="GoToOffsetDlg")
    v.key("Escape")
    v.absent(kind="window", name="GoToOffsetDlg")
    new_window_by_key(v)

    # An error box over a panel: Shift+F5 copies the focused file onto its
    # own name, which is refused.
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, contains="forty.txt"))
    v.key("shift+F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")
    box = v.message_box(contains="onto itself")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    v.find(kind="widget", cls="QTableView", within=panel, where=lambda n: n.has("F"))
    new_window_by_key(v)
    v.picture(save_as="keys-after-dialog")
