"""The panel's Type column names file types as the desktop does, from the
system's MIME database: a .csv is a "CSV document", not a spreadsheet
program's file."""

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"a.csv": "x,y\n1,2\n", "b.png": b"\x89PNG\r\n\x1a\n"})
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="section", text="Type", within=panel)
    for name, shown in (("a.csv", "CSV document"), ("b.png", "PNG image")):
        row = v.find(kind="row", contains=name, within=panel)
        assert shown in row.text, row.text
        assert "Microsoft" not in row.text, row.text
