"""A folder the user may not read says so over its list ("Permission
denied") instead of showing an empty list; a readable folder after it shows
its files and no such line. A search over a file and a folder the user may
not read says how many it left out. The program runs as nobody, the folder
is root's."""

import os

from varkel_e2e import make_tree, scenario


def search_unreadable(v, mixed):
    """A search from the find pane in a folder holding a file and a folder
    nobody may read: it finds what it can read and says, in the pane and
    the status bar, how many it left out."""
    v.go_to_folder(mixed)
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    look_in = v.find(kind="widget", cls="QComboBox", name="1017")
    assert look_in.text.rstrip("/") == mixed, "Look in is %r" % look_in.text
    v.fill(v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", cls="QComboBox",
                                                                  name="1015")), "quokka")
    v.key("Return")
    v.find(kind="widget", name="FoundCount", text="Files found: 1", timeout=30)
    v.find(kind="widget", name="UnreadCount", text="Unreadable, left out: 1 file, 1 folder")
    v.find(kind="widget", contains="Files found: 1. Unreadable, left out: 1 file, 1 folder")
    assert "File not read: %s/locked.txt" % mixed in v.log(), v.log()[-2000:]
    v.picture(save_as="unreadable-search")


@scenario
def main(v):
    readable = make_tree(v.data("readable"), {"shown.txt": "x"})
    mixed = make_tree(v.data("mixed"), {"found.txt": "a quokka"})
    v.run_as_nobody()
    # Made after the hand-over: root's alone.
    locked = make_tree(v.data("locked"), {"secret.txt": "x"})
    os.chmod(locked, 0o700)
    make_tree(mixed, {"locked.txt": "a quokka", "closed": {"inside.txt": "a quokka"}})
    os.chmod(os.path.join(mixed, "locked.txt"), 0o600)
    os.chmod(os.path.join(mixed, "closed"), 0o700)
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

    search_unreadable(v, mixed)
