"""A CSV that the table cannot give back as it stands (a row longer than the
first, text after a closing quote, a quote never closed) opens with a word
in the status bar saying what the read changed and where; a file read as it
stands says nothing; a cell of many lines, a NUL byte, rows ending in CR LF,
LF and CR alike and a last row without a line end are kept, and Ctrl+S
writes them back unchanged."""

import os

from tables import open_table
from varkel_e2e import scenario


def status(v):
    return v.find(kind="widget", cls="QStatusBar").text


@scenario
def main(v):
    # A file kept as it stands: many lines in a cell, a NUL byte.
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    kept = os.path.join(folder, "kept.csv")
    data = b'id,text\r\n1,"' + b"\r\n".join(b"line %d" % i for i in range(12000)) + \
        b'"\n2,a\x00b\r3,c'
    with open(kept, "wb") as f:
        f.write(data)

    table = open_table(v, "odd.csv",
                       b'a,b\r\nc,d,e\r\n"q" , "r"\r\nx,"never closed\r\nrest')
    v.wait(lambda: "changed on load" in status(v) and "no closing quote" in status(v), 15,
           "the status bar to say what the read changed")
    assert "more fields than the first, cut to its width: 1" in status(v), status(v)
    assert "kept up to the next separator: 1, the first in row 3" in status(v), status(v)
    v.picture(save_as="table-load-warning")

    v.click(v.find(kind="tab", where=lambda n: n.cls == "0"))
    panel = v.find(kind="widget", name="CViewPicturesList",
                   where=lambda n: any(r.text.startswith("kept.csv")
                                       for r in v.query(kind="row", within=n)))
    # F3 on the file (again, when the first click only brought the window
    # forward and the key went to another row).
    for _ in range(3):
        v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("kept.csv")))
        v.key("F3")
        try:
            v.find(kind="tab", text="kept.csv", timeout=10)
            break
        except AssertionError:
            pass
    v.find(kind="tab", text="kept.csv", timeout=30)
    table = v.find(kind="widget", name="tableList",
                   where=lambda n: any(r.text.startswith("id") for r in v.query(kind="row", within=n)))
    v.wait(lambda: [cells[0] for _, cells in v.rows(table)][:4] == ["id", "1", "2", "3"], 15,
           "four rows: the cell of 12,000 lines is one cell")
    assert "changed on load" not in status(v), status(v)

    # Saved unchanged: a new file (written beside, then moved over) of the
    # same bytes.
    before = os.stat(kept).st_ino
    v.click(v.rows(table)[0][0])
    v.key("ctrl+s")
    # Nothing but the cells would change: no warning to answer.
    v.wait(lambda: os.stat(kept).st_ino != before, 15, "the file written")
    assert not v.query(kind="window", name="TableSaveWarning")
    assert open(kept, "rb").read() == data, "the file changed"
