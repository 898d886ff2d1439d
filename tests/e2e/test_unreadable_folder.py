"""A folder the user may not read says so over its list ("Permission
denied") instead of showing an empty list; a readable folder after it shows
its files and no such line. The program runs as nobody, the folder is root's."""

import os

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    readable = make_tree(v.data("readable"), {"shown.txt": "x"})
    v.run_as_nobody()
    # Made after the hand-over: root's alone.
    locked = make_tree(v.data("locked"), {"secret.txt": "x"})
    os.chmod(locked, 0o700)
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(readable)
    v.find(kind="row", within=panel, contains="shown.txt")

    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=path), locked)
    v.key("Return")
    window = v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == locked)
    line = v.find(kind="widget", name="VrkListError", text="Permission denied", within=window)
    panel = v.find(kind="widget", name="CViewPicturesList", within=window,
                   where=lambda n: n.x <= line.x and line.x + line.w <= n.x + n.w)
    rows = [r.text.split(" | ")[0] for r in v.query(kind="row", within=panel)]
    assert rows == [".."], rows
    picture = v.picture(save_as="unreadable-folder")
    assert not picture.is_blank(line.x, line.y, line.w, line.h), "the line is drawn blank"

    # Back to a folder that opens: the line goes.
    v.go_to_folder(readable)
    v.absent(kind="widget", name="VrkListError")
