"""F8 in a file panel asks whether to delete the selected files for good;
Yes deletes exactly those, and the panel shows the folder without them."""

import os

from varkel_e2e import scenario


def panel_rows(v, panel):
    return [n.text for n in v.query(kind="row", within=panel)]


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "d")
    os.makedirs(folder)
    for name in ("gone1.txt", "gone2.txt", "keep.txt"):
        with open(os.path.join(folder, name), "w") as f:
            f.write(name)

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="row", within=panel, contains="keep.txt", timeout=15)

    # Select the two files with Insert and ask to delete them.
    v.click(v.find(kind="row", within=panel, contains="gone1.txt"))
    v.key("Insert", "Insert")
    v.key("F8")
    box = v.find(kind="window", cls="QMessageBox", timeout=15)
    v.find(kind="widget", within=box, contains="these 2 items?")
    v.picture(save_as="delete-question")
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="Yes"))
    v.absent(kind="window", cls="QMessageBox")

    v.wait(lambda: not os.path.exists(os.path.join(folder, "gone1.txt"))
           and not os.path.exists(os.path.join(folder, "gone2.txt")), 20, "the files to go")
    assert os.path.exists(os.path.join(folder, "keep.txt")), "a file not chosen was deleted"
    v.wait(lambda: not any("gone" in t for t in panel_rows(v, panel)), 20,
           "the panel to drop the deleted rows")
    v.find(kind="row", within=panel, contains="keep.txt")
    assert "Execute delete..." in v.log()
    picture = v.picture(save_as="delete-done")
    assert not picture.is_blank(panel.x, panel.y, panel.w, panel.h), "the panel is drawn blank"
