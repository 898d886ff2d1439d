"""Thin pictures show: a green picture of 801 x 2 pixels and a blue one of
12,000 x 10, whose heights fitted into the item pane round to nothing, show
a line of their colour there (never "too large to show"), and in the
window F3 opens as well. As large icons (Alt+1) a red 30,000 x 1 and a red
1 x 20,000 picture each leave a line in their cell, and a picture refused
for its cost says why in its cell; the full-screen show (Alt+5) draws the
thin ones as lines a pixel across."""

import os

from pictures import blue, green, red, write_hostile_jpeg, write_png
from varkel_e2e import scenario


def colour_in(v, node, colour):
    return v.picture().share_of(node.x, node.y, node.w, node.h, colour) > 0


def any_of(v, x, y, w, h, test):
    """Whether any pixel of the region passes: a line a pixel across falls
    between the pixels share_of samples."""
    return any(test(tuple(c)) for c in v.picture().colours(x, y, w, h, step=1))


def dark(c):
    return sum(c) < 250


def colourful(c):
    return max(c) - min(c) > 60


@scenario
def main(v):
    folder = v.data("thin")
    os.makedirs(folder)
    write_png(os.path.join(folder, "a_801x2.png"), 801, 2, (0, 255, 0))
    write_png(os.path.join(folder, "b_12000x10.png"), 12000, 10, (0, 0, 255))
    write_png(os.path.join(folder, "c_wide.png"), 30000, 1, (255, 0, 0))
    write_png(os.path.join(folder, "d_tall.png"), 1, 20000, (255, 0, 0))
    write_hostile_jpeg(os.path.join(folder, "e_huge.jpg"))
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="widget", name="VrkItemInfo", within=panel)

    for name, colour in (("a_801x2.png", green), ("b_12000x10.png", blue)):
        v.click(v.find(kind="row", within=panel, contains=name))

        def shown():
            pane = v.find(kind="widget", name="VrkItemInfo", within=panel)
            assert "too large" not in pane.text, pane.text
            return colour_in(v, pane, colour)

        v.wait(shown, 30, "a line of %s's colour in the item pane" % name)
        v.picture(save_as="thin-pane-" + name.replace(".", "-"))

    # The full-screen show: a line a pixel across where each stands.
    v.click(v.find(kind="row", within=panel, contains="c_wide.png"))
    v.key("alt+5")
    show = v.find(timeout=30, kind="widget", name="CViewFullScreen", where=lambda n: n.w > 300)
    # The show's tab names the picture shown: stepped to the wide one.
    for _ in range(5):
        try:
            v.find(kind="tab", text="c_wide.png", timeout=5)
            break
        except AssertionError:
            v.key("Right")
    v.find(kind="tab", text="c_wide.png")
    band = 6
    v.wait(lambda: any_of(v, show.x + show.w // 4, show.y + show.h // 2 - band, show.w // 2,
                          2 * band, red),
           30, "the wide picture's line across the show")
    v.save_picture("thin-show-wide")
    v.key("Right")
    v.find(kind="tab", text="d_tall.png")
    v.wait(lambda: any_of(v, show.x + show.w // 2 - band, show.y + show.h // 4, 2 * band,
                          show.h // 2, red),
           30, "the tall picture's line down the show")
    v.save_picture("thin-show-tall")
    v.key("Escape")
    v.absent(timeout=20, kind="widget", name="CViewFullScreen")
    # Back to the window of the folder.
    v.click(v.find(kind="tab", where=lambda n: n.text.endswith("/data/thin/")))

    # Large icons: the thin red pictures leave a line in their cells, the
    # refused one words and no red.
    v.click(v.find(kind="row", within=panel, contains="c_wide.png"))
    v.key("alt+1")

    def cells():
        rows = {c[0]: n for n, c in v.rows(panel) if c and c[0][:2] in ("c_", "d_", "e_")}
        return rows if len(rows) == 3 and all(n.h > 60 for n in rows.values()) else None

    rows = v.wait(cells, 15, "the pictures laid out as large icons")

    def seen_in(name, test):
        node = rows[name]
        return any_of(v, node.x + 2, node.y + 2, node.w - 4, node.h // 2, test)

    for name in ("c_wide.png", "d_tall.png"):
        v.wait(lambda: seen_in(name, red), 30, "the line of %s in its cell" % name)
    # Words, not the picture of its type.
    v.wait(lambda: seen_in("e_huge.jpg", dark), 30, "words in the refused picture's cell")
    assert not seen_in("e_huge.jpg", colourful)
    v.picture(save_as="thin-large-icons")

    v.click(v.find(kind="row", within=panel, contains="b_12000x10.png"))
    v.key("F3")
    view = v.find(kind="widget", name="CViewFilePic", where=lambda n: n.w > 300 and n.x >= 0,
                  timeout=30)
    assert "too large" not in view.text, view.text
    v.wait(lambda: colour_in(v, view, blue), 30, "a line of blue in the picture view")
    v.picture(save_as="thin-view")
