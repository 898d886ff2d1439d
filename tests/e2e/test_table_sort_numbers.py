"""A column sorts as text until it has a number type ("10" before "9"):
Tools > Table > Change Column Settings on one of its cells, Column type
"Double", OK; a click on its header then orders x, 2.5, 9, 10, 1,200 (a
cell that is no number reads as 0) or the other way round, and the next
click reverses it."""

from menus import menu_item
from tables import open_table
from varkel_e2e import scenario


def column_b(v, table):
    return [cells[1] for _, cells in v.rows(table) if len(cells) > 1 and cells[1]]


@scenario
def main(v):
    table = open_table(v, "prices.csv", b'a,10\r\nb,9\r\nc,"1,200"\r\nd,x\r\ne,2.5\r\n')
    v.wait(lambda: column_b(v, table) == ["10", "9", "1,200", "x", "2.5"], 15, "the rows as read")

    # Text first: a click on the header sorts the column as text.
    v.click(v.find(kind="section", text="B", within=table))
    table = v.find(kind="widget", name="tableList")
    text = ["1,200", "10", "2.5", "9", "x"]
    v.wait(lambda: column_b(v, table) in (text, list(reversed(text))), 15, "sorted as text")

    # The column's type: Double.
    row = v.rows(table)[0][0]
    v.click((row.x + row.w + 40, row.y + row.h // 2))
    menu_item(v, "Tools", "Table", "Change Column Settings")
    dialog = v.find(kind="window", name="CChangeColumnSettings")
    kind = v.find(kind="widget", cls="QComboBox", name="1283", within=dialog)
    v.click(kind)
    v.click(v.find(kind="row", text="Double"))
    v.find(kind="widget", cls="QComboBox", name="1283", text="Double")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CChangeColumnSettings")

    # Each click on the header sorts again, the other way round from the
    # last: one of them ascending, the next descending.
    up = ["x", "2.5", "9", "10", "1,200"]
    down = list(reversed(up))
    table = v.find(kind="widget", name="tableList")
    v.click(v.find(kind="section", text="B", within=table))
    table = v.find(kind="widget", name="tableList")
    first = v.wait(lambda: (column_b(v, table) in (up, down)) and column_b(v, table), 15,
                   "sorted as numbers")
    # Away from the first click's point: two clicks on one point in quick
    # succession are a double click, whatever the machine's speed.
    section = v.find(kind="section", text="B", within=table)
    v.click((section.x + section.w // 2 + 16, section.y + section.h // 2))
    table = v.find(kind="widget", name="tableList")
    v.wait(lambda: column_b(v, table) == (down if first == up else up), 15,
           "sorted as numbers the other way")
