"""Opening a file in the table window as a user does: the file written in a
data folder, the folder shown in a panel, the file's row clicked and Tools >
Table > Open."""

import os

from menus import menu_item


def open_table(v, name, data):
    """Starts the program with the file and opens it; the table list node."""
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    v.start()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith(name)))
    menu_item(v, "Tools", "Table", "Open")
    return v.find(kind="widget", name="tableList", timeout=30)
