"""In a viewer window Alt+Right and Alt+Left walk through the files of the
shown file's folder in name order, and stop at the ends; the window then
shows the file it names (seen in the hex editor's rows on F4). F8 opens the
encoding tree over it and Escape closes it; Alt+F8 asks for the row to go to,
offering the rows the file has. Ctrl+Space (the drives) shows the drives
menu over the viewer, and Escape leaves the file shown."""

import os

from varkel_e2e import scenario

NAMES = ["e.txt", "c.txt", "a.txt", "d.txt", "b.txt"]


@scenario
def main(v):
    folder = os.path.join(v.root, "walk")
    os.makedirs(folder)
    for name in NAMES:
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write("this is " + name + "\n")
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(os.path.join(folder, "a.txt"))
    window = v.find(kind="widget", cls="QMdiSubWindow", contains="a.txt")
    v.click(window)

    for name in ["b.txt", "c.txt", "d.txt", "e.txt"]:
        v.key("alt+Right")
        v.find(kind="widget", cls="QMdiSubWindow", contains=name)
    # At the end Alt+Right stays; Alt+Left goes back one.
    v.key("alt+Right")
    v.key("alt+Left")
    v.find(kind="widget", cls="QMdiSubWindow", contains="d.txt")

    v.key("F4")
    v.find(kind="widget", name="hexEditor", contains="d.txt")

    v.key("F8")
    v.find(kind="window", name="CEncodingSelectDlg")
    v.key("Escape")
    v.absent(kind="window", name="CEncodingSelectDlg")
    # The code-page tree paints its pictures without a complaint in the log.
    assert "m_pShownPage" not in v.log(), "the encoding tree logged an assertion"
    hex_editor = v.find(kind="widget", name="hexEditor", contains="d.txt")

    # The closed dialog leaves no window focused under a server without a
    # window manager: the user clicks the rows first.
    v.click(hex_editor)
    v.key("alt+F8")
    dialog = v.find(kind="window", name="CGoToLineDlg")
    v.find(kind="widget", within=dialog, contains="(1 - 1)")
    v.key("Return")
    v.absent(kind="window", name="CGoToLineDlg")
    v.find(kind="widget", name="hexEditor", contains="d.txt")

    # The drives menu: this machine's drives, no network item; dismissed, the
    # window keeps its file.
    v.click(v.find(kind="widget", name="hexEditor", contains="d.txt"))
    v.key("ctrl+space")
    menu = v.find(kind="window", cls="QMenu")
    assert not v.query(kind="action", within=menu, contains="network"), "the viewer's menu has no network item"
    v.key("Escape")
    v.absent(kind="window", cls="QMenu")
    v.find(kind="widget", cls="QMdiSubWindow", contains="d.txt")
