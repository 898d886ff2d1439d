"""F12 opens "Arrange Windows" over the windows of the main window's tabs:
one row each, with its title. Cascade shows the picked windows on their own
instead of as tabs, and a new window brings the tabs back. Escape closes the
list. Tools > Privileges tells what the program may do: raw volumes,
the user and groups. The hot key Super+F is
taken on the display at start (the log names no reason for it to be off),
and pressed twice it leaves the program answering keys."""

import os

from varkel_e2e import scenario


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


@scenario
def main(v):
    v.start()
    v.wait(lambda: len(tabs(v)) >= 1, 20, "the first window's tab")
    assert "Hot key Super+F is off" not in v.log(), "the hot key was not grabbed"
    # Twice, so the window ends where it began: Xvfb has neither a window
    # manager nor a notification area, so the window cannot be seen to go,
    # but the program must take both toggles and go on answering keys.
    v.key("super+f")
    v.key("super+f")
    v.focus_window()
    before = len(tabs(v))
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 1, 20, "a new window tab")

    v.key("F12")
    dialog = v.find(kind="window", text="Arrange Windows")
    listing = v.find(kind="widget", name="1021", within=dialog)
    v.wait(lambda: len(v.query(kind="row", within=listing)) == before + 1, 10,
           "a row per window")
    shot = v.picture(save_as="window-list")
    assert not shot.is_blank(listing.x + 2, listing.y + 2, listing.w - 4, 16), \
        "the first row is blank"
    # Both windows picked and cascaded: the tabs give way to separate
    # windows; a new window brings the tabs back, one for each.
    rows = v.query(kind="row", within=listing)
    v.click(rows[0])
    v.key("ctrl+a")
    v.click(v.find(kind="widget", cls="QPushButton", name="1025", within=dialog))
    v.wait(lambda: not tabs(v), 10, "the tabs to give way to windows")
    v.absent(kind="widget", name="NewWindowTab")
    v.wait(lambda: len(v.query(kind="widget", cls="QMdiSubWindow")) == before + 1, 10,
           "each window shown on its own")
    shot = v.picture(save_as="window-list-cascaded")
    for window in v.query(kind="widget", cls="QMdiSubWindow"):
        assert not shot.is_blank(window.x, window.y, window.w, min(window.h, 40)), \
            "a cascaded window is not drawn"
    v.key("Escape")
    v.absent(kind="window", text="Arrange Windows")
    v.focus_window()
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 2, 20, "the tabs back with the new window")
    # The new-window button follows the last tab again (once the tab bar has
    # laid out the new tab).
    def placed():
        last = max(tabs(v), key=lambda t: t.x)
        plus = v.query(kind="widget", name="NewWindowTab")
        return plus and last.x + last.w - 4 <= plus[0].x <= last.x + last.w + 8 and \
            abs(plus[0].y - last.y) < last.h
    v.wait(placed, 15, "the new-window button right after the last tab")

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Privileges"))
    box = v.find(kind="window", text="Privileges")
    for answer in ("1299", "1300"):
        assert v.find(kind="widget", name=answer, within=box).text in ("Yes", "No")
    user = v.find(kind="widget", name="1301", within=box).text
    assert "uid %d" % os.geteuid() in user, "the user row %r" % user
    assert v.find(kind="widget", name="1302", within=box).text, "the groups are named"
    v.key("Escape")
    v.absent(kind="window", text="Privileges")
