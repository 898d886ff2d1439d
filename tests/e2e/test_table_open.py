"""Opening tables as a user finds them: F3 on a CSV file in a panel shows it
in the table window; Tools > Table > Open with the panel's parent row
focused asks for a file, and a .tsv chosen there opens with the tab between
its fields; from a window that is no panel the same menu item asks too."""

import os

from menus import menu_item
from varkel_e2e import scenario


def shown_rows(v, table):
    return [cells for _, cells in v.rows(table)]


def choose_in_dialog(v, path):
    v.answer_file_dialog(path, kind="window", name="TableOpenDialog")


@scenario
def main(v):
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "prices.csv"), "wb") as f:
        f.write(b"item,price\r\napple,1.5\r\n")
    with open(os.path.join(folder, "more.csv"), "wb") as f:
        f.write(b"x,y\r\n")
    with open(os.path.join(folder, "people.tsv"), "wb") as f:
        f.write(b"name\tcity\tnote\r\nAnn Lee\tOslo\tsays \"hi\", twice\r\n")
    v.start()
    panel = v.go_to_folder(folder)

    # F3 on the CSV file: the table window, one column a field.
    # (Again when the first click only brought the window forward.)
    for _ in range(3):
        v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("prices.csv")))
        v.key("F3")
        try:
            v.find(kind="tab", text="prices.csv", timeout=10)
            break
        except AssertionError:
            pass
    table = v.find(kind="widget", name="tableList", timeout=30)
    v.wait(lambda: shown_rows(v, table)[:2] == [["item", "price"], ["apple", "1.5"]], 15,
           "the CSV's rows in the table")
    v.find(kind="tab", text="prices.csv")

    # Back in the panel, its parent row focused: the menu asks for a file.
    v.click(v.find(kind="tab", where=lambda n: n.cls == "0"))
    panel = v.find(kind="widget", name="CViewPicturesList",
                   where=lambda n: any(r.text.startswith("people.tsv")
                                       for r in v.query(kind="row", within=n)))
    for _ in range(3):
        v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("..")))
        menu_item(v, "Tools", "Table", "Open")
        try:
            v.find(kind="window", name="TableOpenDialog", timeout=10)
            break
        except AssertionError:
            pass
    choose_in_dialog(v, os.path.join(folder, "people.tsv"))
    v.find(kind="tab", text="people.tsv", timeout=30)
    table = v.find(kind="widget", name="tableList",
                   where=lambda n: any(c.text.startswith("Ann Lee") for c in v.query(kind="row", within=n)))
    v.wait(lambda: shown_rows(v, table)[:2] == [["name", "city", "note"],
                                                ["Ann Lee", "Oslo", 'says "hi", twice']], 15,
           "the tab-separated rows, a field between tabs")
    v.picture(save_as="table-open-tsv")

    # From the table window itself (no panel): the menu asks as well.
    v.click(v.rows(table)[0][0])
    menu_item(v, "Tools", "Table", "Open")
    choose_in_dialog(v, os.path.join(folder, "more.csv"))
    v.find(kind="tab", text="more.csv", timeout=30)
