"""The "Folders" pane shows the folder tree: the home folder opens by keys,
a folder is chosen by a click and becomes the search project; View > Folders Tree opens the tree in a
window of its own, which Esc closes."""

import os

from varkel_e2e import scenario


def open_view_menu_item(v, text):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text=text, within=v.find(kind="window", cls="QMenu")))


@scenario
def main(v):
    os.makedirs(os.path.join(v.home, "t", "b", "inner"))
    os.makedirs(os.path.join(v.home, "t", "a"))
    v.start()

    # The "Folders" pane slides out from its button at the window's edge.
    v.click(v.find(kind="widget", name="AutoHide302"))
    pane = v.find(kind="widget", name="CViewExplorerTree",
                  where=lambda n: not any(a.cls == "QMdiSubWindow" for a in n.ancestors()))
    tree = v.find(kind="widget", name="107", within=pane)
    v.find(kind="widget", name="106", text="Folder List", within=pane)
    home = v.find(kind="row", text=v.home, within=tree)
    v.click(home)
    v.key("Right")
    t = v.find(kind="row", text="t", within=tree)
    v.click(t)
    v.key("Right")
    b = v.find(kind="row", text="b", within=tree)
    v.click(b)
    v.find(kind="row", text="b", within=tree, where=lambda n: n.has("S"))
    # The folder picked becomes the search project: the project box shows it.
    chosen = os.path.join(v.home, "t", "b")
    path_box = v.find(kind="widget", cls="QComboBox", name="32882")
    v.wait(lambda: v.find(kind="widget", cls="QLineEdit", within=path_box).text.rstrip("/") == chosen,
           10, "the project box to show the folder picked")
    v.key("Right")
    v.find(kind="row", text="inner", within=tree)
    picture = v.picture(save_as="folder-tree")
    tree = v.find(kind="widget", name="107", within=pane)
    assert not picture.is_blank(tree.x, tree.y, tree.w, tree.h), "the tree is drawn blank"

    # The first start opens a two-panel window; the tree's window comes beside it.
    before = len(v.query(kind="widget", cls="QMdiSubWindow"))
    open_view_menu_item(v, "Folders Tree")
    window_view = v.find(kind="widget", name="CViewExplorerTree",
                         where=lambda n: any(a.cls == "QMdiSubWindow" for a in n.ancestors()))
    window_tree = v.find(kind="widget", name="107", within=window_view)
    v.click(v.find(kind="row", text=v.home, within=window_tree))
    v.key("Escape")
    v.wait(lambda: len(v.query(kind="widget", cls="QMdiSubWindow")) == before, 15,
           "the tree's window to close")
    v.absent(kind="widget", name="CViewExplorerTree",
             where=lambda n: any(a.cls == "QMdiSubWindow" for a in n.ancestors()))
