"""The Window menu works with three windows open: every item is enabled;
Split shares a two-panel window's width between its panels again; New
Window opens one more window over the same folders; Tile Vertically, Tile
Horizontally and Cascade lay the windows out (the tabs give way to them);
Close closes the active window and Close All every one. View > Toolbar and
View > Status Bar are checked and hide and show the bars; only Refresh shows
Ctrl+R; Help > Tip of the Day tells what a function key does."""

import re

from varkel_e2e import scenario

WINDOW_ITEMS = ("New Window", "Split", "Close", "Close All", "Cascade", "Tile Horizontally",
                "Tile Vertically", "Arrange Icons", "Windows...")


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


def windows(v):
    return v.query(kind="widget", cls="QMdiSubWindow", where=lambda n: n.w > 50 and n.h > 50)


def open_menu(v, top):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=top, within=bar))
    return v.find(kind="window", cls="QMenu")


def without_key(text):
    """A menu item's text without the key shown after it."""
    head, _, tail = text.replace("\t", " ").rpartition(" ")
    return head if head and ("+" in tail or re.fullmatch(r"F\d+", tail)) else text


def item(v, menu, text):
    return v.find(kind="action", within=menu, where=lambda n: without_key(n.text) == text)


def choose(v, top, text):
    menu = open_menu(v, top)
    v.click(item(v, menu, text))
    v.absent(kind="window", cls="QMenu")


@scenario
def main(v):
    v.start()
    v.wait(lambda: len(tabs(v)) >= 1, 20, "the first window's tab")
    while len(tabs(v)) < 3:
        before = len(tabs(v))
        v.key("ctrl+e")
        v.wait(lambda: len(tabs(v)) == before + 1, 20, "a new file-manager tab")

    menu = open_menu(v, "Window")
    for text in WINDOW_ITEMS:
        assert not item(v, menu, text).has("D"), text + " is disabled"
    v.key("Escape")
    v.absent(kind="window", cls="QMenu")

    # Split: after Ctrl+F1 showed the left panel across the window.
    v.key("ctrl+F1")
    v.wait(lambda: len(v.shown_panels()) == 1, 10, "one panel across the window")
    choose(v, "Window", "Split")
    v.wait(lambda: len(v.shown_panels()) == 2 and
           abs(v.shown_panels()[0].w - v.shown_panels()[1].w) <= 8, 10, "two panels of one width")

    # New Window: one more window over the same folders.
    title = [t.text for t in tabs(v) if t.has("A")][0]
    choose(v, "Window", "New Window")
    v.wait(lambda: len(tabs(v)) == 4, 20, "a fourth window")
    v.wait(lambda: [t.text for t in tabs(v) if t.has("A")] == [title], 20, "the new window's folders")

    choose(v, "Window", "Tile Vertically")
    v.wait(lambda: not tabs(v) and len(windows(v)) == 4, 10, "four windows side by side")
    side = sorted(windows(v), key=lambda w: w.x)
    assert len({w.x for w in side}) == 4 and len({w.y for w in side}) == 1, side
    v.picture(save_as="window-menu-tiled")

    choose(v, "Window", "Tile Horizontally")
    v.wait(lambda: len({w.y for w in windows(v)}) == 4, 10, "four windows in rows")
    assert len({w.x for w in windows(v)}) == 1, windows(v)

    choose(v, "Window", "Cascade")
    v.wait(lambda: len({(w.x, w.y) for w in windows(v)}) == 4 and len({w.x for w in windows(v)}) == 4,
           10, "four windows cascaded")

    choose(v, "Window", "Close")
    v.wait(lambda: len(v.query(kind="widget", cls="QMdiSubWindow")) == 3, 15, "one window fewer")
    choose(v, "Window", "Close All")
    v.wait(lambda: not v.query(kind="widget", cls="QMdiSubWindow"), 15, "no window left")

    # The bars.
    for text, cls in (("Toolbar", "QToolBar"), ("Status Bar", "QStatusBar")):
        menu = open_menu(v, "View")
        switch = item(v, menu, text)
        assert switch.has("C") and not switch.has("D"), switch
        v.click(switch)
        v.wait(lambda: not v.query(kind="widget", cls=cls), 10, "the %s hidden" % text)
        menu = open_menu(v, "View")
        assert not item(v, menu, text).has("C")
        v.click(item(v, menu, text))
        v.find(kind="widget", cls=cls)

    menu = open_menu(v, "View")
    assert "Ctrl+R" in item(v, menu, "Refresh").text
    assert "Ctrl+R" not in item(v, menu, "Refresh from project").text
    v.key("Escape")
    v.absent(kind="window", cls="QMenu")

    choose(v, "Help", "Tip of the Day")
    box = v.message_box()
    tip = v.find(kind="widget", name="qt_msgbox_label", within=box).text
    assert tip.startswith(("F", "Alt+", "Shift+", "Ctrl+")) and ": " in tip, tip
    v.key("Escape")
    v.absent(kind="window", cls="QMessageBox")
