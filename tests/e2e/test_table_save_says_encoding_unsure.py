"""A UTF-16 file without a byte-order mark whose zero bytes fit more than
one reading (as many on each side of its units) opens with a word in the
status bar, and Ctrl+S says so in the save warning before it writes;
answered, the table is written back byte for byte."""

import os

from tables import open_table
from varkel_e2e import scenario


def status(v):
    return v.find(kind="widget", cls="QStatusBar").text


@scenario
def main(v):
    # U+4E00 and U+3000 end in a zero byte, the comma and the line feed
    # begin with one: two zeros on each side of every row.
    data = "\u4e00,\u3000\n\u4e00\u4e8c,\u3000\n".encode("utf-16-le")
    table = open_table(v, "ideographs.csv", data)
    v.wait(lambda: "cannot be told for certain" in status(v), 15,
           "the status bar to say the encoding was a guess")
    assert "read as UTF-16" in status(v), status(v)
    v.wait(lambda: [cells[0] for _, cells in v.rows(table)][:2] == ["\u4e00", "\u4e00\u4e8c"], 15,
           "the rows read as UTF-16")

    path = os.path.join(v.data("tables"), "ideographs.csv")
    before = os.stat(path).st_ino
    v.click(v.rows(table)[0][0])
    v.key("ctrl+s")
    warning = v.find(kind="window", name="TableSaveWarning")
    v.find(kind="widget", within=warning, contains="cannot be told for certain")
    v.picture(save_as="table-save-encoding-unsure")
    v.key("Return")
    v.absent(kind="window", name="TableSaveWarning")
    v.wait(lambda: os.stat(path).st_ino != before, 15, "the file written")
    with open(path, "rb") as f:
        assert f.read() == data, "the file changed"
