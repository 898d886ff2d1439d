"""A table's filter button opens "Column Filter": the mask typed there and the
cleared "Filter type" box write "/!a" into the box, OK puts it into the
column's filter and the table keeps only the rows not beginning with "a"; a
second opening shows that text with the box still clear, and opening the
date group shows its pickers."""

from tables import open_table
from varkel_e2e import E2EFailure, scenario


def first_cells(v, table):
    return [cells[0] for _, cells in v.rows(table) if cells and cells[0]]


def open_dialog(v):
    table = v.find(kind="widget", name="tableList")
    v.find(kind="widget", cls="QToolButton", within=table)
    buttons = v.query(kind="widget", cls="QToolButton", within=table)
    v.click(min(buttons, key=lambda n: n.x))
    return v.find(kind="window", name="CColumnFilterDlg")


@scenario
def main(v):
    table = open_table(v, "fruit.csv", b"apple,1\r\nbanana,2\r\navocado,3\r\ncherry,4\r\n")
    v.wait(lambda: first_cells(v, table) == ["apple", "banana", "avocado", "cherry"], 15,
           "the file's rows shown")
    row = v.rows(table)[0][0]
    v.click(row, offset=(8, row.h // 2))
    v.key("ctrl+q")

    dialog = open_dialog(v)
    mask = v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="1042"))
    v.click(mask)
    v.type("a")
    filter_type = v.find(kind="widget", name="1065", within=dialog)
    if not filter_type.has("C"):
        raise E2EFailure("\"Filter type\" starts clear for a plain mask")
    # A tick box takes clicks on its box and text only.
    v.click(filter_type, offset=(8, filter_type.h // 2))
    v.find(kind="widget", name="1042", within=dialog, text="/!a")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CColumnFilterDlg")

    table = v.find(kind="widget", name="tableList")
    v.find(kind="widget", cls="QLineEdit", within=table, text="/!a")
    v.wait(lambda: first_cells(v, v.find(kind="widget", name="tableList")) == ["banana", "cherry"],
           15, "only the rows not beginning with a")

    # Opened again: the column's text, its box clear; the date group opens.
    dialog = open_dialog(v)
    v.find(kind="widget", name="1042", within=dialog, text="/!a")
    if v.find(kind="widget", name="1065", within=dialog).has("C"):
        raise E2EFailure("\"Filter type\" is ticked for an excluding mask")
    label = v.find(kind="widget", name="1138", within=dialog)
    v.click(label, offset=(20, label.h // 2))
    picker = v.find(kind="widget", name="1046", within=dialog)
    dialog = v.find(kind="window", name="CColumnFilterDlg")
    picture = v.picture(save_as="column-filter-dialog")
    if picture.is_blank(picker.x, picker.y, picker.w, picker.h):
        raise E2EFailure("the date picker is drawn blank")
    v.click(v.find(kind="widget", name="2", within=dialog))
    v.absent(kind="window", name="CColumnFilterDlg")
    v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="tableList"), text="/!a")
