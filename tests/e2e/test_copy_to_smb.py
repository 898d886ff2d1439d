"""F5 with an smb:// address typed into the copy dialog copies the chosen
folder, whose file has blanks and letters outside ASCII in its name, into a
new folder of a share of an smbd of the scenario's own on 127.0.0.1; F6 to
the share moves a file: it is on the share and gone from the panel."""

import os

from e2e_smb import SmbServer
from menus import copy_row, row_names
from varkel_e2e import scenario


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    for folder in (left, right):
        os.makedirs(folder)
    copied_name = "Grüße aus Köln.txt"
    big = bytes(range(256)) * 4000 + b"end"
    os.makedirs(os.path.join(left, "Ordner eins"))
    for name, data in ((os.path.join("Ordner eins", copied_name), big),
                       ("away.txt", b"moved away\n"), ("stays.txt", b"stays\n")):
        with open(os.path.join(left, name), "wb") as f:
            f.write(data)
    with open(os.path.join(right, "other.txt"), "w") as f:
        f.write("other\n")
    server = SmbServer(os.path.join(v.root, "smb")).start()
    try:
        v.start()
        panel, _ = v.open_two_folders(left, right)
        v.wait(lambda: "away.txt" in row_names(v, panel), 20, "the left panel to list the sources")

        copy_row(v, panel, "Ordner eins", "F5", server.address("new folder"))
        copied = os.path.join(server.folder, "new folder", "Ordner eins", copied_name)
        v.wait(lambda: os.path.exists(copied) and open(copied, "rb").read() == big, 30,
               "the file on the share")
        assert os.path.exists(os.path.join(left, "Ordner eins", copied_name)), \
            "the copy removed its source"

        copy_row(v, panel, "away.txt", "F6", server.address())
        moved = os.path.join(server.folder, "away.txt")
        v.wait(lambda: os.path.exists(moved) and not os.path.exists(os.path.join(left, "away.txt")),
               30, "the move to the share")
        assert open(moved, "rb").read() == b"moved away\n"
        v.wait(lambda: "away.txt" not in row_names(v, v.shown_panels()[0]), 20,
               "the left panel to drop the moved file")
        assert sorted(os.listdir(server.folder)) == ["away.txt", "new folder"], \
            "the share holds %r" % sorted(os.listdir(server.folder))
        v.picture(save_as="copy-to-smb-done")
    finally:
        server.stop()
