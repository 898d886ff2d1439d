"""Tools > Table > New Table opens a table window: one column "A", row numbers at
the left and one empty row. Text typed into the last row adds a row; Ctrl+S
asks for a name and writes the rows as CSV; F9 hides the row numbers."""

import os

from menus import menu_item
from varkel_e2e import scenario

BAND = (43, 145, 175)


def first_cells(v, table):
    """The first cell's text of each row the table shows."""
    return [cells[0] for _, cells in v.rows(table)]


def near_band(colour):
    return sum(abs(a - b) for a, b in zip(colour, BAND)) < 90


@scenario
def main(v):
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    v.start()
    menu_item(v, "Tools", "Table", "New Table")
    table = v.find(kind="widget", name="tableList", timeout=30)
    v.find(kind="section", text="A", within=table)
    assert first_cells(v, table) == [""], first_cells(v, table)

    # Enter edits the focused cell; text in the last row adds a row.
    v.click(v.rows(table)[0][0])
    for word in ("alpha", "beta"):
        v.key("Return")
        v.find(kind="widget", cls="QLineEdit", within=table, where=lambda n: n.has("F"))
        v.type(word)
        v.key("Return")
        v.wait(lambda: word in first_cells(v, table), 15, word + " stored")
        v.key("Down")
    v.wait(lambda: first_cells(v, table) == ["alpha", "beta", ""], 15, "three rows")

    # The row numbers are drawn at the left of the list.
    table = v.find(kind="widget", name="tableList")
    picture = v.picture(save_as="table-editor")
    first = v.rows(table)[0][0]
    assert picture.share_of(table.x - 30, first.y, 30, first.h * 2, near_band) > 0, \
        "no row numbers at the left of the table"

    # Ctrl+S on a new table asks for a name; the file gets CSV rows.
    v.key("ctrl+s")
    target = os.path.join(folder, "out.csv")
    v.answer_file_dialog(target)
    v.wait(lambda: os.path.exists(target), 15, "the table written")
    with open(target, "rb") as f:
        assert f.read() == b"alpha\r\nbeta\r\n"
    v.find(kind="tab", text="out.csv")

    # F9 hides the row numbers: the list moves to the window's left edge.
    table = v.find(kind="widget", name="tableList")
    left = table.x
    v.click(v.rows(table)[0][0])
    v.key("F9")
    v.wait(lambda: v.find(kind="widget", name="tableList").x < left, 15,
           "the list at the left edge")
