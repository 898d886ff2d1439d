"""F5 with an ftp:// address typed into the copy dialog uploads the chosen
file to an FTP server of the scenario's own on 127.0.0.1; F6 to the same
server moves a file: it is on the server and gone from the panel's folder."""

import os

from e2e_ftp import start_server
from menus import copy_row, row_names
from varkel_e2e import scenario


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    served = os.path.join(v.root, "served")
    for folder in (left, right, served):
        os.makedirs(folder)
    for path, text in ((os.path.join(left, "up.txt"), "to the server\n"),
                       (os.path.join(left, "away.txt"), "moved away\n"),
                       (os.path.join(right, "other.txt"), "other\n")):
        with open(path, "w") as f:
            f.write(text)
    server = start_server(served)
    port = server.socket.getsockname()[1]
    address = "ftp://alice:secret@127.0.0.1:%d/in" % port

    v.start()
    panel, _ = v.open_two_folders(left, right)
    v.wait(lambda: "up.txt" in row_names(v, panel), 20, "the left panel to list the sources")

    copy_row(v, panel, "up.txt", "F5", address)
    copied = os.path.join(served, "in", "up.txt")
    v.wait(lambda: os.path.exists(copied) and open(copied).read() == "to the server\n", 20,
           "the file on the server")
    assert os.path.exists(os.path.join(left, "up.txt")), "the copy removed its source"

    copy_row(v, panel, "away.txt", "F6", address)
    moved = os.path.join(served, "in", "away.txt")
    v.wait(lambda: os.path.exists(moved) and not os.path.exists(os.path.join(left, "away.txt")),
           20, "the move to the server")
    assert open(moved).read() == "moved away\n"
    v.wait(lambda: "away.txt" not in row_names(v, v.shown_panels()[0]), 20,
           "the left panel to drop the moved file")
    v.picture(save_as="copy-to-ftp-done")
    server.close_all()
