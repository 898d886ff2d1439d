"""Table Save As offers the file's own folder, name and format (CSV for a
.csv, TSV for a .tsv); a Save As into a folder the user may not write says
why and writes nothing anywhere; a TSV whose lines end in a line feed keeps
them when it is saved after a row was deleted, a save that changes no order
and no separator, so Ctrl+S asks nothing. The program runs as nobody."""

import os

from menus import menu_item
from tables import open_table
from varkel_e2e import scenario

PRICES = b"item,price\r\napple,1.5\r\npear,2\r\n"
PEOPLE = b"name\tcity\nAnn\tOslo\nBob\tRome\nCid\tLima\n"


def shown_rows(v, table):
    return [cells for _, cells in v.rows(table)]


def save_as_dialog(v, table):
    """File > Save As... from the table window; the dialog's folder, file
    name and file type as it shows them."""
    v.click(v.rows(table)[0][0])
    menu_item(v, "File", "Save As...")
    dialog = v.find(kind="window", name="TableSaveAsDialog")
    name = v.find(kind="widget", cls="QLineEdit", name="fileNameEdit", within=dialog)
    folder = v.find(kind="widget", cls="QComboBox", name="lookInCombo", within=dialog)
    kind = v.find(kind="widget", cls="QComboBox", name="fileTypeCombo", within=dialog)
    return dialog, folder.text, name.text, kind.text


def listing(folder):
    return sorted(os.listdir(folder))


@scenario
def main(v):
    folder = v.data("tables")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "people.tsv"), "wb") as f:
        f.write(PEOPLE)
    v.run_as_nobody()
    # Made after the hand-over: root's, which nobody may read but not write.
    locked = v.data("locked")
    os.makedirs(locked)
    os.chmod(locked, 0o755)

    table = open_table(v, "prices.csv", PRICES)
    v.wait(lambda: shown_rows(v, table)[:3] == [["item", "price"], ["apple", "1.5"], ["pear", "2"]],
           15, "the CSV's rows")
    before = listing(folder)
    dialog, shown_folder, name, kind = save_as_dialog(v, table)
    v.picture(save_as="table-save-as-csv")
    assert shown_folder.rstrip("/") == folder, shown_folder
    assert name == "prices.csv", name
    assert kind == "CSV (Comma delimited) (*.csv)", kind

    # Into a folder nobody may write: a message that says why, nothing written.
    target = os.path.join(locked, "prices.csv")
    v.answer_file_dialog(target, kind="window", name="TableSaveAsDialog")
    box = v.message_box(contains="Permission denied")
    v.find(kind="widget", within=box, contains=target)
    v.picture(save_as="table-save-as-locked")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    assert listing(locked) == [], listing(locked)
    assert listing(folder) == before, listing(folder)
    with open(os.path.join(folder, "prices.csv"), "rb") as f:
        assert f.read() == PRICES
    v.find(kind="tab", text="prices.csv")

    # A TSV with line feeds alone: Save As offers TSV.
    table = v.find(kind="widget", name="tableList")
    v.click(v.rows(table)[0][0])
    menu_item(v, "Tools", "Table", "Open")
    v.answer_file_dialog(os.path.join(folder, "people.tsv"), kind="window", name="TableOpenDialog")
    v.find(kind="tab", text="people.tsv", timeout=30)
    table = v.find(kind="widget", name="tableList",
                   where=lambda n: any(r.text.startswith("Bob") for r in v.query(kind="row", within=n)))
    dialog, shown_folder, name, kind = save_as_dialog(v, table)
    assert (shown_folder.rstrip("/"), name, kind) == (folder, "people.tsv",
                                                      "TSV (Tab separated values) (*.tsv)"), \
        (shown_folder, name, kind)
    v.key("Escape")
    v.absent(kind="window", name="TableSaveAsDialog")

    # Bob's row deleted and the table saved: the line ends stay line feeds.
    row = v.find(kind="row", within=table, where=lambda n: n.text.startswith("Bob"))
    v.click(row, offset=(8, row.h // 2))
    v.key("Delete")
    v.wait(lambda: [c[0] for c in shown_rows(v, table)][:3] == ["name", "Ann", "Cid"], 15,
           "Bob's row gone")
    v.key("ctrl+s")
    # A deleted row changes neither order nor separator: the save warns of
    # nothing and writes at once.
    people = os.path.join(folder, "people.tsv")
    v.wait(lambda: open(people, "rb").read() != PEOPLE, 15, "the table saved")
    with open(people, "rb") as f:
        saved = f.read()
    assert saved == b"name\tcity\nAnn\tOslo\nCid\tLima\n", saved
    assert not v.query(kind="window", name="TableSaveWarning"), "the save warned of a change it does not make"
