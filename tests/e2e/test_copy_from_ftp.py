"""The left panel lists a folder on an FTP server of the scenario's own on
127.0.0.1; F5 copies a file from it into the right panel's folder, F6 moves
a folder tree from it: the tree arrives whole, is gone from the server and
from the panel."""

import os

from e2e_ftp import start_server
from menus import copy_row, remote_beside_local, row_names
from varkel_e2e import scenario


@scenario
def main(v):
    served = os.path.join(v.root, "served")
    local = os.path.join(v.root, "data", "local")
    os.makedirs(os.path.join(served, "pub", "tree", "deep"))
    os.makedirs(local)
    big = bytes(range(256)) * 4096  # 1 MiB, several reads
    files = {"pub/down.txt": b"from the server\n", "pub/tree/deep/big.bin": big,
             "pub/tree/small.txt": b"small\n"}
    for rel, data in files.items():
        with open(os.path.join(served, rel), "wb") as f:
            f.write(data)
    with open(os.path.join(local, "here.txt"), "w") as f:
        f.write("here\n")
    server = start_server(served)
    port = server.socket.getsockname()[1]
    address = "ftp://alice:secret@127.0.0.1:%d/pub" % port

    v.start()
    panel = remote_beside_local(v, local, address, ("down.txt", "tree"),
                                "the left panel to list the server's folder")

    copy_row(v, panel, "down.txt", "F5")
    copied = os.path.join(local, "down.txt")
    v.wait(lambda: os.path.exists(copied) and open(copied, "rb").read() == files["pub/down.txt"],
           30, "the file copied from the server")
    assert os.path.exists(os.path.join(served, "pub", "down.txt")), "the copy removed its source"
    v.wait(lambda: "down.txt" in row_names(v, v.shown_panels()[1]), 20,
           "the right panel to show the copy")

    copy_row(v, panel, "tree", "F6")
    moved = os.path.join(local, "tree", "deep", "big.bin")
    v.wait(lambda: not os.path.exists(os.path.join(served, "pub", "tree")), 30,
           "the tree to leave the server")
    assert open(moved, "rb").read() == big, "the moved file is not whole"
    assert open(os.path.join(local, "tree", "small.txt"), "rb").read() == b"small\n"
    v.wait(lambda: "tree" not in row_names(v, v.shown_panels()[0]), 20,
           "the server's panel to drop the moved folder")
    v.wait(lambda: "tree" in row_names(v, v.shown_panels()[1]), 20, "the right panel to show the tree")
    assert "secret" not in v.log(), "the password was logged"
    v.picture(save_as="copy-from-ftp-done")
    server.close_all()
