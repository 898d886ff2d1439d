"""Tools > Table > Open shows the CSV file focused in a panel; a click on a row's first cell and
Row Special > Rotate Left moves that row's cells one place left; Set Column
Names > Numbers titles the columns 1, 2, 3; Column Special > Add Column
Order adds a fourth column holding each row's number; Ctrl+S writes the
changed table without a warning: it changes no order and no separator."""

import os

from menus import menu_item
from varkel_e2e import scenario


def shown_rows(v, table):
    return [cells for _, cells in v.rows(table)]


@scenario
def main(v):
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "prices.csv")
    with open(source, "wb") as f:
        f.write(b"a,b,c\r\nd,e,f\r\n")
    v.start()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("prices.csv")))
    menu_item(v, "Tools", "Table", "Open")
    table = v.find(kind="widget", name="tableList", timeout=30)
    v.wait(lambda: shown_rows(v, table)[:2] == [["a", "b", "c"], ["d", "e", "f"]], 15,
           "the file's rows shown")

    # The first row's first cell becomes the current cell.
    row = v.rows(table)[0][0]
    v.click(row, offset=(8, row.h // 2))
    menu_item(v, "Tools", "Table", "Row Special", "Rotate Left")
    table = v.find(kind="widget", name="tableList")
    v.wait(lambda: shown_rows(v, table)[:2] == [["b", "c", "a"], ["d", "e", "f"]], 15,
           "the first row rotated left")

    menu_item(v, "Tools", "Table", "Set Column Names", "Numbers")
    table = v.find(kind="widget", name="tableList")
    for title in ("1", "2", "3"):
        v.find(kind="section", text=title, within=table)

    menu_item(v, "Tools", "Table", "Column Special", "Add Column Order")
    table = v.find(kind="widget", name="tableList")
    v.wait(lambda: shown_rows(v, table)[:2] == [["b", "c", "a", "0"], ["d", "e", "f", "1"]], 15,
           "a column of row numbers")
    v.picture(save_as="table-tools")

    # The changed table is saved to its file.
    table = v.find(kind="widget", name="tableList")
    v.click(v.rows(table)[0][0])
    v.key("ctrl+s")
    # Cells and a new last column change no order and no separator: no
    # warning.
    v.wait(lambda: open(source, "rb").read().startswith(b"b,c,a,0\r\nd,e,f,1\r\n"), 15,
           "the rotated row and the new column written")
