"""The left panel lists a share of an smbd of the scenario's own on
127.0.0.1; F5 copies a file whose name has blanks and letters outside ASCII
from it into the right panel's folder, F6 moves a folder tree from it: the
tree arrives whole, is gone from the share and from the panel."""

import os

from e2e_smb import SmbServer
from menus import copy_row, remote_beside_local, row_names
from varkel_e2e import scenario


@scenario
def main(v):
    local = os.path.join(v.root, "data", "local")
    os.makedirs(local)
    with open(os.path.join(local, "here.txt"), "w") as f:
        f.write("here\n")
    server = SmbServer(os.path.join(v.root, "smb"))
    big = bytes(range(256)) * 4096 + b"end"  # several reads
    copied_name = "Grüße aus Köln.txt"
    files = {copied_name: b"from the share\n", "tree/deep/big.bin": big,
             "tree/small.txt": b"small\n"}
    for rel, data in files.items():
        path = os.path.join(server.folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        # Guests are "nobody": the move removes what they may write.
        os.chmod(path, 0o666)
    for folder in ("tree", "tree/deep"):
        os.chmod(os.path.join(server.folder, folder), 0o777)
    server.start()
    try:
        v.start()
        panel = remote_beside_local(v, local, server.address(), (copied_name, "tree"),
                                    "the left panel to list the share")

        copy_row(v, panel, copied_name, "F5")
        copied = os.path.join(local, copied_name)
        v.wait(lambda: os.path.exists(copied) and open(copied, "rb").read() == files[copied_name],
               30, "the file copied from the share")
        assert os.path.exists(os.path.join(server.folder, copied_name)), \
            "the copy removed its source"
        v.wait(lambda: copied_name in row_names(v, v.shown_panels()[1]), 20,
               "the right panel to show the copy")

        copy_row(v, panel, "tree", "F6")
        v.wait(lambda: not os.path.exists(os.path.join(server.folder, "tree")), 30,
               "the tree to leave the share")
        moved = os.path.join(local, "tree", "deep", "big.bin")
        assert open(moved, "rb").read() == big, "the moved file is not whole"
        assert open(os.path.join(local, "tree", "small.txt"), "rb").read() == b"small\n"
        v.wait(lambda: "tree" not in row_names(v, v.shown_panels()[0]), 20,
               "the share's panel to drop the moved folder")
        v.wait(lambda: "tree" in row_names(v, v.shown_panels()[1]), 20,
               "the right panel to show the tree")
        assert sorted(os.listdir(server.folder)) == [copied_name], \
            "the share holds %r" % sorted(os.listdir(server.folder))
        v.picture(save_as="copy-from-smb-done")
    finally:
        server.stop()
