"""Rows of a table selected by a click and a Shift+click in the address
column; the row menu's Extern > Send Email opens an e-mail window whose To
field holds the three addresses, one message to each."""

from tables import open_table
from varkel_e2e import E2EFailure, scenario


def cell_point(v, table, row_index, title):
    """The middle of a cell, by the row's place and the column's section."""
    section = v.find(kind="section", text=title, within=table)
    row = v.rows(table)[row_index][0]
    return row, (section.x - row.x + section.w // 2, row.h // 2)


@scenario
def main(v):
    table = open_table(v, "people.csv",
                       b"Ann,ann@x.org\r\nBob,bob@y.org\r\nCarl,carl@z.org\r\nDora,dora@w.org\r\n")
    v.wait(lambda: len(v.rows(table)) >= 4 and v.rows(table)[3][1][:2] == ["Dora", "dora@w.org"],
           15, "the file's rows shown")

    row, offset = cell_point(v, table, 0, "B")
    v.click(row, offset=offset)
    row, offset = cell_point(v, table, 2, "B")
    v.xdotool("keydown", "shift")
    v.click(row, offset=offset)
    v.xdotool("keyup", "shift")
    v.find(kind="widget", cls="QStatusBar", contains="3 items selected")
    row, offset = cell_point(v, table, 1, "B")
    v.click(row, button=3, offset=offset)
    v.click(v.find(kind="action", text="Extern", where=lambda n: not n.has("D")))
    v.click(v.find(kind="action", text="Send Email", where=lambda n: not n.has("D")))

    to = v.find(kind="widget", name="1208", timeout=30)
    if to.text != "ann@x.org,bob@y.org,carl@z.org":
        raise E2EFailure("the To field holds %r" % to.text)
    separate = v.find(kind="widget", name="1135")
    if not separate.has("C"):
        raise E2EFailure("one message to each address is not ticked")
    v.picture(save_as="table-send-email")
