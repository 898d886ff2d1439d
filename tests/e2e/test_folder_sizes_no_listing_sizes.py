"""F3 on two folders of a file panel whose listing was made without times
and sizes ("Collect TimeSize Info" off): the Size column still shows what
each folder holds once it is totalled."""

import os

from menus import make_size_folders, row_cells
from varkel_e2e import scenario


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "p")
    make_size_folders(folder)
    with open(v.path("Varkel.ini"), "wb") as f:
        f.write(b"\xff\xfe" + "SEARCH_COLLECT_TIMESIZE=FALSE\r\n".encode("utf-16-le"))

    v.start()
    v.resize(1300, 900)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="row", within=panel, contains="d2", timeout=15)

    def size_of(name):
        cells = row_cells(v, panel, name)
        return cells[-1].strip() if cells else None

    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "d1"))
    v.key("Insert", "Insert")
    v.key("F3")
    v.wait(lambda: size_of("d1") == "4 KB" and size_of("d2") == "77", 30,
           "the Size column of both folders (d1 %r, d2 %r)" % (size_of("d1"), size_of("d2")))
    picture = v.picture(save_as="view-folder-sizes-no-listing-sizes")
    assert not picture.is_blank(panel.x, panel.y, panel.w, panel.h), "the panel is drawn blank"
