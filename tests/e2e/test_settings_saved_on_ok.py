"""Settings are written when the user confirms them, not only at exit: a
display column taken out in Tools > Options (OK) stays out after the
program is killed and started again."""

import os

from varkel_e2e import make_tree, scenario


def open_options(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Options..."))
    return v.find(kind="window", name="CToolsOptions")


def type_shown(v):
    return any(v.query(kind="section", text="Type", within=p) for p in v.shown_panels())


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"a.txt": "alpha\n"})
    v.start()
    v.open_file_manager()
    v.go_to_folder(folder)
    v.wait(lambda: type_shown(v), 20, "the Type column")

    dialog = open_options(v)
    tree = v.find(kind="widget", name="1002", within=dialog)
    v.click(v.find(kind="row", text="Display Columns", within=tree))
    v.click(v.find(kind="row", where=lambda n: n.text.startswith("Type |"), within=dialog))
    v.key("space")
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    v.wait(lambda: os.path.exists(v.path("Varkel.ini")), 20, "the settings written on OK")

    # A crash: nothing of the exit's saving runs.
    v.kill()
    v.start()
    v.open_file_manager()
    v.go_to_folder(folder)
    v.wait(lambda: v.query(kind="section", text="Name") and not type_shown(v), 20,
           "the panel without the Type column")
