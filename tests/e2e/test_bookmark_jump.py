"""Bookmarks kept from an earlier run: Ctrl+Shift+F2 in a file panel opens
the current bookmark's file in the viewer at the marked line; Edit >
Bookmarks > Clear Bookmarks empties the list, and the bookmarks file written
at exit holds none."""

import os

from varkel_e2e import scenario

LINES = 600


@scenario
def main(v):
    data = os.path.join(v.root, "notes.txt")
    with open(data, "w") as f:
        for i in range(LINES):
            f.write("line %04d\n" % i)
    # The bookmarks file of an earlier run, beside the settings.
    mark = 10 * 450
    with open(v.path("Bookmarks.ini"), "wb") as f:
        f.write(b"\xff\xfe" + ("%s=%d\r\n" % (data, mark)).encode("utf-16-le"))
    v.start()
    panels = v.open_file_manager()
    v.click(v.find(kind="row", contains="..", within=panels[0]))

    v.key("ctrl+shift+F2")
    v.find(kind="widget", cls="QMdiSubWindow", text="notes.txt", timeout=20)
    text = v.find(kind="widget", name="textView", contains="line 0450", timeout=20)
    assert "line 0000" not in text.text, "the viewer did not go to the mark"
    shot = v.picture(save_as="bookmark-jump")
    assert not shot.is_blank(text.x + 4, text.y + 4, text.w - 8, text.h // 2), "the viewer is blank"

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Edit", within=bar))
    v.click(v.find(kind="action", text="Bookmarks"))
    v.click(v.find(kind="action", text="Clear Bookmarks"))
    v.focus_window()
    v.exit_by_menu()
    with open(v.path("Bookmarks.ini"), "rb") as f:
        kept = f.read()
    assert data.encode("utf-16-le") not in kept, "the cleared bookmark was written back"
