"""F3 on a picture in a file panel opens the viewer with the picture drawn
(not its bytes as text); Page Down shows the folder's next picture and
Page Up goes back."""

import os

from pictures import green, red, write_png
from varkel_e2e import scenario


@scenario
def main(v):
    folder = v.data("pictures")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "a_red.png"), 240, 160, (255, 0, 0))
    write_png(os.path.join(folder, "b_green.png"), 240, 160, (0, 255, 0))
    v.start()

    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains="a_red.png", within=panel))
    v.key("F3")
    view = v.find(timeout=30, kind="widget", name="CViewFilePic", where=lambda n: n.w > 100 and n.h > 100)

    def share(test):
        # The picture is drawn from the top left at its own size.
        return v.picture().share_of(view.x + 20, view.y + 20, 180, 100, test)

    v.wait(lambda: share(red) > 0.9, 30, "the red picture in the viewer")
    v.save_picture("viewer-picture-red")

    v.key("Next")
    v.wait(lambda: share(green) > 0.9, 30, "the next picture after Page Down")
    v.save_picture("viewer-picture-green")
    v.key("Prior")
    v.wait(lambda: share(red) > 0.9, 30, "the first picture again after Page Up")
