"""Ctrl+Alt+digit in a file panel: a set hot path opens in the panel, an
empty one offers the focused item to be kept there (Yes stores it and the
hot-path list shows it); the hot-path arrow's item and the drive button's
item open their folders in the panel too."""

import os

from varkel_e2e import scenario


def lists(v, panel_name, name):
    return v.find(kind="row", contains=name, timeout=20,
                  where=lambda n: any(a.name == panel_name for a in n.ancestors()))


def arrow_of(v, name):
    button = v.find(kind="widget", name=name)
    v.click(button, offset=(button.w - 4, button.h // 2))


@scenario
def main(v):
    hot = os.path.join(v.root, "data", "hot")
    start = os.path.join(v.root, "data", "start")
    for folder, name in ((hot, "hot-marker.txt"), (start, "start-file.txt")):
        os.makedirs(folder)
        with open(os.path.join(folder, name), "w") as f:
            f.write(name)

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(start)

    # Hot path 1 is the folder "hot".
    button = v.find(kind="widget", name="SplitButton33313")
    v.click(button, offset=(button.w // 4, button.h // 2))
    dialog = v.find(kind="window", text="Edit list of")
    v.click(v.find(kind="widget", name="NewButton", within=dialog))
    v.type(hot)
    v.key("Return")
    v.find(kind="row", text=hot, within=dialog)
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", text="Edit list of")

    # Ctrl+Alt+1 in the panel opens it there.
    v.click(v.find(kind="row", contains="start-file.txt", within=panel))
    v.key("ctrl+alt+1")
    lists(v, "CViewPicturesList", "hot-marker.txt")
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == hot)
    v.picture(save_as="hot-path-key")

    # Hot path 2 is empty: the focused file is offered; Yes keeps it.
    v.click(v.find(kind="row", contains="hot-marker.txt"))
    v.key("ctrl+alt+2")
    box = v.message_box(contains="Ctrl+Alt+2")
    v.find(kind="widget", within=box, contains=os.path.join(hot, "hot-marker.txt"))
    v.picture(save_as="hot-path-assign-question")
    v.click(v.find(kind="widget", cls="QPushButton", contains="Yes", within=box))
    v.absent(kind="window", cls="QMessageBox")

    arrow_of(v, "SplitButton33313")
    v.find(kind="action", contains=os.path.join(hot, "hot-marker.txt"),
           where=lambda n: "Ctrl+Alt+2" in n.text)
    v.key("Escape")

    # The arrow's first item opens hot path 1 from another folder.
    panel = v.go_to_folder(start)
    v.click(v.find(kind="row", contains="start-file.txt", within=panel))
    arrow_of(v, "SplitButton33313")
    v.click(v.find(kind="action", contains=hot, where=lambda n: "Ctrl+Alt+1" in n.text))
    lists(v, "CViewPicturesList", "hot-marker.txt")

    # The drive button's arrow lists the drives; "/" opens the root.
    v.click(v.find(kind="row", contains="hot-marker.txt"))
    arrow_of(v, "SplitButton33398")
    v.click(v.find(kind="action", where=lambda n: n.text.split("\t")[0].strip() == "/"))
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text == "/", timeout=20)
    lists(v, "CViewPicturesList", "etc")
