"""The navigation bar's top edge dragged upwards makes the bar taller and
the list starts lower; the height holds while the window is resized, and a
second folder tab gives the bar its own height back."""

import os
import time

from varkel_e2e import scenario


def tallest_bar(v):
    return max(n.h for n in v.query(kind="widget", name="VrkNavigationBar"))


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "edge")
    os.makedirs(folder)
    with open(os.path.join(folder, "edge.txt"), "w") as f:
        f.write("edge")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    bar = v.find(kind="widget", name="VrkNavigationBar", within=panel)
    lst = v.find(kind="widget", cls="QHeaderView", within=panel)
    natural = bar.h
    assert lst.y >= bar.y + natural, "the list's header lies under the bar"

    # Press on the bar's top edge, move 40 pixels up, release.
    x, y = bar.x + bar.w // 2, bar.y + 1
    v.mouse_move(x, y)
    v.xdotool("mousedown", "1")
    for step in (10, 25, 40):
        v.mouse_move(x, y - step)
        time.sleep(0.05)
    v.xdotool("mouseup", "1")

    v.wait(lambda: v.find(kind="widget", name="VrkNavigationBar", within=panel).h == natural + 40,
           10, "the bar to grow by 40 pixels")
    lst = v.find(kind="widget", cls="QHeaderView", within=panel)
    assert lst.y >= bar.y + natural + 40, "the list did not move down"
    v.find(kind="row", within=panel, contains="edge.txt")
    v.picture(save_as="navbar-edge-dragged")

    # A resize lays the panel out again and keeps the height.
    v.resize(1200, 850)
    v.wait(lambda: tallest_bar(v) == natural + 40, 10, "the bar to keep its dragged height")

    # A second tab: the bar takes the height of the strip and breadcrumb.
    menu_bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="row", within=panel, contains="edge.txt"))
    v.click(v.find(kind="action", text="View", within=menu_bar))
    v.click(v.find(kind="action", text="Folder Tabs"))
    v.click(v.find(kind="action", text="New folder tab"))
    v.find(kind="widget", name="VrkFolderTabs", timeout=10)
    v.wait(lambda: tallest_bar(v) not in (natural, natural + 40), 10,
           "the bar to take the strip's height")
