"""From a file panel, Alt+5 opens the full-screen show of the panel's
pictures on the focused one: Right steps to the next picture at once, F10
mirrors it, and Escape closes the show."""

import os

from pictures import blue, green, red, write_png
from varkel_e2e import scenario


@scenario
def main(v):
    folder = v.data("pictures")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "a_red.png"), 240, 160, (255, 0, 0))
    write_png(os.path.join(folder, "b_half.png"), 240, 160, (0, 255, 0), (0, 0, 255))
    v.start()

    # The show from a panel.
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains="a_red.png", within=panel))
    v.key("alt+5")
    show = v.find(timeout=30, kind="widget", name="CViewFullScreen", where=lambda n: n.w > 300)

    def colour_share(test):
        p = v.picture()
        return p.share_of(show.x + show.w // 4, show.y + show.h // 4, show.w // 2, show.h // 2, test)

    v.wait(lambda: colour_share(red) > 0.9, 30, "the focused red picture in the show")
    v.save_picture("fullscreen-first")
    v.key("Right")
    v.wait(lambda: colour_share(green) > 0.3 and colour_share(blue) > 0.3, 20, "the next picture")
    p = v.picture(save_as="fullscreen-next")
    left = p.share_of(show.x + 5, show.y + show.h // 2 - 5, show.w // 4, 10, green)
    assert left > 0.5, "green is not on the left before mirroring"
    v.key("F10")
    v.wait(lambda: v.picture().share_of(show.x + 5, show.y + show.h // 2 - 5, show.w // 4, 10, blue) > 0.5,
           20, "the mirrored picture (blue on the left)")
    v.save_picture("fullscreen-mirrored")
    v.key("Escape")
    v.absent(timeout=20, kind="widget", name="CViewFullScreen")
