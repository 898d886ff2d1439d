"""Thin pictures show: a green picture of 801 x 2 pixels and a blue one of
12,000 x 10, whose heights fitted into the item pane round to nothing, show
a line of their colour there (never "too large to show"), and in the
window F3 opens as well."""

import os

from pictures import blue, green, write_png
from varkel_e2e import scenario


def colour_in(v, node, colour):
    return v.picture().share_of(node.x, node.y, node.w, node.h, colour) > 0


@scenario
def main(v):
    folder = v.data("thin")
    os.makedirs(folder)
    write_png(os.path.join(folder, "a_801x2.png"), 801, 2, (0, 255, 0))
    write_png(os.path.join(folder, "b_12000x10.png"), 12000, 10, (0, 0, 255))
    v.start()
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

    v.click(v.find(kind="row", within=panel, contains="b_12000x10.png"))
    v.key("F3")
    view = v.find(kind="widget", name="CViewFilePic", where=lambda n: n.w > 300 and n.x >= 0,
                  timeout=30)
    assert "too large" not in view.text, view.text
    v.wait(lambda: colour_in(v, view, blue), 30, "a line of blue in the picture view")
    v.picture(save_as="thin-view")
