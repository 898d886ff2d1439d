"""Every picture that cannot be shown says why, in the item pane, the
full-screen show (Alt+5) and the window Ctrl+O opens alike: a PNG whose
chunk runs past its end and one cut short are damaged (not "too large"), a
JPEG that declares 65,500 x 65,500 pixels is too large to show, words under
a picture's name are of an unknown format, and a picture the user may not
read says "Permission denied". Ctrl+O on a text file the user may not read
asks Retry or Cancel, and Cancel leaves no empty window to type into. The
program runs as nobody."""

import os
import struct
import zlib

from pictures import red, write_hostile_jpeg, write_png
from varkel_e2e import scenario

DAMAGED = "damaged"
TOO_LARGE = "too large to show"
UNKNOWN = "unknown format"
DENIED = "Permission denied"


def png_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_chunk_past_end(path, width, height):
    """A picture whose text chunk says it is 1.8 GB long."""
    def chunk(kind, data, length=None):
        return (struct.pack(">I", len(data) if length is None else length) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    rows = b"".join(b"\0" + bytes(3 * width) for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"tEXt", b"Comment\0hello", 0x70000000)
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def white_text(c):
    return c[0] > 200 and c[1] > 200 and c[2] > 200


@scenario
def main(v):
    folder = v.data("pictures")
    os.makedirs(folder)
    write_chunk_past_end(os.path.join(folder, "a_chunk.png"), 64, 48)
    write_png(os.path.join(folder, "b_cut.png"), 64, 48, (0, 0, 255), (255, 255, 0))
    whole = png_bytes(os.path.join(folder, "b_cut.png"))
    with open(os.path.join(folder, "b_cut.png"), "wb") as f:
        f.write(whole[:len(whole) - 40])
    write_hostile_jpeg(os.path.join(folder, "c_huge.jpg"))
    with open(os.path.join(folder, "d_words.png"), "w") as f:
        f.write("these are words, not a picture\n")
    write_png(os.path.join(folder, "f_red.png"), 120, 80, (255, 0, 0))
    v.run_as_nobody()
    # Made after the hand-over: root's, which nobody may not read.
    write_png(os.path.join(folder, "e_locked.png"), 64, 48, (255, 0, 0))
    os.chmod(os.path.join(folder, "e_locked.png"), 0o600)
    secret = v.data("secret.txt")
    with open(secret, "w") as f:
        f.write("not for nobody\n")
    os.chmod(secret, 0o600)
    reasons = [("a_chunk.png", DAMAGED), ("b_cut.png", DAMAGED), ("c_huge.jpg", TOO_LARGE),
               ("d_words.png", UNKNOWN), ("e_locked.png", DENIED)]

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)

    # The item pane.
    v.find(kind="widget", name="VrkItemInfo", within=panel)
    for name, why in reasons:
        v.click(v.find(kind="row", within=panel, contains=name))
        pane = v.find(kind="widget", name="VrkItemInfo", within=panel, contains=name + "\n", timeout=30)
        assert why in pane.text and (why == TOO_LARGE or TOO_LARGE not in pane.text), pane.text

    # The full-screen show, from the first of them to the red picture.
    v.click(v.find(kind="row", within=panel, contains="a_chunk.png"))
    v.key("alt+5")
    show = v.find(timeout=30, kind="widget", name="CViewFullScreen", where=lambda n: n.w > 300)
    for name, why in reasons:
        said = v.find(kind="widget", name="CViewFullScreen", contains=name + "\n", timeout=30)
        assert why in said.text and (why == TOO_LARGE or TOO_LARGE not in said.text), said.text
        picture = v.picture(save_as="show-" + name.replace(".", "-"))
        assert picture.share_of(show.x, show.y, show.w, show.h, white_text) > 0, \
            "%s: no words drawn in the show" % name
        v.key("Right")

    def red_share():
        return v.picture().share_of(show.x + show.w // 4, show.y + show.h // 4, show.w // 2,
                                    show.h // 2, red)

    v.wait(lambda: red_share() > 0.5, 30, "the red picture in the show")
    v.absent(kind="widget", name="CViewFullScreen", contains="\n")
    v.key("Escape")
    v.absent(timeout=20, kind="widget", name="CViewFullScreen")

    # Ctrl+O: the picture view says the same.
    for name, why in (("c_huge.jpg", TOO_LARGE), ("a_chunk.png", DAMAGED)):
        v.key("ctrl+o")
        v.answer_file_dialog(os.path.join(folder, name))
        said = v.find(kind="widget", name="CViewFilePic", contains=name + "\n", timeout=30)
        assert why in said.text and (why == TOO_LARGE or TOO_LARGE not in said.text), said.text
        v.picture(save_as="ctrl-o-" + name.replace(".", "-"))

    # Ctrl+O on a text file nobody may read: Cancel leaves no window.
    v.key("ctrl+o")
    v.answer_file_dialog(secret)
    box = v.message_box(contains=DENIED)
    v.picture(save_as="ctrl-o-denied")
    v.click(v.find(kind="widget", cls="QPushButton", within=box, text="Cancel"))
    v.absent(kind="window", cls="QMessageBox")
    v.absent(kind="tab", text="secret.txt")
    v.absent(kind="widget", cls="QMdiSubWindow", text="secret.txt")
