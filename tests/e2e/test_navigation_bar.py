"""A file panel shows its folder as a breadcrumb over the list and the
focused item's name under it: a click on the first crumb opens "/", a
double-click on the bar lets the user type a folder that then opens, and
"New folder tab" adds a tab strip over the breadcrumb, whose right press
opens the Folder Tabs menu."""

import os

from varkel_e2e import scenario


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "crumbs", "inner")
    os.makedirs(folder)
    with open(os.path.join(folder, "note.txt"), "w") as f:
        f.write("note")
    other = os.path.join(v.root, "data", "other")
    os.makedirs(other)
    with open(os.path.join(other, "other.txt"), "w") as f:
        f.write("other")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="row", within=panel, contains="note.txt", timeout=15)
    crumbs = v.find(kind="widget", name="VrkBreadCrumb", within=panel)
    pane = v.find(kind="widget", name="VrkItemInfo", within=panel)
    assert crumbs.y < pane.y, "the breadcrumb is not above the item pane"

    # The path is drawn over the grey gradient, lighter at the left.
    picture = v.picture(save_as="navbar-crumbs")
    assert len(picture.colours(crumbs.x, crumbs.y, min(crumbs.w, 300), crumbs.h)) > 4, \
        "no text in the breadcrumb"
    left = picture.pixel(crumbs.x + crumbs.w - 2, crumbs.y + 1)
    assert sum(picture.pixel(crumbs.x + 1, crumbs.y + 1)) > sum(left), "the gradient is not lighter at the left"

    # The focused item is named in the pane under the list.
    v.click(v.find(kind="row", within=panel, contains="note.txt"))
    v.wait(lambda: len(v.picture().colours(pane.x, pane.y, min(pane.w, 400), pane.h)) > 4, 15,
           "the item pane to describe the file")
    v.picture(save_as="infopane-file")

    # Typing a folder into the breadcrumb opens it.
    v.click(crumbs, double=True, offset=(crumbs.w - 20, crumbs.h // 2))
    edit = v.find(kind="widget", name="VrkBreadCrumbEdit", timeout=10)
    v.fill(edit, other)
    v.key("Return")
    v.find(kind="row", within=panel, contains="other.txt", timeout=15)

    # The first crumb is the root.
    crumbs = v.find(kind="widget", name="VrkBreadCrumb", within=panel)
    v.click(crumbs, offset=(7, crumbs.h // 2))
    v.find(kind="row", within=panel, contains="etc", timeout=15)

    # A second tab shows the strip over the breadcrumb.
    v.click(v.find(kind="row", within=panel, contains="etc"))
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text="Folder Tabs"))
    v.click(v.find(kind="action", text="New folder tab"))
    strip = v.find(kind="widget", name="VrkFolderTabs", within=panel, timeout=10)
    tabs = v.query(kind="tab", within=strip)
    assert len(tabs) == 2, "the strip shows %d tabs" % len(tabs)
    v.picture(save_as="navbar-tabs")

    # A right press on the strip opens the Folder Tabs menu; closing the
    # focused tab there leaves one tab, and the strip goes.
    v.click(tabs[1], button=3)
    menu = v.find(kind="window", name="VrkFolderTabsMenu", timeout=10)
    v.picture(save_as="navbar-tabs-menu")
    v.click(v.find(kind="action", text="Close focus tab", within=menu))
    v.wait(lambda: len(v.query(kind="tab", within=panel)) < 2, 10, "the strip to lose its second tab")
    v.find(kind="row", within=panel, contains="etc", timeout=15)
